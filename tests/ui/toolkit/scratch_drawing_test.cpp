// Drawing around the scratch rectangle: strings fitted to a width, numbers
// in right-aligned columns, centred captions, the cross of an empty cell,
// text drawn only where it can show, the mouse sampled in a window port's
// local coordinates, the cursor kinds and the beep.
#include "ui/toolkit/scratch_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ui_activity.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "tests/support/pascal_text.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/toolkit/style_pictures.h"

namespace {

// Expected pixels are 32-bit values with 0xFF in the top byte, then red, green and blue: a
// foreground of full red is later expected as 0xFFFF0000.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Measures in the current port's font, so call it from a test body, after SetUp has made the port
// current and set size 12. The temporary from P lives until the end of the full expression, long
// enough for the measurement.
int16_t Width(const std::string& text) { return TbTextWidth(P(text).data()); }

// A port over a white offscreen surface, current for the test.
class ScratchDrawing : public ::testing::Test {
 protected:
  // The order matters: the port is made on the surface, and it must be current before the text
  // size is set. The journal is cleared last, so a test starts with no records from earlier
  // drawing.
  void SetUp() override {
    surface_ = DrawSurfaceNew(300, 80);
    DrawSurfaceFill(surface_, kWhite);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
    TbTextSizeSet(12);
    DrawTextJournalClear();
  }
  // The port goes before the surface it was made on.
  void TearDown() override {
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }
  // Reading leaves the records in place, so a test may call this twice in a row. A test that
  // counts the records of a single step has to clear the journal itself first.
  static std::vector<DrawTextRecord> Drawn() { return DrawTextJournalRead(); }
  Point Pen() const { return port_->penLocation; }

  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

TEST_F(ScratchDrawing, FittingAStringKeepsItsBeginningAndEndsInDots) {
  // With three dots added, 254 characters would come to 257, more than the 255 that a Pascal
  // string's length byte can state. This source therefore reaches the path that shortens the text
  // before the dots are written.
  const std::string longText(254, 'x');
  // A fitted string must be narrower than the limit, not equal to it, so the limits are the
  // expected result's width plus 1. A zero or negative limit gives the empty string.
  const struct {
    std::string source;
    int16_t limit;
    std::string fitted;
  } cases[] = {
      {"Hello", int16_t(Width("Hello") + 1), "Hello"},  // fits as it is
      {"Hello", 0, ""},
      {"Hello", -3, ""},
      {"Hello, wonderful world", int16_t(Width("Hello...") + 1), "Hello..."},
      // Too short for three dots: the last character becomes one.
      {"abc", int16_t(Width("a.") + 1), "a."},
      {"abc", 1, "."},
      // Too long to take three more characters: shortened before the dots.
      {longText, int16_t(Width("xxx...") + 1), "xxx..."},
  };
  for (const auto& c : cases) {
    // 256 bytes hold the length byte and the longest Pascal string of 255 characters, so no case
    // can outgrow the buffer.
    std::vector<uint8_t> buffer(256, 0);
    ASSERT_LE(c.fitted.size(), c.source.size() + 3);
    ConstStringPtr fitted = FitPStringToWidth(P(c.source).data(), buffer.data(), c.limit, false);
    EXPECT_EQ(fitted, buffer.data());
    EXPECT_EQ(Text(fitted), c.fitted) << c.source.substr(0, 20) << " in " << c.limit;
    // Results of one character are left out because the last dot is kept even where it is wider
    // than the limit, as with "abc" in a limit of 1.
    if (c.limit > 0 && c.fitted.size() > 1) EXPECT_LT(TbTextWidth(fitted), c.limit);
  }
}

TEST_F(ScratchDrawing, FittingFromTheStartDropsLeadingCharacters) {
  std::vector<uint8_t> buffer(256, 0);
  const int16_t limit = int16_t(Width("def") + 1);
  ConstStringPtr fitted = FitPStringToWidth(P("abcdef").data(), buffer.data(), limit, true);
  EXPECT_EQ(Text(fitted), "def");
  // The buffer first holds 6,a,b,c,d,e,f. Dropping three characters moves the string's start to
  // index 3, where the new length 3 takes the place of 'c' and d, e, f follow. Callers must use
  // the returned pointer, since the buffer's own start is no longer the result.
  EXPECT_EQ(fitted, buffer.data() + 3);  // starts inside the buffer

  // A single character is never dropped, however narrow the limit.
  fitted = FitPStringToWidth(P("abcdef").data(), buffer.data(), 1, true);
  EXPECT_EQ(Text(fitted), "f");
}

TEST_F(ScratchDrawing, ScratchRectangleIsSetInsetAndHitByTheMouse) {
  // The arguments are left, top, width and height, while the rectangle stores edges: right is 10 +
  // 30 = 40 and bottom is 20 + 40 = 60.
  SetScratchRect(10, 20, 30, 40);
  EXPECT_EQ(gScratchRect.top, 20);
  EXPECT_EQ(gScratchRect.left, 10);
  EXPECT_EQ(gScratchRect.bottom, 60);
  EXPECT_EQ(gScratchRect.right, 40);
  InsetScratchRect(5);
  EXPECT_EQ(gScratchRect.top, 25);
  EXPECT_EQ(gScratchRect.left, 15);
  EXPECT_EQ(gScratchRect.bottom, 55);
  EXPECT_EQ(gScratchRect.right, 35);

  // Left and top edges belong to the rectangle, right and bottom do not. With edges 25, 15, 55, 35
  // the point v 54, h 34 is the last one inside; v 55 or h 35 is already out.
  const struct {
    Point point;  // v, h
    bool inside;
  } cases[] = {{{25, 15}, true}, {{54, 34}, true}, {{55, 20}, false}, {{30, 35}, false}, {{24, 20}, false}};
  for (const auto& c : cases) {
    gMousePoint = c.point;
    EXPECT_EQ(IsMouseInScratchRect(), c.inside) << c.point.v << "," << c.point.h;
  }
}

TEST_F(ScratchDrawing, FrameRectOutlinesWithThePen) {
  // Rect lists top, left, bottom, right. The frame lies within the rectangle, so right 50 and
  // bottom 30 put its last corner at pixel (49, 29), and (50, 30) stays untouched.
  const Rect rect{10, 10, 30, 50};
  FrameRect(&rect);
  EXPECT_EQ(DrawSurfacePixel(surface_, 10, 10), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface_, 49, 29), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface_, 20, 20), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface_, 50, 30), kWhite);
}

