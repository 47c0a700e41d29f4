// Scroll bars addressed by record, control and axis: ranges that keep the
// largest position when the page changes, the limit of nMax, positions
// refused while the content fits, and the custom-drawn bar's parts, states
// and colours.
#include "ui/scroll_bars.h"

#include <gtest/gtest.h>

#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "tests/ui/custom_control_fixture.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

// A bar never holds a page larger than its range + 1, so an empty bar of
// page p has nMax p - 1.
struct RangeCase {
  const char* name;
  int32_t nMax;
  uint32_t page;
  char op;  // 'M' SetScrollBarMax, 'P' SetScrollBarPage
  int32_t argument;
  int32_t wantMax;  // nMax afterwards
  uint32_t wantPage;
  // The largest position is nMax - page + 1, so 1099 with a page of 100 gives 1000.
  int32_t wantLargest;  // GetScrollBarMax afterwards
};

// Setting the largest position stores it plus page - 1 in nMax: 1000 with a page of 100 gives
// 1099. A new page keeps the largest position: 1000 + 300 - 1 is 1299. With no page nMax is the
// argument itself, and 500 reads back as 501. Where the sum would pass 0x7FFFFFFF, nMax stops
// there and the page drops to 1.
const RangeCase kRanges[] = {
    {"max with a page", 99, 100, 'M', 1000, 1099, 100, 1000},
    {"page keeps the largest", 1099, 100, 'P', 50, 1049, 50, 1000},
    {"page grows", 1099, 100, 'P', 300, 1299, 300, 1000},
    {"max without a page", 10, 0, 'M', 500, 500, 0, 501},
    {"max at the limit", 99, 100, 'M', 0x7FFFFFF0, 0x7FFFFFFF, 1, 0x7FFFFFFF},
    {"page past the limit", 0x7FFFFFF0, 10, 'P', 100, 0x7FFFFFFF, 1, 0x7FFFFFFF},
    {"max unchanged", 19, 20, 'M', 0, 19, 20, 0},
};

class ScrollBars : public CustomControlTest {};

TEST_F(ScrollBars, RangesKeepTheLargestPositionAndTheLimit) {
  SetCustomDrawing(false);
  for (const RangeCase& c : kRanges) {
    const HWND bar = Bar(false, 380, 0, 15, 200, c.nMax, c.page);
    // The calls below pass no control, so they find the bar through the record.
    record_.control1 = bar;
    if (c.op == 'M')
      SetScrollBarMax(&record_, 0, kAxisVertical, c.argument);
    else
      SetScrollBarPage(&record_, 0, kAxisVertical, c.argument);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info)) << c.name;
    EXPECT_EQ(info.nMax, c.wantMax) << c.name;
    EXPECT_EQ(info.nPage, c.wantPage) << c.name;
    EXPECT_EQ(GetScrollBarMax(&record_, 0, kAxisVertical), c.wantLargest) << c.name;
    // The guard must be down again after every call, whichever path the call took.
    EXPECT_EQ(gScrollBarPageGuard, 0) << c.name;
    DestroyWindow(bar);
  }
}

// The three bars hold the positions 7, 3 and 5, so the value read back tells which one was
// addressed.
TEST_F(ScrollBars, AddressingPrefersTheControlThenTheRecordsBarThenTheWindow) {
  const HWND vertical = Bar(false, 380, 0, 15, 200, 100, 10, 7);
  const HWND horizontal = Bar(true, 0, 280, 200, 15, 100, 10, 3);
  const HWND other = Bar(true, 0, 0, 200, 15, 100, 10, 5);
  record_.control1 = vertical;
  record_.control2 = horizontal;
  int32_t kind = -1;
  // A control that is passed wins even against its axis: this one is horizontal and the vertical
  // axis is asked for.
  EXPECT_EQ(ResolveScrollBar(&record_, other, kAxisVertical, &kind), other);
  EXPECT_EQ(kind, SB_CTL);
  EXPECT_EQ(GetScrollBarValue(&record_, 0, kAxisVertical), 7);
  EXPECT_EQ(GetScrollBarValue(&record_, 0, kAxisHorizontal), 3);
  EXPECT_EQ(GetScrollBarValue(&record_, other, kAxisHorizontal), 5);
  record_.control1 = 0;
  // With neither a control nor a bar in the record, the window's own standard bar is addressed.
  EXPECT_EQ(ResolveScrollBar(&record_, 0, kAxisVertical, &kind), parent_);
  EXPECT_EQ(kind, SB_VERT);
  EXPECT_EQ(GetScrollBarMax(&record_, 0, kAxisVertical), 0);  // a bar that cannot be read
}

