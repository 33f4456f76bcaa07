// The fast renderer against the plain frame-by-frame one: identical song
// buffers, envelope tables, final seeds and voice blocks, whatever the
// number of threads,
// for the song and for a small song of the test's own whose plan differs
// (noise in two other instruments, filters, echoes, an envelope and an
// oscillator in the global chain).
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "block_plan.h"
#include "render.h"
#include "song.h"
#include "synth.h"
#include "unit_types.h"

namespace {

struct Render {
  std::vector<float> song;
  std::vector<float> envelopes;
  int32_t seed;
  std::vector<SynVoice> voices;  // as the render leaves them
  SynthPlan plan;                // how it ran
};

// Renders `song` from the initial state; threads 0 is the plain renderer.
Render capture(const SynSong& song, int threads) {
  synth_reset();
  Render r;
  r.song.assign(static_cast<size_t>(song.ticks) * SYNTH_FRAMES_PER_TICK * 2, 0.0f);
  if (threads == 0) syn_render_reference(song, r.song.data());
  else syn_render_fast(song, r.song.data(), threads);
  const float* table = &synth_envelope_buffer[0][0];
  r.envelopes.assign(table, table + SYNTH_ENVELOPE_ROWS * SYNTH_ENVELOPE_COLUMNS);
  r.seed = RandSeed;
  r.voices.assign(syn_voices, syn_voices + SYN_BLOCKS);
  r.plan = synth_last_plan;
  return r;
}

// First sample (or table entry) where two renders part, or -1.
long first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0) return -1;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
  return static_cast<long>(std::min(a.size(), b.size()));
}

int machine_threads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return 1;
}

// One and two threads, three (fewer threads than lanes), eight, the
// machine's count, and 64: more threads than lanes, with the longest chains
// cut in two.
std::vector<int> thread_counts() { return {1, 2, 3, 8, machine_threads(), 64}; }

// A comparison means something only when the fast path ran: on its lanes,
// one of them for every chain, on no more threads than asked.
void expect_fast(const Render& fast, const char* song, int threads) {
  ASSERT_TRUE(fast.plan.fast) << song << ", " << threads << " threads: the plain renderer ran ("
                              << fast.plan.plain_because << ")";
  EXPECT_GE(fast.plan.lanes, SYN_BLOCKS) << song << ", " << threads << " threads";
  EXPECT_EQ(fast.plan.threads_asked, threads);
  EXPECT_GE(fast.plan.threads, 1);
  EXPECT_LE(fast.plan.threads, std::min(threads, fast.plan.lanes));
}

void expect_same(const Render& ref, const Render& fast, const char* song, int threads) {
  expect_fast(fast, song, threads);
  long sample = first_difference(ref.song, fast.song);
  EXPECT_EQ(sample, -1) << song << ", " << threads << " threads: first differing frame " << sample / 2;
  long entry = first_difference(ref.envelopes, fast.envelopes);
  EXPECT_EQ(entry, -1) << song << ", " << threads << " threads: first differing envelope row "
                       << entry / SYNTH_ENVELOPE_COLUMNS;
  EXPECT_EQ(fast.seed, ref.seed) << song << ", " << threads << " threads: the generator ends elsewhere";
  for (int b = 0; b < SYN_BLOCKS; ++b)
    EXPECT_EQ(std::memcmp(&fast.voices[b], &ref.voices[b], sizeof(SynVoice)), 0)
        << song << ", " << threads << " threads: voice block " << b << " ends apart";
}

TEST(FastRender, MatchesTheReferenceBitForBitOnEveryThreadCount) {
#if defined(__SANITIZE_THREAD__)
  // Under the thread sanitizer the whole song takes many minutes; the small
  // song below runs the same lanes, cuts and handovers on every count.
  GTEST_SKIP() << "the small song covers the threads under the thread sanitizer";
#endif
  const Render ref = capture(syn_song, 0);
  for (int threads : thread_counts()) expect_same(ref, capture(syn_song, threads), "the song", threads);
}

// The small song: 13 instruments on four chain designs and a global chain
// that reverberates, mixes, and moves the mix with an envelope of its own
// and an oscillator (pitch 0, so Power(0) in its first frame).
std::vector<uint8_t> small_commands, small_values;

