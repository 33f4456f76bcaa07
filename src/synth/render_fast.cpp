// The fast renderer: the same units over the same streams, each chain a
// block of frames at a time (render_block.h), the chains on worker threads,
// a tick at a time.
//
// Within a frame the instruments depend on each other in two ways only: the
// noise oscillators share the random generator, and the global chain sums
// the output quads of all instruments in block order. So the work is cut
// into lanes, each a sequence of ticks: one lane per chain, the global one
// running a tick once every instrument has done it, from their quads.
//
// The generator: a voice draws in a frame exactly when it sounds, and its
// first envelope, which decides that, never depends on the noise. So a draw
// lane runs the lead steps of the noise instruments, a tick ahead of the
// rest of their chains, and notes for every block how many frames each of
// them sounds and where the generator stands at the block's start (a jump
// over the block's draws). From that every noise lane knows the seed before
// each of its draws, and draws exactly the values the plain renderer draws,
// on its own thread.
//
// The plan (which lanes, which chains are cut into pieces, how many
// threads) is worked out from the streams and the song at the start of every
// render: while a piece of a chain would take longer than a share of the
// work, it is cut between two of its steps, and the piece after the cut
// runs on a lane of its own, a tick behind the one before, from the stack
// slots and store rows of every frame and the note of every block that it
// is handed.
//
// Most notes come again, struck and released alike: a lane records, the
// first time, what its share of the leading steps that keep nothing from
// one note to the next hands on, and plays it back the next times instead
// of running them (see NoteRecord).
//
// Each lane has its own copy of its voice block and its own Power caches;
// the chains' delay records are apart by one spare record. Lanes hand each
// other quads and stacks through rings of a few ticks; with the quads goes
// which of each block's pairs are heard, and the global chain sums only
// those (a third of the blocks' main pairs are silent, half the aux ones,
// and their ring lines then stay with the lane that writes them; a third of
// the blocks are silent in both, and a lane does not write those at all).
// Workers claim ready lanes under one lock, the ones they ran last first,
// and when none is ready watch for one for a while (putting the
// soundtrack's pages in place meanwhile), then sleep on a condition
// variable.
#include <sched.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "block_plan.h"
#include "render.h"
#include "render_block.h"
#include "song.h"
#include "synth.h"
#include "unit_types.h"

namespace {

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
// How long a worker with no ready lane watches for one before it sleeps: a
// tick of a lane takes a few hundred microseconds, and a thread that sleeps
// waits to be woken, on a busy machine behind other work.
constexpr std::chrono::microseconds kWatch{1000};

inline void syn_cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
constexpr int kMaxLanes = SYN_BLOCKS + kMaxCuts + 1;  // chains, tails, the draw lane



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
constexpr int kNoRelease = 1 << 30;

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
float* quads_of(Work& w, int t, int instrument, int first) {
  const size_t slot = static_cast<size_t>(t % kQuadTicks);
  return &w.quads.get()[((slot * SYN_INSTRUMENTS + instrument) * SYNTH_FRAMES_PER_TICK + first) * 4];
}

// Which pairs of a block's quads are other than zero in some frame: bit 0
// the aux pair, bit 1 the main pair. The global chain's ACC leaves out the
// rest.
uint8_t& heard_of(Work& w, int t, int instrument, int block) {
  return w.heard[(static_cast<size_t>(t % kQuadTicks) * SYN_INSTRUMENTS + instrument) * kBlocksPerTick + block];
}

uint8_t pairs_heard(const float (*quads)[4], int frames) {
  static_assert(SYN_AUX_LEFT == 0 && SYN_AUX_RIGHT == 1 && SYN_MAIN_LEFT == 2, "a quad is the aux pair, then the main pair");
  uint32_t bits[4] = {};
#if defined(__SSE2__)
  // A quad's four words in one register: one OR a frame, four frames a turn.
  auto word = [quads](int s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads[s])); };
  __m128i any = _mm_setzero_si128();
  int s = 0;
  for (; s + 4 <= frames; s += 4)
    any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(word(s), word(s + 1)), _mm_or_si128(word(s + 2), word(s + 3))));
  for (; s < frames; ++s) any = _mm_or_si128(any, word(s));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bits), any);
#else
  for (int s = 0; s < frames; ++s) {
    uint32_t q[4];
    std::memcpy(q, quads[s], sizeof q);
    for (int j = 0; j < 4; ++j) bits[j] |= q[j];
  }
#endif
  // Without the sign bits: -0 is zero too.
  auto heard = [&bits](int pair) { return ((bits[pair] | bits[pair + 1]) << 1) != 0; };
  return static_cast<uint8_t>((heard(SYN_AUX_LEFT) ? 1 : 0) | (heard(SYN_MAIN_LEFT) ? 2 : 0));
}

// Chain starts from one walk over the streams, and the noise instruments in
// order. Each chain's delay records start one past the previous chain's DC
// record, so that no two threads write the same record.
bool find_chains(Work& w) {
  const uint8_t* cmd = w.song->commands;
  const uint8_t* val = w.song->values;
  int record = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    ChainStart& s = w.start[chain];
    s.command = static_cast<int>(cmd - w.song->commands);
    s.value = static_cast<int>(val - w.song->values);
    s.record = record;
    int lines = 0;
    for (; *cmd != SYN_END; ++cmd) {
      if (*cmd >= SYN_OPCODES) return false;
      lines += syn_unit_records(*cmd, val);
      val += syn_unit_types[*cmd].params;
    }
    ++cmd;
    record += lines + (lines > 0 ? 2 : 0);
  }
  w.value_bytes = static_cast<size_t>(val - w.song->values);
  return record <= SYN_DELAY_RECORDS;
}

// What a unit costs per frame, from the unit table and the words of it that
// the chain's stores modulate. Gated units cost that only while the voice
// sounds, and so do quiet ones: a silent block runs them for one frame.
double unit_cost(const SynChainPlan& p, int k) {
  uint8_t modulated = 0;
  for (int n = 0; n < p.units; ++n)
    if (p.unit[n].op == SYN_FST && p.bytes[p.unit[n].value + 1] / SYN_WORDS_PER_UNIT == k)
      modulated = static_cast<uint8_t>(modulated | 1 << (p.bytes[p.unit[n].value + 1] % SYN_WORDS_PER_UNIT));
  return syn_unit_types[p.unit[k].op].cost(p.bytes + p.unit[k].value, modulated);
}

// What follows the note-on of instrument i at tick t: the ticks to its
// release (kNoRelease if the next note-on comes first) and the tick of the
// next note-on (-1: none).
void note_after(const SynSong& song, int i, int t, int* release, int* next) {
  *release = kNoRelease;
  *next = -1;
  for (int u = t + 1; u < song.ticks && *next < 0; ++u) {
    SynNoteKind kind = syn_note_kind(song.note_byte(i, u));
    if (kind == SYN_STRIKES) *next = u;
    else if (kind == SYN_RELEASES && *release == kNoRelease) *release = u - t;
  }
}

// The first envelope's rates and sustain level, unmodulated.
struct FirstEnvelope {
  double attack, decay, sustain, release;
};

FirstEnvelope first_envelope(const SynChainPlan& p) {
  const uint8_t* env = p.bytes + p.unit[0].value;
  auto rate = [](uint8_t b) { return std::exp2(-SYN_ENV_RATE_EXPONENT * (b / 128.0)); };
  return {rate(env[0]), rate(env[1]), env[2] / 128.0, rate(env[3])};
}

// How many frames a note sounds that is held for `held` frames, then
// released (or not) and fades from where its level stands, at most `until`.
double note_frames(const FirstEnvelope& e, double held, bool released, double until) {
  double to_top = 1.0 / e.attack;
  double level = held <= to_top ? held * e.attack : std::max(e.sustain, 1.0 - (held - to_top) * e.decay);
  return std::min(held + (released ? level / e.release : 0.0), until);
}

