// Pitches stepped through the current scale on the current key's tonic.
#include "generators/scale_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "model/scale_choosers.h"

namespace {

constexpr int32_t kStepsOctave = 12;

// Restores the key byte and the scale chooser a test changes.
class ScaleSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    savedKey_ = gKeyByte;
    savedChooser_ = gScaleChooser;
  }
  void TearDown() override {
    gKeyByte = savedKey_;
    gScaleChooser = savedChooser_;
    gCurrentScale = &gScaleChooser;
  }
  static void UseScale(int32_t id, uint8_t keyByte) {
    gCurrentScale = &gScaleChooser;
    gScaleChooser.currentId = id;
    gKeyByte = keyByte;
    LoadCurrentScale();
  }

 private:
  uint8_t savedKey_ = 0;
  TableChooser savedChooser_{};
};

// Every pitch of the scale from well below the MIDI range to well above,
// from the table's steps walked in the test.
std::vector<int32_t> ScaleTonesAround(const IntervalTable& table, int32_t tonic) {
  std::vector<int32_t> tones;
  int32_t pitch = tonic - 2 * kStepsOctave;
  for (int32_t octave = 0; octave < kStepsOctave + 2; ++octave) {
    for (int32_t i = 1; i <= table[0]; ++i) {
      tones.push_back(pitch);
      pitch += table[size_t(i)];
    }
  }
  return tones;
}

TEST_F(ScaleSteps, EveryScaleToneMovesByWholeDegrees) {
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    for (uint8_t key : {uint8_t(0), uint8_t(3), uint8_t(9 | kKeyFlatSide | kKeyMinor)}) {
      UseScale(tables[i].id, key);
      const int32_t tonic = ScaleTonicOfSignature(key);
      const std::vector<int32_t> tones = ScaleTonesAround(tables[i].table, tonic);
      SCOPED_TRACE(std::string(tables[i].name) + " key " + std::to_string(key));
      const int32_t n = tables[i].table[0];
      for (size_t at = size_t(2 * n); at + size_t(2 * n) < tones.size(); at += 3) {
        if (tones[at] < 0 || tones[at] > 127) continue;
        for (int32_t move : {-n - 1, -2, -1, 0, 1, 2, n + 1}) {
          EXPECT_EQ(StepPitchInCurrentScale(tones[at], move, true), tones[size_t(int32_t(at) + move)]) << tones[at] << " " << move;
          EXPECT_EQ(StepPitchInCurrentScale(tones[at], move, false), tones[size_t(int32_t(at) + move)]);
        }
      }
    }
  }
}

TEST_F(ScaleSteps, PitchesBetweenDegreesSnapToTheNearestOrKeepTheirDistance) {
  UseScale(kScaleMajor, 0);
  struct Case {
    int32_t pitch, count;
    bool snap;
    int32_t expected;
  };
  // C major: C#, F# and A# each lie halfway between two degrees, and go
  // down when snapped; unsnapped they keep their semitone above.
  for (const Case& c : {Case{61, 0, true, 60}, Case{61, 0, false, 61}, Case{61, 1, true, 62},
                        Case{61, 1, false, 63}, Case{66, 0, true, 65}, Case{70, -1, true, 67},
                        Case{71, 1, false, 72}, Case{72, -1, false, 71}, Case{60, 7, false, 72}}) {
    EXPECT_EQ(StepPitchInCurrentScale(c.pitch, c.count, c.snap), c.expected) << c.pitch << " " << c.count;
  }
  // The minor pentatonic on C (C Eb F G Bb): E ties Eb and F and goes
  // down; A is nearer Bb than G.
  constexpr int32_t kPentatonic = 5;
  UseScale(kPentatonic, 0);
  EXPECT_EQ(StepPitchInCurrentScale(64, 0, true), 63);
  EXPECT_EQ(StepPitchInCurrentScale(69, 0, true), 70);
  EXPECT_EQ(StepPitchInCurrentScale(69, 1, true), 72);
}

TEST_F(ScaleSteps, AMinorKeyStepsFromItsOwnTonic) {
  // A minor shares C major's place on the circle of fifths.
  UseScale(kScaleMinor, kKeyMinor);
  const int32_t a4 = 69;
  const std::vector<int32_t> aMinor = {69, 71, 72, 74, 76, 77, 79, 81};
  for (int32_t degree = 0; degree < int32_t(aMinor.size()); ++degree) {
    EXPECT_EQ(StepPitchInCurrentScale(a4, degree, false), aMinor[size_t(degree)]) << degree;
  }
}

TEST_F(ScaleSteps, AMissingScaleIsTheChromaticOne) {
  for (int32_t missing : {0, 18, 21, 99}) {
    UseScale(missing, 0);
    EXPECT_EQ(gScaleChooser.table[0], kStepsOctave) << missing;
    for (int32_t pitch : {0, 61, 120}) EXPECT_EQ(StepPitchInCurrentScale(pitch, 5, true), pitch + 5) << missing;
  }
}