void unit(uint8_t op, std::initializer_list<int> bytes) {
  small_commands.push_back(op);
  for (int b : bytes) small_values.push_back(static_cast<uint8_t>(b));
}
void end_chain() { small_commands.push_back(SYN_END); }

void build_small_chains() {
  small_commands.clear();
  small_values.clear();
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    if (i == 4 || i == 7) {
      // Noise: a short hit through a band-pass into an echo; instrument 7
      // also sweeps its envelope's decay with a pulse.
      unit(SYN_ENV, {0, i == 4 ? 30 : 40, 40, 20, 128});
      if (i == 7) {
        unit(SYN_VCO, {20, 64, 0, 60, 64, 128, 4 | 16});
        unit(SYN_FST, {70, 4});
        unit(SYN_FOP, {1});
      }
      unit(SYN_VCO, {64, 64, 0, 64, 64, 128, 8});
      unit(SYN_FOP, {3});
      unit(SYN_VCF, {90, 60, 4});
      unit(SYN_DLL, {64, 128, 60, 40, 0, 0, 17, 1});
      unit(SYN_PAN, {64});
      unit(SYN_OUT, {64, 40});
    } else if (i % 3 == 0) {
      // A sine with a pitch sweep from a second envelope.
      unit(SYN_ENV, {0, 50, 60, 30, 100});
      unit(SYN_ENV, {0, 40, 0, 40, 128});
      unit(SYN_FST, {80, 4 * 8 + 1});
      unit(SYN_FOP, {1});
      unit(SYN_VCO, {50, 64, 0, 64, 70, 128, 1});
      unit(SYN_FOP, {3});
      unit(SYN_PAN, {64});
      if (i >= 6) {
        // A stereo echo, each side on a line of its own: instrument 6
        // modulates the right line only, 9 the left only, 12 both.
        unit(SYN_DLL, {64, 100, 60, 9, i == 9 ? 0 : 30, 50, 17, 1});
        unit(SYN_FOP, {5});
        unit(SYN_DLL, {64, 100, 60, 9, i == 6 ? 0 : 45, 35, 18, 1});
        unit(SYN_FOP, {5});
      }
      unit(SYN_OUT, {40, 20});
    } else {
      // Two triangle-saws with vibrato, distorted, filtered and echoed.
      unit(SYN_ENV, {20, 60, 70, 36, 128});
      unit(SYN_VCO, {76, 64, 64, 64, 64, 64, 17});
      unit(SYN_FST, {79, 4 * 8 + 2});
      unit(SYN_FOP, {1});
      unit(SYN_VCO, {64, 66, 10, 81, 61, 113, 2});
      unit(SYN_VCO, {64, 63, 30, 52, 64, 64, 2});
      unit(SYN_FOP, {2});
      unit(SYN_DST, {90, 60});
      unit(SYN_FOP, {3});
      unit(SYN_VCF, {55, 90, 8});
      unit(SYN_DLL, {64, 100, 70, 9, 20, 40, 18, 1});
      // Instrument 5 distorts its echo only while the voice sounds, which a
      // note played back has to know to the frame.
      if (i == 5) unit(SYN_DST, {100, 40});
      unit(SYN_PAN, {64});
      unit(SYN_OUT, {30, 50});
    }
    end_chain();
  }
  unit(SYN_ACC, {8});
  unit(SYN_DLL, {8, 128, 113, 64, 0, 0, 0, 8});
  unit(SYN_FOP, {5});
  unit(SYN_DLL, {40, 128, 107, 64, 0, 0, 8, 8});
  unit(SYN_FOP, {5});
  unit(SYN_ACC, {0});
  unit(SYN_FOP, {8});
  unit(SYN_ENV, {60, 70, 90, 64, 128});
  unit(SYN_FOP, {3});
  unit(SYN_FOP, {5});
  unit(SYN_VCO, {64, 64, 0, 64, 64, 128, 1 | 16});
  unit(SYN_FOP, {3});
  unit(SYN_FOP, {5});
  unit(SYN_OUT, {64, 0});
  end_chain();
  small_values.resize(small_values.size() + SYN_VALUE_PADDING, 0);
}