// The share of the song's frames in which an instrument's voice sounds:
// from each note-on through its release, or until the next note-on.
double sounding_share(const SynSong& song, const SynChainPlan& p, int instrument) {
  const FirstEnvelope env = first_envelope(p);
  double sounding = 0.0;
  int on = -1, off = -1;  // ticks of the note-on and of its release
  auto end_note = [&](int next) {
    if (on < 0) return;
    double held = (off >= 0 ? off - on : next - on) * static_cast<double>(SYNTH_FRAMES_PER_TICK);
    sounding += note_frames(env, held, off >= 0, (next - on) * static_cast<double>(SYNTH_FRAMES_PER_TICK));
    on = -1;
  };
  for (int t = 0; t < song.ticks; ++t) {
    uint8_t b = song.note_byte(instrument, t);
    if (b == SYN_NOTE_HOLD) continue;
    if (on >= 0 && off < 0) off = t;
    if (b != SYN_NOTE_RELEASE && b < 128) {
      end_note(t);
      on = t;
      off = -1;
    }
  }
  end_note(song.ticks);
  return song.ticks > 0 ? sounding / (static_cast<double>(song.ticks) * SYNTH_FRAMES_PER_TICK) : 0.0;
}

// Steps from to to - 1 of a chain.
double piece_cost(const Work& w, int chain, int from, int to, double share) {
  const SynChainPlan& p = w.plan[chain];
  double c = 0.0;
  for (int n = p.step_start[from]; n < p.step_start[std::min(to, p.steps)]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    c += unit_cost(p, p.order[n]) * ((syn_unit_types[u.op].gated || u.quiet) && chain != SYN_GLOBAL_BLOCK ? share : 1.0);
  }
  return c;
}

// What handing a frame over costs either side, in the same units.
double handover_cost(const SynChainPlan& p, int cut) {
  return 0.25 * (__builtin_popcount(syn_plan_cut_slots(p, cut)) + __builtin_popcount(syn_plan_cut_rows(p, cut)));
}

int add_lane(Work& w, SynthLaneKind kind, int chain) {
  int l = w.lanes++;
  Lane& lane = w.lane[l];
  lane.kind = kind;
  lane.chain = chain;
  lane.context = {&lane.seed, &lane.cursor};
  if (kind != SYNTH_LANE_DRAWS) lane.voice = syn_voices[chain];
  return l;
}

void link(Work& w, int from, int to) {
  w.lane[to].needs[w.lane[to].need_count++] = from;
  w.lane[from].readers[w.lane[from].reader_count++] = to;
}

// The bytes of a block's slots and rows handed on before step `at`, as a
// cut's ring and a note's record hold them.
size_t block_bytes(const SynChainPlan& p, int at) {
  return static_cast<size_t>(SYN_BLOCK_FRAMES) * (sizeof(double) * __builtin_popcount(syn_plan_cut_slots(p, at)) +
                                                  sizeof(float) * __builtin_popcount(syn_plan_cut_rows(p, at)));
}

// The bytes of a cut's rings before step `at`.
size_t cut_bytes(const SynChainPlan& p, int at) {
  return kCutFrames / SYN_BLOCK_FRAMES * (block_bytes(p, at) + 3 * sizeof(int32_t));
}

// A new cut of the chain before step `at`, with its rings.
int new_cut(Work& w, const SynChainPlan& p, int at) {
  Cut& c = w.cut[w.cuts];
  c.slots = syn_plan_cut_slots(p, at);
  c.rows = syn_plan_cut_rows(p, at);
  c.slot_count = __builtin_popcount(c.slots);
  c.row_count = __builtin_popcount(c.rows);
  c.stack.assign(kCutFrames * c.slot_count);
  c.store.assign(kCutFrames * c.row_count);
  c.note.assign(kCutFrames / SYN_BLOCK_FRAMES * 3);
  w.cut_bytes += cut_bytes(p, at);
  return w.cuts++;
}

// A piece's costs over the song (its voice sounds for `share` of it) and
// while its voice sounds, with what it hands over or takes over at a cut.
void price_piece(const Work& w, Lane& lane, double share, double hand) {
  lane.cost = piece_cost(w, lane.chain, lane.step_from, lane.step_to, share) + hand;
  lane.peak = piece_cost(w, lane.chain, lane.step_from, lane.step_to, 1.0) + hand;
}

// Cuts the piece that lane `head` runs before step `at`: the steps from
// there on go to a new lane, which also takes over what the piece handed on.
int cut_chain(Work& w, int head, int at, double share) {
  Lane& h = w.lane[head];
  int t = add_lane(w, h.kind, h.chain);
  Lane& tail = w.lane[t];
  tail.step_from = at;
  tail.step_to = h.step_to;
  tail.noise = h.noise;
  tail.hand_out = h.hand_out;
  tail.hand_in = h.hand_out = new_cut(w, w.plan[h.chain], at);
  h.step_to = at;
  const double hand = handover_cost(w.plan[h.chain], at);
  price_piece(w, h, share, hand);
  price_piece(w, tail, share, hand);
  return t;
}

// Whether two instruments strike and release their notes on the same ticks
// all song long, and their voices stand alike in the steps they share.
bool same_timing(const Work& w, int a, int b, int steps) {
  for (int t = 0; t < w.song->ticks; ++t)
    if (syn_note_kind(w.song->note_byte(a, t)) != syn_note_kind(w.song->note_byte(b, t))) return false;
  const SynVoice &x = syn_voices[a], &y = syn_voices[b];
  if ((x.note == 0) != (y.note == 0) || (x.release == 0) != (y.release == 0)) return false;
  const SynChainPlan& p = w.plan[a];
  for (int n = 0; n < p.step_start[steps]; ++n)
    if (std::memcmp(x.work[p.order[n]], y.work[p.order[n]], sizeof x.work[0]) != 0) return false;
  return true;
}

// Each instrument lane (not a noise one) whose leading steps another,
// earlier one gives as well starts after them, from the cut that the
// other's head hands its own tail.
void take_over_twins(Work& w, const double* share) {
  int cut_of[SYN_INSTRUMENTS], cut_at[SYN_INSTRUMENTS];
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    cut_of[i] = -1;
    cut_at[i] = 0;
    w.twin_of[i] = -1;
  }
  // plan_lanes has added the instruments' lanes first, lane i for chain i.
  for (int b = 1; b < SYN_INSTRUMENTS; ++b) {
    if (w.plan[b].draws > 0) continue;
    for (int a = 0; a < b; ++a) {
      if (w.plan[a].draws > 0 || w.twin_of[a] >= 0) continue;
      const int steps = syn_plan_shared_steps(w.plan[a], w.plan[b]);
      if (steps == 0 || (cut_of[a] >= 0 && steps != cut_at[a]) || !same_timing(w, a, b, steps)) continue;
      if (cut_of[a] < 0) {
        cut_chain(w, a, steps, share[a]);
        cut_of[a] = w.lane[a].hand_out;
        cut_at[a] = steps;
      }
      Lane& lane = w.lane[b];
      lane.step_from = steps;
      lane.hand_in = cut_of[a];
      lane.twin = true;
      price_piece(w, lane, share[b], 0.0);
      w.twin_of[b] = a;
      w.twin_steps[b] = steps;
      break;
    }
  }
}

// Whether a step gives what more than the voice's words since the note-on
// decide: a unit the table says outlives the notes, or a noise draw, which
// follows the shared generator.
bool keeps_something(const SynChainPlan& p, int step) {
  for (int n = p.step_start[step]; n < p.step_start[step + 1]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    if (syn_unit_types[u.op].outlives_notes || u.draw >= 0) return true;
  }
  return false;
}

