// The envelope table that the visuals read: one row per 256 frames, the
// first envelope level of instrument i in column 2 i.
#include <atomic>

#include "render.h"
#include "synth.h"

float synth_envelope_buffer[SYNTH_ENVELOPE_ROWS][SYNTH_ENVELOPE_COLUMNS];

void syn_record_level(int frame, int instrument, float level) {
  synth_envelope_buffer[frame >> 8][2 * instrument] = level;
}

void syn_record_envelope(int frame, int instrument, const SynVoice* voice) {
  syn_record_level(frame, instrument, syn_first_level(voice));
}

namespace {
std::atomic<int> ticks_done{0};
}

void syn_progress_start() { ticks_done.store(0, std::memory_order_relaxed); }
void syn_progress_tick(int ticks) { ticks_done.store(ticks, std::memory_order_relaxed); }
int synth_progress() { return ticks_done.load(std::memory_order_relaxed); }