// A square's diagonals go corner pixel to corner pixel: pixel (left + i,
// top + i) and (right - 1 - i, top + i), in the foreground colour, and
// nothing else; the pen is as it was.
TEST_F(ScratchDrawing, TheCrossIsTheScratchRectanglesDiagonals) {
  constexpr int16_t kLeft = 40, kTop = 12, kSide = 21;
  const TbRGBColor red{0xFFFF, 0, 0};
  TbColorForeSet(&red);
  // A pen of 3 by 3 at an unrelated place makes two mistakes visible: a cross drawn with the
  // caller's thick pen would colour extra pixels, and a pen not restored would differ in the
  // comparison below.
  TbPenSize(3, 3);
  TbPenMoveTo(5, 6);
  TbPenState before;
  TbPenStateGet(&before);
  SetScratchRect(kLeft, kTop, kSide, kSide);
  DrawCrossInScratchRect();
  constexpr uint32_t kRed = 0xFFFF0000;
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      const int32_t i = y - kTop;
      // In row 12 i is 0 and the cross has x 40 and 60; in row 22 i is 10 and both diagonals meet
      // at x 50, which the odd side of 21 makes a single pixel.
      const bool onCross = i >= 0 && i < kSide && (x == kLeft + i || x == kLeft + kSide - 1 - i);
      ASSERT_EQ(DrawSurfacePixel(surface_, x, y), onCross ? kRed : kWhite) << x << "," << y;
    }
  }
  TbPenState after;
  TbPenStateGet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // An empty rectangle draws nothing.
  DrawSurfaceFill(surface_, kWhite);
  SetScratchRect(kLeft, kTop, 0, kSide);
  DrawCrossInScratchRect();
  for (int32_t x = 0; x < 300; ++x) EXPECT_EQ(DrawSurfacePixel(surface_, x, kTop), kWhite);
}