TEST_F(ScrollBars, AValueIsRefusedWhileTheContentFits) {
  // The page is cut to the range of 50, so the largest position is 0 and 20 is refused. The other
  // bar reaches 1099 - 100 + 1 = 1000.
  const HWND fits = Bar(false, 380, 0, 15, 200, 49, 100);  // the page holds everything
  const HWND scrolls = Bar(false, 360, 0, 15, 200, 1099, 100);
  SetScrollBarValue(&record_, fits, kAxisVertical, 20);
  SetScrollBarValue(&record_, scrolls, kAxisVertical, 20);
  EXPECT_EQ(GetScrollBarValue(&record_, fits, kAxisVertical), 0);
  EXPECT_EQ(GetScrollBarValue(&record_, scrolls, kAxisVertical), 20);
}

bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

struct PartsCase {
  const char* name;
  bool horizontal;
  int32_t pos;
  int32_t state;
  int32_t wantState;
  // Rectangles are written top, left, bottom, right. The thumb overlaps an arrow by one pixel at
  // either end: 24 against the arrow's edge at 25, and 206 against 205.
  Rect first, second, thumb;
};

// A bar of 200 pixels at (10, 20) with arrows of the system's 15 pixels:
// a track of 170 pixels; nMax 1099 and page 100 give a thumb of
// 170 * 99 / 1099 + 2 = 17 pixels, one pixel before its place.
const PartsCase kParts[] = {
    {"horizontal at the start", true, 0, kStateNormal, kStateNormal, {20, 10, 35, 25}, {20, 195, 35, 210},
     {20, 24, 35, 41}},
    {"horizontal in the middle", true, 500, kStateOverThumb, kStateOverThumb, {20, 10, 35, 25},
     {20, 195, 35, 210}, {20, 101, 35, 118}},
    {"vertical at the end", false, 1000, kStateNormal, kStateNormal, {20, 10, 35, 25}, {205, 10, 220, 25},
     {189, 10, 206, 25}},
    {"hidden", true, 0, kStateHiddenActive, kStateHiddenActive, {}, {}, {}},
};

TEST_F(ScrollBars, PartsOfACustomBar) {
  // The rectangles in the table are worked out for arrows of 15 pixels, so any other size makes
  // them meaningless.
  ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 15);
  for (const PartsCase& c : kParts) {
    const HWND bar = c.horizontal ? Bar(true, 10, 20, 200, 15, 1099, 100, c.pos)
                                  : Bar(false, 10, 20, 15, 200, 1099, 100, c.pos);
    // The parts depend on the state, so it is set first; a hidden bar has only empty ones.
    SetScrollBarState(bar, c.state);
    Rect first, second, thumb, track, whole;
    EXPECT_EQ(ComputeScrollBarParts(bar, c.horizontal, &first, &second, &thumb, &track, &whole), c.wantState)
        << c.name;
    EXPECT_TRUE(Same(first, c.first)) << c.name;
    EXPECT_TRUE(Same(second, c.second)) << c.name;
    EXPECT_TRUE(Same(thumb, c.thumb)) << c.name << " thumb " << thumb.left << ".." << thumb.right << ", "
                                      << thumb.top << ".." << thumb.bottom;
    DestroyWindow(bar);
  }
}

