// What the driver tells the page and asks of it (page.html holds the other
// side, window.velquanta).
#pragma once

extern "C" {

// "precalculating", "ready", "playing"; the page adds "loading", "ended"
// and "failed".
void web_set_state(const char* state);
void web_show_progress(int done, int total);
// Notes the page's clock under `name` in stateTimes(): the start and the
// end of the 5 s wait, the live show's first frame.
void web_mark_time(const char* name);
// The fixed clock has drawn frame k, and its pixels are read back.
void web_frame_drawn(double k);
// N from ?fps=N in the page's address, or 0 for the live show.
int web_fixed_fps();
// 0 with ?warmup=0 in the page's address: no unseen frames before the show.
int web_warm_up();
// Makes the audio context that opening the audio device takes up, suspended.
void web_make_audio_context();
// Hands the audio context to the page, for its state and the click.
void web_keep_audio_context();
void web_resume_audio();

}  // extern "C"
