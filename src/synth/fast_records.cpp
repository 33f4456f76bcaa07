// Records and their play-back, a block at a time: a note's record starts at
// its note-on, and each block either plays it back, or records it, or neither.
#include <cstring>

#include "fast_render.h"

namespace syn_fast {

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

}  // namespace syn_fast
