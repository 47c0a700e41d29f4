// RTF read into text and runs, written back and read again, and damaged or
// hostile RTF read as far as it goes without reading past its end.
#include "platform/win/gdi/rich_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes are freed on return, so the result must not point into the input. An empty string
// gives a size of 0, possibly with a null pointer.
StyledText Read(const std::string& rtf) {
  // A copy of exactly the input's size, so that AddressSanitizer sees any
  // read past its end.
  std::vector<uint8_t> bytes(rtf.begin(), rtf.end());
  return RtfRead(bytes.data(), bytes.size());
}

// Builds an expected style. The defaults stand for input that names no face, size or colour; a
// colour of 0 or more, black included, switches the automatic colour off.
TextStyle Style(bool bold, bool italic, bool underline, const char* face = "", int32_t halfPoints = 0,
                int32_t colour = -1) {
  TextStyle style;
  style.bold = bold;
  style.italic = italic;
  style.underline = underline;
  style.face = face;
  style.halfPoints = halfPoints;
  if (colour >= 0) {
    style.autoColour = false;
    style.colour = COLORREF(colour);
  }
  return style;
}

// Run lengths count bytes of the UTF-8 text, not characters.
struct ReadCase {
  const char* name;
  std::string rtf;
  std::string text;
  std::vector<TextRun> runs;
};

const TextStyle kPlain = Style(false, false, false);

TEST(RichText, RtfInputsGiveTheirTextAndRuns) {
  // The colour table opens with an empty entry, so \cf1 is the red and \cf2 the navy. As
  // COLORREFs, with red lowest, they are 0x0000FF and 0x800000.
  const std::string header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
                             "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
  const ReadCase cases[] = {
      {"plain text", "{\\rtf1 Hello}", "Hello", {{5, kPlain}}},
      {"bold toggled", "{\\rtf1 a\\b b\\b0 c}", "abc", {{1, kPlain}, {1, Style(true, false, false)}, {1, kPlain}}},
      {"groups restore", "{\\rtf1 {\\i x}y}", "xy", {{1, Style(false, true, false)}, {1, kPlain}}},
      {"underline off", "{\\rtf1 \\ul u\\ulnone n}", "un", {{1, Style(false, false, true)}, {1, kPlain}}},
      {"fonts, sizes, colours", header + "\\f1\\fs24\\cf1 red\\cf2 navy\\plain p}", "rednavyp",
       {{3, Style(false, false, false, "Courier New", 24, 0x0000FF)},
        {4, Style(false, false, false, "Courier New", 24, 0x800000)},
        {1, Style(false, false, false, "Arial")}}},
      {"default font", header + "x}", "x", {{1, Style(false, false, false, "Arial")}}},
      {"paragraphs, lines, tabs", "{\\rtf1 a\\par b\\line c\\tab d\r\n}", "a\nb\nc\td", {{7, kPlain}}},
      {"Windows-1252 escapes", "{\\rtf1 caf\\'e9 \\'80\\'96}", "caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x93", {{12, kPlain}}},
      {"unicode with fallback", "{\\rtf1 \\u8364?\\uc2\\u-10180\\'3f\\'3f\\u-8267??z}", "\xE2\x82\xAC\xF0\x9F\x8E\xB5z",
       {{8, kPlain}}},
      {"escaped symbols", "{\\rtf1 \\{x\\}\\\\}", "{x}\\", {{4, kPlain}}},
      {"skipped destinations", "{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}a"
                               "{\\*\\unknownword hidden}b{\\pict 0a0b}c}",
       "abc", {{3, kPlain}}},
      {"unknown control words", "{\\rtf1\\pard\\ql\\lang1033\\widowctrl a}", "a", {{1, kPlain}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StyledText read = Read(c.rtf);
    EXPECT_EQ(read.text, c.text);
    // Stops here on a mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(read.runs.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(read.runs[i].length, c.runs[i].length) << i;
      EXPECT_TRUE(read.runs[i].style == c.runs[i].style) << i;
    }
  }
}

TEST(RichText, WrittenRtfReadsBackToTheSameTextAndRuns) {
  StyledText text;
  StyledTextAppend(&text, "Verse {one}\n", Style(true, false, false, "Times New Roman", 28));
  StyledTextAppend(&text, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\t\\", Style(false, true, true, "", 0, 0x123456));
  // The colour is that of the run before, but the face and size differ, so the two must stay
  // separate runs.
  StyledTextAppend(&text, "\xE6\x97\xA5\xE6\x9C\xAC", Style(false, false, false, "Arial", 20, 0x123456));
  // A semicolon ends a font-table entry, so one inside a face is escaped.
  StyledTextAppend(&text, "coda", Style(false, false, false, "Sans; Bold", 20));
  StyledTextAppend(&text, "end", kPlain);
  const std::string rtf = RtfWrite(text);
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // text begins with the header.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
  // less than 0x80.
  for (char byte : rtf) EXPECT_LT(uint8_t(byte), 0x80) << "RTF is written as 7-bit text";
  const StyledText read = Read(rtf);
  EXPECT_EQ(read.text, text.text);
  ASSERT_EQ(read.runs.size(), text.runs.size());
  for (size_t i = 0; i < text.runs.size(); ++i) {
    EXPECT_EQ(read.runs[i].length, text.runs[i].length) << i;
    EXPECT_TRUE(read.runs[i].style == text.runs[i].style) << i;
  }
  // Writing what was read must give the same bytes again.
  EXPECT_EQ(RtfWrite(read), rtf);
}

TEST(RichText, DamagedRtfGivesWhatCouldBeRead) {
  struct Damaged {
    const char* name;
    std::string rtf;
    std::string text;
  };
  const Damaged cases[] = {
      {"unclosed groups", "{\\rtf1 {\\b a{\\i b", "ab"},
      {"stray closing braces", "}}{\\rtf1 a}}}b}", "ab"},
      {"huge numbers", "{\\rtf1\\fs99999999999999999999\\cf4294967296\\uc99999999999 a\\u99999999999999 b}", "a\xEF\xBF\xBF"},
      {"cut-off hex escape", "{\\rtf1 ab\\'e", "ab"},
      {"cut-off control word", "{\\rtf1 ab\\", "ab"},
      {"bad hex digits", "{\\rtf1 a\\'zzb}", "a"},
      {"lone surrogates", "{\\rtf1 \\u-10179?x\\u-8704?}", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"deep nesting", std::string(100000, '{') + "deep" + std::string(100000, '}'), "deep"},
      {"long control word", "{\\rtf1 \\" + std::string(5000, 'x') + " y}", "y"},
      {"colour index past the table", "{\\rtf1{\\colortbl;\\red1;}\\cf9 z}", "z"},
      {"empty", "", ""},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    const StyledText read = Read(c.rtf);
    EXPECT_EQ(read.text, c.text);
    // However broken the input, the runs must add up to the whole text, so no byte is left without
    // a style; for empty text both sides are 0.
    size_t covered = 0;
    for (const TextRun& run : read.runs) covered += run.length;
    EXPECT_EQ(covered, read.text.size());
  }
  // A null pointer gives empty text even when a size is claimed for it.
  EXPECT_TRUE(RtfRead(nullptr, 10).text.empty());
}

}  // namespace
