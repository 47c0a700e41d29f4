// Chord symbols read from text, and the notes a chord type stacks on a
// root.
#include "generators/chord_symbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/scale_choosers.h"

namespace {

// An octave in semitones, used both to lift repeated tones and to fold notes back into MIDI range.
// The symbol cases below serve two tests, one for the parser and one for its Pascal-string
// counterpart, while the stacking tests check BuildChordNotes against a separately written rule.
constexpr int32_t kSymbolOctave = 12;
constexpr int32_t kSymbolFifth = 7;
constexpr int32_t kNoBass = -1;
// Chord type ids as the built-in table numbers them.
constexpr int32_t kIdTriad = 1, kIdSeventh = 2, kIdMinorSeventh = 5, kIdMajorSeventh = 6, kIdMinor = 8, kIdNinth = 12,
                  kIdSeventhFlatNine = 13, kIdSus4 = 20, kIdSeventhSharpFiveSharpNine = 22;

// One text with what parsing it must yield. An unknown type still reports its root, with the triad
// as its type. For a text that is no chord symbol, the root and type columns are fillers that no
// test compares.
struct SymbolCase {
  const char* text;
  ChordSymbolResult result;
  int32_t rootClass;
  int32_t typeId;
  int32_t bassClass;  // kNoBass: none read
};

// The root letter may be lower case, as in "eb7", but type names are case-sensitive: "GSus4" is
// known and "Gsus4" is not. The bass is a pitch class of its own, not an interval above the root,
// so "F#9/A" gives 9.
const std::vector<SymbolCase> kSymbolCases = {
    {"C", ChordSymbolResult::kChord, 0, kIdTriad, kNoBass},
    {"Cm7", ChordSymbolResult::kChord, 0, kIdMinorSeventh, kNoBass},
    {"F#9/A", ChordSymbolResult::kChord, 6, kIdNinth, 9},
    {"Bbmaj7", ChordSymbolResult::kChord, 10, kIdMajorSeventh, kNoBass},
    {"Bbmaj7#11", ChordSymbolResult::kUnknownType, 10, kIdTriad, kNoBass},
    {"Am/C", ChordSymbolResult::kChord, 9, kIdMinor, 0},
    {"eb7", ChordSymbolResult::kChord, 3, kIdSeventh, kNoBass},
    {"Db7-9", ChordSymbolResult::kChord, 1, kIdSeventhFlatNine, kNoBass},
    {"G7+5+9/F", ChordSymbolResult::kChord, 7, kIdSeventhSharpFiveSharpNine, 5},
    {"GSus4/Bb", ChordSymbolResult::kChord, 7, kIdSus4, 10},
    {"Gsus4", ChordSymbolResult::kUnknownType, 7, kIdTriad, kNoBass},
    // An empty or unknown type name leaves the bass unread.
    {"C/E", ChordSymbolResult::kChord, 0, kIdTriad, kNoBass},
    {"Cxyz/E", ChordSymbolResult::kUnknownType, 0, kIdTriad, kNoBass},
    // Only a note letter after the '/' names a bass.
    {"Am/", ChordSymbolResult::kChord, 9, kIdMinor, kNoBass},
    {"Am/H", ChordSymbolResult::kChord, 9, kIdMinor, kNoBass},
    // A second flat belongs to the type name.
    {"Bbb", ChordSymbolResult::kUnknownType, 10, kIdTriad, kNoBass},
    {"H7", ChordSymbolResult::kNotAChordSymbol, 0, 0, kNoBass},
    {"", ChordSymbolResult::kNotAChordSymbol, 0, 0, kNoBass},
    {"7", ChordSymbolResult::kNotAChordSymbol, 0, 0, kNoBass},
    {" C", ChordSymbolResult::kNotAChordSymbol, 0, 0, kNoBass},
};

TEST(ChordSymbols, TextsParseToRootTypeAndBass) {
  const int32_t savedScale = gCurrentScale->currentId;
  // The minor-scale bit in the chord word comes from the current scale, not from the symbol, so
  // "C" carries it under the minor scale and "Am" lacks it under the major one. Running the cases
  // under both shows this.
  for (int32_t scaleId : {kScaleMajor, kScaleMinor}) {
    gCurrentScale->currentId = scaleId;
    for (const SymbolCase& c : kSymbolCases) {
      SCOPED_TRACE(std::string(c.text) + " in scale " + std::to_string(scaleId));
      ChordSymbol symbol;
      ASSERT_EQ(ParseChordSymbol(c.text, &symbol), c.result);
      // Without a root letter there is nothing to compare, so the symbol's contents are left
      // unchecked.
      if (c.result == ChordSymbolResult::kNotAChordSymbol) continue;
      EXPECT_EQ(symbol.rootClass, c.rootClass);
      EXPECT_EQ(symbol.chordWord & kChordWordTypeMask, c.typeId);
      // The type id sits in the low bits of the word and the key byte above it. The cast to
      // uint8_t further down keeps just the key byte's eight bits.
      const int32_t keyByte = symbol.chordWord >> kChordWordKeyShift;
      // The root's major key: its place on the circle of fifths.
      EXPECT_EQ(KeyTonicFromSignature(uint8_t(keyByte)), c.rootClass);
      EXPECT_EQ((symbol.chordWord & kChordWordMinorScale) != 0, scaleId == kScaleMinor);
      EXPECT_EQ(symbol.hasBass, c.bassClass != kNoBass);
      if (c.bassClass != kNoBass) EXPECT_EQ(symbol.bassClass, c.bassClass);
    }
  }
  gCurrentScale->currentId = savedScale;
}

TEST(ChordSymbols, ParsingLeavesTheProgramSettingsAsTheyWere) {
  const uint16_t savedOptions = gEditingOptions;
  const uint8_t savedAccidentals = gTypedAccidentals, savedSpelling = gSpellingPreference;
  // Starts from settings that work against the cases: minor-key entry is on although the key byte
  // must be major, and sharps are preferred although two of the symbols need flats. A setting
  // changed during parsing and not put back would then show.
  gEditingOptions = uint16_t(savedOptions | kEditingMinorKey);
  gTypedAccidentals = 0;
  gSpellingPreference = kPreferSharps;
  ChordSymbol symbol;
  // The key's own side of the circle spells the root, whatever the
  // preference says.
  struct Case {
    const char* text;
    bool flats;
  };
  for (const Case& c : {Case{"Bb7", true}, Case{"F#m/C#", false}, Case{"Ebmaj7/Bb", true}}) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(ParseChordSymbol(c.text, &symbol), ChordSymbolResult::kChord);
    // kKeyFlatSide is a bit of the key byte, so it has to be shifted to where that byte sits in
    // the chord word.
    EXPECT_EQ((symbol.chordWord & (kKeyFlatSide << kChordWordKeyShift)) != 0, c.flats);
    EXPECT_EQ(gEditingOptions & kEditingMinorKey, kEditingMinorKey);
    EXPECT_EQ(gTypedAccidentals, 0);
    EXPECT_EQ(gSpellingPreference, kPreferSharps);
    // The key byte is the major key's even while typed tonics read as minor.
    EXPECT_EQ(symbol.chordWord & (kKeyMinor << kChordWordKeyShift), 0);
    EXPECT_EQ(KeyTonicFromSignature(uint8_t(symbol.chordWord >> kChordWordKeyShift)), symbol.rootClass);
  }
  gEditingOptions = savedOptions;
  gTypedAccidentals = savedAccidentals;
  gSpellingPreference = savedSpelling;
}