// Where a chain's records end: the cut, after the lead and before the first
// step that keeps something from one note to the next, that skips the most
// work for each byte a frame it records. -1: none.
int repeat_cut(const Work& w, int chain) {
  const SynChainPlan& p = w.plan[chain];
  if (chain >= SYN_INSTRUMENTS || p.lead < 0) return -1;
  int best = -1;
  double best_worth = 0.0;
  for (int at = 1; at <= p.steps; ++at) {
    if (keeps_something(p, at - 1)) break;
    // Steps that hand nothing on leave nothing to record.
    if (at <= p.lead + 1 || !syn_plan_can_cut(p, at) || block_bytes(p, at) == 0) continue;
    const double worth = piece_cost(w, chain, p.lead + 1, at, 1.0) / block_bytes(p, at);
    if (worth >= best_worth) {
      best = at;
      best_worth = worth;
    }
  }
  return best;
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

// Every note of an instrument struck again alike, for as long as any later
// strike sounds. A strike sounds until the next note-on, or until its
// release has faded, as far as the first envelope tells; the song's last
// note is left out (see start_repeat).
std::vector<RecordOffer> repeated_notes(const Work& w, int chain) {
  const FirstEnvelope env = first_envelope(w.plan[chain]);
  struct Strike {
    int tick, note, release, blocks;
  };
  std::vector<Strike> strikes;
  for (int t = 0; t < w.song->ticks; ++t) {
    const uint8_t b = w.song->note_byte(chain, t);
    if (syn_note_kind(b) != SYN_STRIKES) continue;
    int release, next;
    note_after(*w.song, chain, t, &release, &next);
    if (next < 0) continue;
    const double until = static_cast<double>(next - t) * SYNTH_FRAMES_PER_TICK;
    const double held = std::min(release, next - t) * static_cast<double>(SYNTH_FRAMES_PER_TICK);
    const double frames = note_frames(env, held, release != kNoRelease, until);
    strikes.push_back({t, b, release, static_cast<int>(std::ceil(frames / SYN_BLOCK_FRAMES))});
  }
  auto alike = [&strikes](size_t a, size_t b) {
    return strikes[a].note == strikes[b].note && strikes[a].release == strikes[b].release;
  };
  std::vector<RecordOffer> notes;
  for (size_t a = 0; a < strikes.size(); ++a) {
    bool seen = false;
    for (size_t e = 0; e < a && !seen; ++e) seen = alike(e, a);
    if (seen) continue;
    // The record holds what the first strike sounds, as far as a later one
    // needs it.
    RecordOffer n{strikes[a].note, strikes[a].release, 0, 0, 0.0};
    for (size_t b = a + 1; b < strikes.size(); ++b)
      if (alike(a, b)) {
        n.most = std::max(n.most, strikes[b].blocks);
        n.last = strikes[b].tick;
      }
    n.most = std::min(n.most, strikes[a].blocks);
    if (n.most == 0) continue;
    for (size_t b = a + 1; b < strikes.size(); ++b)
      if (alike(a, b)) n.skips += std::min(n.most, strikes[b].blocks);
    notes.push_back(n);
  }
  return notes;
}

// The share of the song's frames in which an instrument's records could
// play its notes back, if they all fit.
double replayed_share(const Work& w, int chain) {
  if (repeat_cut(w, chain) < 0) return 0.0;
  double blocks = 0.0;
  for (const RecordOffer& n : repeated_notes(w, chain)) blocks += n.skips;
  return blocks * SYN_BLOCK_FRAMES / (static_cast<double>(w.song->ticks) * SYNTH_FRAMES_PER_TICK);
}

// A piece's cost over the song less what those play-backs would skip of it.
double song_cost(const Work& w, const Lane& lane, const double* replayed) {
  if (lane.kind != SYNTH_LANE_INSTRUMENT) return lane.cost;
  const SynChainPlan& p = w.plan[lane.chain];
  const int from = std::max(lane.step_from, p.lead + 1), to = std::min(lane.step_to, repeat_cut(w, lane.chain));
  return lane.cost - (from < to ? piece_cost(w, lane.chain, from, to, 1.0) * replayed[lane.chain] : 0.0);
}

// The lanes keep within a few ticks of each other, so while a voice sounds
// its costliest piece sets the pace of all of them, however little it costs
// over the whole song. While a piece costs more while its voice sounds than
// a little over an even share of the work on `threads` threads, it is cut
// between the two of its steps where the two pieces come out most even
// while it sounds. So is a piece that costs more than an even share over
// the whole song, once the records have played their notes back: the global
// chain, which sounds all song long and has nothing to play back, does on
// many cores. The rings' memory runs out before the cuts do, so the first
// cuts go to the pieces that hold the rest up longest: the costliest while
// sounding, weighted gently towards those heard all song long.
void cut_long_chains(Work& w, int threads, const double* share) {
  double replayed[SYN_BLOCKS] = {};
  for (int chain = 0; chain < SYN_INSTRUMENTS; ++chain) replayed[chain] = replayed_share(w, chain);
  double total = 0.0, song_total = 0.0;
  for (int l = 0; l < w.lanes; ++l) {
    total += w.lane[l].cost;
    song_total += song_cost(w, w.lane[l], replayed);
  }
  const double limit = kPeakShare * total / threads, song_limit = song_total / threads;
  auto urgency = [&](const Lane& lane) { return lane.peak * std::sqrt(std::sqrt(share[lane.chain])); };
  bool tried[kMaxLanes] = {};
  while (w.cuts < kMaxCuts) {
    int worst = -1;
    for (int l = 0; l < w.lanes; ++l) {
      const Lane& lane = w.lane[l];
      if (lane.kind == SYNTH_LANE_DRAWS || tried[l]) continue;
      if (lane.peak <= limit && song_cost(w, lane, replayed) <= song_limit) continue;
      if (worst < 0 || urgency(lane) > urgency(w.lane[worst])) worst = l;
    }
    if (worst < 0) return;
    tried[worst] = true;
    const Lane& lane = w.lane[worst];
    const SynChainPlan& p = w.plan[lane.chain];
    int best = -1;
    double best_head = 0.0, best_tail = 0.0;
    for (int at = lane.step_from + 1; at < std::min(lane.step_to, p.steps); ++at) {
      if (!syn_plan_can_cut(p, at) || w.cut_bytes + cut_bytes(p, at) > kCutBytes) continue;
      double hand = handover_cost(p, at);
      double head = piece_cost(w, lane.chain, lane.step_from, at, 1.0) + hand;
      double tail = piece_cost(w, lane.chain, at, lane.step_to, 1.0) + hand;
      if (best < 0 || std::max(head, tail) < std::max(best_head, best_tail)) {
        best = at;
        best_head = head;
        best_tail = tail;
      }
    }
    // A cut that saves little only adds the handover.
    if (best < 0 || std::max(best_head, best_tail) > 0.8 * lane.peak) continue;
    cut_chain(w, worst, best, share[lane.chain]);
    tried[worst] = false;
  }
}

LaneRecords& repeats_of(Work& w, const RecordOffer& c) {
  return c.noise >= 0 ? w.draws.repeats[c.noise] : w.lane[c.lane].repeats;
}

// Where the records lie: from the soundtrack's end down, the one needed
// longest highest, each above the ticks that play it back. False if they
// do not all fit.
bool place_records(const Work& w, std::vector<RecordOffer*>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const RecordOffer* a, const RecordOffer* b) { return a->free_from > b->free_from; });
  const uintptr_t start = reinterpret_cast<uintptr_t>(w.buffer);
  uintptr_t top = start + sizeof(float) * 2 * static_cast<size_t>(w.last_frame + 1);
  for (RecordOffer* c : records) {
    const uintptr_t bottom = start + sizeof(float) * 2 * static_cast<size_t>(c->free_from) * SYNTH_FRAMES_PER_TICK;
    if (top < bottom + c->bytes) return false;
    top = (top - c->bytes) & ~static_cast<uintptr_t>(alignof(double) - 1);
    if (top < bottom) return false;
    c->data = reinterpret_cast<unsigned char*>(top);
  }
  return true;
}

