// Octave folding of note numbers into 0..127.
#include "commands/note_folding.h"

namespace {
constexpr int32_t kHighestNote = 127;
constexpr int32_t kLowestTopOctaveNote = kHighestNote - 11;  // 116
}  // namespace

// The second % turns -12's 12 into 0; -1 gives 11. Above the range, 130 gives 116 + 14 % 12 = 118.
int32_t FoldNoteIntoMidiRange(int32_t note) {
  if (note < 0) return (note % 12 + 12) % 12;
  if (note > kHighestNote) return kLowestTopOctaveNote + (note - kLowestTopOctaveNote) % 12;
  return note;
}
