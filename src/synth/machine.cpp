#include "machine.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "unit_types.h"

SynVoice syn_voices[SYN_BLOCKS];
int32_t RandSeed = 1;
SynContext syn_globals = {&RandSeed, &syn_delay_buffer_ofs};

double Power(double x) {
  // From 2^31 on the result is infinite or zero whatever the fraction, and
  // a NaN stays a NaN: exp2 says so without an integer conversion that
  // would overflow.
  if (!(std::fabs(x) < 2147483647.0)) return std::exp2(x);
  double whole = static_cast<double>(static_cast<int32_t>(x));
  double fraction = std::exp2(x - whole);
  // 2^whole built from its bits: multiplying by it rounds exactly as ldexp
  // does, without the library call.
  if (whole >= -1022.0 && whole <= 1023.0) {
    uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(whole) + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return fraction * scale;
  }
  return std::ldexp(fraction, static_cast<int>(whole));
}

double FloatRandomNumber() { return syn_random(&syn_globals); }

int32_t syn_random_jump(int32_t seed, uint64_t draws) {
  uint32_t factor = 16007u, result = static_cast<uint32_t>(seed);
  for (; draws != 0; draws >>= 1) {
    if (draws & 1) result *= factor;
    factor *= factor;
  }
  return static_cast<int32_t>(result);
}

namespace {

// byte / 128 for eight bytes at once; exact, as every byte and every
// quotient is a float.
inline void syn_convert8(const uint8_t* bytes, float* out) {
#if defined(__SSE2__)
  __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  __m128i zero = _mm_setzero_si128();
  __m128i w = _mm_unpacklo_epi8(b, zero);
  __m128 k = _mm_set1_ps(0.0078125f);
  _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)), k));
  _mm_storeu_ps(out + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero)), k));
#else
  for (int j = 0; j < 8; ++j) out[j] = bytes[j] * 0.0078125f;
#endif
}

}  // namespace

void syn_run_chain(SynVoice* voice, const uint8_t*& cmd, const uint8_t*& val,
                   const SynVoice* blocks) {
  float scratch[SYN_SCRATCH_SIZE];
  double stack[SYN_STACK_SIZE];
  double* sp = stack;
  SynUnitCall u;
  u.value = scratch;
  u.voice = voice;
  u.blocks = blocks;
  u.cache = nullptr;
  u.context = &syn_globals;
  const uint8_t* c = cmd;
  const uint8_t* v = val;
  for (SynWord* work = voice->work[0]; *c != SYN_END; work += SYN_WORDS_PER_UNIT) {
    uint8_t op = *c++;
    // Eight values every time (the stream is padded), a unit reads only its
    // own: a fixed count converts in a few vector instructions.
    syn_convert8(v, scratch);
    u.byte = v;
    u.work = work;
    sp = syn_unit_types[op].frame(u, sp);
    v += syn_unit_types[op].params;
  }
  cmd = c + 1;
  val = v;
}

void syn_note_on(SynVoice* voice, int note) {
  voice->release = 0;
  voice->note = 0;
  std::memset(voice->work, 0, sizeof voice->work);
  voice->note = note;
}

void syn_release(SynVoice* voice) { ++voice->release; }

void syn_check_finished(SynVoice* voice) {
  if ((voice->work[0][0].i & 0xFF) == SYN_DONE) voice->note = 0;
}