// Whether a piece hands its steps' values to another instrument's lane,
// which plays back records of its own notes.
bool feeds_twin(const Work& w, const Lane& lane) {
  for (int l = 0; l < w.lanes; ++l)
    if (w.lane[l].twin && lane.hand_out >= 0 && w.lane[l].hand_in == lane.hand_out) return true;
  return false;
}

// Which notes the lanes record, and how many blocks of each: the records
// that skip the most work for their bytes first, while they fit.
void plan_repeats(Work& w) {
  int keeper[SYN_INSTRUMENTS];
  std::fill(keeper, keeper + SYN_INSTRUMENTS, -1);
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    if (lane.kind != SYNTH_LANE_INSTRUMENT) continue;
    const SynChainPlan& p = w.plan[lane.chain];
    const int cut = repeat_cut(w, lane.chain);
    LaneRecords& m = lane.repeats;
    m.from = std::max(p.lead + 1, lane.step_from);
    m.at = std::min(cut, lane.step_to);
    if (cut < 0 || m.from >= m.at) m.at = -1;
    else if (lane.step_from < cut && cut <= lane.step_to) keeper[lane.chain] = l;
  }
  // The pieces before a keeper (up to one that feeds a twin) skip, and what
  // they skip counts towards its records' worth.
  int skips_from[kMaxLanes];
  for (int l = 0; l < w.lanes; ++l) skips_from[l] = w.lane[l].repeats.from;
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    LaneRecords& m = lane.repeats;
    if (lane.kind != SYNTH_LANE_INSTRUMENT || m.at < 0 || m.at != lane.step_to || keeper[lane.chain] == l) continue;
    const int k = keeper[lane.chain];
    if (k < 0 || feeds_twin(w, lane)) continue;
    m.keeper = k;
    skips_from[k] = std::min(skips_from[k], m.from);
    for (int n = 0; n < w.lanes; ++n)
      if (w.lane[n].hand_in >= 0 && w.lane[n].hand_in == lane.hand_out) w.lane[n].repeats.after_skipper = true;
  }
  std::vector<RecordOffer> choices;
  // Records of the steps from `first` to m.at - 1, handing on what m.at
  // takes (and the lead's LeadRecord when m.lead).
  auto offer = [&](LaneRecords& m, int chain, int first, int l, int noise) {
    const SynChainPlan& p = w.plan[chain];
    m.slots = syn_plan_cut_slots(p, m.at);
    m.rows = syn_plan_cut_rows(p, m.at);
    m.slot_count = __builtin_popcount(m.slots);
    m.row_count = __builtin_popcount(m.rows);
    m.block_bytes = block_bytes(p, m.at) + (m.lead ? sizeof(LeadRecord) : 0);
    const double skipped = piece_cost(w, chain, first, m.at, 1.0) * SYN_BLOCK_FRAMES;
    for (RecordOffer n : repeated_notes(w, chain)) {
      n.lane = l;
      n.noise = noise;
      n.bytes = m.block_bytes * n.most;
      n.worth = n.skips * skipped / n.bytes;
      n.free_from = n.last + (n.most + kBlocksPerTick - 1) / kBlocksPerTick + 1;
      choices.push_back(n);
    }
  };
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    LaneRecords& m = lane.repeats;
    if (lane.kind != SYNTH_LANE_INSTRUMENT || m.at < 0 || m.keeper >= 0) continue;
    m.lead = lane.hand_in < 0 && lane.step_from <= w.plan[lane.chain].lead;
    offer(m, lane.chain, m.lead ? lane.step_from : skips_from[l], l, -1);
  }
  // The draw lane runs only the noise instruments' leads, which keep
  // nothing from one note to the next either: it records them whole.
  for (int noise = 0; noise < w.noise_count; ++noise) {
    const SynChainPlan& p = w.plan[w.noisy[noise]];
    bool keeps = false;
    for (int step = 0; step <= p.lead; ++step) keeps = keeps || keeps_something(p, step);
    if (keeps) continue;
    LaneRecords& m = w.draws.repeats[noise];
    m.from = m.at = p.lead + 1;
    m.lead = true;
    offer(m, w.noisy[noise], 0, -1, noise);
  }
  std::stable_sort(choices.begin(), choices.end(),
                   [](const RecordOffer& a, const RecordOffer& b) { return a.worth > b.worth; });
  std::vector<RecordOffer*> kept;
  for (RecordOffer& c : choices) {
    kept.push_back(&c);
    std::vector<RecordOffer*> tried = kept;
    if (!place_records(w, tried)) kept.pop_back();
  }
  place_records(w, kept);
  for (const RecordOffer* c : kept) {
    LaneRecords& m = repeats_of(w, *c);
    m.notes.emplace_back();
    NoteRecord& r = m.notes.back();
    r.note = c->note;
    r.release = c->release;
    r.most = c->most;
    r.data = c->data;
  }
  // A skipping piece counts the keeper's notes' blocks as the keeper does.
  for (int l = 0; l < w.lanes; ++l) {
    LaneRecords& m = w.lane[l].repeats;
    if (m.keeper < 0) continue;
    m.notes = w.lane[m.keeper].repeats.notes;
    for (NoteRecord& r : m.notes) r.data = nullptr;
  }
}

// The lanes and who waits for whom. The draw lane runs the lead pieces of
// the noise instruments; their lanes take over after it.
void plan_lanes(Work& w, int threads) {
  double share[SYN_BLOCKS];
  w.noise_count = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    share[chain] = chain < SYN_INSTRUMENTS ? sounding_share(*w.song, w.plan[chain], chain) : 1.0;
    const SynChainPlan& p = w.plan[chain];
    int l = add_lane(w, chain < SYN_INSTRUMENTS ? SYNTH_LANE_INSTRUMENT : SYNTH_LANE_GLOBAL, chain);
    Lane& lane = w.lane[l];
    lane.step_to = p.steps;
    if (chain < SYN_INSTRUMENTS && p.draws > 0) {
      lane.noise = w.noise_count;
      lane.step_from = p.lead + 1;
      lane.hand_in = w.draw_cut[w.noise_count] = new_cut(w, p, lane.step_from);
      w.draw_factor[w.noise_count] = static_cast<uint32_t>(syn_random_jump(1, static_cast<uint64_t>(p.draws)));
      w.noisy[w.noise_count++] = chain;
    }
    price_piece(w, lane, share[chain], 0.0);
  }
  take_over_twins(w, share);
  int draw_lane = -1;
  if (w.noise_count > 0) {
    draw_lane = add_lane(w, SYNTH_LANE_DRAWS, 0);
    for (int n = 0; n < w.noise_count; ++n) {
      int chain = w.noisy[n];
      w.draws.voice[n] = syn_voices[chain];
      w.lane[draw_lane].cost += piece_cost(w, chain, 0, w.plan[chain].lead + 1, share[chain]);
    }
    w.draws.seed = RandSeed;
  }
  cut_long_chains(w, threads, share);
  plan_repeats(w);
  // Who waits for whom: noise lanes for the draw lane, each piece for the
  // one before, the global lanes for whoever leaves each instrument's
  // quads: the last piece of its chain, which holds its last OUT.
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    if (lane.kind == SYNTH_LANE_DRAWS) continue;
    if (lane.noise >= 0) {
      link(w, draw_lane, l);
      const SynChainPlan& p = w.plan[lane.chain];
      for (int n = p.step_start[lane.step_from]; n < p.step_start[std::min(lane.step_to, p.steps)]; ++n)
        lane.draws = lane.draws || p.unit[p.order[n]].draw >= 0;
    }
    if (lane.hand_in >= 0)
      for (int h = 0; h < w.lanes; ++h)
        if (w.lane[h].hand_out == lane.hand_in) link(w, h, l);
    if (lane.hand_out >= 0) continue;
    if (lane.kind == SYNTH_LANE_INSTRUMENT) {
      w.quad_lane[lane.chain] = l;
      lane.ring = kQuadTicks;
    }
    if (lane.kind == SYNTH_LANE_GLOBAL) w.output_lane = l;
  }
  for (int l = 0; l < w.lanes; ++l)
    if (w.lane[l].kind == SYNTH_LANE_GLOBAL)
      for (int i = 0; i < SYN_INSTRUMENTS; ++i) link(w, w.quad_lane[i], l);
}