TEST_F(ScrollBars, ABarOfAWindowBehindIsInactiveAndDrawnWithSolidArrows) {
  // Two document windows side by side in a frame: the one made first lies
  // behind the other, whose bars stay active.
  const HWND behind = CreateWindowEx(0, kPlainClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 250, 150, parent_, 0, 0, nullptr);
  const HWND front = CreateWindowEx(0, kPlainClass, "", WS_CHILD | WS_VISIBLE, 260, 0, 100, 100, parent_, 0, 0, nullptr);
  // The kind marks a window as one of the program's. The plain field made below gets none, so it
  // does not count as lying in front.
  SetWindowKindProp(behind, kKindTracks);
  SetWindowKindProp(front, kKindMixer);
  // A field of the frame above them is no program window.
  CreateWindowEx(0, kPlainClass, "", WS_CHILD | WS_VISIBLE, 260, 120, 100, 20, parent_, 0, 0, nullptr);
  const HWND frontBar = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD, 0, 0, 100, 15, front, 0, 0, nullptr);
  const SCROLLINFO frontInfo{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1099, 100, 0, 0};
  SetScrollInfo(frontBar, SB_CTL, &frontInfo, false);
  SetScrollBarState(frontBar, kStateNormal);
  Rect parts[4];
  // The last rectangle may be left out by passing null.
  EXPECT_EQ(ComputeScrollBarParts(frontBar, true, &parts[0], &parts[1], &parts[2], &parts[3], nullptr), kStateNormal);
  WindowRecord back{};
  back.window = behind;
  // The bar is painted into the port of the window that holds it, and the pixels are read from
  // that port's surface.
  back.port = TbPortCreateForWindow(behind, nullptr, 0);
  const HWND bar = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | SBS_HORZ, 10, 20, 200, 15, behind, 0, 0, nullptr);
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1099, 100, 500, 0};
  SetScrollInfo(bar, SB_CTL, &info, false);
  SetScrollBarState(bar, kStateNormal);
  Rect first, second, thumb, track;
  // The stored state is still normal; the inactive one comes from the window's place behind the
  // other.
  EXPECT_EQ(ComputeScrollBarParts(bar, true, &first, &second, &thumb, &track, nullptr), kStateInactive);
  EXPECT_TRUE(TbRectIsEmpty(&thumb));
  DrawCustomScrollBar(bar, true);
  // The first arrow covers 10 to 25 across and 20 to 35 down, so this is its middle, where the
  // arrow itself is drawn.
  const uint32_t pixel = DrawSurfacePixel(back.port->surface, 17, 27) & 0xFFFFFF;
  EXPECT_EQ(pixel, EntryPixel(91));  // the arrow painted in the pen colour
  EXPECT_EQ(DrawSurfacePixel(back.port->surface, 110, 27) & 0xFFFFFF, EntryPixel(89));  // no thumb

  CustomControlContext context{};
  context.childKind = kChildScrollBar;
  MoveTo(110, 27);
  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
  WinScriptButton(TimeMilliseconds() + 10, WinButton::kLeft, false);
  // The click is taken as handled although the bar is inactive, and no scroll message may reach
  // the window.
  EXPECT_TRUE(HandleCustomControlClick(bar, true, &context));
  EXPECT_TRUE(context.handled);
  // Lets waiting messages through first, so that a posted WM_HSCROLL would be seen by the check.
  Drain();
  EXPECT_TRUE(Received(behind, WM_HSCROLL).empty());
}

