// Scale steps with the octave counter, and chords voiced: how many tones a
// chord keeps, random octave shifts, voice leading against the previous
// chord and the range a chord is written into.
#include "generators/chord_voicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/arithmetic.h"
#include "core/random.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/scale_steps.h"
#include "model/scale_choosers.h"

namespace {

constexpr int32_t kOctave = 12;
constexpr RandomState kSeed{123456789u, 362436069u, 521288629u, 88675123u, 7654321u};

class ChordVoicing : public ::testing::Test {
 protected:
  void SetUp() override {
    savedChooser_ = gScaleChooser;
    savedChordChooser_ = gChordChooser;
    savedVoices_ = gChordVoices;
    savedVoicing_ = gChordVoicing;
    savedRandom_ = gRandomState;
    gPreviousVoicing = ChordNotes{};
    gRandomState = kSeed;
  }
  void TearDown() override {
    gScaleChooser = savedChooser_;
    gChordChooser = savedChordChooser_;
    gCurrentScale = &gScaleChooser;
    gChordVoices = savedVoices_;
    gChordVoicing = savedVoicing_;
    gRandomState = savedRandom_;
    gPreviousVoicing = ChordNotes{};
  }
  static std::vector<int32_t> Voice(const char* symbol, int32_t root, int32_t low = 0, int32_t high = 127) {
    ChordSymbol parsed;
    EXPECT_EQ(ParseChordSymbol(symbol, &parsed), ChordSymbolResult::kChord) << symbol;
    const IntervalTable& table = FindChordTable(parsed.chordWord & kChordWordTypeMask)->table;
    uint8_t out[kChordRecordNotes] = {};
    const int32_t n = VoiceChord(BuildChordNotes(table, root), table[0], low, high, out);
    return std::vector<int32_t>(out, out + n);
  }

 private:
  TableChooser savedChooser_{};
  TableChooser savedChordChooser_{};
  int16_t savedVoices_ = 0, savedVoicing_ = 0;
  RandomState savedRandom_{};
};

TEST_F(ChordVoicing, ScaleStepsWalkEveryScaleAndCountOctavesBothWays) {
  int32_t count = 0;
  const NamedIntervalTable* scales = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    const IntervalTable& table = scales[i].table;
    std::copy(table.begin(), table.end(), gScaleChooser.table);
    gCurrentScale = &gScaleChooser;
    gScaleChooser.stepCursor = 0;
    gScaleOctave = 0;
    int32_t up = 0;
    for (int32_t k = 0; k < 2 * table[0]; ++k) {
      const int32_t step = ScaleStepUp();
      EXPECT_EQ(step, table[size_t(1 + k % table[0])]) << scales[i].name << " step " << k;
      up += step;
    }
    EXPECT_EQ(up, 2 * kOctave) << scales[i].name;
    EXPECT_EQ(gScaleOctave, 2) << scales[i].name;
    EXPECT_EQ(gScaleChooser.stepCursor, 0) << scales[i].name;
    // Down from the tonic: the last step of the table first.
    int32_t down = 0;
    for (int32_t k = 0; k < 3 * table[0]; ++k) {
      const int32_t step = ScaleStepDown();
      EXPECT_EQ(step, table[size_t(table[0] - k % table[0])]) << scales[i].name << " step down " << k;
      down += step;
    }
    EXPECT_EQ(down, 3 * kOctave) << scales[i].name;
    EXPECT_EQ(gScaleOctave, -1) << scales[i].name;
  }
}

TEST_F(ChordVoicing, TheStepUpFromTheLastDegreeOfCMajorReachesTheNextOctave) {
  std::copy(FindScaleTable(kScaleMajor)->table.begin(), FindScaleTable(kScaleMajor)->table.end(), gScaleChooser.table);
  gCurrentScale = &gScaleChooser;
  gScaleChooser.stepCursor = 6;  // B
  gScaleOctave = 0;
  EXPECT_EQ(71 + ScaleStepUp(), 72);
  EXPECT_EQ(gScaleOctave, 1);
  EXPECT_EQ(gScaleChooser.stepCursor, 0);
}

TEST_F(ChordVoicing, ADamagedTableWithoutStepsStepsChromatically) {
  std::fill(std::begin(gScaleChooser.table), std::end(gScaleChooser.table), uint8_t(0));
  gCurrentScale = &gScaleChooser;
  gScaleOctave = 0;
  EXPECT_EQ(ScaleStepUp(), 1);
  EXPECT_EQ(ScaleStepDown(), 1);
  EXPECT_EQ(gScaleOctave, 0);
  gScaleChooser.table[0] = 200;  // more steps than a table holds: its room
  gScaleChooser.stepCursor = 500;
  ScaleStepUp();
  EXPECT_LT(gScaleChooser.stepCursor, kIntervalTableMaxSteps);
}