TEST_F(ScratchDrawing, NumbersArePaddedToRightAlignedColumns) {
  // Measuring fills gNumberFontInfo, whose digit width the padded drawing below is checked
  // against, so it comes first and after the port's text size is set.
  const int16_t lineHeight = MeasureNumberFont();
  EXPECT_EQ(lineHeight, gNumberFontInfo.ascent + gNumberFontInfo.descent + gNumberFontInfo.leading);
  const int16_t digit = gNumberFontInfo.digitWidth;
  ASSERT_EQ(digit, TbTextCharWidth('8'));
  ASSERT_GT(digit, 0);

  const struct {
    int32_t number;
    int16_t field;
    std::string text;
  } cases[] = {{42, 5, "42"}, {7, 1, "7"}, {12345, 5, "12345"}, {-7, 4, "-7"}};
  // Padding moves the pen and draws nothing: there is one record, holding the bare digits. 42 in a
  // field of 5 starts 3 digit widths after the pen. A minus sign takes one place of the field, so
  // -7 in a field of 4 starts 2 digit widths after it.
  for (const auto& c : cases) {
    DrawTextJournalClear();
    TbPenMoveTo(10, 40);
    DrawNumberPadded(c.number, c.field);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u) << c.number;
    EXPECT_EQ(drawn[0].text, c.text);
    EXPECT_EQ(drawn[0].rect.left, 10 + (c.field - int16_t(c.text.size())) * digit) << c.number;
    EXPECT_EQ(Pen().h, 10 + (c.field - int16_t(c.text.size())) * digit + Width(c.text));
  }

  DrawTextJournalClear();
  TbPenMoveTo(5, 40);
  DrawNumber(-31);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0].text, "-31");
  EXPECT_EQ(Drawn()[0].rect.left, 5);
}

TEST_F(ScratchDrawing, AdvancingByDigitsErasesOnlyWhenTextPaintsItsBackground) {
  MeasureNumberFont();
  const int16_t digit = gNumberFontInfo.digitWidth;
  const Rect all{0, 0, 80, 300};
  const struct {
    int16_t mode;
    uint32_t passed;  // a pixel passed over, after
  } cases[] = {{kTbModeSrcCopy, kWhite}, {kTbModeSrcOr, kBlack}};
  for (const auto& c : cases) {
    // The surface is painted black again for each mode, so white can only come from the advance
    // itself. In copy mode the strip from the ascent above the baseline down through descent and
    // leading is erased; in the other mode the pen moves and the pixels stay.
    TbRectPaint(&all);
    TbTextModeSet(c.mode);
    TbPenMoveTo(20, 40);
    AdvancePenByDigits(3);
    EXPECT_EQ(Pen().h, 20 + 3 * digit);
    EXPECT_EQ(Pen().v, 40);
    EXPECT_EQ(DrawSurfacePixel(surface_, 20, 40 - gNumberFontInfo.ascent), c.passed) << c.mode;
    const int16_t lowest = int16_t(40 + gNumberFontInfo.descent + gNumberFontInfo.leading - 1);
    // This is the strip's last pixel, at the bottom right. The three checks after it look just
    // below, just right and just left of the strip, so an erase one pixel too large fails.
    EXPECT_EQ(DrawSurfacePixel(surface_, 20 + 3 * digit - 1, lowest), c.passed);
    EXPECT_EQ(DrawSurfacePixel(surface_, 20, lowest + 1), kBlack);
    EXPECT_EQ(DrawSurfacePixel(surface_, 20 + 3 * digit, 40), kBlack);  // past the digits
    EXPECT_EQ(DrawSurfacePixel(surface_, 19, 40), kBlack);
  }
}

TEST_F(ScratchDrawing, ClippedStringIsDrawnOnlyWhereItCanShow) {
  const Rect far{0, 200, 20, 300};
  const Rect near{0, 0, 80, 100};
  // The text at h 10 lies inside near and outside far. Touching either the clip or the visible
  // region is enough for the string to be handed on; it is skipped only when both miss it. The
  // pen's position shows which happened.
  const struct {
    Rect clip, visible;
    bool drawn;
  } cases[] = {{far, far, false}, {near, far, true}, {far, near, true}, {near, near, true}};
  for (const auto& c : cases) {
    TbClipRectSet(&c.clip);
    TbRegionSetRect(port_->visible, &c.visible);
    TbPenMoveTo(10, 40);
    DrawPascalStringClipped(P("text").data());
    // A string not drawn leaves the pen where it was.
    EXPECT_EQ(Pen().h, c.drawn ? 10 + Width("text") : 10) << c.clip.left << " " << c.visible.left;
  }
  // The loop does not clear the journal, yet one record is found although three cases moved the
  // pen. Only the case with near for both lets the text through.
  const auto drawn = Drawn();  // the drawing layer shows what both let through
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "text");
  EXPECT_EQ(drawn[0].rect.left, 10);
}

TEST_F(ScratchDrawing, CentredStringSitsInTheMiddleOnTheBaseline) {
  const Rect rect{10, 20, 40, 220};
  DrawStringCentered(P("Centre").data(), &rect, 30, 0);
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "Centre");
  // The rectangle runs from h 20 to 220, so half of what the text leaves free of those 200 pixels
  // is added to 20. The baseline 30 is a coordinate in the port, not a distance from the
  // rectangle's top at 10.
  EXPECT_EQ(drawn[0].rect.left, 20 + (200 - Width("Centre")) / 2);
  EXPECT_EQ(drawn[0].rect.right, drawn[0].rect.left + Width("Centre"));
  TbFontInfo font{};
  TbFontInfoGet(&font);
  EXPECT_EQ(drawn[0].rect.top, 30 - font.ascent);
  EXPECT_EQ(drawn[0].rect.bottom, 30 + font.descent);
}

