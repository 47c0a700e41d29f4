// The graphic editor's step-entry values: the note-value button sets (bits
// 0 to 6 whole to sixty-fourth, then the modifiers: bit 8 triplet "3", bit 9
// dot ".", bit 10 "5", bit 11 "7"), one for the note entered and one for
// the quantize duration, and the quantize length in clocks (0: the note's).
// The ruler's grid divides beats by thirds while the set in use has its
// triplet bit. User-interface thread only.
#pragma once
#include <cstdint>

constexpr uint16_t kNoteValueTriplet = 0x100;

extern uint16_t gNoteValueButtons;
extern uint16_t gQuantizeValueButtons;
extern int32_t gQuantizeLength;

// The set the lengths come from: the quantize set while a quantize length
// is set, else the note set.
uint16_t NoteValueSetInUse();

// The step-entry keys of the graphic editor's key commands: '1', '2', '4',
// '8' and '6' choose the note value, '3', '5', '7' and '.' toggle its
// modifiers, 'Q', 'W', 'S' and 'E' choose the arrow, pencil, step-entry and
// velocity tools, 'R' enters a rest. True when the key was one of them.
bool HandleStepEntryKey(uint8_t character, uint16_t modifiers);
// Backspace with an empty selection in the editor: the last step entered
// is taken back.
void StepEntryBackspace();