SynBlockRun block_run(Work& w, Lane& lane, SynVoice* voice, SynPowerCache* cache, SynBlockRows* rows, int chain) {
  SynBlockRun r{};
  r.plan = &w.plan[chain];
  r.voice = voice;
  r.cache = cache;
  r.context = &lane.context;
  r.values = w.values.data();
  r.record = w.start[chain].record;
  r.rows = rows;
  r.frames = SYN_BLOCK_FRAMES;
  r.last_frame = w.last_frame;
  r.step_from = lane.step_from;
  r.step_to = lane.step_to;
  // The draw lane runs the leads of several chains, and no echo.
  r.zero_frames = lane.kind == SYNTH_LANE_DRAWS ? nullptr : lane.zero_frames;
  return r;
}

// Eight bytes, with a plain store or one that goes straight to memory: a
// handover is read a tick or more later on another core, and a plain store
// would first fetch each line back from the core that read it last.
template <bool Stream>
inline void put_word(unsigned char* to, const void* from) {
#if defined(__SSE2__) && defined(__x86_64__)
  if (Stream) {
    long long word;
    std::memcpy(&word, from, sizeof word);
    _mm_stream_si64(reinterpret_cast<long long*>(to), word);
    return;
  }
#endif
  std::memcpy(to, from, sizeof(long long));
}

// A block's frames of the stack slots and store rows that `slots` and
// `rows` name, out of the block's rows: the slots' doubles at `stack`, slot
// after slot, the rows' floats at `store`, row after row. Bytes are copied,
// so that a record may lie in the soundtrack's floats.
template <bool Stream>
void copy_out(uint32_t slots, uint32_t rows, const SynBlockRows& from, int frames, void* stack, void* store) {
  auto* to = static_cast<unsigned char*>(stack);
  for (uint32_t m = slots; m != 0; m &= m - 1) {
    int d = __builtin_ctz(m);
    for (int s = 0; s < frames; ++s, to += sizeof(double)) put_word<Stream>(to, &from.stack[s][d]);
  }
  to = static_cast<unsigned char*>(store);
  for (uint32_t m = rows; m != 0; m &= m - 1, to += sizeof(float) * frames) {
    const float* row = &from.store[__builtin_ctz(m)][1];
    if (!Stream) {
      std::memcpy(to, row, sizeof(float) * frames);
      continue;
    }
    int s = 0;
    for (; s + 2 <= frames; s += 2) put_word<true>(to + sizeof(float) * s, row + s);
    if (s < frames) std::memcpy(to + sizeof(float) * s, row + s, sizeof(float));
  }
#if defined(__SSE2__) && defined(__x86_64__)
  // Streamed stores are not ordered with the lock that hands the tick on.
  if (Stream) _mm_sfence();
#endif
}

// And back into them.
void copy_in(uint32_t slots, uint32_t rows, const void* stack, const void* store, int frames, SynBlockRows& to) {
  auto* from = static_cast<const unsigned char*>(stack);
  for (uint32_t m = slots; m != 0; m &= m - 1) {
    int d = __builtin_ctz(m);
    for (int s = 0; s < frames; ++s, from += sizeof(double)) std::memcpy(&to.stack[s][d], from, sizeof(double));
  }
  from = static_cast<const unsigned char*>(store);
  for (uint32_t m = rows; m != 0; m &= m - 1, from += sizeof(float) * frames)
    std::memcpy(&to.store[__builtin_ctz(m)][1], from, sizeof(float) * frames);
}

// A piece leaves the next one the stack slots and store rows it reads, for
// every frame of the block that starts at frame `first` of the tick (unless
// the next one has no use for them), and the block's note, its sounding
// frames and the note after it.
void hand_over(Work& w, int cut, const SynBlockRun& r, int t, int first, bool values = true) {
  Cut& c = w.cut[cut];
  const size_t at = static_cast<size_t>(t % kCutTicks) * SYNTH_FRAMES_PER_TICK + first;
  if (values)
    copy_out<true>(c.slots, c.rows, *r.rows, r.frames, c.stack.get() + at * c.slot_count,
                   c.store.get() + at * c.row_count);
  int32_t* note = c.note.get() + at / SYN_BLOCK_FRAMES * 3;
  note[0] = r.note;
  note[1] = r.sounding;
  note[2] = r.note_after;
}

// The next piece starts from those and learns from the notes when the voice
// sounds.
void take_over(Work& w, const Lane& lane, SynBlockRun& r, int t, int first, bool values = true) {
  const Cut& c = w.cut[lane.hand_in];
  const size_t at = static_cast<size_t>(t % kCutTicks) * SYNTH_FRAMES_PER_TICK + first;
  if (values)
    copy_in(c.slots, c.rows, c.stack.get() + at * c.slot_count, c.store.get() + at * c.row_count, r.frames, *r.rows);
  const int32_t* note = c.note.get() + at / SYN_BLOCK_FRAMES * 3;
  r.note = note[0];
  r.sounding = note[1];
  r.note_after = note[2];
  // A twin sounds when the head it takes over from sounds, on a note of
  // its own, which its note events keep in its voice.
  if (lane.twin) {
    r.note = note[0] != 0 ? lane.voice.note : 0;
    r.note_after = note[2] != 0 ? lane.voice.note : 0;
  }
  r.led = false;
}

// The seed before the chain's first draw in every frame of a block, from
// the draw lane's notes: within a frame the noise instruments draw in
// instrument order, each as many values as it has noise oscillators, which
// multiply the seed by one factor.
void place_draws(const Work& w, const Lane& lane, SynBlockRun& r, int block) {
  const uint16_t* sounding = &w.sounding[static_cast<size_t>(block) * w.noise_count];
  // In locals: the seeds' stores might otherwise alias them.
  uint32_t factor[SYN_INSTRUMENTS];
  int frames[SYN_INSTRUMENTS];
  for (int n = 0; n < w.noise_count; ++n) {
    factor[n] = w.draw_factor[n];
    frames[n] = sounding[n];
  }
  uint32_t seed = static_cast<uint32_t>(w.block_seed[block]);
  // Until the next of them falls silent, a frame multiplies the seed by the
  // factors of those that sound, and the chain's draws come after the
  // earlier ones among them.
  for (int s = 0; s < r.frames;) {
    uint32_t all = 1, earlier = 1;
    int end = r.frames;
    for (int n = 0; n < w.noise_count; ++n) {
      if (s >= frames[n]) continue;
      all *= factor[n];
      if (n < lane.noise) earlier *= factor[n];
      end = std::min(end, frames[n]);
    }
    for (; s < end; ++s, seed *= all) r.rows->seed[s] = static_cast<int32_t>(seed * earlier);
  }
}

// The envelope table's rows of a block that instrument i's lead recorded,
// for the instruments that take its leading steps over: their first
// envelope is its own.
void copy_twin_envelopes(const Work& w, int i, int first_frame, int frames) {
  for (int b = 0; b < SYN_INSTRUMENTS; ++b) {
    if (w.twin_of[b] != i) continue;
    for (int row = first_frame >> 8; row <= (first_frame + frames - 1) >> 8; ++row)
      synth_envelope_buffer[row][2 * b] = synth_envelope_buffer[row][2 * i];
  }
}

