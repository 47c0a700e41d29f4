// Key bytes of typed tonics (major, minor, under a spelling preference) and
// key names spelled by their own key whatever key is in force.
#include "core/key_signatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/note_names.h"
#include "tests/support/pascal_text.h"

namespace {

class KeySignatures : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    gKeyByte = 0;
    gSpellingPreference = 0;
    gEditingOptions = 0;
  }
};

TEST_F(KeySignatures, KeyBytesOfPitchClassesFollowModeAndPreference) {
  struct Case {
    int32_t pitchClass;
    bool minor;
    uint8_t preference;
    uint8_t key;
  };
  for (const Case& c : std::vector<Case>{
           {0, false, 0, 0x00},                              // C
           {7, false, 0, 0x01},                              // G
           {6, false, 0, 0x06},                              // F#: six sharps
           {1, false, 0, 0x07},                              // C#: still the sharp side
           {8, false, 0, 0x48},                              // Ab
           {5, false, 0, 0x4B},                              // F
           {-7, false, 0, 0x4B},                             // raised into the octave first
           {17, false, 0, 0x4B},                             // and folded from above
           {9, true, 0, 0x80},                               // A minor: C's signature
           {2, true, 0, 0xCB},                               // D minor: F's
           {3, true, 0, 0x86},                               // Eb minor: Gb's position, sharp side
           {7, false, kPreferFlats, 0x41},                   // forced flat
           {5, false, kPreferSharps, 0x0B},                  // forced sharp
           {5, false, kPreferFlats | kPreferSharps, 0x0B},   // sharps win
       }) {
    gEditingOptions = c.minor ? kEditingMinorKey : 0;
    gSpellingPreference = c.preference;
    EXPECT_EQ(KeySignatureFromPitchClass(c.pitchClass), c.key) << c.pitchClass << " minor " << c.minor;
  }
}

TEST_F(KeySignatures, KeyNamesSpellByTheirOwnKeyAndLeaveTheKeyInForce) {
  gKeyByte = uint8_t(kKeyFlatSide | kKeyMinor | 10);  // a flat key in force must not leak in
  for (const auto& [pitchClass, preference, name] : std::vector<std::tuple<int32_t, uint8_t, std::string>>{
           {0, 0, "C"}, {1, 0, "C#"}, {1, kPreferFlats, "Db"}, {6, 0, "F#"}, {6, kPreferFlats, "Gb"},
           {10, 0, "Bb"}, {10, kPreferSharps, "A#"}, {11, kPreferFlats, "Cb"}, {63, 0, "Eb"}}) {
    gSpellingPreference = preference;
    EXPECT_EQ(Text(FormatKeyName(pitchClass)), name) << pitchClass;
    EXPECT_EQ(gKeyByte, kKeyFlatSide | kKeyMinor | 10);
  }
}

}  // namespace
