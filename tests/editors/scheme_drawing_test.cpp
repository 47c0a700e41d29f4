// The scheme colours by entry number on deep and shallow displays, entries
// past the table, the toggle cells of track rows, pictures aligned in a
// rectangle and the beveled button's square glyph box; the controls' hooks
// draw a style picture at its own size centred and a popup button's caption
// right-aligned with its menu mark.
#include "editors/scheme_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/wiring.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/editors/editor_wiring_kept.h"
#include "tests/support/test_env.h"
#include "ui/colour_tables.h"
#include "ui/colour_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/layout_sizes.h"
#include "ui/control_drawing_hooks.h"

namespace {

constexpr int16_t kPictureId = 30100;  // 30 wide, 10 high

// A 'PICT' of one opaque pixel laid out at 30 x 10: size word, frame, PNG.
std::vector<uint8_t> SolidPicture() {
  static const uint8_t kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02,
                                 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44,
                                 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01,
                                 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
                                 0xAE, 0x42, 0x60, 0x82};
  // The size word stays 0 and the frame follows in big-endian words as top 0, left 0, bottom 10,
  // right 30. The 30 x 10 size comes from this frame and not from the one-pixel image, so the
  // expected rectangles below depend on it.
  std::vector<uint8_t> bytes = {0, 0, 0, 0, 0, 0, 0, 10, 0, 30};
  bytes.insert(bytes.end(), std::begin(kPng), std::end(kPng));
  return bytes;
}

// Gives each test its own 60 x 40 port as the current one, with scheme colours that can be told
// apart by entry number, while one picture file serves the whole suite. The drawing routines take
// their cell from the global gScratchRect, so it is saved and put back around each test.
class SchemeDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("scheme-drawing") + "/pictures");
    // A failed creation returns from here, before the picture is added with no file of the suite's
    // own to hold it.
    ASSERT_NE(file_, -1);
    AddResource(FourCC("PICT"), kPictureId, SolidPicture());
  }
  static void TearDownTestSuite() { TbResourceFileClose(file_); }

  void SetUp() override {
    const Rect bounds{0, 0, 40, 60};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    // The port has to be current before anything draws or sets a colour, since Fore() and Back()
    // name no port.
    TbPortCurrentSet(port_);
    InstallDistinctSchemeColours();
    savedScratch_ = gScratchRect;
  }
  void TearDown() override {
    // Two tests wire the editors; the suites after these find them as
    // they were.
    wiring_.Restore();
    gScratchRect = savedScratch_;
    RemoveDistinctSchemeColours();
    // The port stops being current before it is disposed of, so the current port never refers to
    // freed memory.
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
  }

  static TbRGBColor Fore() {
    TbRGBColor c;
    TbColorForeGet(&c);
    return c;
  }
  static TbRGBColor Back() {
    TbRGBColor c;
    TbColorBackGet(&c);
    return c;
  }
  static uint32_t EntryPixel(int n) { return SchemeEntryPixel(n); }

  static int16_t file_;
  TbPort* port_ = nullptr;
  Rect savedScratch_{};
  EditorWiringKept wiring_;
};
int16_t SchemeDrawing::file_ = -1;

TEST_F(SchemeDrawing, ColoursByEntryOnDeepAndShallowDisplays) {
  // In the distinct scheme an entry's red byte is its own number, so reading red back tells which
  // entry was used: 73 gives 73 << 8.
  SetSchemeForeColor(73);
  EXPECT_EQ(Fore().red, 73 << 8);
  EXPECT_EQ(Fore().green, 0xFF00);  // 0xFF widens to 0xFF00, not 0xFFFF
  SetSchemeBackColor(2);
  EXPECT_EQ(Back().blue, 253 << 8);

  // On a shallow display setting the fore colour does nothing, so 73 stays in place of 10, while
  // the back colour becomes white whatever the entry.
  gScreenDepth = 2;
  SetSchemeForeColor(10);
  EXPECT_EQ(Fore().red, 73 << 8);  // unchanged
  SetSchemeBackColor(73);
  EXPECT_EQ(Back().red, 0xFF00);  // white
  EXPECT_EQ(Back().blue, 0xFF00);
  ASSERT_NE(GetSchemeColorEntry(5), nullptr);
  EXPECT_EQ(GetSchemeColorEntry(5)[0], 0xFF);

  gScreenDepth = 32;
  TbHandleDispose(gSchemeColorTable);
  // Zeroing the handle marks the table as absent. The lookup then gives null, and setting entry 10
  // leaves the fore colour at 73.
  gSchemeColorTable = 0;
  EXPECT_EQ(GetSchemeColorEntry(5), nullptr);
  SetSchemeForeColor(10);
  EXPECT_EQ(Fore().red, 73 << 8);
}

