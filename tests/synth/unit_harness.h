// Drives single units and small hand-made chains on a voice block, the way
// the machine calls them.
#pragma once
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "machine.h"
#include "unit_types.h"

// One unit with its parameter bytes, run on workspace k of a block.
struct UnitDriver {
  SynVoice voice{};
  double stack[SYN_STACK_SIZE + 4] = {};
  double* sp = stack;
  uint8_t bytes[SYN_SCRATCH_SIZE] = {};
  float value[SYN_SCRATCH_SIZE] = {};
  uint8_t op = 0;
  int k = 0;

  UnitDriver(uint8_t opcode, std::initializer_list<int> params, int note = 60, int position = 0)
      : op(opcode), k(position) {
    int j = 0;
    for (int b : params) {
      bytes[j] = static_cast<uint8_t>(b);
      value[j] = bytes[j] * 0.0078125f;
      ++j;
    }
    voice.note = note;
  }

  SynWord* work() { return voice.work[k]; }

  // Runs the unit once; returns the new top of the stack.
  double step() {
    SynUnitCall u{};
    u.value = value;
    u.byte = bytes;
    u.work = voice.work[k];
    u.voice = &voice;
    u.blocks = syn_voices;
    u.context = &syn_globals;
    sp = syn_unit_types[op].frame(u, sp);
    return sp > stack ? sp[-1] : 0.0;
  }

  // Pushes x, runs the unit, pops and returns its result (for units that
  // replace the top).
  double filter(double x) {
    *sp++ = x;
    double y = step();
    --sp;
    return y;
  }

  // Runs a unit that pushes one value; pops and returns it.
  double source() {
    double y = step();
    --sp;
    return y;
  }

  int depth() const { return static_cast<int>(sp - stack); }
};

// A hand-made chain's units: opcode and parameter bytes.
using ChainUnit = std::pair<uint8_t, std::vector<int>>;

// The streams of a hand-made chain, built the way the song's are: an opcode a
// unit then SYN_END, the parameter bytes in a row with the padding the machine
// may read past the last, and those bytes / 128 as the block runner reads them.
struct ChainStreams {
  std::vector<uint8_t> commands;
  std::vector<uint8_t> values;
  std::vector<float> converted;
};

inline ChainStreams chain_streams(const std::vector<ChainUnit>& units) {
  ChainStreams st;
  for (const ChainUnit& unit : units) {
    st.commands.push_back(unit.first);
    for (int b : unit.second) st.values.push_back(static_cast<uint8_t>(b));
  }
  st.commands.push_back(SYN_END);
  st.values.resize(st.values.size() + SYN_VALUE_PADDING, 0);
  for (uint8_t b : st.values) st.converted.push_back(b * 0.0078125f);
  return st;
}

// A hand-made chain run on a block with the machine's own chain runner.
struct ChainDriver {
  ChainStreams streams;
  SynVoice* voice;

  ChainDriver(SynVoice* block, std::initializer_list<ChainUnit> units) : streams(chain_streams(units)), voice(block) {}

  void frame() {
    const uint8_t* c = streams.commands.data();
    const uint8_t* v = streams.values.data();
    syn_delay_buffer_ofs = 0;
    syn_run_chain(voice, c, v, syn_voices);
  }
};
