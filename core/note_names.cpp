// Spelling and reading note names. Spelling picks a letter from the pitch
// class shifted by the mode's accidental, then sharps or flats by the key.
#include "core/note_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "platform/text.h"

uint8_t gKeyByte = 0;  // C major
int16_t gNoteOctave = 0;
uint8_t gNoteNameOptions = 0;
uint8_t gTypedAccidentals = 0;

namespace {

constexpr char kNone = 0;
// Natural letters of the pitch classes 0..12 (12 repeats C for Cb).
constexpr char kLetters[13] = {'C', kNone, 'D', kNone, 'E', 'F', kNone, 'G', kNone, 'A', kNone, 'B', 'C'};
// Pitch classes of the letters A..G.
constexpr int16_t kLetterPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};
// Semitones each spelling mode moves away from the natural letter.
constexpr int16_t kModeShift[6] = {0, 1, -1, 0, 2, -2};
constexpr int16_t kModeCount = 6;
// Octave numbers far outside the MIDI range fold to the same note as these.
constexpr int32_t kOctaveLimit = 20;
constexpr int32_t kHighestNote = 127;
constexpr int32_t kLowestTopOctaveNote = kHighestNote - 11;  // 116

int16_t PitchClass(int32_t n) { return int16_t((n % 12 + 12) % 12); }

void Append(StringPtr s, char c) {
  if (s[0] < 255) s[++s[0]] = uint8_t(c);
}

// The octave that goes with a note of octave index n / 12.
int32_t WrittenOctave(int32_t octaveIndex) {
  return octaveIndex - ((gNoteNameOptions & kNoteNameMiddleCIsC4) ? 1 : 2);
}

}  // namespace

StringPtr FormatNoteLetter(StringPtr out, int16_t n, int16_t mode) {
  gNoteOctave = int16_t(n / 12);
  if (mode < 0 || mode >= kModeCount) mode = kSpellByKey;
  int16_t shift = kModeShift[mode];
  int16_t p = PitchClass(n - shift);
  char letter = kLetters[p];
  if (shift != 0 && letter == kNone) {
    // No single letter carries this accidental to the pitch (one sharp on D
    // would give C#): spell by the key instead of naming another note.
    mode = kSpellByKey;
    shift = 0;
    p = PitchClass(n);
    letter = kLetters[p];
  }
  bool flatKey = (gKeyByte & kKeyFlatSide) != 0;
  int position = gKeyByte & kKeyPositionMask;
  // Keys of seven or more flats write B as Cb, of eight or more E as Fb.
  if (flatKey && shift == 0 && ((position <= 5 && letter == 'B') || (position <= 4 && letter == 'E'))) {
    letter = kNone;
  }
  out[0] = 0;
  if (shift < 0 || (shift == 0 && flatKey && letter == kNone)) {
    Append(out, letter != kNone ? letter : kLetters[p + 1]);
    Append(out, 'b');
  } else if (shift == 0 && letter != kNone) {
    Append(out, letter);
  } else {
    Append(out, letter != kNone ? letter : kLetters[p - 1]);
    Append(out, '#');
  }
  // The double modes always spell with their own accidental: one more.
  if (mode == kSpellDoubleSharp) Append(out, '#');
  if (mode == kSpellDoubleFlat) Append(out, 'b');
  return out;
}

StringPtr FormatNoteName(StringPtr out, int16_t n, int16_t mode) {
  if (out == nullptr) out = gPascalScratch;
  FormatNoteLetter(out, n, mode);
  int32_t octave = WrittenOctave(gNoteOctave);
  if (octave < 0) Append(out, '-');
  Str255 digits;
  TbNumberToString(octave < 0 ? -octave : octave, digits);
  for (int i = 1; i <= digits[0]; ++i) Append(out, char(digits[i]));
  return out;
}

int16_t ParseNoteLetter(ConstStringPtr text, const uint8_t** rest, int16_t* accidental) {
  const uint8_t* at = text + 1;
  const uint8_t* end = text + 1 + text[0];
  char letter = at < end ? ToUpperAscii(char(*at)) : '\0';
  int16_t pc = (letter >= 'A' && letter <= 'G') ? kLetterPitchClass[letter - 'A'] : 0;
  int16_t typed = kSpellByKey;
  if (at < end) ++at;
  if (text[0] > 1) {
    if (*at == '#') {
      ++pc;
      typed = kSpellSharp;
      gTypedAccidentals |= kTypedSharp;
      if (++at < end && *at == '#') {
        ++pc;
        typed = kSpellDoubleSharp;
        ++at;
      }
    } else if (*at == 'b') {
      --pc;
      typed = kSpellFlat;
      gTypedAccidentals |= kTypedFlat;
      if (++at < end && *at == 'b') {
        --pc;
        typed = kSpellDoubleFlat;
        ++at;
      }
    }
  }
  if (rest != nullptr) *rest = at;
  if (accidental != nullptr) *accidental = typed;
  return PitchClass(pc);
}

int32_t ParseNoteName(ConstStringPtr text, int16_t* accidental) {
  if (accidental != nullptr) *accidental = kSpellByKey;
  if (text[0] == 0) return 0;
  if (IsAllDigits(text)) {
    int32_t number = 0;
    TbStringToNumber(text, &number);
    return number;
  }
  const uint8_t* rest = nullptr;
  int16_t pc = ParseNoteLetter(text, &rest, accidental);
  const uint8_t* end = text + 1 + text[0];
  int32_t octave = 0;
  if (rest < end && (*rest == '-' || (*rest >= '0' && *rest <= '9'))) {
    char number[256];
    size_t length = size_t(end - rest);
    std::memcpy(number, rest, length);
    number[length] = '\0';
    octave = std::clamp(ParseLeadingNumber(number), -kOctaveLimit, kOctaveLimit);
  }
  int32_t octaveIndex = octave - WrittenOctave(0);
  return FoldNoteIntoMidiRange(octaveIndex * 12 + pc);
}

int32_t FoldNoteIntoMidiRange(int32_t note) {
  if (note < 0) return PitchClass(note);
  if (note > kHighestNote) return kLowestTopOctaveNote + (note - kLowestTopOctaveNote) % 12;
  return note;
}

uint8_t ParseMidiNoteName(ConstStringPtr text, int16_t* accidental) {
  return uint8_t(ClampWithBeep(0, 127, ParseNoteName(text, accidental)));
}
