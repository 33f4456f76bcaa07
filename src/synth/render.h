// What the two renderers share: the clamp of the output, the envelope
// recording and the progress count.
#pragma once
#include "machine.h"

// Clamps to [-1, 1]; a value that is not a number gives +1.
float syn_clamp(float v);

// Frame f's level of the instrument's first envelope into its table row.
void syn_record_envelope(int frame, int instrument, const SynVoice* voice);

void syn_progress_start();
void syn_progress_tick(int ticks);