// An arrow's face is entry 92 at rest, 93 under the mouse and 94 when pressed; the thumb differs
// only at rest, with 90.
TEST_F(ScrollBars, ACustomBarIsDrawnInTheStateColours) {
  struct Look {
    int32_t state;
    int32_t firstFace, secondFace, thumbFace;
  };
  const Look looks[] = {
      {kStateNormal, 92, 92, 90},        {kStateOverFirst, 93, 92, 90},     {kStateOverSecond, 92, 93, 90},
      {kStateOverThumb, 92, 92, 93},     {kStateFirstPressed, 94, 92, 90},  {kStateSecondPressed, 92, 94, 90},
      {kStateThumbDragged, 92, 92, 94},
  };
  // Position 500 puts the thumb at 101 to 118 across, so 110 lies on it and 150 on the bare track.
  // The points 12 and 207 are near the arrows' corners, clear of the arrow drawing.
  const HWND bar = Bar(true, 10, 20, 200, 15, 1099, 100, 500);
  for (const Look& look : looks) {
    SetScrollBarState(bar, look.state);
    DrawCustomScrollBar(bar, true);
    EXPECT_EQ(Pixel(12, 22), EntryPixel(look.firstFace)) << look.state;
    EXPECT_EQ(Pixel(207, 22), EntryPixel(look.secondFace)) << look.state;
    EXPECT_EQ(Pixel(110, 27), EntryPixel(look.thumbFace)) << look.state;
    EXPECT_EQ(Pixel(150, 27), EntryPixel(89)) << look.state;  // the track
    EXPECT_EQ(Pixel(10, 27), EntryPixel(91)) << look.state;   // the frame
  }
  // Hidden bars are not drawn at all.
  TbPortCurrentSet(record_.port);
  // The port is erased to white, so a pixel still white afterwards proves that nothing was
  // painted.
  const Rect all{0, 0, 300, 400};
  TbRectErase(&all);
  SetScrollBarState(bar, kStateHiddenActive);
  DrawCustomScrollBar(bar, true);
  EXPECT_EQ(Pixel(110, 27), 0xFFFFFFu);
}

TEST_F(ScrollBars, StatesLiveOnlyWhileCustomDrawingIsOn) {
  const HWND bar = Bar(true, 10, 20, 200, 15, 100, 10);
  // The state is stored with an added constant, so a missing property, which reads as 0, or a
  // foreign value such as 7 is told apart from a real state.
  EXPECT_EQ(GetProp(bar, kControlStateProp), uintptr_t(kStateNormal + 0x4B535478u));
  EXPECT_TRUE(IsValidControlState(GetScrollBarState(bar)));
  SetCustomDrawing(false);
  SetScrollBarState(bar, kStateNormal);
  EXPECT_EQ(GetProp(bar, kControlStateProp), 0u);
  EXPECT_FALSE(IsValidControlState(GetScrollBarState(bar)));
  SetProp(bar, kControlStateProp, 7);  // not state + 'KSTx'
  EXPECT_FALSE(IsValidControlState(GetScrollBarState(bar)));
}

// Enabling sets the state to normal or inactive, except during a drag, where changing it would
// lose the held thumb.
TEST_F(ScrollBars, EnablingACustomBarChangesItsStateUnlessTheThumbIsHeld) {
  const HWND bar = Bar(true, 10, 20, 200, 15, 1099, 100);
  EnableScrollBarControl(&record_, bar, kAxisHorizontal, 0);
  EXPECT_EQ(GetScrollBarState(bar), kStateInactive);
  EnableScrollBarControl(&record_, bar, kAxisHorizontal, kScrollBarEnable);
  EXPECT_EQ(GetScrollBarState(bar), kStateNormal);
  SetScrollBarState(bar, kStateThumbDragged);
  EnableScrollBarControl(&record_, bar, kAxisHorizontal, 0);
  EXPECT_EQ(GetScrollBarState(bar), kStateThumbDragged);
  EXPECT_FALSE(IsWindowVisible(bar));  // custom bars stay hidden

  SetCustomDrawing(false);
  const HWND plain = Bar(true, 10, 40, 200, 15, 1099, 100);
  // Visibility and enabling are separate flags: the first call shows the bar but, lacking the
  // enable flag, disables it; the second does the reverse.
  EnableScrollBarControl(&record_, plain, kAxisHorizontal, kScrollBarApplyShow | kScrollBarShow);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_FALSE(IsWindowEnabled(plain));
  EnableScrollBarControl(&record_, plain, kAxisHorizontal, kScrollBarApplyShow | kScrollBarEnable);
  EXPECT_FALSE(IsWindowVisible(plain));
  EXPECT_TRUE(IsWindowEnabled(plain));
}

