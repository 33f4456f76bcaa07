#include "playback.h"

float synthBuffer[SYNTH_SONG_FRAMES * 2];

// Read position of the audio thread; always synthBuffer + 2 * samplePosition.
static float* sample = synthBuffer;

void synthCallback(void* userdata, uint8_t* stream, int len) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < len / 4; ++i) {
    int32_t position = samplePosition.load(std::memory_order_relaxed);
    if (position > SYNTH_SONG_FRAMES - 1) {
      // Past the end of the song playback starts over.
      position = 0;
      sample = static_cast<float*>(userdata);
    }
    out[2 * i] = pcm16_sample(sample[0]);
    out[2 * i + 1] = pcm16_sample(sample[1]);
    sample += 2;
    samplePosition.store(position + 1, std::memory_order_relaxed);
  }
}
