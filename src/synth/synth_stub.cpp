/*
 * Provides a render that returns at once, leaving its buffer untouched.
 */
#include "synth.h"
// Static storage, so levels start at zero.
float synth_envelope_buffer[SYNTH_ENVELOPE_ROWS][SYNTH_ENVELOPE_COLUMNS];
void synth_render(float*) {}