TEST(ChordSymbols, TheSongModelSlotCarriesTheBassInItsByte) {
  for (const SymbolCase& c : kSymbolCases) {
    SCOPED_TRACE(c.text);
    Str255 name;
    PascalFromString(c.text, name);
    // Both outputs start with all bits set, so a result the function fails to store does not pass
    // for a zero.
    uint16_t chord = 0xFFFF;
    uint8_t bass = 0xFF;
    ASSERT_EQ(ParseChordName(name, &chord, &bass), int16_t(c.result));
    ChordSymbol symbol;
    ParseChordSymbol(c.text, &symbol);
    EXPECT_EQ(chord, symbol.chordWord);
    // The marker bit tells a bass of C from no bass at all: "Am/C" has bass class 0 and yields the
    // marker alone, while "Am" followed by no usable bass yields 0.
    EXPECT_EQ(bass, c.bassClass == kNoBass ? 0 : (kChordNameBassGiven | c.bassClass));
  }
}

// Moves by whole octaves and so keeps the pitch class: 128 becomes 116, and 134 becomes 122.
int32_t FoldedIntoMidi(int32_t note) {
  while (note > 127) note -= kSymbolOctave;
  while (note < 0) note += kSymbolOctave;
  return note;
}

// The notes the rule gives: the chord's tones repeated in rising octaves,
// an extension tone first sounding an octave up, the first eight kept.
std::vector<int32_t> ExpectedStack(const IntervalTable& table, int32_t root) {
  std::vector<int32_t> tones{0};
  for (int32_t i = 1; i < table[0]; ++i) tones.push_back(tones.back() + table[size_t(i)]);
  std::set<int32_t> extensions;
  for (int32_t offset = 0; offset < kIntervalTableFlagCount; ++offset) {
    if (table[size_t(kIntervalTableFlagsOffset + offset)] != 0) extensions.insert(offset);
  }
  std::vector<int32_t> notes;
  // For a ninth chord with tones 0, 2, 4, 7, 10 and 2 flagged, the first pass gives 0, 4, 7, 10
  // and the second 12, 14, 16, 19, which makes eight.
  for (int32_t octave = 0; int32_t(notes.size()) < kStackedChordNotes; ++octave) {
    for (int32_t tone : tones) {
      if (octave == 0 && extensions.count(tone) != 0) continue;
      // The outer loop tests the count only between octaves, so this check is what cuts a chord
      // off in the middle of one.
      if (int32_t(notes.size()) < kStackedChordNotes) notes.push_back(root + octave * kSymbolOctave + tone);
    }
  }
  // Folding comes last and nothing is sorted afterwards, so the notes stay in stacking order: a
  // triad on 127 begins 127, 119, 122.
  for (int32_t& note : notes) note = FoldedIntoMidi(note);
  return notes;
}

