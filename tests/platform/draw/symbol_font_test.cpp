// Text in the Wingdings and Symbol fonts: bytes of the font's own encoding
// are drawn, measured and journaled as the Unicode characters they show.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"

namespace {

int16_t FontNumber(const char* name) {
  uint8_t pascal[256];
  pascal[0] = uint8_t(std::strlen(name));
  std::memcpy(pascal + 1, name, pascal[0]);
  int16_t number = 0;
  TbFontNumberGet(pascal, &number);
  return number;
}

class SymbolFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = DrawSurfaceNew(200, 40);
    DrawSurfaceFill(surface_, 0xFFFFFFFF);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
    TbTextSizeSet(12);
    DrawTextJournalClear();
  }
  void TearDown() override {
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }

  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

TEST_F(SymbolFonts, BytesAreJournaledAsTheirCharacters) {
  struct Case {
    const char* font;
    std::vector<uint8_t> bytes;
    const char* shown;
  } cases[] = {
      {"Wingdings", {0xFC}, u8"\u2714"},                   // the check mark of menus
      {"Wingdings", {0xEA, 0xE9}, u8"\U0001F87B\U0001F879"},  // arrows down and up
      {"Wingdings", {0x6C, 0x6E, 0x36}, u8"\u25CF\u25A0\u231B"},
      {"wingdings", {0x81, 0x8A}, u8"\u2460\u2469"},
      {"Symbol", {0x61, 0x62, 0x44}, u8"\u03B1\u03B2\u0394"},
      {"Symbol", {0xA5, 0xB1, 0x31}, u8"\u221E\u00B11"},
      {"Symbol", {0xAE, 0xF2}, u8"\u2192\u222B"},
      {"Geneva", {'a', 'b'}, "ab"},  // other fonts read their bytes as before
  };
  for (const Case& c : cases) {
    DrawTextJournalClear();
    TbTextFontSet(FontNumber(c.font));
    TbPenMoveTo(10, 20);
    TbTextDrawBytes(c.bytes.data(), int32_t(c.bytes.size()));
    const std::vector<DrawTextRecord> journal = DrawTextJournalRead();
    ASSERT_EQ(journal.size(), 1u) << c.font;
    EXPECT_EQ(journal[0].text, c.shown) << c.font;
    EXPECT_GT(TbTextBytesWidth(c.bytes.data(), int32_t(c.bytes.size())), 0) << c.font;
  }
}

TEST_F(SymbolFonts, OnlyTheSymbolFontsAreMapped) {
  const uint8_t bytes[] = {0x61, 0x01};
  std::string text;
  EXPECT_TRUE(SymbolFontText(FontNumber("Symbol"), bytes, 2, &text));
  EXPECT_EQ(text, u8"\u03B1\x01");  // control bytes stand for themselves
  EXPECT_FALSE(SymbolFontText(FontNumber("Tahoma"), bytes, 2, &text));
  EXPECT_FALSE(SymbolFontText(0, bytes, 2, &text));
  // A glyph the symbol font lacks draws as its own byte.
  const uint8_t unmapped[] = {0x7F};
  EXPECT_TRUE(SymbolFontText(FontNumber("Wingdings"), unmapped, 1, &text));
  EXPECT_EQ(text, "\x7F");
  EXPECT_EQ(FontFaceFor("Wingdings"), "DejaVu Sans");
  EXPECT_EQ(FontFaceFor("Symbol"), "DejaVu Sans");
}

}  // namespace