// At a note-on: the record planned for the note and its release, if any.
// The song's last note runs its steps in full: no note-on clears its words
// after it, so they have to end as the steps leave them, and the planner
// has not kept its record intact that long.
void start_repeat(const Work& w, LaneRecords& m, int chain, int note, int t) {
  m.current = -1;
  m.block = 0;
  m.replayed = false;
  int release, next;
  note_after(*w.song, chain, t, &release, &next);
  if (next < 0) return;
  for (size_t k = 0; k < m.notes.size(); ++k)
    if (m.notes[k].note == note && m.notes[k].release == release) m.current = static_cast<int>(k);
}

// The units of the steps a lane's records skip (with the lead, all from
// the chain's first).
template <typename F>
void each_skipped_unit(const SynChainPlan& p, const LaneRecords& m, F f) {
  for (int n = m.lead ? 0 : p.step_start[m.from]; n < p.step_start[m.at]; ++n) f(p.order[n]);
}

// A block of a note's record: the handed slots' frames, then the handed
// rows', then (with the lead) its LeadRecord.
unsigned char* record_block(const LaneRecords& m, const NoteRecord& note, int block) {
  return note.data + m.block_bytes * block;
}

unsigned char* lead_record(const LaneRecords& m, const NoteRecord& note, int block) {
  return record_block(m, note, block) + m.block_bytes - sizeof(LeadRecord);
}

// What syn_block_lead left in the run, and the levels it left at `levels`.
void record_lead(const LaneRecords& m, const NoteRecord& note, int block, const SynBlockRun& r, const float* levels) {
  LeadRecord lead;
  for (int k = 0; k < SYN_BLOCK_FRAMES / kLevelStep; ++k) lead.level[k] = levels[(k + 1) * kLevelStep - 1];
  lead.sounding = r.sounding;
  lead.note_after = r.note_after;
  std::memcpy(lead_record(m, note, block), &lead, sizeof lead);
}

// The lead of a block played back: what syn_block_lead leaves in the run and
// in the envelope table.
void play_back_lead(const LaneRecords& m, const NoteRecord& note, int block, SynBlockRun& r, int first_frame, int instrument) {
  LeadRecord lead;
  std::memcpy(&lead, lead_record(m, note, block), sizeof lead);
  r.note = r.voice->note;
  r.sounding = lead.sounding;
  r.note_after = lead.note_after != 0 ? r.note : 0;
  r.led = true;
  auto level = [&](int f) { return lead.level[(f - first_frame) / kLevelStep]; };
  const int last = first_frame + r.frames;
  for (int f = first_frame | 255; f < last; f += 256) syn_record_level(f, instrument, level(f));
  if (r.last_frame >= first_frame && r.last_frame < last) syn_record_level(r.last_frame, instrument, level(r.last_frame));
}

void play_back(const LaneRecords& m, const NoteRecord& note, int block, SynBlockRows& rows) {
  const unsigned char* from = record_block(m, note, block);
  copy_in(m.slots, m.rows, from, from + sizeof(double) * m.slot_count * SYN_BLOCK_FRAMES, SYN_BLOCK_FRAMES, rows);
}

void record(const LaneRecords& m, const NoteRecord& note, int block, const SynBlockRows& rows) {
  unsigned char* to = record_block(m, note, block);
  copy_out<false>(m.slots, m.rows, rows, SYN_BLOCK_FRAMES, to, to + sizeof(double) * m.slot_count * SYN_BLOCK_FRAMES);
}

// At a block's start: what it does with the sounding note's record (see
// LaneRecords::playing), and the skipped steps' words back from the record when
// the note sounds on past what was recorded.
void begin_repeat_block(const SynChainPlan& p, LaneRecords& m, SynVoice& voice) {
  m.playing = nullptr;
  m.replay = m.recording = false;
  if (m.current < 0) return;
  NoteRecord& note = m.notes[m.current];
  m.playing = &note;
  m.replay = m.block < note.blocks;
  if (!m.replay && m.replayed) {
    each_skipped_unit(p, m, [&](int k) { std::memcpy(voice.work[k], note.words[k], sizeof note.words[k]); });
    m.replayed = false;
  }
  m.recording = !m.replay && m.block == note.blocks && !note.closed && note.blocks < note.most;
}

void end_repeat_block(const SynChainPlan& p, LaneRecords& m, const SynVoice& voice, int32_t note_after) {
  NoteRecord* note = m.playing;
  if (note == nullptr) return;
  if (m.replay) m.replayed = true;
  if (m.recording) {
    each_skipped_unit(p, m, [&](int k) { std::memcpy(note->words[k], voice.work[k], sizeof note->words[k]); });
    ++note->blocks;
    note->closed = note_after == 0;
  }
  ++m.block;
}

// Whether this block plays the record back or records it, and the record
// holds the values (a piece that only skips has none of its own).
bool replays_data(const LaneRecords& m) { return m.replay && m.playing->data != nullptr; }
bool records_data(const LaneRecords& m) { return m.recording && m.playing->data != nullptr; }

// A block's lead: played back from the note's record, or run (and
// recorded, in the note's first strike, its levels by way of `levels`).
void lead_block(const LaneRecords& m, SynBlockRun& r, int first_frame, int instrument, float* levels) {
  if (m.lead && replays_data(m)) {
    play_back_lead(m, *m.playing, m.block, r, first_frame, instrument);
    return;
  }
  if (m.lead && records_data(m)) r.levels = levels;
  syn_block_lead(r, first_frame, instrument);
  if (r.levels != nullptr) record_lead(m, *m.playing, m.block, r, levels);
}

// A tick of the draw lane: the noise instruments' lead pieces, handed on to
// their lanes (or played back from a record), the frames each sounds per
// block, and the seed at each block's start.
void run_draws_tick(Work& w, Lane& lane, int t) {
  DrawVoices& d = w.draws;
  for (int n = 0; n < w.noise_count; ++n) {
    const uint8_t event = w.song->note_byte(w.noisy[n], t);
    syn_apply_note(&d.voice[n], event);
    LaneRecords& m = d.repeats[n];
    if (m.at >= 0 && syn_note_kind(event) == SYN_STRIKES) start_repeat(w, m, w.noisy[n], d.voice[n].note, t);
  }
  for (int b = 0; b < kBlocksPerTick; ++b) {
    int block = t * kBlocksPerTick + b, first = b * SYN_BLOCK_FRAMES;
    uint64_t count = 0;
    for (int n = 0; n < w.noise_count; ++n) {
      const int chain = w.noisy[n];
      const SynChainPlan& p = w.plan[chain];
      LaneRecords& m = d.repeats[n];
      begin_repeat_block(p, m, d.voice[n]);
      SynBlockRun r = block_run(w, lane, &d.voice[n], d.cache[n], &d.rows, chain);
      r.step_to = p.lead + 1;
      r.quads = d.quads;
      syn_block_begin(r);
      lead_block(m, r, t * SYNTH_FRAMES_PER_TICK + first, chain, d.levels);
      if (replays_data(m)) {
        play_back(m, *m.playing, m.block, *r.rows);
        d.voice[n].note = r.note_after;  // as the lead would have silenced it
      } else if (records_data(m)) {
        record(m, *m.playing, m.block, *r.rows);
      }
      end_repeat_block(p, m, d.voice[n], r.note_after);
      hand_over(w, w.draw_cut[n], r, t, first);
      w.sounding[static_cast<size_t>(block) * w.noise_count + n] = static_cast<uint16_t>(r.sounding);
      count += static_cast<uint64_t>(r.sounding) * p.draws;
    }
    w.block_seed[block] = d.seed;
    d.seed = syn_random_jump(d.seed, count);
  }
}

