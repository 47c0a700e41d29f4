// Window ports made current, the scratch rectangle filled from a window,
// the invalidation of the current port's window with and without the
// port's origin, whether a window can be drawn now and its drawing reach
// the screen, and the font routines' line heights.
#include "ui/drawing_ports.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/win32_helpers.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/drawing_fonts.h"
#include "ui/window_hooks.h"

namespace {

// The client size ResizeClient forces, from which the tests build their expected rectangles.
constexpr int32_t kWidth = 200, kHeight = 150;
constexpr HWND kScrollBar = 0xBEEF;  // a control handle the routines only test for

// Rect lists its sides as top, left, bottom, right, while the Win32 RECT starts with left. A full
// client area is therefore Rect{0, 0, kHeight, kWidth}.
bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class DrawingPorts : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    window_ = Frame(100, 80, 320, 240);
    // Done before the port is created, so that the port belongs to a window already at the size
    // the tests expect.
    ResizeClient();
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    Drain();  // the first paint leaves nothing to repaint
    savedScratch_ = gScratchRect;
    // Each test starts without a current port; those that need one select it themselves.
    TbPortCurrentSet(nullptr);
  }
  void TearDown() override {
    gScratchRect = savedScratch_;
    // This global may point at record_, a member that goes away with the fixture, so it must not
    // outlive the test.
    gTransportWindow = nullptr;
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }
  // Changes the outer size by the gap between the wanted and the present client size, which keeps
  // the borders. An outer width of 320 around a client width of 312 would become 320 + 200 - 312 =
  // 208.
  void ResizeClient() {
    RECT client;
    GetClientRect(window_, &client);
    RECT frame;
    GetWindowRect(window_, &frame);
    MoveWindow(window_, frame.left, frame.top, frame.right - frame.left + kWidth - client.right,
               frame.bottom - frame.top + kHeight - client.bottom, true);
  }
  // Returns the box around the area waiting for repaint without validating it, so it can be asked
  // repeatedly. Zeros mean that nothing is waiting.
  RECT Update() {
    RECT area{0, 0, 0, 0};
    GetUpdateRect(window_, &area, false);
    return area;
  }

  HWND window_ = 0;
  WindowRecord record_{};
  Rect savedScratch_{};
};

TEST_F(DrawingPorts, MissingPortsLeaveTheCurrentPortAndCountTheMiss) {
  TbPort* other = TbPortCreateForWindow(Child(window_, 0, 0, 10, 10), nullptr, 0);
  TbPortCurrentSet(other);
  WindowRecord noPort{};
  // The two failing calls below take the counter to 255 and then round to 0. The successful call
  // after them must leave it there.
  gPortMissCount = 254;
  SetPortToWindow(nullptr);
  SetPortToWindow(&noPort);
  EXPECT_EQ(TbPortCurrentGet(), other);
  EXPECT_EQ(gPortMissCount, 0);  // wrapped past 255
  SetPortToWindow(&record_);
  EXPECT_EQ(TbPortCurrentGet(), record_.port);
  EXPECT_EQ(gPortMissCount, 0);

  // With no transport window the current port becomes null, whereas SetPortToWindow with a null
  // record keeps the port that was current.
  SetPortToTransport();
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  gTransportWindow = &record_;
  SetPortToTransport();
  EXPECT_EQ(TbPortCurrentGet(), record_.port);
}

TEST_F(DrawingPorts, ClippedPortDrawsOnlyInsideItsRectangle) {
  TbPortCurrentSet(record_.port);
  // A clip of one pixel is left on the port first, so the full bounds read later prove that the
  // call widened the clip as well as selecting the port.
  const Rect small{1, 1, 2, 2};
  TbClipRectSet(&small);
  TbPortCurrentSet(nullptr);
  SetPortAndClipToWindow(&record_);
  EXPECT_EQ(TbPortCurrentGet(), record_.port);
  TbRegion* clip = TbRegionNew();
  TbClipGet(clip);
  Rect bounds;
  TbRegionBounds(clip, &bounds);
  EXPECT_TRUE(Same(bounds, Rect{0, 0, kHeight, kWidth}));
  TbRegionDispose(clip);
}