TEST_F(SchemeDrawing, EntriesPastTheTableNameNoColour) {
  EXPECT_NE(GetSchemeColorEntry(kSchemeColorCount - 1), nullptr);
  EXPECT_EQ(GetSchemeColorEntry(kSchemeColorCount), nullptr);
  EXPECT_EQ(GetSchemeColorEntry(-1), nullptr);
  // Entry 40 is set first so that there is a known colour for the refused entry to leave alone.
  SetSchemeForeColor(40);
  SetSchemeForeColor(int16_t(kSchemeColorCount + 100));
  EXPECT_EQ(Fore().red, 40 << 8);
}

TEST_F(SchemeDrawing, ToggleCellsLetterAndColour) {
  // Positions 0 to 2 have a letter and an "on" entry of their own; the positions tried beyond them
  // draw no text and share entry 75.
  const struct {
    int16_t position;
    const char* letter;
    int16_t onEntry;
  } cells[] = {{0, "R", 54}, {1, "M", 55}, {2, "S", 56}, {3, nullptr, 75}, {5, nullptr, 75}};
  for (const auto& c : cells) {
    gScratchRect = Rect{4, 4, 20, 24};
    // The journal is emptied for each cell, so that the count of one text can't include the letter
    // of the cell before.
    DrawTextJournalClear();
    DrawToggleButton(73, c.position, 72, true, 0);
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    if (c.letter != nullptr) {
      ASSERT_EQ(drawn.size(), 1u) << c.position;
      EXPECT_EQ(drawn[0].text, c.letter);
    } else {
      EXPECT_TRUE(drawn.empty()) << c.position;
    }
    // Inside its frame the cell is erased in its "on" colour.
    EXPECT_EQ(DrawSurfacePixel(port_->surface, 6, 6), EntryPixel(c.onEntry)) << c.position;
    EXPECT_EQ(gScratchRect.right, 24);  // restored
  }
}

TEST_F(SchemeDrawing, PicturesAlignInTheirRectangle) {
  // Alignment -1 is right, 0 left and 1 centred; the height is always centred. In "right" the left
  // edge is 50 - 30 = 20 and the top (20 - 10) / 2 = 5. In "left" the spare height is 21 - 10 =
  // 11, and the odd pixel goes above, giving top 6. Forced into 18 pixels, the picture starts at
  // the rectangle's left edge, 2, and runs past the right one to 32, although right alignment was
  // asked for. A rectangle of no width draws nothing even when forced.
  const struct {
    const char* what;
    Rect rect;
    int16_t align;
    bool force;
    bool drawn;
    Rect where;
  } cases[] = {
      {"right", {0, 0, 20, 50}, -1, false, true, {5, 20, 15, 50}},
      {"centred", {0, 0, 20, 50}, 1, false, true, {5, 10, 15, 40}},
      {"left", {0, 4, 21, 50}, 0, false, true, {6, 4, 16, 34}},
      {"too wide", {0, 0, 20, 20}, -1, false, false, {}},
      {"too wide, forced", {0, 2, 20, 20}, -1, true, true, {5, 2, 15, 32}},
      {"no width", {0, 5, 20, 5}, 0, true, false, {}},
  };
  for (const auto& c : cases) {
    // No case expects a top of -1, so finding it afterwards shows that the call left the rectangle
    // unwritten.
    Rect drawn{-1, -1, -1, -1};
    DrawPictureInRect(&c.rect, kPictureId, c.align, &drawn, c.force);
    if (c.drawn) {
      EXPECT_TRUE(drawn.top == c.where.top && drawn.left == c.where.left && drawn.bottom == c.where.bottom &&
                  drawn.right == c.where.right)
          << c.what << ": " << drawn.top << " " << drawn.left << " " << drawn.bottom << " " << drawn.right;
    } else {
      EXPECT_EQ(drawn.top, -1) << c.what;
    }
  }
  // A missing picture reserves no width.
  gHeaderPictureId = 30199;
  gScratchRect = Rect{0, 0, 20, 50};
  DrawHeaderPicture();
  EXPECT_EQ(gScratchRect.right, 50);
  gHeaderPictureId = kPictureId;
  // The same rectangle serves again because the missing picture left it whole. This time the
  // picture's 30 pixels and a gap of 2 come off the right, leaving 18.
  DrawHeaderPicture();
  EXPECT_EQ(gScratchRect.right, 50 - 30 - 2);
  gHeaderPictureId = 0;
}

