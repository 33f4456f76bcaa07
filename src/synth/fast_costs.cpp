// What the fast renderer's plan weighs: the cost of a unit, of a piece of a
// chain and of a handover, and how long the notes sound.
#include <cmath>

#include "fast_render.h"

namespace syn_fast {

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

}  // namespace syn_fast
