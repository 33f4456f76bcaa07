// The plain renderer a slice of ticks at a time, for a caller that has one
// thread and cannot stop for the whole song: the browser without worker
// threads draws its page between slices.
#pragma once

// Renders ticks first to last - 1 of the song into buffer (the whole song's
// buffer) and their envelope rows, as synth_render_reference renders them:
// slices from tick 0 on, one after the other, give its song bit for bit.
// Expects the static state as the previous slice left it (as at program
// start for tick 0); synth_progress counts the ticks done.
void synth_render_ticks(float* buffer, int first, int last);
