// How a chain runs a block of frames one unit at a time instead of one frame
// at a time, with exactly the values it would see frame by frame.
//
// A unit may run all frames of the block before the next one starts when
// what it reads in a frame is written earlier in that frame or by itself.
// Two things break that: a modulation store into an earlier unit (the
// earlier unit reads, in the next frame, what the store wrote), and the
// voice falling silent (the first envelope decides it, every gated unit
// reads it in the next frame). Units tied into a loop by those form a group
// that still takes turns frame by frame; the plan is the order of the steps
// (groups and single units), found once from the streams.
#pragma once
#include <cstdint>

#include "machine.h"

constexpr int SYN_MAX_LOADS = 4;
constexpr int SYN_MAX_ROWS = 8;

// A word that a unit reads and a store in another step writes: the store
// keeps each frame's value in a row, and the unit takes its frame's value
// from there (the frame before's when the store comes later in the chain).
struct SynLoad {
  uint8_t word;
  uint8_t row;
  uint8_t lag;
};

struct SynUnitPlan {
  uint8_t op;
  uint8_t depth;  // stack values below the unit when it starts
  int value;      // where its parameters start in the value stream
  int record;     // DLL: its first delay record, counted from the chain's first
  int row;        // FST: the row it keeps its stores in, or -1
  int loads;
  SynLoad load[SYN_MAX_LOADS];
  int draw;       // a noise oscillator: its place among the chain's draws, else -1
  // While the voice is silent it gives the same values in every frame: it
  // keeps no state that moves (not an echo) and all it reads is quiet too.
  bool quiet;
  uint32_t live;  // stack slots it writes that a unit which is not quiet reads (bit n: nth from the bottom)
};

struct SynChainPlan {
  bool ok;  // false: the chain has to run frame by frame
  const uint8_t* bytes;  // the value stream the units' offsets count in
  int units;
  SynUnitPlan unit[SYN_UNITS_PER_CHAIN];
  int steps;
  int order[SYN_UNITS_PER_CHAIN];               // units in the order the steps run them
  int step_start[SYN_UNITS_PER_CHAIN + 1];      // step n: order[step_start[n]] onwards
  int lead;                                     // the step holding unit 0 of an instrument, or -1
  bool quiet[SYN_UNITS_PER_CHAIN];              // every unit of step n is quiet
  bool paired[SYN_UNITS_PER_CHAIN];             // steps n and n + 1 run together
  bool stereo_echo[SYN_UNITS_PER_CHAIN];        // steps n to n + 3 are a stereo echo (see pair_echoes)
  int rows;
  int row_unit[SYN_MAX_ROWS], row_word[SYN_MAX_ROWS];  // the word each row stands for
  int draws;                                    // noise oscillators in the chain
  int last_out;                                 // the OUT unit that leaves the quad
};

// Plans the chain whose commands start at `commands` and whose values start
// at offset `value` of the value stream `bytes` (padded as the song's is).
// An instrument chain must begin with its first envelope, whose stage
// silences the voice; the global chain's note never changes.
SynChainPlan syn_plan_chain(const uint8_t* commands, const uint8_t* bytes, int value, bool instrument);

// The step that runs unit `unit`.
int syn_plan_step_of(const SynChainPlan& p, int unit);

// Whether the chain may be cut before step `cut` into a head and a tail
// that run one after the other, each over whole blocks: the head keeps the
// lead (which says when the voice sounds), the tail the chain's last OUT,
// and every row that a head unit loads is stored in the head.
bool syn_plan_can_cut(const SynChainPlan& p, int cut);
// What the head hands its tail for every frame: the stack slots that the
// steps from `cut` on read before they write them (bit n: the nth value from
// the bottom), and the store rows they load before they store them.
uint32_t syn_plan_cut_slots(const SynChainPlan& p, int cut);
uint32_t syn_plan_cut_rows(const SynChainPlan& p, int cut);

// How many leading steps of instrument chains a and b give the same values
// in both voices whenever the two voices' notes start and are released in
// the same frames: the same units in the same steps, each of whose values
// follows from that timing alone (an envelope, a low-frequency oscillator,
// the stores and stack operations between them), ending where both may be
// cut with the same handover. 0 when they share no more than nothing or
// less than the lead.
int syn_plan_shared_steps(const SynChainPlan& a, const SynChainPlan& b);
