// Runs a planned chain (block_plan.h) over a block of frames, step by step:
// a single unit over every frame of the block before the next step, a group
// frame by frame. The units are the same inline functions the frame-by-frame
// machine calls, on the same values, so every result is the same.
#pragma once
#include "block_plan.h"

// Frames in a block: the stack of every frame stays in the first-level cache.
constexpr int SYN_BLOCK_FRAMES = 420;

// What a chain's steps hand each other within a block: the stack of every
// frame, the rows of the modulation stores, and the generator's seed before
// the chain's first draw of every frame.
struct alignas(64) SynBlockRows {
  double stack[SYN_BLOCK_FRAMES][SYN_STACK_SIZE];
  float store[SYN_MAX_ROWS][SYN_BLOCK_FRAMES + 1];  // [0]: the word before the block
  int32_t seed[SYN_BLOCK_FRAMES];
};

// One chain's block run.
struct SynBlockRun {
  const SynChainPlan* plan;
  SynVoice* voice;
  SynPowerCache* cache;  // one per unit
  SynContext* context;   // its seed is set before every draw
  const float* values;   // the plan's value stream, bytes / 128
  int record;            // the chain's first delay record
  SynBlockRows* rows;
  int frames;            // in this block
  int last_frame;        // the song's last frame, which the envelope table records too
  // The steps this run takes, step_from to step_to - 1: a chain cut into
  // pieces runs each of them on a lane of its own.
  int step_from, step_to;
  float (*quads)[4];     // where OUT leaves each frame's output quad
  // ACC (global chain): instrument b's quad of frame s at
  // acc[b * acc_stride + 4 * s].
  const float* acc;
  int acc_stride;
  // ACC: the instruments whose aux pair ([0]) or main pair ([1]) is zero in
  // every frame of the block, as bits; the sum may leave them out.
  uint32_t acc_silent[2];
  // Set by syn_block_lead: the note at the block's start, the frames it
  // sounds for, and the note after the block.
  int32_t note;
  int sounding;
  int32_t note_after;
  bool led;  // the lead step ran
  // Where syn_block_lead leaves the first envelope's level after every
  // frame, for a record to play back; null: nowhere.
  float* levels;
  // Per unit: the frames for which an echo has been fed zeros and has
  // written only zeros, up to its longest line (null: no echo counts).
  int* zero_frames;
};

// The rows' words as the block starts (after any note event).
void syn_block_begin(SynBlockRun& r);
// The steps up to the one with the first envelope, which also silences the
// voice when its release ends and records the envelope table's rows (song
// frame `first_frame` is the block's first; instrument -1 records nothing).
void syn_block_lead(SynBlockRun& r, int first_frame, int instrument);
// The remaining steps, sounding frames with the block's note and the rest
// silent; the voice ends with its note and words as frame by frame. A tail,
// which has no lead, sets note, sounding and note_after itself.
void syn_block_rest(SynBlockRun& r);
// The same in two parts: the steps from `from` to `to` - 1 (those of them
// the run takes), then the voice's note, quad and stored words.
void syn_block_steps(SynBlockRun& r, int from, int to);
void syn_block_end(SynBlockRun& r);
