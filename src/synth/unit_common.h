// What the ten signal units share: constants, the wave shaper, the
// fraction and the delay-line store. Each unit takes its parameters,
// workspace and voice block from the machine (machine.h) and works on the
// value stack in double precision; only stores round to float.
#pragma once
#include <cmath>
#include <cstdint>

#include "machine.h"

// ENV stages (low 8 bits of word 0).
enum SynEnvStage { SYN_ATTACK = 0, SYN_DECAY = 1, SYN_SUSTAIN = 2, SYN_RELEASE = 3, SYN_DONE = 4 };

constexpr int SYN_ENV_RATE_EXPONENT = 24;
constexpr double SYN_SEMITONE = 0.0833333283662796;      // a float just below 1/12
constexpr double SYN_AUDIO_SCALE = 9.26961365621537e-05;  // cycles per frame at 0 semitones
constexpr double LFO_NORMALIZE = 3.9999998989515007e-05;  // 1.764 Hz at 0 semitones
constexpr double SYN_CENTRE = 0.5;
constexpr double SYN_TWO_PI = 6.283185307179586;

// VCO flag bits.
constexpr int SYN_SINE = 1, SYN_TRISAW = 2, SYN_PULSE = 4, SYN_NOISE = 8, SYN_LFO = 16;

// Fractional part as (x + 1) minus its integer part; x - floor(x) for x >= 0.
// The values that occur are phases below 2, where the integer part is 1 or
// 2 (a compare, not a conversion); the integer conversion is exact for the
// rest of what a 32-bit integer holds, and much cheaper than a library call.
// Inline wherever it is taken: the phases take it every frame.
[[gnu::always_inline]] inline double syn_fraction(double x) {
  double t = x + 1.0;
  if (t >= 1.0 && t < 3.0) return t - (t >= 2.0 ? 2.0 : 1.0);
  if (std::fabs(t) < 2147483647.0) return t - static_cast<double>(static_cast<int32_t>(t));
  return t - std::trunc(t);
}

// The wave shaper of VCO and DST.
#include "shape.h"

// The delay-line store.
constexpr int SYN_DELAY_RECORDS = 468;
constexpr int SYN_DELAY_SAMPLES = 65536;
constexpr int SYN_DELAY_TIMES = 20;

struct SynDelayLine {
  int32_t write;  // next position to write
  float damp;     // feedback low-pass state
  float dc_in;    // DC blocker of the unit whose lines end before this record
  float dc_out;
  float phase;    // modulation phase, first record of a unit only
  float memory[SYN_DELAY_SAMPLES];
};

extern SynDelayLine syn_delay_buffer[SYN_DELAY_RECORDS];
// The record the next DLL unit of the plain renderer starts at (units use
// the cursor of their context).
extern int syn_delay_buffer_ofs;
extern const uint16_t syn_delay_times[SYN_DELAY_TIMES];
// One past the highest record any DLL has touched (what a reset clears).
int syn_delay_records_used();
void syn_delay_clear();
// Raises that count to `end` records.
void syn_delay_note_used(int end);

constexpr double SYN_DELAY_MOD_SCALE = 1024.0;
constexpr double SYN_DC_COEFFICIENT = 0.99609375;