TEST_F(SchemeDrawing, TheControlsDrawPicturesAtTheirOwnSizeCentredAndPopupCaptionsRightAligned) {
  WireEditors();
  const Rect arrow{0, 0, 20, 50};
  struct Point2 {
    int x, y;
  };
  // The 30 x 10 picture centred: left 10, top 5 (rows 5-14, columns 10-39).
  const Point2 inside[] = {{10, 5}, {39, 14}, {25, 10}};
  // One point just beyond each edge: left, right, top and bottom.
  const Point2 outside[] = {{9, 5}, {40, 5}, {25, 4}, {25, 15}};
  // The pixels are compared with what was there before, so the test needs no knowledge of the
  // port's first contents. The checks below must visit the points in this same order, inside then
  // outside, because one index runs through both loops.
  std::vector<uint32_t> before;
  for (const Point2& p : inside) before.push_back(DrawSurfacePixel(port_->surface, p.x, p.y));
  for (const Point2& p : outside) before.push_back(DrawSurfacePixel(port_->surface, p.x, p.y));
  gSchemeDrawing.DrawStylePictureInRect(kPictureId, &arrow, kStylePictureCentred);
  size_t i = 0;
  for (const Point2& p : inside) EXPECT_NE(DrawSurfacePixel(port_->surface, p.x, p.y), before[i++]) << p.x << "," << p.y;
  for (const Point2& p : outside) EXPECT_EQ(DrawSurfacePixel(port_->surface, p.x, p.y), before[i++]) << p.x << "," << p.y;

  // A Pascal string: the length byte 4 and four letters, five bytes without the literal's closing
  // zero.
  std::memcpy(gPascalScratch, "\x04Hall", 5);
  gScratchRect = Rect{0, 0, 20, 60};
  DrawTextJournalClear();
  gSchemeDrawing.DrawRightAlignedCaption();
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  ASSERT_EQ(drawn.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(drawn[0].text.rfind("Hall", 0), 0u);
  EXPECT_GT(drawn[0].text.size(), 4u);  // the menu mark follows
  // Right-aligned here means ending within 8 pixels of the rectangle's right edge, never beyond
  // it.
  EXPECT_LE(drawn[0].rect.right, 60);
  EXPECT_GE(drawn[0].rect.right, 60 - 8);
}

// A short (768-byte) style record's extension gets the editor's default
// lane-header layout as the scheme is applied.
TEST_F(SchemeDrawing, AShortStyleRecordsExtensionTakesTheDefaultLaneHeaderLayout) {
  WireEditors();
  const int16_t savedRow = gListRowHeight;
  gListRowHeight = 15;
  gLaneHeaderRowHeight = 19;
  // The extension is zeroed first, so that the non-zero values read below must come from the call.
  std::memset(gStyle + kStyleRecordShortBytes, 0, kStyleRecordBytes - kStyleRecordShortBytes);
  gSchemeLayout.FillStyleExtensionDefaults(gStyle, false);
  // The numbers passed are places in the style record, all past its first 768 bytes and so in the
  // extension.
  EXPECT_EQ(GetStyleWord(1140), 34);
  EXPECT_EQ(GetStyleWord(1142), 91);
  const Rect first = StyleRect(1144);
  EXPECT_EQ(first.left, 127);
  // The lane-header rectangle follows the row heights: 127 + 15 + 1 = 143 on the right, and the
  // header row's 19 at the bottom.
  EXPECT_EQ(first.right, 127 + 15 + 1);
  EXPECT_EQ(first.bottom, 19);
  // Four row heights of 15 are added to a fixed start: 60 + 127 = 187 here, and 60 + 545 = 605 at
  // 1188.
  EXPECT_EQ(GetStyleWord(1176), 4 * 15 + 127);
  EXPECT_EQ(GetStyleWord(1188), 4 * 15 + 545);
  EXPECT_EQ(GetStyleWord(1190), 150);
  EXPECT_EQ(GetStyleWord(1196), 2);
  std::memset(gStyle + kStyleRecordShortBytes, 0, kStyleRecordBytes - kStyleRecordShortBytes);
  gListRowHeight = savedRow;
}

Rect gGlyphBoxes[2];
int gGlyphCalls = 0;
// Passed as a plain function, so it can keep what it sees only in globals. It records the glyph
// box from gScratchRect at each call; the remainder keeps the index within the two places, and the
// count still shows a call too many.
void NoteGlyphBox() { gGlyphBoxes[gGlyphCalls++ % 2] = gScratchRect; }

TEST_F(SchemeDrawing, SquareBeveledButtonGlyphBox) {
  gGlyphCalls = 0;
  gScratchRect = Rect{10, 10, 22, 30};  // 20 wide, 12 high
  DrawBeveledButton(1, NoteGlyphBox, true);
  ASSERT_EQ(gGlyphCalls, 2);
  // 6 in from left and right gives 8 wide; 8 high from 2 below the top.
  EXPECT_EQ(gGlyphBoxes[1].left, 16);
  EXPECT_EQ(gGlyphBoxes[1].right, 24);
  EXPECT_EQ(gGlyphBoxes[1].top, 12);
  EXPECT_EQ(gGlyphBoxes[1].bottom, 20);
  EXPECT_EQ(gGlyphBoxes[0].top, 11);  // first one pixel higher
  // The button leaves entry 72 as the fore colour, but gives gScratchRect back as it was.
  EXPECT_EQ(Fore().red, 72 << 8);
  EXPECT_EQ(gScratchRect.top, 10);
  EXPECT_EQ(gScratchRect.right, 30);
}

}  // namespace