TEST_F(ScrollBars, CreatedBarsAreHiddenWhileCustomDrawn) {
  for (const bool custom : {true, false}) {
    SetCustomDrawing(custom);
    // The new bar takes its place from the scratch rectangle, so that has to be set first. The 120
    // is a height, not a bottom edge: the bar runs from 30 to 150.
    SetScratchRect(5, 30, 100, 120);
    const HWND bar = CreateScrollBarControl(record_.port, 0);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(IsWindowVisible(bar), !custom);
    EXPECT_NE(GetWindowLongPtr(bar, GWL_STYLE) & SBS_VERT, 0);
    EXPECT_EQ(IsValidControlState(GetScrollBarState(bar)), custom);
    RECT rect;
    GetWindowRect(bar, &rect);
    // Window rectangles are in screen coordinates, so the parent's origin is taken off.
    EXPECT_EQ(rect.left - origin_.x, 5);
    EXPECT_EQ(rect.top - origin_.y, 30);
    EXPECT_EQ(rect.bottom - rect.top, 120);
  }
}

TEST_F(ScrollBars, SwitchingTheDrawingShowsOrHidesTheMainWindowsBars) {
  // Puts the previous track window back when the test ends, even through a failed ASSERT. The
  // member is initialised before the constructor's body runs, so it holds the old pointer.
  struct TracksWindow {
    WindowRecord* saved = gTrackWindow;
    explicit TracksWindow(WindowRecord* record) { gTrackWindow = record; }
    ~TracksWindow() { gTrackWindow = saved; }
  } tracks(&record_);
  const HWND vertical = Bar(false, 380, 0, 15, 200, 100, 10);
  const HWND horizontal = Bar(true, 0, 280, 200, 15, 100, 10);
  SetScrollBarState(horizontal, kStateHiddenActive);

  // The setting is changed first; the switch then brings bars that already exist into line with
  // it.
  SetCustomDrawing(false);
  SwitchScrollBarDrawing(true);  // the system draws them now
  EXPECT_TRUE(IsWindowVisible(vertical));
  EXPECT_TRUE(IsWindowVisible(horizontal));
  EXPECT_FALSE(IsValidControlState(GetScrollBarState(vertical)));

  ShowWindow(horizontal, SW_HIDE);
  SetCustomDrawing(true);
  SwitchScrollBarDrawing(false);  // and the program again
  EXPECT_FALSE(IsWindowVisible(vertical));
  // Going back to custom drawing turns what the system showed into a state: a visible bar becomes
  // normal and a hidden one inactive.
  EXPECT_EQ(GetScrollBarState(vertical), kStateNormal);
  EXPECT_EQ(GetScrollBarState(horizontal), kStateInactive);  // it was not shown
}

TEST_F(ScrollBars, ACustomSizeBoxIsPaintedInSchemeColours) {
  EnsureSizeBox(&record_);
  const HWND box = record_.sizeGrip;
  ASSERT_NE(box, 0u);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(box, GWLP_WNDPROC)), SizeBoxWindowProc);
  // The box is painted by a message, so the queue is emptied before its pixels are read.
  Drain();
  TbPort* port = TbPortFromHwnd(box);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(DrawSurfacePixel(port->surface, 0, 0) & 0xFFFFFF, EntryPixel(73));  // the frame
  EXPECT_EQ(DrawSurfacePixel(port->surface, 5, 5) & 0xFFFFFF, EntryPixel(92));  // the face

  SetCustomDrawing(false);
  // A second call keeps the box and only swaps its window procedure, giving the painting back to
  // the system's own.
  EnsureSizeBox(&record_);
  EXPECT_EQ(record_.sizeGrip, box);  // made once
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(box, GWLP_WNDPROC)), gOriginalSizeBoxProc);
}

}  // namespace
