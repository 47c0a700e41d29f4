// The graphic editor's step-entry values: the note-value button sets (bits
// 0 to 6 whole to sixty-fourth, then the modifiers: bit 8 triplet "3", bit 9
// dot ".", bit 10 "5", bit 11 "7"), one for the note entered and one for
// the quantize duration, and the quantize length in clocks (0: the note's).
// The ruler's grid divides beats by thirds while the set in use has its
// triplet bit. User-interface thread only.
#pragma once
#include <cstdint>

constexpr uint16_t kNoteValueTriplet = 0x100;
constexpr uint16_t kNoteValueDot = 0x200;
constexpr uint16_t kNoteValueQuintuplet = 0x400;  // "5"
constexpr uint16_t kNoteValueSeptuplet = 0x800;   // "7"
constexpr int kNoteValueBitCount = 7;              // whole (bit 0) to sixty-fourth (bit 6)
// The modifiers in the order of the header band's boxes.
constexpr uint16_t kDurationModifierBits[] = {kNoteValueTriplet, kNoteValueDot, kNoteValueQuintuplet,
                                              kNoteValueSeptuplet};
constexpr uint16_t kAllDurationModifiers =
    kNoteValueTriplet | kNoteValueDot | kNoteValueQuintuplet | kNoteValueSeptuplet;

extern uint16_t gNoteValueButtons;
extern uint16_t gQuantizeValueButtons;
extern int32_t gQuantizeLength;

// The set the lengths come from: the quantize set while a quantize length
// is set, else the note set.
uint16_t NoteValueSetInUse();

// The step-entry keys of the graphic editor's key commands: '1', '2', '4',
// '8' and '6' choose the note value (with shift added to the values), '3',
// '5', '7' and '.' toggle its modifiers, 'Q', 'W', 'S' and 'E' choose the
// arrow, pencil, step-entry and velocity tools, 'R' enters a rest while
// step entry is the tool. Keys with Command or Control are not taken. True
// when the key was one of them.
bool HandleStepEntryKey(uint8_t character, uint16_t modifiers);
// The note value of the bit (0 whole .. 6 sixty-fourth) chosen for the
// note set (or the quantize set): alone with the modifiers kept, or added
// to the values; the lengths follow.
void SetNoteValueButton(int valueBit, bool addToSet, bool quantizeSet = false);

// The length of a set in clocks: clocks-per-whole >> i summed over the
// note-value bits i, times 3 with the dot else 2, divided by 7, 5 or 3 for
// "7", "5" or the triplet (the first of them set), else by 2.
float NoteSetLength(uint16_t set);
// The step length (the note length entered, in clocks, fractional for
// tuplets) and the part of a clock the steps so far have left over.
extern float gStepNoteLength;
extern float gStepRemainder;
// From the note set (quantize false): the step length, the remainder
// cleared; from the quantize set: gQuantizeLength in whole clocks, 0 when
// it equals the step length.
void RecomputeStepLengths(bool quantize);
// A modifier of the note set (or of the quantize set, which starts as a
// copy of the note set when it is empty) turned on or off, the set's other
// modifiers off; the lengths follow.
void ToggleDurationModifier(uint16_t modifier, bool quantizeSet);

// The header band's velocity (0..127) and legato (percent of the grid
// length a new note lasts, 1..200).
constexpr uint8_t kDefaultStepVelocity = 100;
constexpr int16_t kFullLegato = 100;
extern uint8_t gStepVelocity;
extern int16_t gStepLegatoPercent;
