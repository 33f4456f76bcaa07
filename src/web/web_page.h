// What the driver tells the page and asks of it (page.html holds the other
// side, window.velquanta).
#pragma once

extern "C" {

// "precalculating", "ready", "playing"; the page adds "loading", "waiting"
// (the show has started but its sound cannot play), "ended" and "failed".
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

// The live show's sound is the page's (Web Audio), and its clock is the one
// the show follows: what the listener hears, by the audio context's clock
// less the output latency it reports.
// Makes the audio context, silent until the click; 0 when the browser has
// none. Made during the wait: the browser takes some 70 ms over it.
int web_sound_open();
// Hands the page the song up to `frames`, as the device gets it (read
// through velquanta_sound_pcm16).
void web_sound_load(int frames);
// Schedules the song to begin a moment from now on the audio context's
// clock; where the sound cannot play yet, as soon as it can.
void web_sound_play();
// Seconds of the song heard so far; negative while none is heard: before
// it begins, and while the sound cannot play (the context suspended or
// interrupted), when the audio clock stands still.
double web_sound_seconds();

}  // extern "C"