TEST_F(ScratchDrawing, PictureGoesIntoTheScratchRectangle) {
  EXPECT_EQ(DrawPictureInScratchRect(300), 0u);  // no such picture
  const int16_t file = CreateResourceFile(MakeTestFolder("scratch_picture") + "/pictures");
  ASSERT_NE(file, -1);
  constexpr uint32_t kRed = 0xFFE02020;
  // The frame follows the two bytes of the size word as top 0, left 0, bottom 1, right 1, each in
  // two bytes with the high byte first. The PNG data is appended directly after these ten bytes.
  std::vector<uint8_t> picture = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1};  // size word and a 1 by 1 frame
  const std::vector<uint8_t> png = MakePng(1, 1, {kRed});
  picture.insert(picture.end(), png.begin(), png.end());
  AddResource(kClassicPictureType, 300, picture);
  // The single pixel must be stretched over the whole scratch rectangle, whose last pixel is x 5 +
  // 70 - 1 = 74, y 6 + 30 - 1 = 35.
  SetScratchRect(5, 6, 70, 30);
  EXPECT_NE(DrawPictureInScratchRect(300), 0u);
  const struct {
    int x, y;
    uint32_t pixel;
  } cases[] = {{5, 6, kRed}, {74, 35, kRed}, {40, 20, kRed}, {4, 6, kWhite}, {75, 6, kWhite}, {5, 5, kWhite}, {5, 36, kWhite}};
  for (const auto& c : cases) EXPECT_EQ(DrawSurfacePixel(surface_, c.x, c.y), c.pixel) << c.x << "," << c.y;
  DrawSurfaceFill(surface_, kWhite);
  EXPECT_EQ(DrawPictureInScratchRect(301), 0u);
  EXPECT_EQ(DrawSurfacePixel(surface_, 5, 6), kWhite);
  TbResourceFileClose(file);
}

class MiscStrings : public ScratchDrawing {
 protected:
  // The resource file's number is static, so the file is closed once after the suite's last test
  // and not in each TearDown.
  static void TearDownTestSuite() { CloseProgramResources(&file_); }
  void SetUp() override {
    // If the resources can't be opened, SetUp stops here and the test body does not run.
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&file_, "scratch_drawing_resources"));
    ScratchDrawing::SetUp();
  }
  static int16_t file_;
};
int16_t MiscStrings::file_ = -1;

TEST_F(MiscStrings, DrawsTheEntryAtThePen) {
  TbPenMoveTo(12, 30);
  DrawMiscString(4);  // entry 5
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "quitting");
  EXPECT_EQ(drawn[0].rect.left, 12);
  // The entry passes through gPascalScratch, so whatever a caller kept there is overwritten.
  EXPECT_EQ(Text(gPascalScratch), "quitting");
}

// ---------------------------------------------------------------------------
// The mouse in a window port, the cursor and the beep.

constexpr const char* kPortClass = "KestelScratchPort";

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // On the virtual clock the tick count moves only as the test asks, which lets the mouse time
    // be compared exactly.
    TimeUseVirtualClock(true);
    WinInputReset();
    // A class name can be registered only once in a process, so the static initialiser does it for
    // the first test and later tests reuse the result.
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kPortClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, kPortClass, "Port", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200, 0, 0, 0,
                             nullptr);
    ASSERT_NE(window_, 0u);
    port_ = TbPortNewOnSurface(WinGetSurface(window_));
    TbPortCurrentSet(port_);
  }
  void TearDown() override {
    TbPortDispose(port_);
    DestroyWindow(window_);
    WinInputReset();
    TimeUseVirtualClock(false);
  }
  // The client area starts below the caption and inside the frame, so its screen position has to
  // be asked for and is not simply the window's 100, 80.
  POINT ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return origin;
  }
  HWND window_ = 0;
  TbPort* port_ = nullptr;
};

