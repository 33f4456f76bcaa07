// The music synthesizer: renders the whole song once, before playback, and
// records every instrument's first envelope level for the visuals.
#pragma once
#include <cstdint>
#include <string>

constexpr int SYNTH_FRAMES_PER_TICK = 6300;
constexpr int SYNTH_TICKS = 1168;
constexpr int SYNTH_SONG_FRAMES = SYNTH_FRAMES_PER_TICK * SYNTH_TICKS;  // 7,358,400
constexpr int SYNTH_ENVELOPE_ROWS = (SYNTH_SONG_FRAMES + 255) >> 8;      // 28,744
constexpr int SYNTH_ENVELOPE_COLUMNS = 32;
constexpr int SYNTH_SAMPLE_RATE = 44100;

// Row r holds the levels after frame 256 r + 255; instrument i in column 2 i.
extern float synth_envelope_buffer[SYNTH_ENVELOPE_ROWS][SYNTH_ENVELOPE_COLUMNS];

// Renders the song into buffer (SYNTH_SONG_FRAMES interleaved stereo float
// frames) and fills synth_envelope_buffer. Expects the static state as at
// program start. Runs the chains on worker threads (one per core the
// process may use, at most one per lane of work); every thread has ended
// when it returns. Its working memory (about 11 MB) comes from the heap:
// std::bad_alloc when there is none.
void synth_render(float* buffer);

// The same render on up to `threads` threads (1 or more), the calling one
// among them; where the system refuses to start one, on those that did.
// The result is bit-identical to synth_render_reference whatever the count.
void synth_render_threads(float* buffer, int threads);

// The plain frame-by-frame renderer on the calling thread: every chain of
// every frame interpreted in song order. Kept as the reference that the fast
// renderer must match sample for sample and envelope row for envelope row.
void synth_render_reference(float* buffer);

// The plain renderer a slice at a time, for a caller with one thread that
// cannot stop for the whole song (a page without worker threads draws
// between slices): ticks first to last - 1 and their envelope rows. Slices
// from tick 0 on, one after the other, give synth_render_reference's song
// bit for bit; synth_progress counts the ticks done.
void synth_render_ticks(float* buffer, int first, int last);

// Puts the synthesizer's static state back as at program start: voice
// blocks, delay lines, envelope table, random seed 1. For tests and tools
// that render more than once in one process; the demo never calls it.
void synth_reset();

// How the last render ran, for whoever tunes the renderer and for the tests
// that compare the two renderers: which one took the song (and why the plain
// one, when it did), and the fast one's plan: its lanes, the cuts between
// pieces of a chain, the notes recorded for play-back, the threads.
constexpr int SYNTH_PLAN_LANES = 32;
enum SynthLaneKind { SYNTH_LANE_INSTRUMENT, SYNTH_LANE_GLOBAL, SYNTH_LANE_DRAWS };
struct SynthPlanLane {
  SynthLaneKind kind;
  int chain;               // the chain it runs a piece of (the draw lane: -1)
  int step_from, step_to;  // that piece's steps, step_from to step_to - 1
  int hand_in, hand_out;   // the cuts it takes over at and hands over at, or -1
  int hand_outs;           // the cuts from hand_out on it hands over at (the draw lane: one a noise instrument)
  bool twin;               // its leading steps come from another instrument's head
  int records;             // notes it keeps a record of
  double cost;             // its estimated share of the work
};
struct SynthPlan {
  bool fast;                  // the fast renderer rendered the song
  const char* plain_because;  // else why the plain renderer did
  int threads_asked, threads;  // threads asked for, and those that ran
  int lanes, cuts, twins, noise, records;
  SynthPlanLane lane[SYNTH_PLAN_LANES];
};
extern SynthPlan synth_last_plan;

// The plan as lines of text ("renderer: ..." first, then a line a lane),
// each ending in a newline.
std::string synth_plan_text(const SynthPlan& plan);

// Ticks of the song rendered so far by the render in progress (0 to
// SYNTH_TICKS); safe to read from another thread for a progress display.
int synth_progress();
