// Text: font numbers and names, the face substitution down to the face
// fontconfig really opens, widths and metrics, drawing at the pen with its
// journal record, clipping, origin and text modes.
#include <gtest/gtest.h>

#include <cairo-ft.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A length-prefixed copy of a C string.
struct Pascal {
  // The first byte holds the length and no terminator is stored, so the text may have at most 255
  // bytes. Bytes past the text stay unset.
  explicit Pascal(const char* text) {
    bytes[0] = uint8_t(std::strlen(text));
    std::memcpy(bytes + 1, text, bytes[0]);
  }
  uint8_t bytes[256];
};

class DrawText : public ::testing::Test {
 protected:
  // The text and font calls work on the current port, so it is set before the size. The journal
  // outlives a single test and is cleared, and owner 77 lets a test recognise its record.
  void SetUp() override {
    surface_ = DrawSurfaceNew(200, 60);
    DrawSurfaceFill(surface_, kWhite);
    DrawSurfaceSetOwner(surface_, 77);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
    TbTextSizeSet(11);
    DrawTextJournalClear();
  }
  // The port goes before the surface it draws on.
  void TearDown() override {
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }
  int DarkPixels(const Rect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      // Looks at the blue byte alone, which is enough for black text on white. Half-dark edge
      // pixels from smoothing count from below 0x80.
      for (int x = rect.left; x < rect.right; ++x) count += (DrawSurfacePixel(surface_, x, y) & 0xFF) < 0x80;
    }
    return count;
  }
  // Goes the whole way from name to number to port font to the opened FreeType face. It leaves
  // that font set on the port.
  std::string FamilyOf(const char* name) {
    int16_t number = 0;
    TbFontNumberGet(Pascal(name).bytes, &number);
    TbTextFontSet(number);
    cairo_scaled_font_t* font = FontForPort(*port_);
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    // The name is copied while the face is locked; the pointer to it must not be used once the
    // face is unlocked. A null face gives an empty name, which the comparison then rejects.
    const std::string family = face != nullptr ? face->family_name : "";
    cairo_ft_scaled_font_unlock_face(font);
    return family;
  }

  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

TEST_F(DrawText, FontNumbersAndNames) {
  // Names match whatever their case, and the empty name gives 0.
  struct Case {
    const char* name;
    int16_t number;
  } cases[] = {{"Geneva", 3}, {"monaco", 4}, {"Courier", 22}, {"Tahoma", 1024}, {"segoe ui", 1025}, {"", 0}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that leaves it alone fails.
    int16_t number = -1;
    TbFontNumberGet(Pascal(c.name).bytes, &number);
    EXPECT_EQ(number, c.number) << c.name;
  }
  uint8_t name[256];
  // Number 1 reads back as Geneva too, although looking up that name gives 3.
  TbFontNameGet(1, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Geneva");
  int16_t learned = 0, again = 0;
  // An unknown name gets a number from 2048 up. Asking again in capitals finds the same number,
  // and the name reads back in its first spelling.
  TbFontNumberGet(Pascal("Kestel Test Face").bytes, &learned);
  TbFontNumberGet(Pascal("KESTEL TEST FACE").bytes, &again);
  EXPECT_GE(learned, 2048);
  EXPECT_EQ(again, learned);
  TbFontNameGet(learned, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Kestel Test Face");
  // A number with no font gives an empty name, shown by a zero length byte.
  TbFontNameGet(2047, name);
  EXPECT_EQ(name[0], 0);
}

TEST_F(DrawText, FacesAreSubstituted) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"Tahoma", "DejaVu Sans"},         {"Segoe UI", "DejaVu Sans"},      {"MS Sans Serif", "DejaVu Sans"},
      {"Arial", "DejaVu Sans"},          {"Geneva", "DejaVu Sans"},        {"Century Gothic", "DejaVu Sans"},
      {"Courier", "DejaVu Sans Mono"},   {"Monaco", "DejaVu Sans Mono"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontFaceFor(c.name), c.family) << c.name;
    // The line above checks the table's answer; this one opens the font, since fontconfig may pick
    // another family when the wanted one isn't installed.
    EXPECT_EQ(FamilyOf(c.name), c.family) << c.name;
  }
}

TEST_F(DrawText, WidthsAndMetrics) {
  EXPECT_GT(TbTextWidth(Pascal("Tracks").bytes), 0);
  EXPECT_LT(TbTextWidth(Pascal("iii").bytes), TbTextWidth(Pascal("WWW").bytes));
  EXPECT_EQ(TbTextWidth(Pascal("").bytes), 0);
  const int16_t digit = TbTextCharWidth('0');
  // Holds only if widths are whole pixels that add up, with no rounding or kerning between the
  // digits.
  EXPECT_EQ(TbTextWidth(Pascal("00").bytes), 2 * digit);
  TbTextStyleSet(kTbStyleBold);
  const int16_t bold = TbTextWidth(Pascal("Tracks window").bytes);
  TbTextStyleSet(0);
  EXPECT_GT(bold, TbTextWidth(Pascal("Tracks window").bytes));
  int16_t mono = 0;
  TbFontNumberGet(Pascal("Monaco").bytes, &mono);
  TbTextFontSet(mono);
  // The narrowest and widest letters agree only in a fixed-width face.
  EXPECT_EQ(TbTextCharWidth('i'), TbTextCharWidth('W'));
  TbFontInfo info;
  TbFontInfoGet(&info);
  EXPECT_GT(info.ascent, 5);
  EXPECT_GT(info.descent, 0);
  EXPECT_LE(info.ascent + info.descent, 16);
  EXPECT_GE(info.leading, 0);
  EXPECT_EQ(info.widMax, TbTextCharWidth('W'));
}

