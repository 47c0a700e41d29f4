/*
 * Holds the note and quantize button sets and turns them into lengths in clocks. Code that changes
 * a set must then call RecomputeStepLengths, which derives the lengths from the bits through
 * NoteSetLength. A quantize length of 0 makes the note set the one in use again.
 */
#include "editors/step_entry_values.h"

#include "model/resolution.h"

// A quarter note, plain.
uint16_t gNoteValueButtons = 0x04;
uint16_t gQuantizeValueButtons = 0;
int32_t gQuantizeLength = 0;

uint16_t NoteValueSetInUse() { return gQuantizeLength != 0 ? gQuantizeValueButtons : gNoteValueButtons; }

float gStepNoteLength = float(kDefaultClocksPerQuarter);
float gStepRemainder = 0.0f;

float NoteSetLength(uint16_t set) {
  double sum = 0.0;
  for (int bit = 0; bit < kNoteValueBitCount; ++bit)
    if ((set & (1u << bit)) != 0) sum += double(gClocksPerWhole >> bit);
  // With a whole of 1920 clocks, a triplet quarter (0x104) gives 480 * 2 / 3 = 320 and a dotted
  // one (0x204) 480 * 3 / 2 = 720.
  const double times = (set & kNoteValueDot) != 0 ? 3.0 : 2.0;
  const double divisor = (set & kNoteValueSeptuplet) != 0    ? 7.0
                         : (set & kNoteValueQuintuplet) != 0 ? 5.0
                         : (set & kNoteValueTriplet) != 0    ? 3.0
                                                             : 2.0;
  return float(sum * times / divisor);
}

void RecomputeStepLengths(bool quantize) {
  if (!quantize) {
    gStepNoteLength = NoteSetLength(gNoteValueButtons);
    gStepRemainder = 0.0f;
    return;
  }
  gQuantizeLength = int32_t(NoteSetLength(gQuantizeValueButtons));
  if (float(gQuantizeLength) == gStepNoteLength) gQuantizeLength = 0;
}

uint8_t gStepVelocity = kDefaultStepVelocity;
int16_t gStepLegatoPercent = kFullLegato;

void ToggleDurationModifier(uint16_t modifier, bool quantizeSet) {
  uint16_t& set = quantizeSet ? gQuantizeValueButtons : gNoteValueButtons;
  if (quantizeSet && set == 0) set = gNoteValueButtons;
  // The other modifiers are masked off: the dot on 0x104 gives 0x304, then 0x204; the dot again
  // gives 0x004.
  set = uint16_t((set ^ modifier) & ~(kAllDurationModifiers & ~modifier));
  RecomputeStepLengths(quantizeSet);
}
