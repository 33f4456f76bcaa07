// The song's precalculation in the browser while the page goes on drawing
// its progress: on worker threads (precalc_threads.cpp), or without them on
// the page's thread in slices (precalc_slices.cpp). The result is the
// desktop render's, bit for bit.
#pragma once

void precalc_start();
// Called once in every browser frame until it is done: renders the next
// slice where the render runs on the page's thread.
void precalc_continue();
// True once synthBuffer and the envelope recording are complete.
bool precalc_done();
// Ticks of the song rendered so far, 0 to SYNTH_TICKS.
int precalc_progress();
