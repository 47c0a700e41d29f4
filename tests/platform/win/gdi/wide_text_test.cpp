/*
 * Converts text between UTF-8 and UTF-16 in both directions and checks the sizes reported. Good
 * text is first measured with no buffer, then converted into one of exactly that size, terminator
 * included. Malformed text and a buffer that is too short go through fixed arrays instead.
 */
#include "platform/win/gdi/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideText, ConvertsBothWaysAndMeasures) {
  struct Case {
    std::string narrow;
    std::u16string wide;
  };
  const Case cases[] = {{"plain", u"plain"},
                        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", u"Grüße €"},
                        {"\xF0\x9F\x8E\xB5 notes", u"\U0001F3B5 notes"},  // a surrogate pair
                        {"", u""}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.narrow);
    const int32_t wideSize = MultiByteToWideChar(CP_UTF8, 0, entry.narrow.c_str(), -1, nullptr, 0);
    // Sizes count units, not characters: the note and its text take 2 + 6 + 1 = 9 wide units but 4
    // + 6 + 1 = 11 bytes.
    ASSERT_EQ(wideSize, int32_t(entry.wide.size() + 1));  // the NUL counted
    std::u16string wide(size_t(wideSize), u'#');
    // Measured as CP_UTF8 but converted as CP_ACP, so the two code pages must agree.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, entry.narrow.c_str(), -1, &wide[0], wideSize), wideSize);
    EXPECT_EQ(wide, entry.wide + u'\0');
    const int32_t narrowSize = WideCharToMultiByte(CP_UTF8, 0, entry.wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(narrowSize, int32_t(entry.narrow.size() + 1));
    std::string narrow(size_t(narrowSize), '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, entry.wide.c_str(), -1, &narrow[0], narrowSize, nullptr, nullptr),
              narrowSize);
    EXPECT_EQ(narrow, entry.narrow + '\0');
  }
}

TEST(WideText, BadInputIsReplacedAndShortBuffersGetNothing) {
  char16_t wide[8];
  // A lone continuation byte and a cut-off character become U+FFFD.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\x80" "b\xE2\x82", 5, wide, 8), 4);
  // With a length given in place of -1, no NUL is added or counted.
  EXPECT_EQ(std::u16string(wide, 4), u"a\uFFFDb\uFFFD");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  char narrow[16];
  // One byte for x, three for U+FFFD, one for y and the NUL make 6.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, narrow, 16, nullptr, nullptr), 6);
  EXPECT_STREQ(narrow, "x\xEF\xBF\xBDy");
  // Too small: 0, and nothing written past the capacity.
  char16_t small[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "longer", -1, small, 3), 0);
  // The first element past the stated capacity of 3.
  EXPECT_EQ(small[3], u'#');
}

}  // namespace
