// Naming the chord a set of held notes forms.
#include "generators/chord_names.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/note_names.h"

namespace {

// Checks chord naming from two sides: the order and masks of the lookup table, and the text, root
// class and mask that NameChord gives for intervals held above a lowest note. Masks hold one bit
// per semitone above the chord's root, not above the lowest note, so an inversion compares equal
// to its root position. The naming tests share the global key byte, set it to 0 for their spelling
// and put it back at the end.
constexpr int32_t kNamesOctave = 12;

// Folds tones into one octave, so 14 sets bit 2 and repeated tones merge; {0, 4, 7} gives 0x91.
// Tones must not be negative, since the remainder is used as a shift count.
uint16_t MaskOfTones(std::initializer_list<int32_t> tones) {
  uint16_t mask = 0;
  for (int32_t tone : tones) mask = uint16_t(mask | (1u << (tone % kNamesOctave)));
  return mask;
}

TEST(ChordNameTable, CommonChordsFirstThenFewerTonesThenMajorTriadsFirst) {
  const std::vector<ChordNameEntry> table = BuildChordNameTable();
  int32_t count = 0;
  BuiltInChordTables(&count);
  ASSERT_EQ(int32_t(table.size()), count);
  ASSERT_GE(table.size(), 3u);
  EXPECT_EQ(table[0].mask, MaskOfTones({0, 4, 7}));
  EXPECT_EQ(table[1].mask, MaskOfTones({0, 4, 7, 10}));
  EXPECT_EQ(table[2].mask, MaskOfTones({0, 2, 4, 7, 10}));
  // A type's table holds its tone count first and then the steps between neighbouring tones, so 4
  // then 3 means 0 4 7.
  auto onMajorTriad = [](const ChordNameEntry& e) { return e.type->table[1] == 4 && e.type->table[2] == 3; };
  // The three common chords checked above stand outside the ordering by tone count, so the
  // pairwise comparison starts after them.
  for (size_t i = 3; i + 1 < table.size(); ++i) {
    SCOPED_TRACE(std::string(table[i].type->name) + " before " + table[i + 1].type->name);
    const int32_t tones = table[i].type->table[0], next = table[i + 1].type->table[0];
    EXPECT_LE(tones, next);
    // Only a type of three tones or more has the second step that the lambda reads.
    if (tones == next && tones >= 3) EXPECT_FALSE(!onMajorTriad(table[i]) && onMajorTriad(table[i + 1]));
    EXPECT_EQ(int32_t(std::bitset<16>(table[i].mask).count()), tones);
  }
}

// Intervals count from the lowest note but the mask counts from the root: E4 with 0 3 8 sounds E G
// C, so the root class is 0 and the mask holds 0 4 7.
struct NamingCase {
  int32_t lowest;
  std::vector<int32_t> intervals;
  const char* text;
  int32_t rootClass;
  uint16_t mask;
};

TEST(ChordNaming, HeldNotesNameTheirChord) {
  const uint8_t savedKey = gKeyByte;
  gKeyByte = 0;  // C major: sharps
  constexpr int32_t kC4 = 60, kA3 = 57, kE4 = 64, kG3 = 55, kB3 = 59;
  const std::vector<NamingCase> cases = {
      {kC4, {0}, "C", 0, 1},
      {kC4, {0, 12, 24}, "C", 0, 1},  // octaves are one note
      {kC4, {0, 2}, "D7", 2, MaskOfTones({0, 4, 7, 10})},
      {kC4, {0, 4, 7}, "C", 0, MaskOfTones({0, 4, 7})},
      {kE4, {0, 3, 8}, "C", 0, MaskOfTones({0, 4, 7})},  // first inversion
      {kC4, {0, 4, 7, 10}, "C7", 0, MaskOfTones({0, 4, 7, 10})},
      {kC4, {0, 4, 7, 10, 14}, "C9", 0, MaskOfTones({0, 2, 4, 7, 10})},
      {kC4, {0, 7}, "C5", 0, MaskOfTones({0, 7})},
      {kA3, {0, 3, 7}, "Am", 9, MaskOfTones({0, 3, 7})},
      {kC4, {0, 4, 9}, "Am", 9, MaskOfTones({0, 3, 7})},           // the minor triad above decides
      {kA3, {0, 3, 7, 10}, "C6", 0, MaskOfTones({0, 4, 7, 9})},    // the sixth above decides
      {kC4, {0, 4, 7, 9}, "C6", 0, MaskOfTones({0, 4, 7, 9})},
      {kG3, {0, 4, 7, 10}, "G7", 7, MaskOfTones({0, 4, 7, 10})},
      {kB3, {0, 3, 6, 9}, "BDim7", 11, MaskOfTones({0, 3, 6, 9})},  // symmetric: the lowest note's root
      {kC4, {0, 1, 2}, "C", 0, 1},                                   // no chord holds a cluster
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.text);
    const RecognisedChord chord = NameChord(c.lowest, c.intervals);
    EXPECT_EQ(chord.text, c.text);
    EXPECT_EQ(chord.rootClass, c.rootClass);
    EXPECT_EQ(chord.mask, c.mask);
  }
  gKeyByte = savedKey;
}

TEST(ChordNaming, EveryChordTypeInRootPositionIsNamedOnEveryRoot) {
  // Each type's own tones on a root name a type of the same tones (two
  // types may share them: then both spell the same notes).
  const uint8_t savedKey = gKeyByte;
  gKeyByte = 0;
  int32_t count = 0;
  const NamedIntervalTable* types = BuiltInChordTables(&count);
  for (int32_t i = 0; i < count; ++i) {
    std::vector<int32_t> intervals{0};
    // Running sums turn steps into intervals: three tones with steps 4 and 3 give 0 4 7.
    for (int32_t step = 1; step < types[i].table[0]; ++step) intervals.push_back(intervals.back() + types[i].table[size_t(step)]);
    if (intervals.size() == 2 && intervals[1] == 2) continue;  // a whole tone is read as a seventh
    // Twelve neighbouring roots meet each pitch class once.
    for (int32_t root = 48; root < 60; ++root) {
      SCOPED_TRACE(std::string(types[i].name) + " on " + std::to_string(root));
      const RecognisedChord chord = NameChord(root, intervals);
      uint16_t held = 0;
      for (int32_t interval : intervals) held = uint16_t(held | (1u << ((root + interval) % kNamesOctave)));
      uint16_t named = 0;
      for (int32_t c = 0; c < kNamesOctave; ++c) {
        // Turns the root-relative mask into absolute pitch classes, so a chord named on another
        // root still matches: A C E G named C6 gives C E G A.
        if (chord.mask & (1u << c)) named = uint16_t(named | (1u << ((chord.rootClass + c) % kNamesOctave)));
      }
      EXPECT_EQ(named, held);
    }
  }
  gKeyByte = savedKey;
}

}  // namespace