// Braces around two pointers select the vector's range constructor here, since pointers cannot
// become int32_t elements.
std::vector<int32_t> NotesOf(const ChordNotes& chord) { return {chord.notes, chord.notes + chord.count}; }

TEST(ChordNotesStack, EveryChordTypeStacksItsTonesWithExtensionsAnOctaveUp) {
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInChordTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    // The roots include both ends of the MIDI range. From 100 a triad's eighth note, 28 semitones
    // up, would be 128, so folding already matters there.
    for (int32_t root : {0, 48, 60, 100, 127}) {
      SCOPED_TRACE(std::string(tables[i].name) + " on " + std::to_string(root));
      EXPECT_EQ(NotesOf(BuildChordNotes(tables[i].table, root)), ExpectedStack(tables[i].table, root));
    }
  }
}

TEST(ChordNotesStack, NinthOnMiddleCSoundsItsNinthAboveTheOctave) {
  ChordSymbol symbol;
  ASSERT_EQ(ParseChordSymbol("C9", &symbol), ChordSymbolResult::kChord);
  const NamedIntervalTable* ninth = FindChordTable(symbol.chordWord & kChordWordTypeMask);
  ASSERT_NE(ninth, nullptr);
  constexpr int32_t kC4 = 60, kMajorThird = 4, kMinorSeventh = 10, kNinth = kSymbolOctave + 2;
  // The repeated root falls between the seventh and the ninth, so the full stack is 60, 64, 67,
  // 70, 72, 74, 76, 79.
  const int32_t octaveUp = kC4 + kSymbolOctave;
  const std::vector<int32_t> expected = {kC4,          kC4 + kMajorThird, kC4 + kSymbolFifth,          kC4 + kMinorSeventh,
                                         octaveUp,     kC4 + kNinth,      octaveUp + kMajorThird,      octaveUp + kSymbolFifth};
  EXPECT_EQ(NotesOf(BuildChordNotes(ninth->table, kC4)), expected);
}

TEST(ChordNotesStack, DamagedTablesStillStopAtEightNotes) {
  IntervalTable empty{};
  // With no steps to add, the note never leaves the root, so eight equal notes are expected.
  // ExpectedStack would climb by octaves here, which is why the result is written out.
  EXPECT_EQ(NotesOf(BuildChordNotes(empty, 60)), std::vector<int32_t>(kStackedChordNotes, 60));
  IntervalTable everyOffsetFlagged{};
  everyOffsetFlagged[0] = 0xFF;
  for (int32_t i = 1; i < kIntervalTableFlagsOffset; ++i) everyOffsetFlagged[size_t(i)] = 1;
  for (int32_t i = 0; i < kIntervalTableFlagCount; ++i) everyOffsetFlagged[size_t(kIntervalTableFlagsOffset + i)] = 1;
  const ChordNotes chord = BuildChordNotes(everyOffsetFlagged, 60);
  // Only the count is checked, because what matters is that the stacking ends even with an
  // oversized step count and flags on all the offsets.
  EXPECT_EQ(chord.count, kStackedChordNotes);
}

}  // namespace
