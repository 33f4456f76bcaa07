// Soundtrack playback: the audio callback streams the precomputed song and
// advances the playback position that the clocks read.
#pragma once
#include <cstdint>

#include "clocks.h"
#include "synth.h"

// The whole song, interleaved left, right.
extern float synthBuffer[SYNTH_SONG_FRAMES * 2];

void synthCallback(void* userdata, uint8_t* stream, int len);
// One sample as the device gets it: sample x 32767, truncated toward zero.
// The truncation of the exact product is what counts, so it is formed in double.
inline int16_t pcm16_sample(float value) {
  return static_cast<int16_t>(static_cast<double>(value) * 32767.0);
}