// Chain `chain` of the small chains, planned.
SynChainPlan small_plan(int chain) {
  const uint8_t* cmd = small_commands.data();
  const uint8_t* val = small_values.data();
  for (int c = 0; c < chain; ++c) {
    for (; *cmd != SYN_END; ++cmd) val += syn_unit_types[*cmd].params;
    ++cmd;
  }
  return syn_plan_chain(cmd, small_values.data(), static_cast<int>(val - small_values.data()), chain < SYN_INSTRUMENTS);
}

// Notes that overlap from instrument to instrument, releases at every
// point of a tick's blocks (the envelopes end inside blocks), and the two
// noise instruments sounding together and apart.
uint8_t small_note(int instrument, int tick) {
  int phase = (tick + 3 * instrument) % 7;
  if (phase == 0) return static_cast<uint8_t>(40 + instrument * 3 + tick % 5);
  if (phase == 1 && instrument % 2 == 0) return SYN_NOTE_HOLD;
  if (phase == 4 && instrument == 7) return 60;
  return SYN_NOTE_RELEASE;
}

TEST(FastRender, MatchesTheReferenceOnASmallSongOfItsOwn) {
  build_small_chains();
  const SynSong small = {small_commands.data(), small_values.data(), 30, small_note};
  // Every chain runs a block at a time (else the fast renderer would hand
  // the song to the plain one).
  const uint8_t* cmd = small.commands;
  const uint8_t* val = small.values;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    SynChainPlan plan = syn_plan_chain(cmd, small.values, static_cast<int>(val - small.values), chain < SYN_INSTRUMENTS);
    EXPECT_TRUE(plan.ok) << "chain " << chain;
    for (; *cmd != SYN_END; ++cmd) val += syn_unit_types[*cmd].params;
    ++cmd;
  }
  // The stereo echoes run as pairs, held and moving lines alike.
  for (int chain : {6, 9, 12}) {
    const SynChainPlan plan = small_plan(chain);
    EXPECT_NE(std::count(plan.stereo_echo, plan.stereo_echo + plan.steps, true), 0) << "chain " << chain;
  }
  const Render ref = capture(small, 0);
  // The noise instruments drew: the seed has moved.
  EXPECT_NE(ref.seed, 1);
  for (int threads : thread_counts()) expect_same(ref, capture(small, threads), "the small song", threads);
}

// Instrument 8 strikes and releases on instrument 1's ticks, on notes of
// its own: the two share a chain design, so instrument 8 takes over the
// leading steps that depend on nothing but that timing (the envelope, the
// vibrato and its store) from instrument 1's lanes.
uint8_t twin_note(int instrument, int tick) {
  if (instrument != 8) return small_note(instrument, tick);
  uint8_t b = small_note(1, tick);
  return syn_note_kind(b) == SYN_STRIKES ? static_cast<uint8_t>(b + 7) : b;
}

TEST(FastRender, AnInstrumentThatTakesItsLeadOverFromAnotherMatchesTheReference) {
  build_small_chains();
  ASSERT_GT(syn_plan_shared_steps(small_plan(1), small_plan(8)), small_plan(1).lead);
  // The sine design shares its two envelopes and the store between them,
  // up to the oscillator, whose pitch follows the note; the two designs
  // share nothing.
  EXPECT_EQ(syn_plan_shared_steps(small_plan(0), small_plan(3)), 4);
  EXPECT_EQ(syn_plan_shared_steps(small_plan(0), small_plan(1)), 0);
  const SynSong twins = {small_commands.data(), small_values.data(), 30, twin_note};
  const Render ref = capture(twins, 0);
  for (int threads : thread_counts()) {
    const Render fast = capture(twins, threads);
    expect_same(ref, fast, "the twins' song", threads);
    EXPECT_EQ(fast.plan.twins, 1) << threads << " threads";
  }
}

