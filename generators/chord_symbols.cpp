#include "generators/chord_symbols.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/midi_bytes.h"
#include "model/scale_choosers.h"

namespace {

constexpr char kBassSeparator = '/';

bool IsNoteLetter(char c) {
  const char upper = char(std::toupper(static_cast<unsigned char>(c)));
  return upper >= 'A' && upper <= 'G';
}

// The pitch class of a note letter and its accidentals at the start of
// the text (which starts with a note letter); the record of accidentals
// typed into note fields is left as it was.
int32_t PitchClassOfNoteText(std::string_view text) {
  Str255 pascal;
  PascalFromString(std::string(text.substr(0, sizeof(Str255) - 1)), pascal);
  const auto typed = gTypedAccidentals;
  const int32_t pitchClass = ParseNoteLetter(pascal, nullptr, nullptr);
  gTypedAccidentals = typed;
  return pitchClass;
}

// The key byte of the root's major key as the circle of fifths spells it,
// whatever the spelling preference and the editing option that reads typed
// tonics as minor say; both are left as they were.
uint8_t MajorKeyByteOfClass(int32_t pitchClass) {
  const uint16_t options = gEditingOptions;
  const uint8_t spelling = gSpellingPreference;
  gEditingOptions = uint16_t(options & ~kEditingMinorKey);
  gSpellingPreference = 0;
  const uint8_t key = KeySignatureFromPitchClass(pitchClass);
  gEditingOptions = options;
  gSpellingPreference = spelling;
  return key;
}

}  // namespace

uint16_t ChordWordOf(int32_t rootClass, int32_t chordId) {
  uint16_t word = uint16_t(MajorKeyByteOfClass(rootClass) << kChordWordKeyShift);
  if (gCurrentScale->currentId == kScaleMinor) word |= kChordWordMinorScale;
  return uint16_t(word | (uint16_t(chordId) & kChordWordTypeMask));
}

ChordSymbolResult ParseChordSymbol(std::string_view text, ChordSymbol* symbol) {
  *symbol = ChordSymbol{};
  if (text.empty() || !IsNoteLetter(text[0])) return ChordSymbolResult::kNotAChordSymbol;
  size_t typeStart = 1;
  if (text.size() > typeStart && (text[typeStart] == 'b' || text[typeStart] == '#')) ++typeStart;
  // The root is the letter and the one accidental the type name follows.
  symbol->rootClass = PitchClassOfNoteText(text.substr(0, typeStart));
  symbol->chordWord = ChordWordOf(symbol->rootClass, kChordTriad);
  const size_t slash = text.find(kBassSeparator, typeStart);
  const std::string_view typeName = text.substr(typeStart, slash == std::string_view::npos ? slash : slash - typeStart);
  if (typeName.empty()) return ChordSymbolResult::kChord;
  const NamedIntervalTable* type = FindChordTableByName(typeName);
  if (type == nullptr) return ChordSymbolResult::kUnknownType;
  symbol->chordWord = uint16_t((symbol->chordWord & ~kChordWordTypeMask) | uint16_t(type->id));
  // Only a note letter names a bass: "Am/" or "Am/H" has none.
  if (slash != std::string_view::npos && slash + 1 < text.size() && IsNoteLetter(text[slash + 1])) {
    symbol->hasBass = true;
    symbol->bassClass = PitchClassOfNoteText(text.substr(slash + 1));
  }
  return ChordSymbolResult::kChord;
}

ChordNotes BuildChordNotes(const IntervalTable& table, int32_t root) {
  const int32_t steps = std::min<int32_t>(table[0], kIntervalTableMaxSteps);
  std::set<int32_t> extensions;
  for (int32_t offset = 0; offset < kIntervalTableFlagCount; ++offset) {
    if (table[size_t(kIntervalTableFlagsOffset + offset)] != 0) extensions.insert(offset);
  }
  ChordNotes chord;
  int32_t offset = 0, pitch = root, cursor = 0;
  while (chord.count < kStackedChordNotes) {
    const int32_t inOctave = offset >= kSemitonesPerOctave ? offset - kSemitonesPerOctave : offset;
    if (extensions.erase(inOctave) == 0) chord.notes[chord.count++] = uint8_t(FoldNoteIntoMidiRange(pitch));
    // A table without steps repeats its root.
    const int32_t step = steps > 0 ? table[size_t(1 + cursor)] : 0;
    cursor = steps > 0 ? (cursor + 1) % steps : 0;
    pitch += step;
    offset += step;
  }
  return chord;
}

int16_t ParseChordName(ConstStringPtr name, uint16_t* chord, uint8_t* bass) {
  ChordSymbol symbol;
  const ChordSymbolResult result = ParseChordSymbol(StringFromPascal(name), &symbol);
  *chord = symbol.chordWord;
  *bass = symbol.hasBass ? uint8_t(kChordNameBassGiven | symbol.bassClass) : 0;
  return int16_t(result);
}

namespace {
constexpr uint16_t kMinorThirdBit = 1u << 3;
constexpr uint16_t kMajorThirdBit = 1u << 4;
}  // namespace

uint16_t ScaleOfChord(uint16_t chord) {
  const NamedIntervalTable* type = FindChordTable(chord & kChordWordTypeMask);
  if (type == nullptr) type = FindChordTable(kChordTriad);
  const uint16_t mask = ScaleMask(type->table);
  int32_t count = 0;
  const NamedIntervalTable* scales = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    if (ScaleMask(scales[i].table) == mask) return uint16_t(scales[i].id);
  }
  const bool minor = (mask & kMinorThirdBit) != 0 && (mask & kMajorThirdBit) == 0;
  return uint16_t(minor ? kScaleMinor : kScaleMajor);
}

uint8_t ChordNumberOfScale(uint16_t scale, uint8_t chord) {
  if (FindChordTable(chord) != nullptr) return chord;
  const NamedIntervalTable* scaleTable = FindScaleTable(scale);
  if (scaleTable != nullptr) {
    const uint16_t mask = ScaleMask(scaleTable->table);
    int32_t count = 0;
    const NamedIntervalTable* chords = BuiltInChordTables(&count);
    for (int32_t i = 0; i < count; ++i) {
      if (ScaleMask(chords[i].table) == mask) return uint8_t(chords[i].id);
    }
  }
  return uint8_t(kChordTriad);
}