// Every pitch, for every scale and a few keys: the walk from the tonic at
// or below it ends on the first scale tone at or above it, and a step from
// a pitch between tones keeps its distance below the tone above.
TEST_F(ScaleSteps, LocatingAPitchEndsOnTheFirstToneAtOrAboveIt) {
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInScaleTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    for (uint8_t key : {uint8_t(0), uint8_t(5), uint8_t(2 | kKeyMinor)}) {
      UseScale(tables[i].id, key);
      const int32_t tonic = ScaleTonicOfSignature(key);
      const std::vector<int32_t> tones = ScaleTonesAround(tables[i].table, tonic);
      const int32_t n = tables[i].table[0];
      SCOPED_TRACE(std::string(tables[i].name) + " key " + std::to_string(key));
      for (int32_t pitch = 0; pitch <= 127; ++pitch) {
        const auto above = size_t(std::lower_bound(tones.begin(), tones.end(), pitch) - tones.begin());
        // The walk starts on the tonic at or below the pitch.
        size_t start = above;
        while (tones[start] > pitch || start % size_t(n) != 0) --start;
        int32_t steps = -1, overshoot = -1;
        LocatePitchInScale(pitch, &steps, &overshoot);
        ASSERT_EQ(steps, int32_t(above - start)) << pitch;
        ASSERT_EQ(overshoot, tones[above] - pitch) << pitch;
        EXPECT_EQ(int32_t(gScaleChooser.stepCursor), int32_t(above % size_t(n))) << pitch;
        EXPECT_EQ(gScaleOctave, pitch / kStepsOctave - (tonic > pitch % kStepsOctave ? 1 : 0)) << pitch;
        for (int32_t move : {-n - 1, -2, -1, 1, 2, n}) {
          EXPECT_EQ(StepPitchInCurrentScale(pitch, move, false), tones[above + size_t(move)] - overshoot)
              << pitch << " " << move;
        }
      }
    }
  }
}

// Stepping up from the last degree passes into the next octave: the octave
// counter rises from the pitch's own.
TEST_F(ScaleSteps, AStepPastTheLastDegreeRaisesTheOctaveCounter) {
  UseScale(kScaleMajor, 0);
  EXPECT_EQ(StepPitchInCurrentScale(71, 1, true), 72);
  EXPECT_EQ(gScaleOctave, 71 / kStepsOctave + 1);
  EXPECT_EQ(gScaleChooser.stepCursor, 0);
  EXPECT_EQ(StepPitchInCurrentScale(72, -1, true), 71);
  EXPECT_EQ(gScaleOctave, 72 / kStepsOctave - 1);
}

// A table from the preferences whose steps add up to nothing would walk
// forever: it steps chromatically.
TEST_F(ScaleSteps, ATableWhoseStepsAddUpToNothingStepsChromatically) {
  gCurrentScale = &gScaleChooser;
  gKeyByte = 0;
  std::fill(std::begin(gScaleChooser.table), std::end(gScaleChooser.table), uint8_t(0));
  gScaleChooser.table[0] = 4;
  int32_t steps = -1, overshoot = -1;
  LocatePitchInScale(67, &steps, &overshoot);
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(overshoot, 0);
  EXPECT_EQ(StepPitchInCurrentScale(60, 3, true), 63);
  EXPECT_EQ(StepPitchInCurrentScale(60, -2, false), 58);
}

// Only a plain major or minor choice follows the key's mode: a scale the
// player chose stays, and nothing follows while a chord operation has the
// chord chooser current.
TEST_F(ScaleSteps, OnlyTheDefaultMajorAndMinorScalesFollowTheKey) {
  constexpr int32_t kDorian = 7;
  const struct Case {
    TableChooser* current;
    int32_t id;
    bool follows;
  } cases[] = {{&gScaleChooser, kScaleMajor, true},   {&gScaleChooser, kScaleMinor, true},
               {&gScaleChooser, kScaleChromatic, false}, {&gScaleChooser, kDorian, false},
               {&gChordChooser, kScaleMajor, false}};
  for (const Case& c : cases) {
    gScaleChooser.currentId = c.id;
    gCurrentScale = c.current;
    EXPECT_EQ(IsDefaultScaleInUse(), c.follows) << "id " << c.id;
  }
}

TEST(ScaleDegrees, DamagedTablesGiveAnAscendingScaleWithinTheOctave) {
  struct Case {
    std::vector<uint8_t> bytes;  // count, then steps
    std::vector<int32_t> degrees;
  };
  const std::vector<int32_t> chromatic = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (const Case& c : std::vector<Case>{{{0}, chromatic},
                                         {{3, 4, 3, 5}, {0, 4, 7}},
                                         {{4, 5, 5, 5, 5}, {0, 5, 10}},    // past the octave: ends there
                                         {{4, 2, 0, 3, 7}, {0, 2, 5}},     // a step of nothing
                                         {{0xFF, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, chromatic}}) {
    IntervalTable table{};
    std::copy(c.bytes.begin(), c.bytes.end(), table.begin());
    const TransposeScale scale = ScaleDegreesOf(table);
    EXPECT_EQ(std::vector<int32_t>(scale.degrees, scale.degrees + scale.count), c.degrees) << int(c.bytes[0]);
  }
}

}  // namespace
