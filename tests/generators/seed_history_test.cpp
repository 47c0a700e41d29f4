// The seed words a part's text carries after "Seed = ": each number in the
// base its prefix gives, one separator after each; texts with a number
// missing or too large for a word are refused.
#include "generators/seed_history.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(SeedText, FiveWordsAreReadInTheBaseTheirPrefixGives) {
  using Words = std::array<uint32_t, kSeedTextWords>;
  struct Case {
    std::string text;
    bool parsed;
    Words words;
  };
  const Case cases[] = {
      {"Seed = 1,2,3,4,5", true, {1, 2, 3, 4, 5}},
      {"Part 3\rSeed = 0x1F 017 0 4294967295 12\r", true, {31, 15, 0, 4294967295u, 12}},
      {"Seed = 0XaB;  7;0x0;10;0", true, {0xAB, 7, 0, 10, 0}},
      {"Seed = 1,2,3,4", false, {}},
      {"Seed = 1,2,,4,5", false, {}},
      {"Seed = 1,2,x,4,5", false, {}},
      {"Seed = 1,2,3,4,4294967296", false, {}},
      {"Seed =1,2,3,4,5", false, {}},
      {"no seed here", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Words words{};
    ASSERT_EQ(ParseSeedText(c.text, words.data()), c.parsed);
    if (c.parsed) EXPECT_EQ(words, c.words);
  }
}

}  // namespace