// Notes struck again alike, and so played back from what the first of them
// left in the soundtrack's last ticks: note A held and cut short by the
// next note-on while it sounds, then held twice as long (it goes on past
// what was recorded, from the words the record kept); A released after a
// tick, four times; once released after two ticks, once another note; a
// quiet while; then A as the song's last note, which the song's end cuts
// short (by then the records are overwritten). Odd instruments play a tick
// later.
uint8_t repeat_note(int instrument, int tick) {
  if (instrument == 4 || instrument == 7) return small_note(instrument, tick);
  const uint8_t a = static_cast<uint8_t>(50 + instrument);
  switch (tick - instrument % 2) {
    case 0: case 3: case 9: case 15: case 21: case 30: case 34: case 38: case 56: return a;
    case 1: case 2: case 10: case 11: case 12: case 13: case 14: case 31: case 39: case 57: case 58: return SYN_NOTE_HOLD;
    case 26: return static_cast<uint8_t>(a + 5);
    default: return SYN_NOTE_RELEASE;
  }
}

TEST(FastRender, NotesStruckAgainAlikeMatchTheReference) {
  build_small_chains();
  const SynSong repeats = {small_commands.data(), small_values.data(), 60, repeat_note};
  const Render ref = capture(repeats, 0);
  for (int threads : thread_counts()) {
    const Render fast = capture(repeats, threads);
    expect_same(ref, fast, "the repeats' song", threads);
    EXPECT_GT(fast.plan.records, 0) << threads << " threads: no note was recorded";
  }
}

// A song the fast renderer cannot plan (an instrument chain without an OUT,
// whose quad a block run would have nowhere to take from) is rendered by the
// plain renderer, and the render says so and why.
TEST(FastRender, ASongItCannotPlanGoesToThePlainRendererAndSaysWhy) {
  build_small_chains();
  // Instrument 0's chain without its OUT: the command stream loses the byte,
  // the value stream its two parameters.
  const uint8_t* cmd = small_commands.data();
  const uint8_t* val = small_values.data();
  for (; *cmd != SYN_END && *cmd != SYN_OUT; ++cmd) val += syn_unit_types[*cmd].params;
  ASSERT_EQ(*cmd, SYN_OUT);
  small_values.erase(small_values.begin() + (val - small_values.data()),
                     small_values.begin() + (val - small_values.data()) + syn_unit_types[SYN_OUT].params);
  small_commands.erase(small_commands.begin() + (cmd - small_commands.data()));
  const SynSong song = {small_commands.data(), small_values.data(), 4, small_note};
  const Render ref = capture(song, 0);
  EXPECT_FALSE(ref.plan.fast);
  EXPECT_STREQ(ref.plan.plain_because, "the plain renderer was asked for");
  const Render plain = capture(song, 4);
  EXPECT_FALSE(plain.plan.fast);
  EXPECT_STREQ(plain.plan.plain_because, "an instrument chain cannot run a block at a time");
  EXPECT_EQ(synth_plan_text(plain.plan), "renderer: plain (an instrument chain cannot run a block at a time)\n");
  EXPECT_EQ(first_difference(ref.song, plain.song), -1);
}

// The plan's text: a summary line, then a line a lane, each naming its piece.
TEST(FastRender, ThePlanReadsAsALineALane) {
  build_small_chains();
  const SynSong small = {small_commands.data(), small_values.data(), 4, small_note};
  const Render fast = capture(small, 64);
  expect_fast(fast, "the small song", 64);
  const std::string text = synth_plan_text(fast.plan);
  EXPECT_EQ(text.rfind("renderer: fast, ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), fast.plan.lanes + 1) << text;
  EXPECT_NE(text.find("lane 0: instrument 0, steps 0 to "), std::string::npos) << text;
  EXPECT_NE(text.find(": global chain 13, steps 0 to "), std::string::npos) << text;
  // The small song's two noise instruments take their leads' values over
  // from the draw lane at the first two cuts.
  EXPECT_NE(text.find(": draws, the noise instruments' leads, hands over at cuts 0 to 1,"), std::string::npos) << text;
  EXPECT_NE(text.find(": instrument 4, steps 1 to 6, takes over at cut 0,"), std::string::npos) << text;
  EXPECT_GT(fast.plan.cuts, fast.plan.noise) << text;
}

}  // namespace
