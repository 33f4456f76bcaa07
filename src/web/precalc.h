// The song's precalculation in the browser, on worker threads while the
// page goes on drawing its progress. The result is the desktop render's,
// bit for bit.
#pragma once

void precalc_start();
// True once synthBuffer and the envelope recording are complete.
bool precalc_done();
// Ticks of the song rendered so far, 0 to SYNTH_TICKS.
int precalc_progress();