// A tick of an instrument lane (or of its head or tail piece).
void run_instrument_tick(Work& w, Lane& lane, int t) {
  int i = lane.chain;
  const SynChainPlan& p = w.plan[i];
  LaneRecords& m = lane.repeats;
  // A tail takes the note events too: a note-on clears its units' words.
  const uint8_t event = w.song->note_byte(i, t);
  syn_apply_note(&lane.voice, event);
  if (m.at >= 0 && syn_note_kind(event) == SYN_STRIKES) start_repeat(w, m, i, lane.voice.note, t);
  for (int b = 0; b < kBlocksPerTick; ++b) {
    int first = b * SYN_BLOCK_FRAMES;
    begin_repeat_block(p, m, lane.voice);
    const bool replay = m.replay, recording = m.recording;
    SynBlockRun r = block_run(w, lane, &lane.voice, lane.cache, &lane.rows, i);
    // After a silent block the next is likely silent too: its quads go to
    // the ring only if it is heard, since the global chain skips it anyway.
    const bool to_ring = lane.hand_out < 0 && lane.last_heard != 0;
    r.quads = to_ring ? reinterpret_cast<float(*)[4]>(quads_of(w, t, i, first)) : lane.scratch;
    if (lane.hand_in >= 0) take_over(w, lane, r, t, first, !(replay && m.after_skipper));
    syn_block_begin(r);
    if (lane.hand_in < 0) {
      lead_block(m, r, t * SYNTH_FRAMES_PER_TICK + first, i, lane.levels);
      copy_twin_envelopes(w, i, t * SYNTH_FRAMES_PER_TICK + first, r.frames);
    }
    if (lane.draws) place_draws(w, lane, r, t * kBlocksPerTick + b);
    const int from = r.led ? p.lead + 1 : 0;
    if (replay) {
      if (replays_data(m)) play_back(m, *m.playing, m.block, *r.rows);
      syn_block_steps(r, m.at, p.steps);
    } else if (recording) {
      syn_block_steps(r, from, m.at);
      if (records_data(m)) record(m, *m.playing, m.block, *r.rows);
      syn_block_steps(r, m.at, p.steps);
    } else {
      syn_block_steps(r, from, p.steps);
    }
    syn_block_end(r);
    end_repeat_block(p, m, lane.voice, r.note_after);
    if (lane.hand_out >= 0) hand_over(w, lane.hand_out, r, t, first, !(replay && m.keeper >= 0));
    else {
      lane.last_heard = heard_of(w, t, i, b) = pairs_heard(r.quads, r.frames);
      if (!to_ring && lane.last_heard != 0) std::memcpy(quads_of(w, t, i, first), lane.scratch, sizeof lane.scratch[0] * r.frames);
    }
  }
}

// The global chain (or its head or tail) of a tick, from the recorded quads.
void run_global_tick(Work& w, Lane& lane, int t) {
  lane.voice.note = SYN_INSTRUMENTS;
  float mix[SYN_BLOCK_FRAMES][4];
  for (int b = 0; b < kBlocksPerTick; ++b) {
    int first = b * SYN_BLOCK_FRAMES;
    SynBlockRun r = block_run(w, lane, &lane.voice, lane.cache, &lane.rows, SYN_GLOBAL_BLOCK);
    r.quads = mix;
    r.acc = quads_of(w, t, 0, first);
    r.acc_stride = SYNTH_FRAMES_PER_TICK * 4;
    for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
      const uint8_t heard = heard_of(w, t, i, b);
      for (int pair = 0; pair < 2; ++pair)
        if (!(heard >> pair & 1)) r.acc_silent[pair] |= 1u << i;
    }
    if (lane.hand_in >= 0) take_over(w, lane, r, t, first);
    syn_block_begin(r);
    syn_block_lead(r, 0, -1);
    syn_block_rest(r);
    if (lane.hand_out >= 0) {
      hand_over(w, lane.hand_out, r, t, first);
      continue;
    }
    float* out = w.buffer + 2 * (static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK + first);
    for (int s = 0; s < SYN_BLOCK_FRAMES; ++s) {
      out[2 * s] = syn_clamp(mix[s][SYN_MAIN_LEFT]);
      out[2 * s + 1] = syn_clamp(mix[s][SYN_MAIN_RIGHT]);
    }
  }
}

// Under the lock: a lane can take its next tick when the lanes it needs
// have done it and every reader has taken what it left in that ring slot.
bool ready(const Work& w, int l) {
  const Lane& lane = w.lane[l];
  int t = lane.done;
  if (lane.taken || t == w.song->ticks) return false;
  for (int n = 0; n < lane.need_count; ++n)
    if (w.lane[lane.needs[n]].done <= t) return false;
  for (int r = 0; r < lane.reader_count; ++r)
    if (t - w.lane[lane.readers[r]].done >= lane.ring) return false;
  return true;
}

// The lane that writes the soundtrack whenever it can (it waits for all
// others), else the draw lane (noise lanes wait for it), else the ready lane
// with the most work left, which would end last: first among the lanes that
// worker `me` ran last, whose state its core still holds.
int pick_lane(const Work& w, int me) {
  if (ready(w, w.output_lane)) return w.output_lane;
  int pick = -1;
  double most = 0.0;
  bool own = false;
  for (int l = 0; l < w.lanes; ++l) {
    if (!ready(w, l)) continue;
    if (w.lane[l].kind == SYNTH_LANE_DRAWS) return l;
    const bool mine = w.lane[l].worker == me;
    if (own && !mine) continue;
    double left = w.lane[l].cost * (w.song->ticks - w.lane[l].done);
    if (pick < 0 || (mine && !own) || left > most) {
      pick = l;
      most = left;
      own = mine;
    }
  }
  return pick;
}

void run_tick(Work& w, int l, int t) {
  Lane& lane = w.lane[l];
  switch (lane.kind) {
    case SYNTH_LANE_DRAWS: run_draws_tick(w, lane, t); break;
    case SYNTH_LANE_GLOBAL: run_global_tick(w, lane, t); break;
    case SYNTH_LANE_INSTRUMENT: run_instrument_tick(w, lane, t); break;
  }
  if (l == w.output_lane) syn_progress_tick(t + 1);
}

// The lane that writes the soundtrack would otherwise meet a page fault
// every 512 frames, some 40 ms in all on the lane that ends last. A worker
// with nothing to do has the system put the next chunk of those pages in
// place instead, ahead of that lane, which leaves what they hold as it is.
constexpr size_t kChunkBytes = 64u << 10;

uintptr_t first_whole_page(const Work& w) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return (reinterpret_cast<uintptr_t>(w.buffer) + page - 1) & ~(page - 1);
}

void plan_populate(Work& w) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(w.buffer + 2 * static_cast<size_t>(w.last_frame + 1));
  const uintptr_t from = first_whole_page(w);
  w.chunks = end > from ? (end - from) / kChunkBytes : 0;
}

// False when no chunk is left (or the system cannot do it).
bool populate_next(Work& w) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (w.populated.load(std::memory_order_relaxed) >= w.chunks) return false;
  const size_t c = w.populated.fetch_add(1, std::memory_order_relaxed);
  if (c >= w.chunks) return false;
  if (madvise(reinterpret_cast<void*>(first_whole_page(w) + c * kChunkBytes), kChunkBytes, MADV_POPULATE_WRITE) != 0)
    w.populated.store(w.chunks, std::memory_order_relaxed);
  return true;
#else
  (void)w;
  return false;
#endif
}

