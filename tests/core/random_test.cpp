// The multiply-with-carry generator: exact sums and carries, seeding, replay
// from saved words, and the fixed number of bits the biased draws consume.
#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Draw(int count) {
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(MwcRandom());
  return values;
}

struct MwcCase {
  RandomState before;
  uint32_t result;
  uint32_t carry;
};

TEST(MwcRandom, SumsCarriesAndShiftsTheHistory) {
  const MwcCase cases[] = {
      // 5115 x 1
      {{1, 0, 0, 0, 0}, 5115u, 0u},
      // 5115 x 5115 + 1776 x 1
      {{5115, 1, 0, 0, 0}, 26165001u, 0u},
      // 1492 x 2 + carry 7
      {{0, 0, 2, 0, 7}, 2991u, 0u},
      // 2111111111 x (2^32 - 1) + (2^32 - 1) = 2111111112 x 2^32 - 2111111112
      {{0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2183856184u, 2111111111u},
      // every word at its maximum: the whole high word is the carry, above 2^31 unmasked
      {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2183847801u, 2111119494u},
  };
  for (const MwcCase& c : cases) {
    gRandomState = c.before;
    EXPECT_EQ(MwcRandom(), c.result);
    EXPECT_EQ(gRandomState.x0, c.result);
    EXPECT_EQ(gRandomState.x1, c.before.x0);
    EXPECT_EQ(gRandomState.x2, c.before.x1);
    EXPECT_EQ(gRandomState.x3, c.before.x2);
    EXPECT_EQ(gRandomState.c, c.carry);
  }
}

TEST(SeedRandom, DerivesTheFiveWordsFromTheClockValue) {
  // 1000 as the clock's low word: each word is the previous seed x 29943829 - 1.
  SeedRandomFromFileTime(1000.0);
  RandomState seeded = gRandomState;

  uint32_t s = 1000;
  RandomState expected;
  uint32_t* words[] = {&expected.x0, &expected.x1, &expected.x2, &expected.x3, &expected.c};
  for (uint32_t* word : words) {
    s = s * 29943829u - 1u;
    *word = s;
  }
  gRandomState = expected;
  Draw(19);
  EXPECT_EQ(seeded.x0, gRandomState.x0);
  EXPECT_EQ(seeded.x3, gRandomState.x3);
  EXPECT_EQ(seeded.c, gRandomState.c);
}

TEST(SeedRandom, SameClockValueGivesTheSameSequence) {
  const double now = 133500000000000000.0;  // a file time of the 2020s
  SeedRandomFromFileTime(now);
  std::vector<uint32_t> first = Draw(50);
  SeedRandomFromFileTime(now);
  EXPECT_EQ(Draw(50), first);
  SeedRandomFromFileTime(now + 16.0);
  EXPECT_NE(Draw(50), first);
  // Only the low 32 bits of the truncated time count.
  SeedRandomFromFileTime(now + 4294967296.0);
  EXPECT_EQ(Draw(50), first);
}

TEST(SeedRandom, ClockSeedingGivesAWorkingState) {
  SeedRandom();
  std::vector<uint32_t> values = Draw(8);
  EXPECT_NE(values[0], values[1]);
  // A value that no clock can give seeds from 0 instead of converting out of range.
  SeedRandomFromFileTime(1e300);
  std::vector<uint32_t> fromHuge = Draw(8);
  SeedRandomFromFileTime(0.0);
  EXPECT_EQ(Draw(8), fromHuge);
}

TEST(RandomState, RestoringTheWordsReplaysTheSequenceAndBits) {
  SeedRandomFromFileTime(987654321.0);
  Draw(3);
  RandomState saved = gRandomState;
  gRandomBitCount = 0;
  gRandomBitBuffer = 0;
  std::vector<uint32_t> values = Draw(10);
  std::vector<int> bits;
  for (int i = 0; i < 40; ++i) bits.push_back(NextRandomBit());

  gRandomState = saved;
  gRandomBitCount = 0;
  gRandomBitBuffer = 0;
  EXPECT_EQ(Draw(10), values);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(NextRandomBit(), bits[i]) << i;
}

TEST(NextRandomBit, UsesEachWordFromTheLeastSignificantBitUp) {
  gRandomState = {1, 0, 0, 0, 0};  // next word: 5115 = 0b1001111111011
  gRandomBitCount = 0;
  gRandomBitBuffer = 0;
  const int expected[] = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NextRandomBit(), expected[i]) << i;
  EXPECT_EQ(gRandomBitCount, 16);
  for (int i = 0; i < 16; ++i) NextRandomBit();
  EXPECT_EQ(gRandomBitCount, 0);
  EXPECT_EQ(gRandomState.x0, 5115u);  // one word for 32 bits
  NextRandomBit();
  EXPECT_EQ(gRandomBitCount, 31);
  EXPECT_EQ(gRandomState.x1, 5115u);  // the 33rd bit drew a second word
}

struct ChanceCase {
  bool (*draw)();
  uint32_t bits;  // the waiting bits, next in bit 0
  bool result;
  int consumed;
};

TEST(RandomChance, DrawsEveryBitItNames) {
  const ChanceCase cases[] = {
      {RandomChance3in4, 0b01, true, 2},  {RandomChance3in4, 0b10, true, 2},
      {RandomChance3in4, 0b00, false, 2}, {RandomChance1in4, 0b11, true, 2},
      {RandomChance1in4, 0b01, false, 2}, {RandomChance1in4, 0b10, false, 2},
      {RandomChance7in8, 0b001, true, 3}, {RandomChance7in8, 0b100, true, 3},
      {RandomChance7in8, 0b000, false, 3}, {RandomChance1in8, 0b111, true, 3},
      {RandomChance1in8, 0b011, false, 3}, {RandomChance1in8, 0b110, false, 3},
  };
  for (const ChanceCase& c : cases) {
    gRandomBitBuffer = c.bits;
    gRandomBitCount = 8;
    EXPECT_EQ(c.draw(), c.result) << c.bits;
    EXPECT_EQ(gRandomBitCount, 8 - c.consumed) << c.bits;
  }
}

}  // namespace