TEST_F(DrawingPorts, ScratchRectFromThePortAndItsScrollBars) {
  gScrollBarWidth = 15;
  struct Case {
    HWND vertical, horizontal;
    // A vertical bar narrows the content to 200 - 15 = 185 and a horizontal one lowers it to 150 -
    // 15 = 135. Only whether the handle is zero matters.
    Rect expected;
  } cases[] = {
      {0, 0, Rect{0, 0, kHeight, kWidth}},
      {kScrollBar, 0, Rect{0, 0, kHeight, kWidth - 15}},
      {0, kScrollBar, Rect{0, 0, kHeight - 15, kWidth}},
      {kScrollBar, kScrollBar, Rect{0, 0, kHeight - 15, kWidth - 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertical << " " << c.horizontal);
    record_.control1 = c.vertical;
    record_.control2 = c.horizontal;
    // Impossible sides, so a call that wrote nothing could not pass on the previous case's result.
    gScratchRect = Rect{-1, -1, -1, -1};
    CopyContentRectToScratch(&record_);
    EXPECT_TRUE(Same(gScratchRect, c.expected));
  }
  // A null record must leave the scratch rectangle, or the caller's own rectangle, exactly as it
  // was.
  gScratchRect = Rect{1, 2, 3, 4};
  CopyPortRectToScratch(nullptr);
  CopyContentRectToScratch(nullptr);
  Rect untouched{5, 6, 7, 8};
  GetWindowPortRect(nullptr, &untouched);
  EXPECT_TRUE(Same(gScratchRect, Rect{1, 2, 3, 4}));
  EXPECT_TRUE(Same(untouched, Rect{5, 6, 7, 8}));
}

TEST_F(DrawingPorts, ScratchRectGoesToTheScreenThroughThePortOrigin) {
  SetPortToWindow(&record_);
  // The origin is 10 across and 20 down, and is subtracted to reach client coordinates: top 25 -
  // 20 = 5, left 15 - 10 = 5.
  TbPortOriginSet(10, 20);
  gScratchRect = Rect{25, 15, 45, 35};  // local: client 5,5 to 25,25
  ConvertScratchRectToScreen();
  POINT topLeft{5, 5}, bottomRight{25, 25};
  ClientToScreen(window_, &topLeft);
  ClientToScreen(window_, &bottomRight);
  EXPECT_TRUE(Same(gScratchRect, Rect{int16_t(topLeft.y), int16_t(topLeft.x), int16_t(bottomRight.y),
                                      int16_t(bottomRight.x)}));
}

TEST_F(DrawingPorts, InvalidationShiftsByTheOriginAndValidationDoesNot) {
  // With the origin set below, local becomes client: top 30 - 20 = 10, left 40 - 10 = 30, bottom
  // 50 - 20 = 30 and right 60 - 10 = 50.
  const Rect corner{0, 0, 10, 10}, local{30, 40, 50, 60}, client{10, 30, 30, 50};
  InvalidatePortRect(&corner);  // no current port: nothing
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, false));

  SetPortToWindow(&record_);
  TbPortOriginSet(10, 20);
  InvalidatePortRect(&local);
  RECT area = Update();
  EXPECT_EQ(area.left, 30);
  EXPECT_EQ(area.top, 10);
  EXPECT_EQ(area.right, 50);
  EXPECT_EQ(area.bottom, 30);

  // Validating the same local rectangle takes it as client coordinates:
  // the shifted area stays invalid.
  ValidatePortRect(&local);
  area = Update();
  EXPECT_EQ(area.left, 30);
  EXPECT_EQ(area.top, 10);
  // Given the client coordinates directly, validation covers the whole shifted area and nothing is
  // left to repaint.
  ValidatePortRect(&client);
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, false));
}

TEST_F(DrawingPorts, WindowContentInvalidationKeepsTheCallersPortAndScratch) {
  TbPort* other = TbPortCreateForWindow(Child(window_, 0, 0, 10, 10), nullptr, 0);
  Drain();
  record_.control2 = kScrollBar;
  gScrollBarWidth = 15;
  const Rect scratch{7, 8, 9, 10};

  // Covers a foreign current port, no current port and a hidden window. The port is compared
  // afterwards only where there was one to keep.
  struct Case {
    TbPort* current;
    bool shown;
  } cases[] = {{other, true}, {nullptr, true}, {other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.current != nullptr) << c.shown);
    ShowWindow(window_, c.shown ? SW_SHOW : SW_HIDE);
    Drain();
    ValidateRect(window_, nullptr);  // a hidden window keeps what it was asked before
    TbPortCurrentSet(c.current);
    gScratchRect = scratch;
    InvalidateWindowContent(&record_);
    EXPECT_TRUE(Same(gScratchRect, scratch));
    if (c.current != nullptr) EXPECT_EQ(TbPortCurrentGet(), c.current);
    const RECT area = Update();
    if (c.shown) {
      EXPECT_EQ(area.left, 0);
      EXPECT_EQ(area.top, 0);
      EXPECT_EQ(area.right, kWidth);
      // The horizontal bar takes 15 off the height, giving 150 - 15 + 1 = 136. No vertical bar is
      // set, so the full width is invalid.
      EXPECT_EQ(area.bottom, kHeight - 15 + 1);  // one pixel below the content
    } else {
      EXPECT_EQ(area.right, 0);
      EXPECT_EQ(area.bottom, 0);
    }
  }
  InvalidateWindowContent(nullptr);
  EXPECT_TRUE(Same(gScratchRect, scratch));
}

