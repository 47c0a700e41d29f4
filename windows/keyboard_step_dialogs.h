// The step grid's dialogs: a step's chord options, its inversions, its
// runs (revolutions) and the page's fixed pitches. Each shows the first of
// the steps it is given and, on OK, stores into all of them (a Shift click
// chose every step); Cancel stores nothing. The current arpeggiator's
// record, written under the engine lock. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

constexpr int16_t kChordOptionsDialog = 26;
constexpr int16_t kFixedPitchesDialog = 27;
constexpr int16_t kRevolutionsDialog = 28;
constexpr int16_t kInversionsDialog = 453;

// Chord options: boxes 3-10 the tones played, 11 and 12 (arrows 13) the
// step's own flam, 14 and 15 (arrows 17) the tone an additional note goes
// with and 16 its interval.
enum ChordOptionsItem : int16_t {
  kChordFirstToneBox = 3,
  kChordFlamBox = 11,
  kChordFlamField = 12,
  kChordFlamArrows = 13,
  kChordExtraBox = 14,
  kChordExtraField = 15,
  kChordIntervalButton = 16,
  kChordExtraArrows = 17,
};
constexpr int32_t kChordOptionTones = 8;
// The flam a step overrides the page's with, in percent of the step.
constexpr int32_t kStepFlamLeast = -99, kStepFlamMost = 99;
// An additional note goes with one of the first sixteen tones held.
constexpr int32_t kExtraToneMost = 16;

// Inversions: boxes 5-12 the tones left out, 15-22 those an octave up;
// buttons 3 and 4 the first and second inversion; radios 24-26 the
// record's inversion mode.
enum InversionsItem : int16_t {
  kInversionFirst = 3,
  kInversionSecond = 4,
  kInversionFirstSkipBox = 5,
  kInversionFirstOctaveBox = 15,
  kInversionFirstModeRadio = 24,
};
constexpr int32_t kInversionTones = 8;
constexpr int32_t kInversionModes = 3;

// Revolutions: each run's length (field and arrows), direction and what it
// steps through (the scale of its popup or the chord); the page's pattern
// scale; where the root comes from.
enum RevolutionsItem : int16_t {
  kFirstRunUp = 3,
  kFirstRunDown = 4,
  kFirstRunField = 5,
  kFirstRunArrows = 6,
  kFirstRunScale = 7,
  kSecondRunUp = 8,
  kSecondRunDown = 9,
  kSecondRunField = 10,
  kSecondRunArrows = 11,
  kSecondRunScale = 12,
  kPatternScale = 13,
  kRootFromKey = 14,
  kRootFromChord = 15,
  kFirstRunByScale = 16,
  kFirstRunByChord = 17,
  kSecondRunByScale = 18,
  kSecondRunByChord = 19,
};
// The tones a run can hold: a step's list is at most 255 tones.
constexpr int32_t kRunTonesMost = 127;

// Fixed pitches: boxes 3-14 the pitches played, fields 15-26 the page's
// twelve pitches (their names 28-39 beside them), 41 and 42 (arrows 27)
// the step's flam, radios 43 and 44 how the pitches are counted, box 40
// copies the pitches along the page's chain.
enum FixedPitchesItem : int16_t {
  kFixedFirstBox = 3,
  kFixedFirstField = 15,
  kFixedFlamArrows = 27,
  kFixedFirstName = 28,
  kFixedCopyToChain = 40,
  kFixedFlamBox = 41,
  kFixedFlamField = 42,
  kFixedNumberTonesPlayed = 43,
  kFixedAllTones = 44,
};

bool RunStepChordOptions(int32_t page, const std::vector<int32_t>& steps);
bool RunStepInversions(int32_t page, const std::vector<int32_t>& steps);
// The steps' note lists are built again from the runs chosen.
bool RunStepRevolutions(int32_t page, const std::vector<int32_t>& steps);
bool RunFixedPitches(int32_t page, const std::vector<int32_t>& steps);
