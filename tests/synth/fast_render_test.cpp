// The fast renderer against the plain frame-by-frame one: identical song
// buffers and identical envelope tables, whatever the number of threads,
// and the same result every time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine.h"
#include "synth.h"

namespace {

constexpr size_t kSamples = static_cast<size_t>(SYNTH_SONG_FRAMES) * 2;

struct Render {
  std::vector<float> song;
  std::vector<float> envelopes;
  int32_t seed;
};

Render capture(void (*renderer)(float*, int), int threads) {
  synth_reset();
  Render r;
  r.song.assign(kSamples, 0.0f);
  renderer(r.song.data(), threads);
  const float* table = &synth_envelope_buffer[0][0];
  r.envelopes.assign(table, table + SYNTH_ENVELOPE_ROWS * SYNTH_ENVELOPE_COLUMNS);
  r.seed = RandSeed;
  return r;
}

void reference(float* buffer, int) { synth_render_reference(buffer); }

// First sample (or row) where two renders part, or -1.
long first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0) return -1;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
  return -1;
}

TEST(FastRender, MatchesTheReferenceBitForBitOnOneTwoAndManyThreads) {
  const Render ref = capture(reference, 1);
  // One and two threads keep the noise instruments together; five split
  // them and share the lanes out; fifteen give each of those lanes a thread;
  // 64 also cut the long chains in two, a thread for every piece.
  for (int threads : {1, 2, 5, 15, 64}) {
    const Render fast = capture(synth_render_threads, threads);
    long sample = first_difference(ref.song, fast.song);
    EXPECT_EQ(sample, -1) << threads << " threads: first differing frame " << sample / 2;
    long row = first_difference(ref.envelopes, fast.envelopes);
    EXPECT_EQ(row, -1) << threads << " threads: first differing envelope row " << row / SYNTH_ENVELOPE_COLUMNS;
    EXPECT_EQ(fast.seed, ref.seed) << threads << " threads: the random generator ends elsewhere";
  }
}

}  // namespace
