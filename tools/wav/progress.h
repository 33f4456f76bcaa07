// The render's progress on standard error: a bar on a terminal, a line
// every tenth otherwise.
#pragma once

// Renders the song into buffer on a worker thread while the calling thread
// reports progress; returns when the render is done. What the render
// throws (std::bad_alloc when memory is short) comes out here.
void render_with_progress(float* buffer);
