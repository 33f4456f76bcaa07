// The song data and the sequencer that turns it into note events.
#pragma once
#include <cstdint>

#include "machine.h"

constexpr int SYN_PATTERNS = 85;
constexpr int SYN_PATTERN_ROWS = 16;
constexpr int SYN_LIST_ENTRIES = 73;

extern const uint8_t syn_patterns[SYN_PATTERNS][SYN_PATTERN_ROWS];
extern const uint8_t syn_pattern_lists[SYN_INSTRUMENTS][SYN_LIST_ENTRIES];

// Note bytes with a meaning of their own; 2 to 127 start a note.
constexpr uint8_t SYN_NOTE_RELEASE = 0;
constexpr uint8_t SYN_NOTE_HOLD = 1;

// What a note byte does: nothing, a release, or a release and a note-on.
enum SynNoteKind { SYN_HOLDS, SYN_RELEASES, SYN_STRIKES };
inline SynNoteKind syn_note_kind(uint8_t b) {
  if (b == SYN_NOTE_HOLD) return SYN_HOLDS;
  return b == SYN_NOTE_RELEASE || b >= 128 ? SYN_RELEASES : SYN_STRIKES;
}

// The note byte of instrument i at tick t.
uint8_t syn_note_byte(int instrument, int tick);
// Applies that byte to the voice: hold, release, or release and note-on.
void syn_note_event(SynVoice* voice, int instrument, int tick);
// The same for any note byte.
void syn_apply_note(SynVoice* voice, uint8_t byte);