// The hook is a plain function pointer, so its answer and the kind it was asked about pass through
// these two globals.
bool gSmoothScrolling = false;
int16_t gAskedKind = 0;
bool SmoothScrolling(int16_t kind) {
  gAskedKind = kind;
  return gSmoothScrolling;
}

TEST_F(DrawingPorts, AWindowCanBeDrawnWhileShownAndItsDrawingReachesTheScreenUnlessItScrollsSmoothly) {
  const auto saved = gWindowProcedures.IsSmoothScrollingEditor;
  gWindowProcedures.IsSmoothScrollingEditor = SmoothScrolling;
  record_.kind = kKindGraphicEditor;
  POINT probe{5, 5};
  ClientToScreen(window_, &probe);
  // Each case paints its own colour, so the probe pixel cannot match merely because an earlier
  // case left it there.
  const TbRGBColor colours[] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}, {0xFFFF, 0xFFFF, 0}};
  const struct Case {
    bool shown, smooth, always, result, flushed;
  } cases[] = {
      {false, false, true, false, false},  // hidden
      {true, false, false, true, true},
      {true, true, false, true, false},  // its step flushes it
      {true, true, true, true, true},    // unless always
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    ShowWindow(window_, c.shown ? SW_SHOWNA : SW_HIDE);
    Drain();
    // Composed before painting, as the reference for the cases in which the drawing must not reach
    // the screen yet.
    const uint32_t before = DrawSurfacePixel(WinDesktopCompose(), probe.x, probe.y);
    TbPortCurrentSet(record_.port);
    TbColorForeSet(&colours[i]);
    const Rect corner{0, 0, 10, 10};
    TbRectPaint(&corner);  // outside a paint: the screen knows nothing of it yet
    gSmoothScrolling = c.smooth;
    gAskedKind = 0;
    Rect bounds{-1, -1, -1, -1};
    EXPECT_EQ(CanDrawWindowNow(&record_, &bounds, c.always), c.result);
    if (c.result) {
      EXPECT_TRUE(Same(bounds, Rect{0, 0, kHeight, kWidth}));
      // The kind was reset to 0 above, so this shows that the hook was really consulted. With
      // always set, the test does not require that.
      if (!c.always) EXPECT_EQ(gAskedKind, kKindGraphicEditor);
    } else {
      // A window that cannot be drawn leaves the caller's bounds untouched.
      EXPECT_EQ(bounds.top, -1);
    }
    const uint32_t after = DrawSurfacePixel(WinDesktopCompose(), probe.x, probe.y);
    if (c.flushed) {
      // The port's 16-bit channels are cut to their high bytes under a full alpha byte, so the red
      // case reads 0xFFFF0000.
      EXPECT_EQ(after, 0xFF000000u | uint32_t(colours[i].red >> 8) << 16 | uint32_t(colours[i].green >> 8) << 8 |
                           uint32_t(colours[i].blue >> 8));
    } else {
      EXPECT_EQ(after, before);
    }
  }
  EXPECT_FALSE(CanDrawWindowNow(nullptr, nullptr, true));
  // The checks above are all EXPECTs, which do not leave the test on failure, so the hook is put
  // back in either case.
  gWindowProcedures.IsSmoothScrollingEditor = saved;
}

TEST_F(DrawingPorts, LineHeightIsTheTextSizePlusTwo) {
  SetPortToWindow(&record_);
  struct Case {
    int16_t font, lineHeight;
  } cases[] = {{3, 11}, {1, 14}, {21, 9}};
  for (const Case& c : cases) {
    SetTextFontAndHeight(c.font, c.lineHeight);
    EXPECT_EQ(record_.port->textSize, c.lineHeight - 2);
    int16_t font = 0, lineHeight = 0;
    // A null port stands for the current one, here record_.port, so both calls must agree.
    GetPortFontAndLineHeight(nullptr, &font, &lineHeight);
    EXPECT_EQ(font, c.font);
    EXPECT_EQ(lineHeight, c.lineHeight);
    GetPortFontAndLineHeight(record_.port, &font, &lineHeight);
    EXPECT_EQ(lineHeight, c.lineHeight);
  }
  // The size is set behind the helper's back; reading 9 + 2 = 11 shows that the line height is
  // derived from the port's text size.
  TbTextSizeSet(9);
  int16_t font = 0, lineHeight = 0;
  GetPortFontAndLineHeight(record_.port, &font, &lineHeight);
  EXPECT_EQ(lineHeight, 11);

  // A list line height of 13 must become text size 11. gListTextHeight comes out as 3, the descent
  // set here, rather than 13.
  gListFont = 4;
  gListFontLineHeight = 13;
  gListFontMeasures.descent = 3;
  UseListFont();
  EXPECT_EQ(record_.port->textFont, 4);
  EXPECT_EQ(record_.port->textSize, 11);
  EXPECT_EQ(gListTextHeight, 3);
  UseSmallFont();
  EXPECT_EQ(record_.port->textFont, 1);
  EXPECT_EQ(record_.port->textSize, 7);
}

}  // namespace