// A worker (number `me`) takes ready lanes a tick at a time until the
// soundtrack is written; with none ready it waits until a tick ends
// somewhere. Taking and letting go of a lane under the lock hands its state
// from one thread to the next.
void worker(Work& w, int me) {
  std::unique_lock<std::mutex> hold(w.lock);
  while (!w.finished) {
    int l = pick_lane(w, me);
    if (l < 0) {
      // Some lane ends a tick every few dozen microseconds: a short watch on
      // the count of ticks finds the next ready lane sooner than a sleep and
      // a wake-up, which take longer than that on a busy machine.
      const uint64_t seen = w.ticks_done.load(std::memory_order_relaxed);
      hold.unlock();
      const auto until = std::chrono::steady_clock::now() + kWatch;
      while (w.ticks_done.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
        if (!populate_next(w)) syn_cpu_relax();
      hold.lock();
      if (w.ticks_done.load(std::memory_order_relaxed) == seen && !w.finished) {
        ++w.sleeping;
        w.wake.wait(hold);
        --w.sleeping;
      }
      continue;
    }
    Lane& lane = w.lane[l];
    lane.taken = true;
    lane.worker = me;
    int t = lane.done;
    hold.unlock();
    run_tick(w, l, t);
    hold.lock();
    lane.taken = false;
    lane.done = t + 1;
    w.ticks_done.fetch_add(1, std::memory_order_release);
    if (l == w.output_lane && lane.done == w.song->ticks) {
      w.finished = true;
      w.wake.notify_all();
      return;
    }
    // One sleeper for every lane this tick made ready, beyond the one this
    // thread takes next; with none asleep (one thread, or all watching) the
    // lock is let go at once.
    if (w.sleeping == 0) continue;
    int ready_lanes = 0;
    for (int k = 0; k < w.lanes; ++k) ready_lanes += ready(w, k) ? 1 : 0;
    for (int k = 1; k < std::min(ready_lanes, w.sleeping + 1); ++k) w.wake.notify_one();
  }
}

// The part of a block that a later piece ran: its units' words, and the
// quad when it holds the chain's last OUT.
void copy_piece(SynVoice* block, const Lane& lane, const SynChainPlan& p) {
  for (int n = p.step_start[lane.step_from]; n < p.step_start[lane.step_to]; ++n)
    std::memcpy(block->work[p.order[n]], lane.voice.work[p.order[n]], sizeof(SynWord) * SYN_WORDS_PER_UNIT);
  if (lane.hand_out < 0) std::memcpy(block->out, lane.voice.out, sizeof block->out);
}

// What keeps the fast renderer from a song, or null when nothing does. It
// needs delay records for every chain apart (each chain's start one past the
// previous chain's DC record), every chain planned a block at a time, and
// every noise instrument's lead piece able to hand on to the rest of its
// chain; the song meets all three.
const char* plan_chains(Work& w) {
  if (!find_chains(w)) return "the chains need more delay records than the store holds, or a command past the unit table";
  for (int chain = 0; chain < SYN_BLOCKS; ++chain)
    w.plan[chain] = syn_plan_chain(w.song->commands + w.start[chain].command, w.song->values, w.start[chain].value,
                                   chain < SYN_INSTRUMENTS);
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    const SynChainPlan& p = w.plan[chain];
    if (!p.ok) return chain == SYN_GLOBAL_BLOCK ? "the global chain cannot run a block at a time"
                                                : "an instrument chain cannot run a block at a time";
    if (chain < SYN_INSTRUMENTS && p.draws > 0 && !syn_plan_can_cut(p, p.lead + 1))
      return "a noise instrument's lead cannot hand on to the rest of its chain";
  }
  return nullptr;
}

// The plan as the render reports it (synth_last_plan).
void report_plan(const Work& w, int asked, int threads) {
  SynthPlan& plan = synth_last_plan;
  plan = SynthPlan{};
  plan.fast = true;
  plan.threads_asked = asked;
  plan.threads = threads;
  plan.lanes = w.lanes;
  plan.cuts = w.cuts;
  plan.noise = w.noise_count;
  static_assert(kMaxLanes <= SYNTH_PLAN_LANES, "the report has a row for every lane");
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    SynthPlanLane& row = plan.lane[l];
    row = {lane.kind, lane.chain, lane.step_from, lane.step_to, lane.hand_in, lane.hand_out, lane.hand_out >= 0 ? 1 : 0,
           lane.twin, 0, lane.cost};
    if (lane.kind == SYNTH_LANE_DRAWS) {
      // The noise instruments' cuts come one after the other, first of all.
      row.chain = -1;
      row.hand_out = w.noise_count > 0 ? w.draw_cut[0] : -1;
      row.hand_outs = w.noise_count;
    }
    auto count = [&row](const LaneRecords& m) {
      for (const NoteRecord& r : m.notes) row.records += r.data != nullptr ? 1 : 0;
    };
    if (lane.kind == SYNTH_LANE_DRAWS)
      for (int n = 0; n < w.noise_count; ++n) count(w.draws.repeats[n]);
    else count(lane.repeats);
    plan.records += row.records;
    plan.twins += lane.twin ? 1 : 0;
  }
}

}  // namespace

void syn_render_fast(const SynSong& song, float* buffer, int threads) {
  threads = std::max(1, threads);
  const int asked = threads;
  std::unique_ptr<Work> work(new Work());
  Work& w = *work;
  w.song = &song;
  w.buffer = buffer;
  w.last_frame = song.ticks * SYNTH_FRAMES_PER_TICK - 1;
  if (song.ticks <= 0) {
    syn_plan_plain("the song has no ticks");
    return;
  }
  // A song the fast renderer cannot take goes to the plain renderer, and the
  // plan says so.
  if (const char* because = plan_chains(w)) {
    syn_render_reference(song, buffer);
    syn_plan_plain(because);
    return;
  }
  syn_progress_start();
  for (size_t j = 0; j < w.value_bytes + SYN_VALUE_PADDING; ++j) w.values.push_back(song.values[j] * 0.0078125f);
  plan_lanes(w, threads);
  plan_populate(w);
  int blocks = song.ticks * kBlocksPerTick;
  w.sounding.assign(static_cast<size_t>(blocks) * w.noise_count, 0);
  w.block_seed.assign(blocks, 0);
  w.quads.assign(static_cast<size_t>(kQuadTicks) * SYN_INSTRUMENTS * SYNTH_FRAMES_PER_TICK * 4);
  w.heard.assign(static_cast<size_t>(kQuadTicks) * SYN_INSTRUMENTS * kBlocksPerTick, 3);

  // As many threads as there are lanes at most; where the system refuses a
  // thread (no memory for its stack, a process limit), the ones that did
  // start share the lanes, down to the calling thread alone, with the same
  // result.
  threads = std::min(threads, w.lanes);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (int k = 1; k < threads; ++k) {
    try {
      pool.emplace_back(worker, std::ref(w), k);
    } catch (const std::system_error&) {
      break;
    }
  }
  worker(w, 0);
  for (std::thread& th : pool) th.join();
  report_plan(w, asked, static_cast<int>(pool.size()) + 1);

  // The blocks and the generator end as the plain renderer leaves them:
  // first pieces first, then the others bring the rest of their blocks.
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (lane.kind != SYNTH_LANE_DRAWS && lane.hand_in < 0) syn_voices[lane.chain] = lane.voice;
  }
  for (int n = 0; n < w.noise_count; ++n) syn_voices[w.noisy[n]] = w.draws.voice[n];
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (lane.kind != SYNTH_LANE_DRAWS && lane.hand_in >= 0) copy_piece(&syn_voices[lane.chain], lane, w.plan[lane.chain]);
  }
  // A twin's own first piece holds its note and releases; the words of the
  // steps it took over are those of the head it took them from.
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (!lane.twin) continue;
    syn_voices[lane.chain].note = lane.voice.note;
    syn_voices[lane.chain].release = lane.voice.release;
    const int a = w.twin_of[lane.chain];
    for (int h = 0; h < w.lanes; ++h)
      if (w.lane[h].kind == SYNTH_LANE_INSTRUMENT && w.lane[h].chain == a && w.lane[h].step_to <= w.twin_steps[lane.chain])
        copy_piece(&syn_voices[lane.chain], w.lane[h], w.plan[a]);
  }
  if (w.noise_count > 0) RandSeed = w.draws.seed;
}

void synth_render_threads(float* buffer, int threads) { syn_render_fast(syn_song, buffer, threads); }

// The cores this process may run on (a CPU affinity mask may allow fewer
// than the machine has).
static int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

void synth_render(float* buffer) { synth_render_threads(buffer, usable_cores()); }