TEST_F(ChordVoicing, ToneCountsFollowTheVoicesSetting) {
  struct Case {
    int16_t voices;
    int32_t steps;
    int32_t kept;
  };
  // 1 to 3 keep that many, "all" (4) keeps the chord's steps, above it one fewer than the value.
  for (const Case& c : {Case{1, 4, 1}, Case{2, 4, 2}, Case{3, 5, 3}, Case{4, 3, 3}, Case{4, 5, 5}, Case{5, 3, 4},
                        Case{6, 3, 5}, Case{7, 3, 6}}) {
    gChordVoices = c.voices;
    EXPECT_EQ(ChordToneCount(c.steps), c.kept) << c.voices;
  }
}

TEST_F(ChordVoicing, ARandomOctaveShiftDrawsOneOfEightOffsetsAndFolds) {
  constexpr std::array<int32_t, 8> kOffsets{-24, -12, -12, 0, 0, 12, 12, 24};
  for (int32_t note : {0, 5, 60, 100, 127}) {
    for (int32_t round = 0; round < 20; ++round) {
      const RandomState before = gRandomState;
      int32_t expected = note + kOffsets[size_t(RandomBelow(8))];
      while (expected < 0) expected += kOctave;
      while (expected > 127) expected -= kOctave;
      const RandomState after = gRandomState;
      gRandomState = before;
      uint8_t shifted = uint8_t(note);
      RandomOctaveShift(&shifted);
      EXPECT_EQ(shifted, expected) << note;
      EXPECT_EQ(std::memcmp(&gRandomState, &after, sizeof after), 0) << "one draw per shift";
    }
  }
}

TEST_F(ChordVoicing, AsBuiltChordsKeepTheirTonesWithinTheRange) {
  gChordVoicing = kVoicingAsBuilt;
  gChordVoices = kVoicesAllTones;
  EXPECT_EQ(Voice("C", 60), (std::vector<int32_t>{60, 64, 67}));
  EXPECT_EQ(Voice("C7", 60), (std::vector<int32_t>{60, 64, 67, 70}));
  gChordVoices = 2;
  EXPECT_EQ(Voice("C7", 60), (std::vector<int32_t>{60, 64}));
  gChordVoices = kVoicesAllTones;
  // Only the notes inside the range are written, lowest first; the stacked
  // chord's second octave fills in.
  EXPECT_EQ(Voice("C", 60, 62, 80), (std::vector<int32_t>{64, 67, 72}));
  // A chord wholly below the range moves up an octave, wholly above down one.
  // The stack 0 4 7 12 16 19 24 28 lies below 29..40: 12..40, of which 31 36 40.
  EXPECT_EQ(Voice("C", 0, 29, 40), (std::vector<int32_t>{31, 36, 40}));
  // The stack 84..112 lies above 40..80: one octave down, 72 76 79 sound.
  EXPECT_EQ(Voice("C", 84, 40, 80), (std::vector<int32_t>{72, 76, 79}));
  // One octave only: a stack two octaves away leaves nothing in the range.
  EXPECT_EQ(Voice("C", 0, 60, 70), std::vector<int32_t>{});
}

// The chord the pencil inserts is the chord chooser's: its loaded table,
// or before one is loaded the program's table of its id, voiced as
// VoiceChord voices it.
TEST_F(ChordVoicing, TheCurrentChordIsTheChordChoosersVoicedAtThePitch) {
  gChordVoicing = kVoicingAsBuilt;
  gChordVoices = kVoicesAllTones;
  struct Case {
    const char* loaded;  // the table in the chooser; null: none loaded
    const char* ofId;    // the table the chooser's id names
    int32_t root;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"maj7", "m", 60, {60, 64, 67, 71}},
      {nullptr, "m", 60, {60, 63, 67}},
      {nullptr, "7", 55, {55, 59, 62, 65}},
      // Near the top the stack folds back into the range: each tone once.
      {"m", "m", 120, {120, 123, 127}},
  };
  for (const Case& c : cases) {
    gChordChooser.currentId = FindChordTableByName(c.ofId)->id;
    std::fill(std::begin(gChordChooser.table), std::end(gChordChooser.table), uint8_t(0));
    if (c.loaded != nullptr) {
      const IntervalTable& table = FindChordTableByName(c.loaded)->table;
      std::copy(table.begin(), table.end(), gChordChooser.table);
    }
    uint8_t pitches[kMaxChordNotes] = {};
    const int32_t n = VoiceCurrentChord(c.root, pitches);
    EXPECT_EQ(std::vector<int32_t>(pitches, pitches + n), c.expected) << (c.loaded ? c.loaded : c.ofId);
  }
}

