// The song's precalculation in the browser while the page goes on drawing
// its progress: on worker threads after the wait (precalc_threads.cpp), or,
// where the page has no shared memory, in a plain worker of its own from
// the wait's start on (precalc_worker.cpp), which hands the song over when
// it is done. The result is the desktop render's, bit for bit.
#pragma once

// At the start of the 5 s wait.
void precalc_during_wait();
// At its end.
void precalc_start();
// Called once in every browser frame until it is done.
void precalc_continue();
// True once synthBuffer and the envelope recording are complete.
bool precalc_done();
// Ticks of the song rendered so far, 0 to SYNTH_TICKS.
int precalc_progress();
