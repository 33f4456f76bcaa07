// The song's structure as the sequencer's own note events give it: per
// instrument the note-ons, the first and last, the note numbers and the
// patterns used.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "song.h"

namespace {

// Holds one instrument's summary, both as a row of the expected table and as what the test
// gathers. The table fills it by position, so the field order matters.
struct Structure {
  int note_ons;
  int first_tick, first_note;
  int last_tick, last_note;
  std::set<int> notes;
  std::set<int> patterns;  // besides pattern 0
};

// Both ends are included: range(2, 7) gives the six patterns 2 to 7.
std::set<int> range(int from, int to) {
  std::set<int> s;
  for (int p = from; p <= to; ++p) s.insert(p);
  return s;
}

TEST(Song, NoteEventsGiveTheSongsStructure) {
  // Indexed by instrument. Row 0 reads: one note-on, at tick 1130 with note 38, so first and last
  // coincide, and pattern 1 is used.
  const Structure expected[SYN_INSTRUMENTS] = {
      {1, 1130, 38, 1130, 38, {38}, {1}},
      {138, 122, 55, 1024, 60, {52, 55, 60}, range(2, 7)},
      {110, 124, 53, 1027, 59, {53, 59}, range(8, 13)},
      {904, 120, 73, 1024, 3, {3, 38, 48, 60, 61, 69, 73}, range(14, 16)},
      {16, 123, 50, 1131, 50, {50, 62}, range(17, 20)},
      {70, 378, 74, 1088, 74, {50, 53, 55, 57, 69, 72, 74, 76, 77, 79, 81, 84, 86}, range(21, 35)},
      {311, 640, 98, 1136, 98, {96, 98}, range(36, 39)},
      {166, 16, 62, 1114, 45, {45, 50, 53, 57, 60, 62, 65, 67, 69, 72, 74, 77}, range(40, 48)},
      {371, 108, 60, 1136, 62, {58, 60, 62}, range(49, 58)},
      {34, 0, 84, 1088, 81, {81, 82, 83, 84, 86}, range(59, 65)},
      {34, 0, 89, 1088, 86, {81, 86, 89, 91}, {61, 63, 65, 66, 67, 68}},
      {20, 640, 84, 1088, 74, {69, 72, 74, 76, 77, 79, 81, 84, 86, 88, 89}, {20, 69, 70, 71, 72, 73, 74, 75, 76}},
      {36, 0, 62, 992, 86, {62, 67, 86, 88, 89, 91, 93}, range(77, 84)},
  };
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    // The ticks start at -1 because 0 is a real first tick, as for instrument 9.
    Structure got{0, -1, 0, -1, 0, {}, {}};
    for (int t = 0; t < 1168; ++t) {
      uint8_t b = syn_note_byte(i, t);
      // 0 is a release and 1 a hold, so just 2 to 127 count as note-ons.
      if (b < 2 || b >= 128) continue;
      if (got.note_ons++ == 0) {
        got.first_tick = t;
        got.first_note = b;
      }
      got.last_tick = t;
      got.last_note = b;
      got.notes.insert(b);
    }
    // Pattern 0 is checked apart from the set, so the expected rows leave it out.
    bool uses_zero = false;
    // Reading the list itself also catches patterns that contain no note-on.
    for (int k = 0; k < SYN_LIST_ENTRIES; ++k) {
      int p = syn_pattern_lists[i][k];
      if (p == 0) uses_zero = true;
      else got.patterns.insert(p);
    }
    const Structure& e = expected[i];
    EXPECT_EQ(got.note_ons, e.note_ons) << "instrument " << i;
    EXPECT_EQ(got.first_tick, e.first_tick) << "instrument " << i;
    EXPECT_EQ(got.first_note, e.first_note) << "instrument " << i;
    EXPECT_EQ(got.last_tick, e.last_tick) << "instrument " << i;
    EXPECT_EQ(got.last_note, e.last_note) << "instrument " << i;
    EXPECT_EQ(got.notes, e.notes) << "instrument " << i;
    EXPECT_EQ(got.patterns, e.patterns) << "instrument " << i;
    EXPECT_TRUE(uses_zero) << "instrument " << i;
  }
}

TEST(Song, PatternZeroIsSilenceAndTheSongHoldsNoHighNoteBytes) {
  for (int r = 0; r < SYN_PATTERN_ROWS; ++r) EXPECT_EQ(syn_patterns[0][r], 0);
  // The structure test skips bytes from 128 up, so one would go unnoticed there.
  for (int p = 0; p < SYN_PATTERNS; ++p)
    for (int r = 0; r < SYN_PATTERN_ROWS; ++r) EXPECT_LT(syn_patterns[p][r], 128);
}

TEST(Song, NoteEventsReleaseStartAndHold) {
  // One voice goes through all the events, so each check builds on the state the previous event
  // left.
  SynVoice v{};
  // A hold on a silent voice changes nothing; a release only counts up.
  syn_note_event(&v, 9, 1);  // pattern 59 row 1: hold
  EXPECT_EQ(v.release, 0);
  syn_note_event(&v, 0, 0);  // pattern 0: release
  EXPECT_EQ(v.release, 1);
  EXPECT_EQ(v.note, 0);
  // Nonzero marks, so that the note-on below visibly clears the workspace and keeps the output.
  v.work[3][2].f = 0.5f;
  v.out[1] = 0.25f;
  syn_note_event(&v, 9, 0);  // pattern 59 row 0: note 84
  EXPECT_EQ(v.note, 84);
  EXPECT_EQ(v.release, 0);
  EXPECT_EQ(v.work[3][2].f, 0.0f);
  EXPECT_EQ(v.out[1], 0.25f);
}

}  // namespace