TEST_F(ChordVoicing, VoiceLeadingMovesEachVoiceToTheNearestWeightedChordTone) {
  gChordVoices = kVoicesAllTones;
  gChordVoicing = kVoicingLed;
  // Worked by the rule: from C E G (60 64 67) to F: the top voice aims at
  // 67 and takes A (cost 2 - 3) over F (2 - 0); the next aims at 64 and
  // takes F (1) over C (4); the last aims at 60 and keeps C.
  gPreviousVoicing = ChordNotes{3, {60, 64, 67}};
  EXPECT_EQ(Voice("F", 65), (std::vector<int32_t>{60, 65, 69}));
  EXPECT_EQ(gPreviousVoicing.count, 3) << "the led chord is remembered";
  // From E G C (64 67 72) to G: B (71, cost 1 - 3) for 72, G (67) for 67,
  // D (62) for 64: the second inversion.
  gChordVoices = 3;
  gPreviousVoicing = ChordNotes{3, {64, 67, 72}};
  std::vector<int32_t> led = Voice("G", 67);
  EXPECT_EQ(led, (std::vector<int32_t>{62, 67, 71}));
  // With the root in the bass the lowest G goes below the D.
  gChordVoicing = kVoicingLedRootInBass;
  gPreviousVoicing = ChordNotes{3, {64, 67, 72}};
  led = Voice("G", 67);
  EXPECT_EQ(led, (std::vector<int32_t>{55, 62, 71}));
}

TEST_F(ChordVoicing, RandomOctavesKeepTheChordsClassesAndNeverDoubleANote) {
  gChordVoicing = kVoicingRandomOctaves;
  gChordVoices = 7;  // six tones
  for (const char* symbol : {"C", "Cm7", "C9", "C13th", "C5"}) {
    for (int32_t round = 0; round < 30; ++round) {
      gPreviousVoicing = ChordNotes{};
      const std::vector<int32_t> notes = Voice(symbol, 60);
      ChordSymbol parsed;
      ParseChordSymbol(symbol, &parsed);
      const uint16_t mask = ScaleMask(FindChordTable(parsed.chordWord & kChordWordTypeMask)->table);
      EXPECT_EQ(std::set<int32_t>(notes.begin(), notes.end()).size(), notes.size()) << symbol;
      for (int32_t note : notes) EXPECT_TRUE(mask & (1u << (note % kOctave))) << symbol << " " << note;
    }
  }
}

TEST_F(ChordVoicing, RandomOctavesNearTheTopOfTheRangeEndEvenWhenNotesMustRepeat) {
  // C5 from 120 stacks C and G four times each, folded into 116..127: no
  // octave shifts can make eight notes of two classes differ there.
  gChordVoicing = kVoicingRandomOctaves;
  gChordVoices = 7;
  for (int32_t round = 0; round < 20; ++round) {
    gPreviousVoicing = ChordNotes{};
    const std::vector<int32_t> notes = Voice("C5", 120);
    EXPECT_FALSE(notes.empty());
    for (int32_t note : notes) EXPECT_TRUE(note % kOctave == 0 || note % kOctave == 7) << note;
  }
}

TEST_F(ChordVoicing, AChordsScaleAndAScalesChord) {
  struct Case {
    int32_t chordType;
    uint16_t scale;
  };
  // The scales made of exactly a chord's tones, else minor for a minor third, else major.
  for (const Case& c : {Case{1, 25}, Case{2, 24}, Case{8, 26}, Case{5, 27}, Case{10, kScaleMinor},
                        Case{6, kScaleMajor}, Case{99, 25}}) {
    EXPECT_EQ(ScaleOfChord(uint16_t(0x0200 | c.chordType)), c.scale) << c.chordType;
  }
  EXPECT_EQ(ChordNumberOfScale(24, 30), 2);
  EXPECT_EQ(ChordNumberOfScale(27, 200), 5);
  EXPECT_EQ(ChordNumberOfScale(25, 12), 12) << "a chord type stays";
  EXPECT_EQ(ChordNumberOfScale(kScaleChromatic, 40), kChordTriad);
  EXPECT_EQ(ChordNumberOfScale(19, 40), kChordTriad) << "no such scale";
}

}  // namespace
