// The rings the lanes hand each other their ticks through: the quads with
// the pairs heard in each block, and what a piece hands the next at a cut.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "fast_render.h"

namespace syn_fast {

// Which pairs of a block's quads are other than zero in some frame: bit 0
// the aux pair, bit 1 the main pair. The global chain's ACC leaves out the
// rest.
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
void hand_over(Work& w, int cut, const SynBlockRun& r, int t, int first, bool values) {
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
void take_over(Work& w, const Lane& lane, SynBlockRun& r, int t, int first, bool values) {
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

template void copy_out<false>(uint32_t, uint32_t, const SynBlockRows&, int, void*, void*);

}  // namespace syn_fast
