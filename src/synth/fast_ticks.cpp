// A tick of a lane: the draw lane's, an instrument's piece, the global
// chain's, each a block at a time.
#include <cstring>

#include "fast_render.h"

namespace syn_fast {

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

void run_tick(Work& w, int l, int t) {
  Lane& lane = w.lane[l];
  switch (lane.kind) {
    case SYNTH_LANE_DRAWS: run_draws_tick(w, lane, t); break;
    case SYNTH_LANE_GLOBAL: run_global_tick(w, lane, t); break;
    case SYNTH_LANE_INSTRUMENT: run_instrument_tick(w, lane, t); break;
  }
  if (l == w.output_lane) syn_progress_tick(t + 1);
}

}  // namespace syn_fast
