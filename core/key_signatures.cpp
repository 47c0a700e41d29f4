// A key byte places the tonic on the circle of fifths; keys past six sharps
// are spelled with flats unless the spelling preference says otherwise.
#include "core/key_signatures.h"

#include "core/note_names.h"
#include "core/pascal_strings.h"

uint8_t gSpellingPreference = 0;
uint16_t gEditingOptions = 0;

namespace {

// Circle-of-fifths position of each pitch class's major key.
constexpr uint8_t kFifthsPosition[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
constexpr uint8_t kLastSharpPosition = 7;
constexpr int32_t kMinorToRelativeMajor = 3;
// Each place on the circle of fifths is a fifth above the one before.
constexpr int32_t kFifthSemitones = 7;
constexpr int16_t kModeStrings = 142;

uint8_t MajorKeyByte(int32_t pitchClass) {
  const uint8_t position = kFifthsPosition[PitchClassOf(pitchClass)];
  uint8_t key = position;
  if (position > kLastSharpPosition) key |= kKeyFlatSide;
  if (gSpellingPreference & kPreferFlats) key |= kKeyFlatSide;
  if (gSpellingPreference & kPreferSharps) key &= uint8_t(~kKeyFlatSide);
  return key;
}

}  // namespace

int32_t PitchClassOf(int32_t n) { return (n % 12 + 12) % 12; }

uint8_t KeySignatureFromPitchClass(int32_t pitchClass) {
  if ((gEditingOptions & kEditingMinorKey) == 0) return MajorKeyByte(pitchClass);
  return uint8_t(MajorKeyByte(pitchClass + kMinorToRelativeMajor) | kKeyMinor);
}

int32_t KeyTonicFromSignature(uint8_t keyByte) {
  return PitchClassOf((keyByte & kKeyPositionMask) * kFifthSemitones);
}

int32_t ScaleTonicOfSignature(uint8_t keyByte) {
  const int32_t tonic = KeyTonicFromSignature(keyByte);
  return (keyByte & kKeyMinor) ? PitchClassOf(tonic - kMinorToRelativeMajor) : tonic;
}

StringPtr FormatKeyName(int32_t pitchClass) {
  const uint8_t keyInForce = gKeyByte;
  gKeyByte = MajorKeyByte(pitchClass);
  FormatNoteLetter(gPascalScratch, int16_t(PitchClassOf(pitchClass)), kSpellByKey);
  gKeyByte = keyInForce;
  return gPascalScratch;
}

StringPtr GetScaleModeString(int16_t mode, StringPtr out) {
  out[0] = 0;
  if (mode == kModeMajor || mode == kModeMinor) AppendIndexedString(kModeStrings, int16_t(mode - 1), out);
  return out;
}

StringPtr GetCurrentModeString(StringPtr out) {
  return GetScaleModeString((gEditingOptions & kEditingMinorKey) != 0 ? kModeMinor : kModeMajor, out);
}

void SyncModeFromKeySignature(uint8_t key) {
  if ((key & kKeyMinor) != 0) {
    gEditingOptions |= kEditingMinorKey;
  } else {
    gEditingOptions &= uint16_t(~kEditingMinorKey);
  }
}
