// DLL: feedback delay lines with a damped feedback path and an optional
// modulated read position, summed with the dry input through a DC blocker.
// In the instrument chains one line makes an echo; the global chain's two
// eight-line units are the comb reverberators.
#include <atomic>
#include <cmath>
#include <cstring>

#include "units.h"

SynDelayLine syn_delay_buffer[SYN_DELAY_RECORDS];
int syn_delay_buffer_ofs = 0;

const uint16_t syn_delay_times[SYN_DELAY_TIMES] = {
    1116, 1188, 1276, 1356, 1422, 1492, 1556, 1618,  // left reverberator
    1140, 1212, 1300, 1380, 1446, 1516, 1580, 1642,  // right reverberator, 24 frames longer
    25200, 12600, 18900, 63000,                      // 4, 2, 3 and 10 ticks
};

namespace {

// Records a reset has to clear; raised the first time a unit reaches further.
std::atomic<int> records_used{0};

void note_records_used(int end) {
  int seen = records_used.load(std::memory_order_relaxed);
  while (end > seen && !records_used.compare_exchange_weak(seen, end, std::memory_order_relaxed)) {
  }
}

// Read offset m from the modulation phase kept in the unit's first record.
int modulation(SynDelayLine* first, double rate, double depth) {
  double phase = syn_fraction(first->phase + rate * rate * rate * rate / SYN_DELAY_MOD_SCALE);
  first->phase = static_cast<float>(phase);
  double depth4 = depth * depth * depth * depth;
  // Depth 0 gives m = 0 whatever the sine says.
  if (depth4 == 0.0) return 0;
  return static_cast<int>(std::nearbyint((1.0 + std::sin(SYN_TWO_PI * phase)) * depth4 * SYN_DELAY_MOD_SCALE));
}

}  // namespace

int syn_delay_records_used() { return records_used.load(std::memory_order_relaxed); }

void syn_delay_clear() {
  int used = records_used.load(std::memory_order_relaxed);
  std::memset(syn_delay_buffer, 0, sizeof(SynDelayLine) * used);
  records_used.store(0, std::memory_order_relaxed);
}

double* synDLL_func(SynUnitCall& u, double* sp) {
  double pregain = u.value[0], dry = u.value[1], feedback = u.value[2], damp = u.value[3],
         rate = u.value[4], depth = u.value[5];
  int index = u.byte[6], lines = u.byte[7];
  double x = sp[-1];
  double acc = x * dry;
  double in = x * pregain * pregain;
  int& cursor = *u.context->cursor;
  SynDelayLine* record = &syn_delay_buffer[cursor];
  int m = modulation(record, rate, depth);
  for (int j = 0; j < lines; ++j, ++record) {
    int length = syn_delay_times[index + j];
    int w = record->write;
    int r = w + m;
    if (r >= length) r -= length;
    double d = record->memory[r];
    acc += d;
    double state = d * (1.0 - damp) + damp * record->damp;
    record->damp = static_cast<float>(state);
    record->memory[w] = static_cast<float>(state * feedback + in);
    if (++w >= length) w -= length;
    record->write = w;
  }
  // The DC blocker keeps its pair in the record after the unit's lines.
  double y = acc - record->dc_in + SYN_DC_COEFFICIENT * record->dc_out;
  record->dc_in = static_cast<float>(acc);
  record->dc_out = static_cast<float>(y);
  cursor += lines;
  note_records_used(cursor + 1);
  sp[-1] = y;
  return sp;
}
