// Upper-casing a length-prefixed string in place.
#include "core/win32_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pascal_text.h"

namespace {

TEST(UppercasePString, OnlyAsciiLettersChangeAndTheLengthBoundsTheWork) {
  struct Case {
    std::string text, upper;
  } cases[] = {{"", ""}, {"Track 12 a-z", "TRACK 12 A-Z"}, {"caf\xC3\xA9", "CAF\xC3\xA9"}, {"{}`@", "{}`@"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> text = P(c.text);
    // For an empty string text[0] is 0, so the marker lands in byte 1, right behind the length
    // byte. A loop that handled one character before testing the length would turn it into X.
    text[text[0] + 1] = 'x';  // past the string: untouched
    UppercasePString(text.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data() + 1), text[0]), c.upper);
    EXPECT_EQ(text[text[0] + 1], 'x');
  }
}

}  // namespace
