// The fast renderer's parts, shared by its files: the plan's limits, the
// lanes and what they hand each other, the records, the work as a whole, and
// the steps each file holds. src/synth/README.md tells how they fit together.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <vector>

#include "block_plan.h"
#include "render.h"
#include "render_block.h"
#include "song.h"
#include "synth.h"
#include "unit_types.h"

namespace syn_fast {

// Ticks a lane may run ahead of its readers. An instrument sounds for a
// while and is then quiet, so it runs ahead of the global chain while quiet
// and falls back while it sounds: five ticks of quads (1.3 MB each) ride that
// out. The pieces of one chain sound together, so a cut's handover (up to
// 0.2 MB a tick) needs fewer, but the longest pieces decide when the song
// ends, and on many cores four ticks for more cuts pay better than a sixth
// tick of quads. A song export holds these besides the song.
constexpr int kQuadTicks = 5;
constexpr int kCutTicks = 4;
constexpr size_t kCutFrames = static_cast<size_t>(kCutTicks) * SYNTH_FRAMES_PER_TICK;
// What all cuts' rings may hold together, so that the memory a render takes
// does not grow with the machine's cores.
constexpr size_t kCutBytes = 4800u << 10;
static_assert(SYNTH_FRAMES_PER_TICK % SYN_BLOCK_FRAMES == 0, "a tick is a whole number of blocks");
constexpr int kBlocksPerTick = SYNTH_FRAMES_PER_TICK / SYN_BLOCK_FRAMES;
constexpr int kMaxCuts = 16;
// How far above an even split of the work a piece may cost while its voice
// sounds before it is cut.
constexpr double kPeakShare = 1.2;
constexpr int kMaxLanes = SYN_BLOCKS + kMaxCuts + 1;  // chains, tails, the draw lane

// The ticks to the release of a note that the next note-on cuts short.
constexpr int kNoRelease = 1 << 30;

// Where a chain starts in the two streams, and its first delay record.
struct ChainStart {
  int command, value, record;
};

// A chain's leading steps give the same values every time the same note is
// struck and released after the same number of ticks: a note-on clears all
// the voice's words, and every unit up to the first echo or noise draw
// keeps nothing from one note to the next. A lane records what its share
// of those steps hands on, block by block from the note-on, the first time
// a note sounds, and when it sounds again takes it from there instead of
// running them. A lane that runs the lead records what it gives too: when
// the voice falls silent, and the first envelope's level after every frame
// that an envelope table row may fall on (the rows fall on other frames of
// the note each time it is struck). So does the draw lane, for the noise
// instruments' leads, which are all it runs of their chains. A piece that
// only skips (see LaneRecords) still runs its lead.
//
// The records take no memory of their own: they lie in the soundtrack's
// last ticks, which the global chain writes only after every lane has
// done them, each record above the ticks whose notes play it back.
struct NoteRecord {
  int note = 0, release = 0;  // the note, and the ticks from its note-on to its release
  int most = 0;               // blocks the record may hold
  int blocks = 0;             // recorded from the note-on
  bool closed = false;        // the voice fell silent in the last one: there is no more to record
  // Block after block, the handed slots' frames (doubles), then the handed
  // rows' (floats), in the soundtrack's bytes; null in a piece that only
  // skips its steps (see LaneRecords::keeper).
  unsigned char* data = nullptr;
  // The skipped steps' words after the last recorded block, for a note that
  // sounds on past it.
  SynWord words[SYN_UNITS_PER_CHAIN][SYN_WORDS_PER_UNIT];
};

// What a record with the lead holds of it, block by block. The envelope
// table's rows fall on frames one short of a multiple of 256 (or on the
// song's last, one short of a tick), and ticks and blocks start on
// multiples of kLevelStep, so within a block they fall only on frames one
// short of those multiples.
constexpr int kLevelStep = std::gcd(std::gcd(SYNTH_FRAMES_PER_TICK, SYN_BLOCK_FRAMES), 256);
struct alignas(double) LeadRecord {
  float level[SYN_BLOCK_FRAMES / kLevelStep];  // after frames kLevelStep - 1, 2 kLevelStep - 1, ...
  int32_t sounding;                            // frames the voice sounds
  int32_t note_after;                          // 0: it fell silent
};

// A chain cut before the end of its records' steps keeps one record per
// note, in the piece that holds that end (the keeper); the pieces before it
// skip all their steps on the same notes and hand on only the notes, since
// the keeper takes everything that the later steps read from the record.
struct LaneRecords {
  int from = 0, at = -1;  // the steps it skips, from to at - 1; at -1: none
  int keeper = -1;        // a piece that only skips: the lane holding its chain's records
  bool lead = false;      // its records hold the lead too (a LeadRecord), which it skips with the rest
  bool after_skipper = false;  // the piece before only skips: what it hands on is left over on replays
  uint32_t slots = 0, rows = 0;
  int slot_count = 0, row_count = 0;
  size_t block_bytes = 0;
  std::vector<NoteRecord> notes;
  int current = -1;  // the sounding note's record, or -1
  int block = 0;     // blocks since its note-on
  bool replayed = false;
  // What the block in hand does with the sounding note's record: plays it
  // back, or records it, or neither (no record, or sounding on past it,
  // when the skipped steps go on from the words the record ended with).
  NoteRecord* playing = nullptr;
  bool replay = false, recording = false;
};

struct alignas(64) Lane {
  SynthLaneKind kind = SYNTH_LANE_INSTRUMENT;
  int chain = 0;
  int step_from = 0, step_to = SYN_UNITS_PER_CHAIN;  // the piece of the chain it runs
  int hand_out = -1, hand_in = -1;  // the cuts it hands over at (to the piece after) or takes over at
  int noise = -1;                   // place among the noise instruments, or -1
  bool draws = false;               // runs a noise oscillator of its chain
  bool twin = false;                // takes its leading steps over from another instrument's head
  double cost = 0.0;                // estimated share of the work
  double peak = 0.0;                // the same while the voice sounds
  int needs[kMaxLanes] = {};        // lanes that must have done a tick first
  int need_count = 0;
  int readers[kMaxLanes] = {};      // lanes that read what it leaves in its ring slots
  int reader_count = 0;
  int done = 0;                     // ticks finished (under the work's lock)
  bool taken = false;
  int worker = -1;  // the worker that took its last tick, whose core's caches hold its state
  int ring = kCutTicks;  // the depth of the ring it writes: its cut's, or the quads'
  int32_t seed = 1;  // set before every draw from the draw lane's notes
  int cursor = 0;    // not used: block runs give echoes their records directly
  SynContext context{};
  SynVoice voice{};
  SynPowerCache cache[SYN_UNITS_PER_CHAIN];
  int zero_frames[SYN_UNITS_PER_CHAIN] = {};  // see SynBlockRun
  SynBlockRows rows;
  float scratch[SYN_BLOCK_FRAMES][4];  // quads of a piece without the chain's last OUT, or of a block that may be silent
  uint8_t last_heard = 3;  // the pairs heard in the lane's last block
  float levels[SYN_BLOCK_FRAMES];  // the lead's levels in a block it records
  LaneRecords repeats;
};

// A ring's memory, zeros: taken from the system as it comes (its pages hold
// zeros until first written), so that the lanes that write a ring put its
// pages in place as they go, side by side, instead of the planning thread
// filling megabytes with zeros while every worker waits. std::bad_alloc when
// there is none, as from a vector.
template <typename T>
struct Zeroed {
  std::unique_ptr<T[], void (*)(void*)> data{nullptr, std::free};
  void assign(size_t n) {
    data.reset(static_cast<T*>(std::calloc(std::max<size_t>(n, 1), sizeof(T))));
    if (data == nullptr) throw std::bad_alloc();
  }
  T* get() const { return data.get(); }
};

// What a piece hands the next one, in rings of ticks: the stack slots and
// store rows that the later steps read, for every frame, and for every block
// the note, the frames it sounds and the note after it.
struct Cut {
  uint32_t slots = 0, rows = 0;
  int slot_count = 0, row_count = 0;
  Zeroed<double> stack;
  Zeroed<float> store;
  Zeroed<int32_t> note;
};

// The noise instruments' lead pieces, which the draw lane runs.
struct DrawVoices {
  SynVoice voice[SYN_INSTRUMENTS];
  SynPowerCache cache[SYN_INSTRUMENTS][SYN_UNITS_PER_CHAIN];
  SynBlockRows rows;
  float quads[SYN_BLOCK_FRAMES][4];
  int32_t seed = 1;
  LaneRecords repeats[SYN_INSTRUMENTS];  // records of their leads, when notes come again alike
  float levels[SYN_BLOCK_FRAMES];    // a lead's levels in a block it records
};

struct Work {
  const SynSong* song = nullptr;
  float* buffer = nullptr;
  int last_frame = 0;
  SynChainPlan plan[SYN_BLOCKS];
  ChainStart start[SYN_BLOCKS];
  size_t value_bytes = 0;            // the value stream without its padding
  std::vector<float> values;         // the value stream, bytes / 128
  Lane lane[kMaxLanes];
  int lanes = 0;
  int output_lane = 0;          // the lane that writes the soundtrack
  int quad_lane[SYN_INSTRUMENTS] = {};  // the lane that leaves each instrument's quads
  int noisy[SYN_INSTRUMENTS] = {};
  int draw_cut[SYN_INSTRUMENTS] = {};  // where each noise instrument's lead hands over
  uint32_t draw_factor[SYN_INSTRUMENTS] = {};  // what a frame of its draws multiplies the seed by
  int noise_count = 0;
  // An instrument whose leading steps give what another's give (the same
  // units, notes struck and released on the same ticks) takes them over
  // from that one's head: the instrument it takes them from, or -1, and
  // how many steps.
  int twin_of[SYN_INSTRUMENTS] = {};
  int twin_steps[SYN_INSTRUMENTS] = {};
  DrawVoices draws;
  // Per block: the frames each noise instrument sounds, and the seed at the
  // block's start.
  std::vector<uint16_t> sounding;
  std::vector<int32_t> block_seed;
  // Rings: every instrument's quads, with the pairs heard in each block of
  // them, and what each cut hands over.
  Zeroed<float> quads;
  std::vector<uint8_t> heard;
  Cut cut[kMaxCuts];
  int cuts = 0;
  size_t cut_bytes = 0;  // held by all cuts' rings
  std::mutex lock;
  std::condition_variable wake;
  int sleeping = 0;  // workers waiting on `wake` (under the lock)
  bool finished = false;
  std::atomic<uint64_t> ticks_done{0};  // ticks finished on all lanes, counted under the lock
  // The soundtrack's pages that idle workers have had the system put in
  // place, in chunks from the start.
  std::atomic<size_t> populated{0};
  size_t chunks = 0;
};

// Tick t's quads of an instrument from frame `first` of the tick on.
inline float* quads_of(Work& w, int t, int instrument, int first) {
  const size_t slot = static_cast<size_t>(t % kQuadTicks);
  return &w.quads.get()[((slot * SYN_INSTRUMENTS + instrument) * SYNTH_FRAMES_PER_TICK + first) * 4];
}

// The pairs heard in block `block` of tick t's quads of an instrument (see
// pairs_heard).
inline uint8_t& heard_of(Work& w, int t, int instrument, int block) {
  return w.heard[(static_cast<size_t>(t % kQuadTicks) * SYN_INSTRUMENTS + instrument) * kBlocksPerTick + block];
}

// A note struck again alike that a lane may record: how many blocks of it
// to record, the tick of its last strike that plays it back and how many
// blocks they play back; then, as offered, what it would skip for each byte
// it holds, and where it lies once kept.
struct RecordOffer {
  int note, release, most, last;
  double skips;
  int lane = -1;   // the lane that records it
  int noise = -1;  // or the draw lane, for this noise instrument's lead
  double worth = 0.0;  // skipped work per byte held
  size_t bytes = 0;
  int free_from = 0;  // the first tick after every block played back from it
  unsigned char* data = nullptr;
};

// The first envelope's rates and sustain level, unmodulated.
struct FirstEnvelope {
  double attack, decay, sustain, release;
};

// What the work costs (fast_costs.cpp): a unit's frame, a piece of a chain
// over the song (its voice sounds for `share` of it), a frame handed over at
// a cut; and the notes' timing that those follow.
double unit_cost(const SynChainPlan& p, int k);
void note_after(const SynSong& song, int i, int t, int* release, int* next);
FirstEnvelope first_envelope(const SynChainPlan& p);
double note_frames(const FirstEnvelope& e, double held, bool released, double until);
double sounding_share(const SynSong& song, const SynChainPlan& p, int instrument);
double piece_cost(const Work& w, int chain, int from, int to, double share);
double handover_cost(const SynChainPlan& p, int cut);

// The lanes, cuts and pieces (fast_lanes.cpp).
const char* plan_chains(Work& w);
void plan_lanes(Work& w, int threads);

// Which notes the lanes record (fast_record_plan.cpp).
int repeat_cut(const Work& w, int chain);
double replayed_share(const Work& w, int chain);
void plan_repeats(Work& w);

// The rings and what crosses them (fast_rings.cpp).
uint8_t pairs_heard(const float (*quads)[4], int frames);
size_t block_bytes(const SynChainPlan& p, int at);
size_t cut_bytes(const SynChainPlan& p, int at);
int new_cut(Work& w, const SynChainPlan& p, int at);
template <bool Stream>
void copy_out(uint32_t slots, uint32_t rows, const SynBlockRows& from, int frames, void* stack, void* store);
void copy_in(uint32_t slots, uint32_t rows, const void* stack, const void* store, int frames, SynBlockRows& to);
void hand_over(Work& w, int cut, const SynBlockRun& r, int t, int first, bool values = true);
void take_over(Work& w, const Lane& lane, SynBlockRun& r, int t, int first, bool values = true);

// Records and their play-back, a block at a time (fast_records.cpp).
void start_repeat(const Work& w, LaneRecords& m, int chain, int note, int t);
void begin_repeat_block(const SynChainPlan& p, LaneRecords& m, SynVoice& voice);
void end_repeat_block(const SynChainPlan& p, LaneRecords& m, const SynVoice& voice, int32_t note_after);
bool replays_data(const LaneRecords& m);
bool records_data(const LaneRecords& m);
void lead_block(const LaneRecords& m, SynBlockRun& r, int first_frame, int instrument, float* levels);
void play_back(const LaneRecords& m, const NoteRecord& note, int block, SynBlockRows& rows);
void record(const LaneRecords& m, const NoteRecord& note, int block, const SynBlockRows& rows);

// A lane's tick (fast_ticks.cpp).
void run_tick(Work& w, int l, int t);

// The workers (fast_workers.cpp).
void plan_populate(Work& w);
void worker(Work& w, int me);

}  // namespace syn_fast
