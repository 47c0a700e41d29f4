// Byte order of the document header. Float conversions are guarded: a
// damaged note value never reaches an out-of-range float-to-integer cast.
#include "docs/header_swap.h"

#include <cmath>
#include <cstddef>

#include "platform/bytes.h"

namespace {
void SwapWord(DocumentHeader* h, size_t offset) { SwapField16(h, offset); }
void SwapLong(DocumentHeader* h, size_t offset) { SwapField32(h, offset); }
}  // namespace

// For 384, whole is 0x00000180, reversed 0x80010000, which is stored as the float 2147549184. NaN,
// infinities and values out of range are stored as 0.
float NoteValueToFile(float value) {
  int32_t whole = 0;
  if (std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f) whole = int32_t(value);
  return float(Swap32(uint32_t(whole)));
}

float NoteValueFromFile(float stored) {
  // Written as a negated range test so that NaN, which fails every comparison, also gives 0. The
  // upper bound is 2 to the 32nd, the first value too large for the cast.
  if (!(stored >= 0.0f && stored < 4294967296.0f)) return 0.0f;
  return float(int32_t(Swap32(uint32_t(stored))));
}

void SwapHeaderStart(DocumentHeader* h) {
  SwapWord(h, offsetof(DocumentHeader, sectionSlotCount));
  SwapWord(h, offsetof(DocumentHeader, versionWord));
  SwapLong(h, offsetof(DocumentHeader, clocksPerQuarter));
  SwapWord(h, offsetof(DocumentHeader, currentSectionIndex));
}

void SwapHeaderRest(DocumentHeader* h, bool toFile) {
  SwapWord(h, offsetof(DocumentHeader, listFontSize));
  SwapWord(h, offsetof(DocumentHeader, colourScheme));
  SwapWord(h, offsetof(DocumentHeader, syncMode));
  // The one field here that needs the direction: its two conversions differ, while a byte swap
  // undoes itself when repeated.
  h->editorNoteValue = toFile ? NoteValueToFile(h->editorNoteValue) : NoteValueFromFile(h->editorNoteValue);
  SwapLong(h, offsetof(DocumentHeader, gridDivision));
  SwapLong(h, offsetof(DocumentHeader, useAlternateGrid));
  SwapLong(h, offsetof(DocumentHeader, alternateGridDivision));
}
