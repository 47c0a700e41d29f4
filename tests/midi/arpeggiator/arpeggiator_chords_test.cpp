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
    VoiceAccompanimentChord(c.chord, c.octaves, c.lowest, kVelocity, &voiced);
    EXPECT_EQ(Pitches(voiced), c.voiced) << c.what;
    for (int32_t i = 0; i < voiced.count; ++i) EXPECT_EQ(voiced.velocity[i], kVelocity) << c.what;
  }
}

}  // namespace
