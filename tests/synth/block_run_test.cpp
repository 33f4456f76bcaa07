// Hand-made chains run a block of frames at a time against the same chains
// run frame by frame: every frame's output quad and the voice's words alike,
// bit for bit. The chains reach what the song's own never do (stores into a
// filter's state, two stores into one word), beside the feedback shapes the
// song has; the voice sounds, is released, falls silent mid-block while its
// echo rings on, and is struck and released again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <vector>

#include "block_plan.h"
#include "render_block.h"
#include "unit_harness.h"
#include "units.h"

namespace {

constexpr int kBlocks = 6;
constexpr int kFrames = kBlocks * SYN_BLOCK_FRAMES;

// Note events at block starts: struck, released, silent, struck again and
// released again, so that the run ends silent with the voice's words as the
// silent frames left them.
void note_event(SynVoice* voice, int block) {
  if (block == 0 || block == 3) {
    syn_release(voice);
    syn_note_on(voice, block == 0 ? 60 : 67);
  } else if (block == 1 || block == 4) {
    syn_release(voice);
  }
}

using NoteEvents = void (*)(SynVoice* voice, int block);

struct Result {
  std::vector<float> quads;
  SynVoice voice;
  int first_silent = -1;  // frame by frame: the first frame after the voice finished
  std::vector<SynDelayLine> records;  // the chain's first delay records as the run left them
};

constexpr int kRecordsKept = 3;

void keep_records(Result& r) {
  r.records.assign(syn_delay_buffer, syn_delay_buffer + kRecordsKept);
  syn_delay_note_used(kRecordsKept);
}

Result frame_by_frame(const ChainStreams& st, NoteEvents events = note_event, int blocks = kBlocks) {
  syn_delay_clear();
  Result r;
  r.voice = SynVoice{};
  for (int f = 0; f < blocks * SYN_BLOCK_FRAMES; ++f) {
    if (f % SYN_BLOCK_FRAMES == 0) events(&r.voice, f / SYN_BLOCK_FRAMES);
    const uint8_t* c = st.commands.data();
    const uint8_t* v = st.values.data();
    syn_delay_buffer_ofs = 0;
    syn_run_chain(&r.voice, c, v, syn_voices);
    syn_check_finished(&r.voice);
    if (r.voice.note == 0 && r.first_silent < 0) r.first_silent = f + 1;
    r.quads.insert(r.quads.end(), r.voice.out, r.voice.out + 4);
  }
  keep_records(r);
  return r;
}

// zero_frames, when given, takes the echoes' counts of zeros, as the fast
// renderer keeps them.
Result block_by_block(const ChainStreams& st, const SynChainPlan& plan, NoteEvents events = note_event,
                      int blocks = kBlocks, int* zero_frames = nullptr) {
  syn_delay_clear();
  Result r;
  r.voice = SynVoice{};
  r.quads.assign(blocks * SYN_BLOCK_FRAMES * 4, 0.0f);
  static SynBlockRows rows;
  // New caches hold nothing, so an oscillator at pitch 0 (Power(0) = 1) in
  // the first frame is computed, not taken from a cache that reads 0.
  SynPowerCache cache[SYN_UNITS_PER_CHAIN];
  int32_t seed = 1;
  int cursor = 0;
  SynContext context = {&seed, &cursor};
  for (int b = 0; b < blocks; ++b) {
    events(&r.voice, b);
    SynBlockRun run{};
    run.plan = &plan;
    run.voice = &r.voice;
    run.cache = cache;
    run.context = &context;
    run.values = st.converted.data();
    run.rows = &rows;
    run.frames = SYN_BLOCK_FRAMES;
    run.step_from = 0;
    run.step_to = plan.steps;
    run.quads = reinterpret_cast<float(*)[4]>(r.quads.data()) + b * SYN_BLOCK_FRAMES;
    run.zero_frames = zero_frames;
    syn_block_begin(run);
    syn_block_lead(run, b * SYN_BLOCK_FRAMES, -1);
    syn_block_rest(run);
  }
  keep_records(r);
  return r;
}

// The first frame whose quads differ, or -1.
long first_difference(const Result& a, const Result& b) {
  for (size_t i = 0; i < a.quads.size(); ++i)
    if (std::memcmp(&a.quads[i], &b.quads[i], sizeof(float)) != 0) return static_cast<long>(i / 4);
  return -1;
}

bool same_records(const Result& a, const Result& b) {
  return std::memcmp(a.records.data(), b.records.data(), sizeof(SynDelayLine) * kRecordsKept) == 0;
}

struct Case {
  const char* name;
  std::vector<ChainUnit> units;
};

const Case kCases[] = {
    {"an LFO later in the chain bends an earlier oscillator's pitch",
     {{SYN_ENV, {0, 64, 100, 20, 128}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 2}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 17}},
      {SYN_FST, {90, 1 * 8 + 2}},
      {SYN_FOP, {1}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"an LFO stores into a later filter's state word",
     {{SYN_ENV, {0, 64, 100, 20, 128}},
      {SYN_VCO, {40, 64, 0, 64, 64, 128, 17}},
      {SYN_FST, {70, 5 * 8 + 0}},
      {SYN_FOP, {1}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 2}},
      {SYN_VCF, {40, 60, 1}},
      {SYN_FOP, {3}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"two LFOs store into one word of a later oscillator",
     {{SYN_ENV, {0, 64, 100, 20, 128}},
      {SYN_VCO, {40, 64, 0, 64, 64, 128, 17}},
      {SYN_FST, {70, 7 * 8 + 2}},
      {SYN_FOP, {1}},
      {SYN_VCO, {20, 64, 0, 64, 64, 128, 17}},
      {SYN_FST, {100, 7 * 8 + 2}},
      {SYN_FOP, {1}},
      {SYN_VCO, {64, 64, 0, 64, 80, 128, 1}},
      {SYN_FOP, {3}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"an oscillator after the echo moves the envelope's release",
     {{SYN_ENV, {0, 64, 100, 30, 128}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 4}},
      {SYN_FOP, {3}},
      {SYN_DLL, {64, 128, 80, 40, 0, 0, 0, 1}},
      {SYN_VCO, {20, 64, 0, 64, 64, 128, 17}},
      {SYN_FST, {90, 0 * 8 + 6}},
      {SYN_FOP, {1}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"a triangle-saw at the note's pitch moves the envelope's gain",
     {{SYN_ENV, {20, 64, 100, 40, 128}},
      {SYN_VCO, {64, 64, 0, 40, 70, 128, 2}},
      {SYN_FST, {80, 0 * 8 + 2}},
      {SYN_FOP, {1}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 1}},
      {SYN_FOP, {3}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"a shaped pulse moves the envelope's gain",
     {{SYN_ENV, {0, 40, 90, 30, 128}},
      {SYN_VCO, {50, 64, 30, 60, 90, 128, 4}},
      {SYN_FST, {70, 0 * 8 + 2}},
      {SYN_FOP, {1}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 1}},
      {SYN_FOP, {3}},
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}}},
    {"the level feeds back into its own gain before a modulated echo",
     {{SYN_ENV, {0, 64, 100, 50, 128}},
      {SYN_FST, {110, 0 * 8 + 2}},
      {SYN_VCO, {64, 64, 0, 30, 64, 128, 2}},
      {SYN_VCO, {64, 66, 0, 64, 90, 128, 1}},
      {SYN_FOP, {2}},
      {SYN_FOP, {3}},
      {SYN_DST, {100, 40}},
      {SYN_VCF, {50, 70, 8}},
      {SYN_PAN, {64}},
      {SYN_DLL, {80, 100, 70, 30, 60, 90, 1, 1}},
      {SYN_FOP, {5}},
      {SYN_DLL, {64, 128, 50, 20, 0, 0, 2, 1}},
      {SYN_FOP, {5}},
      {SYN_OUT, {64, 32}}}},
};

TEST(BlockRun, HandMadeChainsMatchFrameByFrame) {
  for (const Case& c : kCases) {
    ChainStreams st = chain_streams(c.units);
    SynChainPlan plan = syn_plan_chain(st.commands.data(), st.values.data(), 0, true);
    ASSERT_TRUE(plan.ok) << c.name;
    Result frame = frame_by_frame(st);
    Result block = block_by_block(st, plan);
    EXPECT_EQ(first_difference(frame, block), -1) << c.name;
    EXPECT_EQ(std::memcmp(&frame.voice, &block.voice, sizeof(SynVoice)), 0) << c.name << ": the voices end apart";
    EXPECT_TRUE(same_records(frame, block)) << c.name << ": the echoes end apart";
    // The case means something only if the voice fell silent inside a block.
    EXPECT_GT(frame.first_silent % SYN_BLOCK_FRAMES, 0) << c.name;
  }
}

// Silent until block 4, struck, released a block later.
void late_note(SynVoice* voice, int block) {
  if (block == 4) syn_note_on(voice, 60);
  if (block == 5) syn_release(voice);
}

// Before the voice first sounds, its echoes are fed zeros: once they have
// written zeros for as long as their longest line (1,116 frames here), they
// give zeros without running their lines. Then the note comes, and the
// moving echo's phase and both echoes' write positions must stand where
// frame by frame they stand, through the note and its tails.
TEST(BlockRun, EchoesThatHoldOnlyZerosMatchFrameByFrame) {
  constexpr int kLateBlocks = 9;
  const std::vector<ChainUnit> units = {
      {SYN_ENV, {0, 64, 100, 40, 128}},
      {SYN_VCO, {64, 64, 0, 64, 64, 128, 2}},
      {SYN_FOP, {3}},
      {SYN_DLL, {64, 128, 80, 40, 70, 40, 0, 1}},  // moving, on the 1,116-frame line
      {SYN_DLL, {64, 128, 60, 20, 0, 0, 1, 1}},    // standing, on the 1,188-frame line
      {SYN_PAN, {64}},
      {SYN_OUT, {64, 32}}};
  ChainStreams st = chain_streams(units);
  SynChainPlan plan = syn_plan_chain(st.commands.data(), st.values.data(), 0, true);
  ASSERT_TRUE(plan.ok);
  Result frame = frame_by_frame(st, late_note, kLateBlocks);
  // After three silent blocks both echoes know their lines hold zeros.
  int zeros[SYN_UNITS_PER_CHAIN] = {};
  block_by_block(st, plan, late_note, 3, zeros);
  EXPECT_EQ(zeros[3], 1116);
  EXPECT_EQ(zeros[4], 1188);
  std::fill(std::begin(zeros), std::end(zeros), 0);
  Result block = block_by_block(st, plan, late_note, kLateBlocks, zeros);
  EXPECT_EQ(first_difference(frame, block), -1);
  EXPECT_EQ(std::memcmp(&frame.voice, &block.voice, sizeof(SynVoice)), 0);
  EXPECT_TRUE(same_records(frame, block));
  EXPECT_EQ(zeros[3], 0) << "the tail is not zeros";
}

TEST(BlockRun, PlannerRefusesWhatABlockRunCannotReproduce) {
  // Echo units with no lines would share one DC record; an instrument chain
  // must open with the envelope that silences it.
  const std::vector<ChainUnit> refused[] = {
      {{SYN_ENV, {0, 64, 100, 20, 128}}, {SYN_DLL, {64, 128, 80, 40, 0, 0, 0, 0}}, {SYN_PAN, {64}}, {SYN_OUT, {64, 0}}},
      {{SYN_VCO, {64, 64, 0, 64, 64, 128, 1}}, {SYN_ENV, {0, 64, 100, 20, 128}}, {SYN_FOP, {3}}, {SYN_PAN, {64}}, {SYN_OUT, {64, 0}}},
  };
  for (const std::vector<ChainUnit>& units : refused) {
    ChainStreams st = chain_streams(units);
    EXPECT_FALSE(syn_plan_chain(st.commands.data(), st.values.data(), 0, true).ok);
  }
}

}  // namespace