TEST_F(WindowPort, MousePositionIsInThePortsLocalCoordinates) {
  const POINT origin = ClientOrigin();
  SetCursorPos(origin.x + 30, origin.y + 12);
  // Five ticks of a sixtieth of a second: the division truncates to 83333 microseconds, and the
  // added 1 carries the clock past the fifth tick.
  TimeAdvanceVirtual(5 * 1000000 / 60 + 1);
  UpdateMousePosition();
  EXPECT_EQ(gMousePoint.h, 30);
  EXPECT_EQ(gMousePoint.v, 12);
  EXPECT_EQ(gMouseTime.load(), TbTicks());

  TbPortOriginSet(100, 50);  // local coordinates move with the origin
  UpdateMousePosition();
  EXPECT_EQ(gMousePoint.h, 130);
  EXPECT_EQ(gMousePoint.v, 62);
  Point local{};
  GetMouseLocal(&local);
  EXPECT_EQ(local.h, 130);
  EXPECT_EQ(local.v, 62);

  TbPortCurrentSet(nullptr);  // no port: the screen
  UpdateMousePosition();
  EXPECT_EQ(gMousePoint.h, origin.x + 30);
  EXPECT_EQ(gMousePoint.v, origin.y + 12);
}

TEST(Cursor, KindsChooseTheirCursorAndAMissingOneGivesTheArrow) {
  const struct {
    int16_t kind;
    uintptr_t cursor;
    OSErr status;
  } cases[] = {
      {kCursorArrow, IDC_ARROW, noErr},       {kCursorIBeam, IDC_IBEAM, noErr},
      {kCursorNotAllowed, IDC_NO, noErr},      {kCursorWait, IDC_WAIT, noErr},
      {1260, IDC_WAIT, noErr},                 {kFirstBusyCursor, IDC_WAIT, noErr},
      {kLastBusyCursor, IDC_WAIT, noErr},      {kCursorHand, IDC_HAND, noErr},
      {10, IDC_HAND, noErr},                   {kCursorSizeDiagonal, IDC_SIZENWSE, noErr},
      {3, IDC_ARROW, kErrFileNotFound},        {5, IDC_ARROW, kErrFileNotFound},
      {17, IDC_ARROW, kErrFileNotFound},       {int16_t(IDC_IBEAM), IDC_IBEAM, noErr},
  };
  for (const auto& c : cases) {
    // Clearing the cursor first means a case can't pass on the cursor left by the one before. An
    // unknown kind reports an error and still sets the arrow, so a failure status does not mean
    // that the cursor is unchanged.
    SetCursor(0);
    EXPECT_EQ(SetCursorKind(c.kind), c.status) << c.kind;
    EXPECT_EQ(GetCursor(), LoadCursor(0, c.cursor)) << c.kind;
  }
}

TEST(Cursor, ShowArrowCursorMakesAHiddenCursorVisible) {
  SetCursorKind(kCursorWait);
  ShowCursor(false);
  ShowCursor(false);
  ShowArrowCursor();
  // ShowCursor returns the display count after its change, and the cursor shows while the count is
  // 0 or more. A result of -1 or more after this hide thus means at least 0 before it; the next
  // call undoes the hide.
  EXPECT_GE(ShowCursor(false), -1);  // visible before this call
  ShowCursor(true);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
}

TEST(Beep, UnitsOfSixteenMillisecondsAt1000Hertz) {
  BeepJournalClear();
  PlayBeep(5);
  PlayBeep(2);
  // Zero units still make a beep record, with a length of 0, so three records are expected.
  PlayBeep(0);
  const auto beeps = BeepJournalRead();
  ASSERT_EQ(beeps.size(), 3u);
  EXPECT_EQ(beeps[0].frequency, 1000u);
  EXPECT_EQ(beeps[0].milliseconds, 80u);
  EXPECT_EQ(beeps[1].milliseconds, 32u);
  EXPECT_EQ(beeps[2].milliseconds, 0u);
  // A refused beep leaves no record behind, so the count stays at three.
  EXPECT_FALSE(Beep(20, 100));  // below what the system sounds
  EXPECT_EQ(BeepJournalRead().size(), 3u);
}

TEST(Beep, JournalKeepsTheNewest) {
  BeepJournalClear();
  // Each beep's length is its index, which identifies it in the journal. Three more than fit push
  // out lengths 0, 1 and 2, so the oldest left is 3 and the newest is kBeepJournalSize + 2.
  for (uint32_t i = 0; i < kBeepJournalSize + 3; ++i) Beep(1000, i);
  const auto beeps = BeepJournalRead();
  ASSERT_EQ(beeps.size(), kBeepJournalSize);
  EXPECT_EQ(beeps.front().milliseconds, 3u);
  EXPECT_EQ(beeps.back().milliseconds, kBeepJournalSize + 2);
}

TEST(Display, BitsPerPixelOfTheDesktop) { EXPECT_EQ(GetDisplayBitsPerPixel(), 32); }

}  // namespace
