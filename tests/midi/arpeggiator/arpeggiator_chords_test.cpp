// The chords the arpeggiators recognise in held tones, against chord types
// published as the generators publish theirs, and the voicing an
// accompaniment plays them in.
#include <gtest/gtest.h>

#include <vector>

#include "midi/arpeggiator/arpeggiator_chords.h"

namespace {

constexpr uint16_t kMajor = 0x091;     // 0 4 7
constexpr uint16_t kMinor = 0x089;     // 0 3 7
constexpr uint16_t kSeventh = 0x491;   // 0 4 7 10
constexpr uint16_t kMajorSixth = 0x291;  // 0 4 7 9
constexpr uint8_t kVelocity = 90;

ArpTones Tones(std::vector<uint8_t> pitches) {
  ArpTones tones;
  for (uint8_t pitch : pitches) AddTone(&tones, pitch, kVelocity);
  SortTones(&tones);
  return tones;
}

std::vector<int32_t> Pitches(const ArpTones& tones) {
  return std::vector<int32_t>(tones.pitch, tones.pitch + tones.count);
}

class ArpChords : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint16_t types[] = {kMajor, kSeventh, kMinor, kMajorSixth};
    PublishArpChordTypes(types, 4);
  }
  void TearDown() override { PublishArpChordTypes(nullptr, 0); }
};

TEST_F(ArpChords, TheTypeAddingFewestTonesNamesTheChord) {
  struct Case {
    const char* what;
    std::vector<uint8_t> held;
    bool found;
    int32_t root;
    uint16_t mask;
  };
  const Case cases[] = {
      {"D major, root position", {62, 66, 69}, true, 2, kMajor},
      {"D major, first inversion", {54, 57, 62}, true, 2, kMajor},
      {"A minor", {57, 60, 64}, true, 9, kMinor},
      {"C seventh", {48, 52, 55, 58}, true, 0, kSeventh},
      // C E: a major triad on C adds one tone; nothing adds none.
      {"a third: the major triad on its lower tone", {60, 64}, true, 0, kMajor},
      // A C E G: no minor seventh among the types, but the sixth holds it.
      {"A C E G read as C sixth", {57, 60, 64, 67}, true, 0, kMajorSixth},
      {"C and C sharp: no type holds both", {60, 61}, false, 0, 0},
      {"one pitch class, in two octaves", {60, 72}, false, 0, 0},
      {"nothing held", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    ArpChord chord{-1, 0};
    EXPECT_EQ(RecognizeChord(Tones(c.held), &chord), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(chord.root, c.root) << c.what;
    EXPECT_EQ(chord.mask, c.mask) << c.what;
  }
  // With no types published nothing is recognised.
  PublishArpChordTypes(nullptr, 0);
  ArpChord chord{};
  EXPECT_FALSE(RecognizeChord(Tones({62, 66, 69}), &chord));
}

TEST_F(ArpChords, AnAccompanimentVoicesTheChordFromItsLowestNote) {
  struct Case {
    const char* what;
    ArpChord chord;
    int32_t octaves, lowest;
    std::vector<int32_t> voiced;
  };
  const Case cases[] = {
      // 36 lies below 38: the root an octave up, then E and G above it.
      {"C major from the default lowest note", {0, kMajor}, 0, 0, {48, 52, 55}},
      {"C major from 36", {0, kMajor}, 0, 36, {36, 40, 43}},
      {"G major: 43 is above 38", {7, kMajor}, 0, 38, {43, 47, 50}},
      // Four tones start two semitones up; one octave doubles the size.
      {"C seventh", {0, kSeventh}, 0, 0, {48, 52, 55, 58}},
      {"C major over an octave: a second pass", {0, kMajor}, 1, 0, {48, 52, 55, 60, 64, 67}},
      {"an empty mask is a major triad", {2, 0}, 0, 0, {38, 42, 45}},
      {"root and fifth are a major triad", {2, 0x081}, 0, 0, {38, 42, 45}},
  };
  for (const Case& c : cases) {
    ArpTones voiced;
    ArpVoicing voicing;
    voicing.octaves = c.octaves;
    voicing.lowest = c.lowest;
    VoiceAccompanimentChord(c.chord, voicing, kVelocity, &voiced);
    EXPECT_EQ(Pitches(voiced), c.voiced) << c.what;
    for (int32_t i = 0; i < voiced.count; ++i) EXPECT_EQ(voiced.velocity[i], kVelocity) << c.what;
  }
}

TEST_F(ArpChords, InversionsClimbToTheLowLimitAndMoveTowardTheLastChord) {
  struct Case {
    const char* what;
    ArpChord chord;
    uint8_t inversion;
    int32_t lowLimit;
    std::vector<int32_t> voiced;
  };
  const Case climbs[] = {
      {"no inversion ignores the limit", {0, kMajor}, kInvertNone, 50, {48, 52, 55}},
      // 48 lies below 50: the notes so far go, E becomes the lowest.
      {"C major over 50: first inversion", {0, kMajor}, kInvertOutsideRange, 50, {52, 55, 60}},
      {"C major over 53: second inversion", {0, kMajor}, kInvertOutsideRange, 53, {55, 60, 64}},
      {"within the limit it stays", {0, kMajor}, kInvertOutsideRange, 40, {48, 52, 55}},
  };
  for (const Case& c : climbs) {
    ArpTones voiced;
    ArpVoicing voicing;
    voicing.inversion = c.inversion;
    voicing.lowLimit = c.lowLimit;
    VoiceAccompanimentChord(c.chord, voicing, kVelocity, &voiced);
    EXPECT_EQ(Pitches(voiced), c.voiced) << c.what;
  }

  // Closest pitches: C major (48 52 55, centre 51), then F major, voiced
  // 41 45 48 (centre 44): below the last centre, so the next F major tone
  // above 48 (53) goes on top for the lowest: 45 48 53, centre 49, nearer.
  ArpVoicing voicing;
  voicing.inversion = kInvertClosest;
  int32_t centre = 0;
  voicing.lastCentre = &centre;
  ArpTones voiced;
  VoiceAccompanimentChord({0, kMajor}, voicing, kVelocity, &voiced);
  EXPECT_EQ(Pitches(voiced), (std::vector<int32_t>{48, 52, 55}));
  EXPECT_EQ(centre, (48 + 55) / 2);
  VoiceAccompanimentChord({5, kMajor}, voicing, kVelocity, &voiced);
  EXPECT_EQ(Pitches(voiced), (std::vector<int32_t>{45, 48, 53}));
  EXPECT_EQ(centre, (45 + 53) / 2);
  // B major (47 51 54, centre 50) after 49: above it, the highest goes an
  // octave down (42 47 51, centre 46): farther, so the chord stays.
  VoiceAccompanimentChord({11, kMajor}, voicing, kVelocity, &voiced);
  EXPECT_EQ(Pitches(voiced), (std::vector<int32_t>{47, 51, 54}));
  EXPECT_EQ(centre, (47 + 54) / 2);
}

}  // namespace
