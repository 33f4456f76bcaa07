// Which notes the lanes record the first time they sound, to play them back
// when they come again alike, and where in the soundtrack the records lie.
#include <cmath>

#include "fast_render.h"

namespace syn_fast {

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

// Step 1: the steps each instrument piece's records would skip, from after
// the lead to the chain's record cut, and the piece that holds that cut:
// its chain's keeper (-1: none) in `keeper`.
void find_record_steps(Work& w, int* keeper) {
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
}

// Step 2: the pieces before a keeper (up to one that feeds a twin) only
// skip, and what they skip counts towards its records' worth: the first
// step a lane's records skip, in `skips_from`.
void find_skippers(Work& w, const int* keeper, int* skips_from) {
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
}

// Records of the steps from `first` to m.at - 1 of a chain, handing on what
// m.at takes (and the lead's LeadRecord when m.lead): one offer a note struck
// again alike, by lane `l` (or the draw lane for noise instrument `noise`).
void offer_records(const Work& w, LaneRecords& m, int chain, int first, int l, int noise,
                   std::vector<RecordOffer>& offers) {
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
    offers.push_back(n);
  }
}

// Step 3: every lane's offers, and the draw lane's. The draw lane runs only
// the noise instruments' leads, which keep nothing from one note to the next
// either: it records them whole.
std::vector<RecordOffer> all_offers(Work& w, const int* skips_from) {
  std::vector<RecordOffer> offers;
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    LaneRecords& m = lane.repeats;
    if (lane.kind != SYNTH_LANE_INSTRUMENT || m.at < 0 || m.keeper >= 0) continue;
    m.lead = lane.hand_in < 0 && lane.step_from <= w.plan[lane.chain].lead;
    offer_records(w, m, lane.chain, m.lead ? lane.step_from : skips_from[l], l, -1, offers);
  }
  for (int noise = 0; noise < w.noise_count; ++noise) {
    const SynChainPlan& p = w.plan[w.noisy[noise]];
    bool keeps = false;
    for (int step = 0; step <= p.lead; ++step) keeps = keeps || keeps_something(p, step);
    if (keeps) continue;
    LaneRecords& m = w.draws.repeats[noise];
    m.from = m.at = p.lead + 1;
    m.lead = true;
    offer_records(w, m, w.noisy[noise], 0, -1, noise, offers);
  }
  return offers;
}

// Step 4: the offers that skip the most work for their bytes first, while
// they fit, each placed in the soundtrack and given to its lane.
void keep_records(Work& w, std::vector<RecordOffer>& offers) {
  std::stable_sort(offers.begin(), offers.end(),
                   [](const RecordOffer& a, const RecordOffer& b) { return a.worth > b.worth; });
  std::vector<RecordOffer*> kept;
  for (RecordOffer& c : offers) {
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
}

// Which notes the lanes record, and how many blocks of each. Last, a
// skipping piece counts the keeper's notes' blocks as the keeper does.
void plan_repeats(Work& w) {
  int keeper[SYN_INSTRUMENTS], skips_from[kMaxLanes];
  find_record_steps(w, keeper);
  find_skippers(w, keeper, skips_from);
  std::vector<RecordOffer> offers = all_offers(w, skips_from);
  keep_records(w, offers);
  for (int l = 0; l < w.lanes; ++l) {
    LaneRecords& m = w.lane[l].repeats;
    if (m.keeper < 0) continue;
    m.notes = w.lane[m.keeper].repeats.notes;
    for (NoteRecord& r : m.notes) r.data = nullptr;
  }
}

}  // namespace syn_fast
