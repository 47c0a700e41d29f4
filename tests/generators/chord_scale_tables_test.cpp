// The built-in chord types and scales against the tones music theory gives
// them, and the look-ups built on the tables: masks, key tonics, the nearest
// octave and the scales the arpeggiator's runs read.
#include "generators/chord_scale_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "midi/arpeggiator/arpeggiator_runs.h"

namespace {

// Twelve semitones play three parts here: the modulus that folds offsets into pitch classes, the
// sum a built-in table's steps must reach, and the number of positions on the circle of fifths.
// The helpers below turn a table back into offsets, a step sum, flagged offsets and a mask, which
// the tests compare with hand-written lists.
constexpr int32_t kOctave = 12;

// A table's tones as offsets above the root, in stacking order, with the
// octave that closes the stack left out.
std::vector<int32_t> StackedOffsets(const IntervalTable& table) {
  // Byte 0 holds the step count and the steps start at byte 1. The loop stops one short of the
  // count because the last step only returns to the octave: steps 4, 3, 5 give 0, 4, 7. With a
  // count of zero the root alone remains.
  std::vector<int32_t> offsets{0};
  for (int32_t i = 1; i < table[0]; ++i) offsets.push_back(offsets.back() + table[size_t(i)]);
  return offsets;
}

// Counts the closing step that StackedOffsets leaves out, so 4 + 3 + 5 reaches 12. A wrong last
// step would go unseen in the offsets but changes this sum.
int32_t StepSum(const IntervalTable& table) {
  int32_t sum = 0;
  for (int32_t i = 1; i <= table[0]; ++i) sum += table[size_t(i)];
  return sum;
}

// Bit n stands for the pitch class n semitones above the root, so {0, 4, 7} gives 1 + 16 + 128 =
// 0x091. Offsets an octave apart share a bit: 14 sets bit 2. Offsets must not be negative, as the
// remainder is used as a shift count.
uint16_t MaskOfClasses(const std::vector<int32_t>& offsets) {
  uint16_t mask = 0;
  for (int32_t offset : offsets) mask = uint16_t(mask | (1u << (offset % kOctave)));
  return mask;
}

// The flags are one byte per offset, and any nonzero value counts as set. Returning a set lets the
// result be compared with a case's extensions whatever order they are listed in.
std::set<int32_t> FlaggedOffsets(const IntervalTable& table) {
  std::set<int32_t> flagged;
  for (int32_t offset = 0; offset < kIntervalTableFlagCount; ++offset) {
    if (table[size_t(kIntervalTableFlagsOffset + offset)] != 0) flagged.insert(offset);
  }
  return flagged;
}

// Interval names in semitones above the root.
constexpr int32_t kRoot = 0, kFlatNinth = 1, kNinth = 2, kMinorThird = 3, kSharpNinth = 3, kMajorThird = 4,
                  kFourth = 5, kFlatFifth = 6, kFifth = 7, kSharpFifth = 8, kSixth = 9, kDiminishedSeventh = 9,
                  kMinorSeventh = 10, kMajorSeventh = 11, kEleventh = 5, kThirteenth = 9;

struct ChordCase {
  int32_t id;
  const char* name;
  std::vector<int32_t> tones;    // offsets above the root, stacking order
  std::set<int32_t> extensions;  // offsets lifted into the next octave
};

// The rows must stand in the order of the built-in table, because the test pairs them by index.
// Tones follow the stack rather than importance: the 13th puts 9 before 10, which means steps of
// 4, 3, 2, 1 and 2.
const std::vector<ChordCase> kChordCases = {
    {1, "Triad", {kRoot, kMajorThird, kFifth}, {}},
    {2, "7", {kRoot, kMajorThird, kFifth, kMinorSeventh}, {}},
    {3, "Sus7", {kRoot, kFourth, kFifth, kMinorSeventh}, {}},
    {4, "6", {kRoot, kMajorThird, kFifth, kSixth}, {}},
    {5, "m7", {kRoot, kMinorThird, kFifth, kMinorSeventh}, {}},
    {6, "maj7", {kRoot, kMajorThird, kFifth, kMajorSeventh}, {}},
    {7, "Dim7", {kRoot, kMinorThird, kFlatFifth, kDiminishedSeventh}, {}},
    {8, "m", {kRoot, kMinorThird, kFifth}, {}},
    {9, "69", {kRoot, kNinth, kMajorThird, kFifth, kSixth}, {}},
    {10, "m7b5", {kRoot, kMinorThird, kFlatFifth, kMinorSeventh}, {}},
    {11, "13th", {kRoot, kMajorThird, kFifth, kThirteenth, kMinorSeventh}, {kMajorThird, kFifth, kThirteenth}},
    {12, "9", {kRoot, kNinth, kMajorThird, kFifth, kMinorSeventh}, {kNinth}},
    {13, "7-9", {kRoot, kFlatNinth, kMajorThird, kFifth, kMinorSeventh}, {kFlatNinth}},
    {14, "+", {kRoot, kMajorThird, kSharpFifth}, {}},
    {15, "+9", {kRoot, kSharpNinth, kMajorThird, kFifth, kMinorSeventh}, {kSharpNinth}},
    {16, "m9", {kRoot, kNinth, kMinorThird, kFifth, kMinorSeventh}, {kNinth}},
    {17, "add9", {kRoot, kNinth, kMajorThird, kFifth}, {kNinth}},
    {18, "mSus", {kRoot, kMinorThird, kEleventh, kFifth, kMinorSeventh}, {}},
    {19, "5", {kRoot, kFifth}, {}},
    {20, "Sus4", {kRoot, kFourth, kFifth}, {}},
    {21, "m6", {kRoot, kMinorThird, kFifth, kSixth}, {}},
    {22, "7+5+9", {kRoot, kSharpNinth, kMajorThird, kSharpFifth, kMinorSeventh}, {kSharpNinth, kSharpFifth}},
    {23, "mMaj7", {kRoot, kMinorThird, kFifth, kMajorSeventh}, {}},
};

TEST(ChordTables, EveryChordStacksItsTonesAndFlagsItsExtensions) {
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInChordTables(&count);
  // Asserted, not just expected, since the loop indexes both lists with the same i and would run
  // past the shorter one.
  ASSERT_EQ(count, int32_t(kChordCases.size()));
  for (size_t i = 0; i < kChordCases.size(); ++i) {
    const ChordCase& c = kChordCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tables[i].id, c.id);
    const NamedIntervalTable* byId = FindChordTable(c.id);
    const NamedIntervalTable* byName = FindChordTableByName(c.name);
    ASSERT_NE(byId, nullptr);
    // Comparing pointers shows that both look-ups reach the same entry, not merely equal tables,
    // so the checks below on byId hold for the name as well.
    ASSERT_EQ(byName, byId);
    EXPECT_EQ(StackedOffsets(byId->table), c.tones);
    EXPECT_EQ(StepSum(byId->table), kOctave);
    EXPECT_EQ(FlaggedOffsets(byId->table), c.extensions);
    const uint16_t mask = MaskOfClasses(c.tones);
    EXPECT_EQ(ScaleMask(byId->table), mask);
    // The table also stores its mask, high byte first. For the chord "7" the mask is 0x491, stored
    // as 0x04 and then 0x91.
    EXPECT_EQ(byId->table[kIntervalTableMaskOffset], mask >> 8);
    EXPECT_EQ(byId->table[kIntervalTableMaskOffset + 1], mask & 0xFF);
  }
}