TEST_F(DrawText, DrawnAtThePenAndJournaled) {
  TbFontInfo info;
  TbFontInfoGet(&info);
  // Measured before drawing, because the pen must advance by just this much.
  const int16_t width = TbTextWidth(Pascal("Play").bytes);
  TbPenMoveTo(10, 20);
  TbTextDraw(Pascal("Play").bytes);
  EXPECT_EQ(port_->penLocation.h, 10 + width);
  EXPECT_EQ(port_->penLocation.v, 20);
  // The text box runs from the ascent above the baseline at row 20 to the descent below it, and is
  // as wide as the measured text. The journal must hold the same box.
  const Rect covered{int16_t(20 - info.ascent), 10, int16_t(20 + info.descent), int16_t(10 + width)};
  EXPECT_GT(DarkPixels(covered), 10);
  // Columns 0 to 8, left of the text; column 9 is left out of the check.
  EXPECT_EQ(DarkPixels(Rect{0, 0, 60, 9}), 0);
  EXPECT_EQ(DarkPixels(Rect{int16_t(20 + info.descent), 0, 60, 200}), 0);
  auto journal = DrawTextJournalRead();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].text, "Play");
  EXPECT_TRUE(TbRectEqual(&journal[0].rect, &covered));
  EXPECT_EQ(journal[0].owner, 77u);

  // Moved origin: the record is in surface pixels; bytes not UTF-8 are Latin-1.
  TbPortOriginSet(100, 0);
  // With the origin at 100, local column 110 is surface column 10, which the record must show.
  TbPenMoveTo(110, 40);
  // The length byte 4 is followed by four characters. 0xE9 alone isn't valid UTF-8, so it is read
  // as Latin-1 and journaled as the two bytes C3 A9.
  const uint8_t latin[] = {4, 'c', 'a', 'f', 0xE9};
  TbTextDraw(latin);
  journal = DrawTextJournalRead();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].text, "caf\xC3\xA9");
  EXPECT_EQ(journal[1].rect.left, 10);
  EXPECT_EQ(journal[1].rect.bottom, 40 + info.descent);

  // Text the clip hides entirely is neither drawn nor journaled.
  DrawTextJournalClear();
  // The clip covers rows 0 to 4, far above text with its baseline at row 40.
  const Rect corner{0, 100, 5, 105};
  TbClipRectSet(&corner);
  TbPenMoveTo(150, 40);
  TbTextDraw(Pascal("Hidden").bytes);
  EXPECT_TRUE(DrawTextJournalRead().empty());
  // Local column 150 is surface column 50 under the moved origin, so the search starts there.
  EXPECT_EQ(DarkPixels(Rect{30, 50, 50, 200}), 0);
}

TEST_F(DrawText, TextModes) {
  const int16_t width = TbTextWidth(Pascal("Mute").bytes);
  // Counts pixels in the text's area that have the colour, or with equal false those that differ
  // from it, meaning those the drawing changed.
  auto count = [&](uint32_t color, bool equal) {
    int found = 0;
    for (int y = 15; y < 35; ++y) {
      for (int x = 10; x < 10 + width; ++x) found += (DrawSurfacePixel(surface_, x, y) == color) == equal;
    }
    return found;
  };
  // Opaque text clears its box to the background colour first: below the
  // baseline of letters without descenders all is background.
  DrawSurfaceFill(surface_, 0xFF000000);
  TbTextModeSet(kTbModeSrcCopy);
  TbPenMoveTo(10, 30);
  TbTextDraw(Pascal("Mute").bytes);
  // Row 31 is just below the baseline at 30 but still in the text box, so it must be background.
  // Column 9 is left of the box and stays black.
  for (int x = 10; x < 10 + width; ++x) EXPECT_EQ(DrawSurfacePixel(surface_, x, 31), kWhite) << x;
  EXPECT_EQ(DrawSurfacePixel(surface_, 9, 31), 0xFF000000u);
  // XOR text drawn twice leaves the pixels as they were.
  DrawSurfaceFill(surface_, 0xFF336699);
  TbTextModeSet(kTbModeSrcXor);
  TbPenMoveTo(10, 30);
  TbTextDraw(Pascal("Mute").bytes);
  // Makes sure the first drawing changed something before the second is expected to undo it.
  EXPECT_GT(count(0xFF336699, false), 10);
  // Drawing moved the pen to the end of the text, so it must return for the second copy to land on
  // the first.
  TbPenMoveTo(10, 30);
  TbTextDraw(Pascal("Mute").bytes);
  EXPECT_EQ(count(0xFF336699, false), 0);
}

}  // namespace
