// The song's precalculation in the browser, between frames: on worker
// threads when the page may have them, else on the page's own thread a
// slice at a time. Either way the result is the desktop render's, bit for bit.
#pragma once

void precalc_start();
// True once synthBuffer and the envelope recording are complete.
bool precalc_done();
// Ticks of the song rendered so far, 0 to SYNTH_TICKS.
int precalc_progress();