TEST(ChordTables, RecognitionMasksOfTheCommonChords) {
  // The masks chord naming puts first: major triad, dominant seventh and
  // dominant ninth.
  const uint16_t triad = MaskOfClasses({kRoot, kMajorThird, kFifth});
  // Each mask grows from the one before: the triad is 0x091, the minor seventh adds bit 10 for
  // 0x491, and the ninth adds bit 2 for 0x495.
  const uint16_t seventh = uint16_t(triad | MaskOfClasses({kMinorSeventh}));
  const uint16_t ninth = uint16_t(seventh | MaskOfClasses({kNinth}));
  EXPECT_EQ(ScaleMask(FindChordTable(kChordTriad)->table), triad);
  EXPECT_EQ(ScaleMask(FindChordTableByName("7")->table), seventh);
  EXPECT_EQ(ScaleMask(FindChordTableByName("9")->table), ninth);
}

TEST(ChordTables, UnknownNamesAndIdsFindNothing) {
  // Names must match exactly. "M7" differs from "m7" only in case, "maj" and "13" are mere
  // beginnings of "maj7" and "13th", and "Triad " has a trailing space.
  for (const char* name : {"", "M7", "maj", "Triad ", "triad", "13"}) {
    EXPECT_EQ(FindChordTableByName(name), nullptr) << name;
  }
  // Chord ids run from 1 to 23, so 0 and 24 lie just outside either end.
  for (int32_t id : {0, 24, 255, -1}) EXPECT_EQ(FindChordTable(id), nullptr) << id;
}

struct ScaleCase {
  int32_t id;
  const char* name;
  std::vector<int32_t> degrees;  // pitch classes above the tonic, ascending
};

