// The instrument voice machine: voice blocks, the value stack, the opcode
// table and the two byte streams that hold every chain of the song.
#pragma once
#include <array>
#include <cstdint>
#include <limits>

// Opcodes of the command stream; 0 ends a chain.
enum SynOpcode : uint8_t {
  SYN_END = 0,
  SYN_ENV = 1,
  SYN_VCO = 2,
  SYN_VCF = 3,
  SYN_DST = 4,
  SYN_DLL = 5,
  SYN_FOP = 6,
  SYN_FST = 7,
  SYN_PAN = 8,
  SYN_OUT = 9,
  SYN_ACC = 10,
};
constexpr int SYN_OPCODES = 11;

constexpr int SYN_INSTRUMENTS = 13;
constexpr int SYN_BLOCKS = 14;  // the 13 instruments and the global block
constexpr int SYN_GLOBAL_BLOCK = 13;
constexpr int SYN_UNITS_PER_CHAIN = 32;
constexpr int SYN_WORDS_PER_UNIT = 8;
constexpr int SYN_STACK_SIZE = 8;
constexpr int SYN_SCRATCH_SIZE = 16;
constexpr int SYN_COMMAND_BYTES = 203;
constexpr int SYN_VALUE_BYTES = 642;
constexpr int SYN_VALUE_PADDING = 8;  // zeros after the stream: a unit may load 8 bytes

// A workspace word: a float, or the integer some units keep in it.
union SynWord {
  int32_t i;
  float f;
};

// Output quad positions.
enum SynOutput { SYN_AUX_LEFT = 0, SYN_AUX_RIGHT = 1, SYN_MAIN_LEFT = 2, SYN_MAIN_RIGHT = 3 };

// One instrument's voice (or the global block), laid out as the units see
// it: the 256 workspace words follow the release count and the note.
struct SynVoice {
  int32_t release;  // release events since the last note-on
  int32_t note;     // 0: silent
  SynWord work[SYN_UNITS_PER_CHAIN][SYN_WORDS_PER_UNIT];
  float out[4];  // aux left, aux right, main left, main right
};

extern SynVoice syn_voices[SYN_BLOCKS];
extern int32_t RandSeed;

// What a chain run works on besides its block: the noise seed and the
// delay-line cursor. The plain renderer points them at the globals RandSeed
// and syn_delay_buffer_ofs; the fast one gives each of its lanes its own.
struct SynContext {
  int32_t* seed;
  int* cursor;
};
extern SynContext syn_globals;

// The value stack: signal values at double precision in a fixed array of
// SYN_STACK_SIZE. Units take and return the stack pointer, which points one
// past the top (sp[-1] is the top), so it stays in a register from unit to
// unit.

// The last argument and result of Power for one unit of one block; lets a
// renderer skip the call when the argument has not changed. Exact: the same
// argument always gives the same result. A new cache holds nothing: no
// argument equals a NaN, so the first call always computes.
struct SynPowerCache {
  double argument = std::numeric_limits<double>::quiet_NaN();
  double result = 0.0;
};

// What one unit sees while it runs.
struct SynUnitCall {
  const float* value;        // parameters, byte / 128
  const uint8_t* byte;       // the raw parameter bytes
  SynWord* work;             // the unit's own 8 workspace words
  SynVoice* voice;           // its voice block
  const SynVoice* blocks;    // blocks 0 to 12, whose output quads ACC sums
  SynPowerCache* cache;      // null: call Power every time
  SynContext* context;       // the seed and the delay cursor
};

// A unit runs on the stack at sp and returns the new stack pointer.
using SynUnitFunc = double* (*)(SynUnitCall& u, double* sp);

// What each opcode's unit is (its functions, parameter count, state) is
// in the unit table, unit_types.h.

// The command stream (one opcode per unit, 0 after each chain) and the value
// stream (every unit's parameter bytes, in the order the units run).
extern const std::array<uint8_t, SYN_COMMAND_BYTES> syn_commands;
extern const std::array<uint8_t, SYN_VALUE_BYTES + SYN_VALUE_PADDING> syn_values;

// 2 to the power x, from the integer part (toward zero) and the fraction.
double Power(double x);
// Power through the unit's cache, when it has one.
inline double syn_power(SynUnitCall& u, double x) {
  SynPowerCache* c = u.cache;
  if (c == nullptr) return Power(x);
  if (c->argument != x) {
    c->argument = x;
    c->result = Power(x);
  }
  return c->result;
}
// The generator's step: the seed times 16007, wrapped to 32 bits (in
// unsigned arithmetic, where the wrap is defined).
inline int32_t syn_next_seed(int32_t seed) { return static_cast<int32_t>(static_cast<uint32_t>(seed) * 16007u); }
// A seed as the value it gives: exact in double precision.
inline double syn_seed_value(int32_t seed) { return seed / -2147483648.0; }
// The next value of the shared noise sequence (the global seed).
double FloatRandomNumber();
// The same through a context: its seed advances.
// The next value of the shared generator (or a lane's own copy of it).
// Inline: a noise oscillator draws one every frame it sounds.
inline double syn_random(SynContext* c) {
  *c->seed = syn_next_seed(*c->seed);
  return syn_seed_value(*c->seed);
}
// Moves a seed past values that another instrument draws, one by one:
// inline, as the block renderer does so for every frame.
inline void syn_random_skip(int32_t* seed, int draws) {
  for (int n = 0; n < draws; ++n) *seed = syn_next_seed(*seed);
}
// The seed after `draws` values in O(log draws) steps: the generator only
// multiplies, so n draws multiply the seed by 16007^n (mod 2^32).
int32_t syn_random_jump(int32_t seed, uint64_t draws);

// A song as the renderers read it: the two streams (the value stream padded
// with SYN_VALUE_PADDING zeros), its length in ticks, and its note bytes.
struct SynSong {
  const uint8_t* commands;
  const uint8_t* values;
  int ticks;
  uint8_t (*note_byte)(int instrument, int tick);
};
// The built-in song.
extern const SynSong syn_song;

// Runs one chain on a voice block. cmd and val stand at the chain's first
// bytes and are left at the next chain's. Each unit's parameters are
// converted into a scratch array before the call.
void syn_run_chain(SynVoice* voice, const uint8_t*& cmd, const uint8_t*& val,
                   const SynVoice* blocks);

// Note-on: release count, note and every workspace word cleared, the output
// quad kept, then the note stored.
void syn_note_on(SynVoice* voice, int note);
// A release event: the count goes up; ENV reacts to any nonzero count.
void syn_release(SynVoice* voice);
// Finished-voice check: a first ENV at stage 4 silences the voice.
void syn_check_finished(SynVoice* voice);
// The level of the chain's first ENV (what the envelope table records).
inline float syn_first_level(const SynVoice* voice) { return voice->work[0][1].f; }
