// The delay-line store that the DLL units (dll.h) work in, and its reset.
#include <atomic>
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

}  // namespace

void syn_delay_note_used(int end) {
  int seen = records_used.load(std::memory_order_relaxed);
  while (end > seen && !records_used.compare_exchange_weak(seen, end, std::memory_order_relaxed)) {
  }
}

int syn_delay_records_used() { return records_used.load(std::memory_order_relaxed); }

void syn_delay_clear() {
  int used = records_used.load(std::memory_order_relaxed);
  std::memset(syn_delay_buffer, 0, sizeof(SynDelayLine) * used);
  records_used.store(0, std::memory_order_relaxed);
}