// Ids jump from 17 to 22, so index and id part company there: id 22 sits at index 17. Rows must
// keep the built-in table's order, and a look-up by id cannot simply subtract one.
const std::vector<ScaleCase> kScaleCases = {
    {1, "Major", {0, 2, 4, 5, 7, 9, 11}},
    {2, "Minor", {0, 2, 3, 5, 7, 8, 10}},
    {3, "Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {4, "Melodic Minor", {0, 2, 3, 5, 7, 9, 11}},
    {5, "Pentatonic", {0, 3, 5, 7, 10}},
    {6, "Major Pentatonic", {0, 2, 4, 7, 9}},
    {7, "Dorian", {0, 2, 3, 5, 7, 9, 10}},
    {8, "Phrygian", {0, 1, 3, 5, 7, 8, 10}},
    {9, "Whole Tone", {0, 2, 4, 6, 8, 10}},
    {10, "Major Blues", {0, 2, 3, 4, 7, 9}},
    {11, "Lydian", {0, 2, 4, 6, 7, 9, 11}},
    {12, "Blues", {0, 3, 5, 6, 7, 10}},
    {13, "Bhairavi", {0, 1, 4, 5, 7, 8, 11}},
    {14, "Symmetrical Diminished", {0, 2, 3, 5, 6, 8, 9, 11}},
    {15, "Mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    {16, "Locrian", {0, 1, 3, 5, 6, 8, 10}},
    {17, "Harmonic Minor", {0, 2, 3, 5, 7, 8, 11}},
    {22, "Lydian Flat 7", {0, 2, 4, 6, 7, 9, 10}},
    {23, "Altered Dominant", {0, 1, 3, 4, 6, 8, 10}},
    {24, "7 Chord", {0, 4, 7, 10}},
    {25, "Major Chord", {0, 4, 7}},
    {26, "Minor Chord", {0, 3, 7}},
    {27, "Minor 7 Chord", {0, 3, 7, 10}},
};

TEST(ScaleTables, EveryScaleStepsThroughItsDegrees) {
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInScaleTables(&count);
  ASSERT_EQ(count, int32_t(kScaleCases.size()));
  for (size_t i = 0; i < kScaleCases.size(); ++i) {
    const ScaleCase& c = kScaleCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tables[i].id, c.id);
    EXPECT_EQ(std::string(tables[i].name), c.name);
    const NamedIntervalTable* entry = FindScaleTable(c.id);
    // The look-up must return the table's own entry, which also proves that the gap in the ids
    // does not shift the later scales.
    ASSERT_EQ(entry, &tables[i]);
    EXPECT_EQ(StackedOffsets(entry->table), c.degrees);
    EXPECT_EQ(StepSum(entry->table), kOctave);
    EXPECT_EQ(ScaleMask(entry->table), MaskOfClasses(c.degrees));
    EXPECT_TRUE(FlaggedOffsets(entry->table).empty());
  }
  // Covers the id below the first, the whole gap from 18 to 21, and the id after the last.
  for (int32_t missing : {0, 18, 19, 20, 21, 28}) EXPECT_EQ(FindScaleTable(missing), nullptr) << missing;
}

TEST(ScaleTables, RunsReadTheScaleOrTheChromaticOneWhenNoneExists) {
  struct Case {
    uint8_t id;
    std::vector<int32_t> degrees;
  };
  const std::vector<int32_t> chromatic = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Indexes 0 and 16 match ids 1 and 17 because the gap in the ids starts only after 17. Id 19
  // falls in that gap and 200 lies past the end, so both must load the chromatic scale.
  for (const Case& c : std::vector<Case>{{1, kScaleCases[0].degrees},
                                         {17, kScaleCases[16].degrees},
                                         {19, chromatic},
                                         {200, chromatic}}) {
    SCOPED_TRACE(int(c.id));
    uint8_t intervals[kRunScaleBytes];
    // Filled with a value that is neither a plausible count nor a step, so a byte the loader
    // should have written but did not stands out.
    std::fill(std::begin(intervals), std::end(intervals), uint8_t(0xEE));
    LoadScaleIntervals(c.id, intervals);
    ASSERT_EQ(intervals[0], c.degrees.size());
    for (size_t degree = 0; degree < c.degrees.size(); ++degree) {
      EXPECT_EQ(DegreeToSemitones(int32_t(degree), intervals), c.degrees[degree]);
    }
    // The degree after the last one is the tonic an octave up: degree 7 of the seven-note major
    // scale gives 12.
    EXPECT_EQ(DegreeToSemitones(int32_t(c.degrees.size()), intervals), kOctave);
  }
}

TEST(ScaleTables, MaskFoldsOffsetsPastTheOctaveAndBoundsTheStepCount) {
  IntervalTable wide{};
  wide[0] = 3;
  wide[1] = 7, wide[2] = 7, wide[3] = 7;  // fifths: 0, 7, 14 -> 2, 21 -> 9
  EXPECT_EQ(ScaleMask(wide), MaskOfClasses({0, 7, 2, 9}));
  // A damaged count reads no further than the steps' room.
  IntervalTable damaged{};
  damaged[0] = 0xFF;
  for (int32_t i = 1; i < kIntervalTableFlagsOffset; ++i) damaged[size_t(i)] = 1;
  damaged[kIntervalTableFlagsOffset] = 5;  // outside the steps: never read
  std::vector<int32_t> reached;
  // With one semitone per step, the offsets reached are simply 0 up to the step limit, the last
  // step included. MaskOfClasses folds those past 11.
  for (int32_t offset = 0; offset <= kIntervalTableMaxSteps; ++offset) reached.push_back(offset);
  EXPECT_EQ(ScaleMask(damaged), MaskOfClasses(reached));
}

TEST(Keys, TonicsFollowTheCircleOfFifths) {
  for (int32_t position = 0; position < kOctave; ++position) {
    // Each position adds a fifth: position 3 gives 21, which folds to 9, the note A.
    const int32_t major = (position * kFifth) % kOctave;
    // The relative minor lies three semitones below. Adding an octave first keeps the value from
    // going negative: C gives 0 + 12 - 3 = 9.
    const int32_t minor = (major + kOctave - kMinorThird) % kOctave;
    for (uint8_t side : {uint8_t(0), kKeyFlatSide}) {
      const uint8_t key = uint8_t(position | side);
      SCOPED_TRACE(int(key));
      EXPECT_EQ(KeyTonicFromSignature(key), major);
      // The two functions differ only for minor keys: this one ignores the minor bit, while
      // ScaleTonicOfSignature moves to the relative minor. The flat-side bit changes neither.
      EXPECT_EQ(KeyTonicFromSignature(uint8_t(key | kKeyMinor)), major);
      EXPECT_EQ(ScaleTonicOfSignature(key), major);
      EXPECT_EQ(ScaleTonicOfSignature(uint8_t(key | kKeyMinor)), minor);
    }
  }
  // A position past the circle (a damaged key byte) still names a tonic.
  for (int32_t position = kOctave; position <= kKeyPositionMask; ++position) {
    const int32_t tonic = KeyTonicFromSignature(uint8_t(position));
    EXPECT_GE(tonic, 0);
    EXPECT_LT(tonic, kOctave);
  }
}

TEST(Keys, KeyFromTheCurrentSignatureSetsTheSpellingAndTheCursor) {
  const uint8_t savedKey = gKeyByte, savedSpelling = gSpellingPreference;
  const uint16_t savedCursor = gCurrentScale->stepCursor;
  struct Case {
    uint8_t key;
    int32_t tonic;
    uint8_t spelling;
  };
  // A minor on C major's position, E flat major (three flats), C minor.
  for (const Case& c : {Case{kKeyMinor, 9, kPreferSharps}, Case{uint8_t(9 | kKeyFlatSide), 3, kPreferFlats},
                        Case{uint8_t(9 | kKeyFlatSide | kKeyMinor), 0, kPreferFlats}}) {
    gKeyByte = c.key;
    // Starts away from zero so that the reset checked below is visible.
    gCurrentScale->stepCursor = 4;
    EXPECT_EQ(KeyFromKeySignature(), c.tonic) << int(c.key);
    EXPECT_EQ(gSpellingPreference, c.spelling);
    EXPECT_EQ(gCurrentScale->stepCursor, 0);
  }
  gKeyByte = savedKey;
  gSpellingPreference = savedSpelling;
  gCurrentScale->stepCursor = savedCursor;
}

TEST(Keys, NearestOctaveTakesTheClosestNote) {
  // These bounds leave room for half an octave either way within 0 to 127: 6 - 6 = 0 and 121 + 6 =
  // 127.
  for (int32_t reference = 6; reference <= 121; ++reference) {
    for (int32_t pitchClass = 0; pitchClass < kOctave; ++pitchClass) {
      const int32_t note = NearestOctave(pitchClass, reference);
      SCOPED_TRACE(std::to_string(pitchClass) + " near " + std::to_string(reference));
      EXPECT_EQ(note % kOctave, pitchClass);
      EXPECT_LE(std::abs(note - reference), kOctave / 2);
      // A note given instead of a class lands in the same place.
      EXPECT_EQ(NearestOctave(pitchClass + 5 * kOctave, reference), note);
    }
  }
  EXPECT_EQ(NearestOctave(0, 65), 60);
  EXPECT_EQ(NearestOctave(0, 66), 72);
  EXPECT_EQ(NearestOctave(6, 60), 54);
}

}  // namespace
