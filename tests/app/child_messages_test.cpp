// The document and floating windows' messages beyond keys and activation:
// the shapes a window keeps while its frame is dragged (whole rows, whole
// strips, a plug-in editor no larger than its editor) and its tracking
// sizes, a floating window made from a template with its items.
#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/window_procedures.h"
#include "app/window_sizing.h"
#include "audiofiles/jukebox_files.h"
#include "platform/bytes.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/win_keys.h"
#include "editors/hover_state.h"
#include "tests/app/menu_fixture.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/numeric_entry.h"
#include "ui/screen_display.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/cursors.h"
#include "ui/window_dialog_templates.h"
#include "ui/window_layout.h"
#include "ui/window_size_limits.h"
#include "windows/transport_size.h"

namespace {

// Checks window behaviour at two levels: the sizing functions are given lengths and rectangles
// directly, and the window procedures are given real window messages on windows the fixtures make.
// The message tests put globals such as gStyle, gResumeTick, gModalActive or gEventRecord into a
// known state, send a message or move a window, then read the message's structure, the window or
// the same globals. Time moves by a virtual clock, and scripted buttons and keys are pumped before
// the message that depends on them. The globals outlive a test, so fixtures or tests put them
// back.
int32_t Height(const RECT& r) { return r.bottom - r.top; }
int32_t Width(const RECT& r) { return r.right - r.left; }

// The 300 x 200 start is asked to become 200 x 80. Dragging the left edge keeps right at 400, so
// left becomes 400 - 200 = 200. The axis that is not dragged is resized too, from its top or left:
// bottom becomes 50 + 80 = 130.
TEST(WindowSizing, TheDraggedEdgeMovesAndTheOppositeOneStays) {
  const RECT start{100, 50, 400, 250};  // left, top, right, bottom
  const struct {
    WPARAM edge;
    RECT moved;
  } cases[] = {
      {WMSZ_LEFT, {200, 50, 400, 130}},        {WMSZ_RIGHT, {100, 50, 300, 130}},
      {WMSZ_TOP, {100, 170, 300, 250}},        {WMSZ_BOTTOM, {100, 50, 300, 130}},
      {WMSZ_TOPLEFT, {200, 170, 400, 250}},    {WMSZ_TOPRIGHT, {100, 170, 300, 250}},
      {WMSZ_BOTTOMLEFT, {200, 50, 400, 130}},  {WMSZ_BOTTOMRIGHT, {100, 50, 300, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    RECT r = start;
    ResizeAtDraggedEdge(&r, c.edge, 200, 80);
    EXPECT_EQ(r.left, c.moved.left);
    EXPECT_EQ(r.top, c.moved.top);
    EXPECT_EQ(r.right, c.moved.right);
    EXPECT_EQ(r.bottom, c.moved.bottom);
  }
  RECT r = start;
  ResizeAtDraggedEdge(&r, WMSZ_TOPLEFT, -1, -1);
  EXPECT_EQ(r.left, start.left);
  EXPECT_EQ(r.bottom, start.bottom);
  EXPECT_EQ(r.top, start.top) << "a negative size leaves its axis alone";
}

// The length beyond the fixed part is rounded to the nearest row, halves upwards: 66 leaves 6 of
// 14 and falls back to 60, 67 leaves 7 and becomes 74. A length below the fixed part, such as 30,
// gives the fixed part with no rows.
TEST(WindowSizing, TheTracksWindowKeepsWholeRowsTakingARowOnceHalfOfItShows) {
  // Fixed part 60 (header, scroll bar, frame), rows of 14.
  const struct {
    int32_t dragged, kept;
  } cases[] = {
      {60, 60}, {66, 60}, {67, 74}, {74, 74}, {80, 74}, {81, 88}, {200, 200}, {206, 200}, {207, 214}, {30, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragged);
    EXPECT_EQ(SnapToTrackRows(c.dragged, 60, 14), c.kept);
  }
  EXPECT_EQ(SnapToTrackRows(123, 60, 0), 123) << "no row height, no snapping";
}

// Unlike the track rows, a partly shown row is dropped however much of it shows: 72 - 41 = 31 is
// still one row, 57, and 32 makes two, 73. Even 20, less than the fixed part, is raised to one
// row.
TEST(WindowSizing, TheSectionsWindowKeepsWholeRowsAndAtLeastOne) {
  // Fixed part 41, rows of 16.
  const struct {
    int32_t dragged, kept;
  } cases[] = {{20, 57}, {41, 57}, {57, 57}, {72, 57}, {73, 73}, {88, 73}, {89, 89}, {300, 297}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragged);
    EXPECT_EQ(SnapToSectionRows(c.dragged, 41, 16), c.kept);
  }
}

// Strips are cut down to whole ones: 359 - 10 = 349 holds four strips of 70, giving 290, and 360
// holds five. Below four strips the minimum takes over, so 100 also gives 290.
TEST(WindowSizing, TheAlternativeMixerKeepsWholeStripsAndTheFewestItMustShow) {
  // Frame 10, strips of 70; two aux busses and the master beside one main
  // channel at least: four strips.
  const struct {
    int32_t dragged, kept;
  } cases[] = {{100, 290}, {290, 290}, {359, 290}, {360, 360}, {429, 360}, {430, 430}, {1000, 990}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragged);
    EXPECT_EQ(SnapToMixerStrips(c.dragged, 10, 70, 4), c.kept);
  }
}

// The start is 400 x 300, too large both ways. The corner away from the drag is the anchor: at the
// top left, left becomes 500 - 300 = 200 and top 350 - 200 = 150. For a plain edge the other axis
// is cut as well, keeping its left or top.
TEST(WindowSizing, APluginEditorIsKeptNoLargerThanItsEditorAtTheDraggedEdge) {
  // At most 300 x 200; start 100, 50 to 500, 350.
  const struct {
    WPARAM edge;
    RECT kept;
  } cases[] = {
      {WMSZ_BOTTOMRIGHT, {100, 50, 400, 250}},
      {WMSZ_TOPLEFT, {200, 150, 500, 350}},
      {WMSZ_RIGHT, {100, 50, 400, 250}},
      {WMSZ_TOP, {100, 150, 400, 350}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    RECT r{100, 50, 500, 350};
    LimitAtDraggedEdge(&r, c.edge, 300, 200);
    EXPECT_EQ(r.left, c.kept.left);
    EXPECT_EQ(r.top, c.kept.top);
    EXPECT_EQ(r.right, c.kept.right);
    EXPECT_EQ(r.bottom, c.kept.bottom);
  }
  RECT small{10, 10, 110, 60};
  LimitAtDraggedEdge(&small, WMSZ_BOTTOMRIGHT, 300, 200);
  EXPECT_EQ(small.right, 110);
  EXPECT_EQ(small.bottom, 60) << "a smaller window stays as dragged";
}

// The window procedures on live windows: the rectangle WM_SIZING carries is
// reshaped for the kind at the dragged edge.
class ChildSizing : public MenuFixture {
 protected:
  // The whole style record and both metrics are copied first, since the tests overwrite them and
  // TearDown must give later tests the old values.
  void SetUp() override {
    MenuFixture::SetUp();
    std::memcpy(savedStyle_, gStyle, sizeof gStyle);
    savedScreen_ = gScreenRect;
    savedScrollBarWidth_ = gScrollBarWidth;
    // Rect is given as top, left, bottom, right, so this screen is 1280 wide and 800 high; the
    // tracking size test counts on that width.
    gScreenRect = Rect{0, 0, 800, 1280};
    gScrollBarWidth = 15;
  }
  void TearDown() override {
    std::memcpy(gStyle, savedStyle_, sizeof gStyle);
    gScreenRect = savedScreen_;
    gScrollBarWidth = savedScrollBarWidth_;
    MenuFixture::TearDown();
  }
  // The offset counts bytes into the style record, and the value goes in as two bytes in the
  // machine's own order. memcpy avoids any need for alignment; the offset is not checked, so it
  // must leave room for both bytes.
  static void SetStyleWord(uint16_t offset, int16_t value) { std::memcpy(gStyle + offset, &value, 2); }
  // A client rectangle starts at 0, 0, so its right and bottom are its width and height. What
  // remains of the outer size is what borders and caption take on both sides together.
  static SIZE Frame(HWND window) {
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    return {Width(outer) - client.right, Height(outer) - client.bottom};
  }

  uint8_t savedStyle_[kStyleRecordBytes];
  Rect savedScreen_{};
  int16_t savedScrollBarWidth_ = 0;
};

TEST_F(ChildSizing, TheTracksWindowsDraggedEdgeStopsAtAWholeRow) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  SetStyleWord(kStyleTrackListTop, 40);
  SetStyleWord(kStyleTrackRowHeight, 20);
  // The part that holds no rows is the list's top, 40, the scroll bar, 15, and the frame's height,
  // because WM_SIZING carries the outer rectangle.
  const int32_t fixed = 40 + 15 + Frame(tracks->window).cy;
  for (const WPARAM edge : {WMSZ_BOTTOM, WMSZ_TOP, WMSZ_BOTTOMRIGHT, WMSZ_TOPLEFT}) {
    SCOPED_TRACE(edge);
    // The rows get 71 pixels. The 11 beyond three rows of 20 is over half a row, so a fourth is
    // taken and the window grows to fixed + 80.
    RECT wanted{10, 100, 310, 100 + fixed + 3 * 20 + 11};  // three rows and more than half a row
    SendMessage(tracks->window, WM_SIZING, edge, LPARAM(&wanted));
    EXPECT_EQ(Height(wanted), fixed + 4 * 20);
    EXPECT_EQ(Width(wanted), 300);
    // When a top edge is dragged the bottom is the anchor and must still be where the wanted
    // rectangle put it, at 100 + fixed + 71; otherwise the top must still be 100.
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT;
    EXPECT_EQ(top ? wanted.bottom : wanted.top, top ? 100 + fixed + 71 : 100) << "the other edge stays";
    EXPECT_EQ(gSizingState, kSizingDragging);
  }
  // The messages are sent without a real drag, so nothing here ends it; the state is cleared by
  // hand before other tests run.
  gSizingState = 0;
}

TEST_F(ChildSizing, AResizedTracksWindowsBarsFollowItsNewSize) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  tracks->control1 = CreateScrollBarControl(tracks->port, 0);
  tracks->control2 = CreateScrollBarControl(tracks->port, 1);
  // Two sizes are tried so that bars merely left where the first resize put them would fail the
  // second.
  for (const SIZE content : {SIZE{300, 200}, SIZE{520, 350}}) {
    SCOPED_TRACE(content.cx);
    const SIZE frame = Frame(tracks->window);
    // SetWindowPos takes an outer size, so the frame is added to make the client area exactly the
    // wanted content.
    SetWindowPos(tracks->window, 0, 0, 0, content.cx + frame.cx, content.cy + frame.cy, SWP_NOMOVE | SWP_NOZORDER);
    // The vertical bar along the right edge down to the horizontal one,
    // which runs along the bottom up to it.
    RECT vertical{}, horizontal{};
    GetWindowRect(tracks->control1, &vertical);
    GetWindowRect(tracks->control2, &horizontal);
    POINT corners[4] = {{vertical.left, vertical.top}, {vertical.right, vertical.bottom},
                        {horizontal.left, horizontal.top}, {horizontal.right, horizontal.bottom}};
    // The bars' rectangles are in screen coordinates. Mapping them from window 0, the screen,
    // makes them comparable with the client size.
    MapWindowPoints(0, tracks->window, corners, 4);
    EXPECT_EQ(corners[1].x, content.cx);
    EXPECT_EQ(corners[0].x, content.cx - 15);
    // The vertical bar overlaps the horizontal one by a pixel: with a content height of 200 it
    // ends at 186, while the horizontal bar starts at 185.
    EXPECT_EQ(corners[1].y, content.cy - 15 + 1);
    EXPECT_EQ(corners[3].y, content.cy);
    EXPECT_EQ(corners[2].y, content.cy - 15);
    EXPECT_EQ(corners[3].x, content.cx - 15);
  }
}

TEST_F(ChildSizing, TrackingSizesAreTheKindsContentLimitsPlusTheFrame) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  WindowRecord* tracks = MakeWindow(kKindTracks);
  SetStyleWord(kStyleTrackListTop, 40);
  SetStyleWord(kStyleTrackRowHeight, 20);
  // With the list's top at 40 and rows of 20, the least height of the Tracks window is 40, with no
  // row showing. The greatest is 40 + 31 * 20 + 15 + 1 = 676.
  const struct {
    WindowRecord* record;
    POINT least, most;  // content sizes
  } cases[] = {
      {markers, {95, 77}, {500, 800}},
      // The top of row 1; the top of row 32, the scroll bar and a pixel.
      {tracks, {79, 40}, {1280, 40 + 31 * 20 + 15 + 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record->kind);
    // The structure starts at zero and is sent directly, so the sizes read back are those the
    // window procedure wrote.
    MINMAXINFO info{};
    SendMessage(c.record->window, WM_GETMINMAXINFO, 0, LPARAM(&info));
    const SIZE frame = Frame(c.record->window);
    EXPECT_EQ(info.ptMinTrackSize.x, c.least.x + frame.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, c.least.y + frame.cy);
    EXPECT_EQ(info.ptMaxTrackSize.x, c.most.x + frame.cx);
    EXPECT_EQ(info.ptMaxTrackSize.y, c.most.y + frame.cy);
  }
}

TEST_F(ChildSizing, AResizedWindowIsDrawnAtOnce) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  SetWindowPos(markers->window, 0, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT pending{};
  // No messages are pumped after the resize, so a paint still waiting would show here; it must
  // have been done inside SetWindowPos.
  EXPECT_FALSE(GetUpdateRect(markers->window, &pending, false)) << "nothing left waiting for a paint";
}

TEST_F(ChildSizing, NoTrackingSizesWhileTheWindowOverviewShows) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  gOverviewState = 1;
  MINMAXINFO info{};
  // The values 1 and 2 are marks that no real limit would match; finding them unchanged shows the
  // handler wrote nothing.
  info.ptMaxTrackSize = {1, 2};
  SendMessage(markers->window, WM_GETMINMAXINFO, 0, LPARAM(&info));
  gOverviewState = 0;
  EXPECT_EQ(info.ptMaxTrackSize.x, 1);
  EXPECT_EQ(info.ptMaxTrackSize.y, 2);
}

// The holds of the stacking order: a plug-in editor keeps its z-order for
// 600 ticks after the frame's state changed, unless the user presses a
// button in the program; a press anywhere ends the holds.
class StackingHolds : public MenuFixture {
 protected:
  void TearDown() override {
    // Zero in either tick means that no hold is running, which is also what a press leaves behind.
    gFrameStateChangeTick = gResumeTick = 0;
    gInBackground = 0;
    MenuFixture::TearDown();
  }
  // There are 60 ticks in a second and the clock takes microseconds. The division rounds down, so
  // 10 ticks would give 166666, just short of the tenth; the added 1 carries it over.
  static void AdvanceTicks(uint32_t ticks) { TimeAdvanceVirtual(uint64_t(ticks) * 1000000 / 60 + 1); }
};

TEST_F(StackingHolds, APluginEditorKeepsItsPlaceFor600TicksAfterTheFramesStateChanged) {
  const struct {
    uint32_t after;
    uint16_t background;
    bool buttonDown;
    bool held;
  } cases[] = {
      {10, 0, false, true},  {599, 0, false, true}, {600, 0, false, false}, {900, 0, false, false},
      {10, 0, true, false},  // the user's own press moves it
      {10, 1, true, true},   // a press elsewhere while the program is in the background does not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.after << " ticks, background " << c.background << ", button "
                                    << c.buttonDown);
    WindowRecord* editor = MakeWindow(kKindPluginEditor);
    MakeWindow(kKindMarkers);
    // The Markers window is made second to lie above the editor. If the editor were already on
    // top, the request to raise it would prove nothing.
    ASSERT_NE(GetTopWindow(frame_), editor->window);
    AdvanceTicks(5);
    gFrameStateChangeTick = TbTicks();
    AdvanceTicks(c.after);
    gInBackground = c.background;
    // The button is set in the scripted input rather than by a message to a window, since a press
    // message would itself clear the stamp and end the hold.
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, c.buttonDown);
    Pump();
    // Leaving out SWP_NOZORDER makes this a pure request to come to the top, and a held editor
    // stays below despite it.
    SetWindowPos(editor->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(frame_) != editor->window, c.held);
    // The button is released so that the next case starts with it up.
    WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
    Pump();
  }
}

TEST_F(StackingHolds, APressInAWindowOrOnAFrameEndsTheHolds) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  const UINT presses[] = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_NCLBUTTONDOWN};
  for (const UINT press : presses) {
    SCOPED_TRACE(press);
    gFrameStateChangeTick = 77;
    // For the press on the frame the resume tick starts at 0 already, so that case tests the
    // clearing of the frame state tick alone.
    gResumeTick = press == WM_NCLBUTTONDOWN ? 0 : 99;
    SendMessage(markers->window, press, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(gFrameStateChangeTick, 0u);
    EXPECT_EQ(gResumeTick, 0u);
  }
  gModalActive = 1;
  gFrameStateChangeTick = 77;
  SendMessage(markers->window, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  // This fixture's TearDown does not touch gModalActive, so the test clears it itself.
  gModalActive = 0;
  EXPECT_EQ(gFrameStateChangeTick, 0u) << "even while a modal operation runs";
}

TEST_F(StackingHolds, APluginEditorTakingTheFocusBecomesTheActivatedWindow) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  WindowRecord* editor = MakeWindow(kKindPluginEditor);
  gLastActivatedPort = markers->port;
  // The bit is set beforehand so that finding it cleared shows the Markers window's deactivation
  // really ran.
  gActivationRefreshBits = 0x08;
  SendMessage(editor->window, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(gLastActivatedPort, editor->port);
  EXPECT_EQ(gActivationRefreshBits & 0x08, 0) << "the Markers window was deactivated";
}

// Scrolling begins the editors' hover state: the wheel and every scroll-bar
// request but the end of a scroll, which only counts its time again.
class HoverByScrolling : public MenuFixture {
 protected:
  void TearDown() override {
    SetHoverState(0, 0);
    MenuFixture::TearDown();
  }
  static void AdvanceTicks(uint32_t ticks) { TimeAdvanceVirtual(uint64_t(ticks) * 1000000 / 60 + 1); }
  static HWND MakeBar(HWND parent, int32_t position) {
    const HWND bar = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 280, 0, 16, 180,
                                    parent, 0, 0, nullptr);
    // The last position a bar can take is its maximum less its page plus one, here 100 - 10 + 1 =
    // 91.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 10, position, position};
    SetScrollInfo(bar, SB_CTL, &info, false);
    return bar;
  }
};

TEST_F(HoverByScrolling, TheWheelAndTheBarsBeginItAndTheEndOfAScrollOnlyRestartsItsTime) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  const HWND bar = MakeBar(markers->window, 40);
  POINT inside{30, 30};
  // Wheel messages carry the pointer in screen coordinates, unlike button messages, so the client
  // point is converted before it goes into lParam.
  ClientToScreen(markers->window, &inside);
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool begins;
  } cases[] = {
      {WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), MAKELPARAM(inside.x, inside.y), true},
      {WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(inside.x, inside.y), true},
      {WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(bar), true},
      {WM_HSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0, true},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), LPARAM(bar), true},
      {WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(bar), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << LOWORD(c.wParam));
    // Each case starts with the state off and its time long past. The check that hovering is
    // inactive makes sure a later positive answer comes from the message.
    SetHoverState(0, 0);
    AdvanceTicks(300);
    ASSERT_FALSE(IsHoverActive());
    SendMessage(markers->window, c.message, c.wParam, c.lParam);
    // The state being on and hovering being active are separate: after SB_ENDSCROLL the state
    // stays off, yet IsHoverActive is true because the start tick is fresh.
    EXPECT_EQ(IsHoverStateOn(), c.begins);
    EXPECT_EQ(HoverStateStartTick(), TbTicks()) << "its time counts from now";
    EXPECT_TRUE(IsHoverActive());
  }
}

TEST_F(HoverByScrolling, AListsVerticalBarMovesByLineAndPageWithinItsRange) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  const HWND bar = MakeBar(markers->window, 40);  // 0 to 100, a page of 10
  // Each step starts from the position the one before it left. From 90 a page down stops at 91,
  // the furthest position, and a further line down does not move it; the end of a scroll changes
  // nothing.
  const struct {
    uint16_t request;
    int32_t value;
  } steps[] = {
      {SB_LINEDOWN, 41}, {SB_LINEUP, 40},   {SB_PAGEDOWN, 50}, {SB_PAGEUP, 40},   {SB_PAGEDOWN, 50},
      {SB_PAGEDOWN, 60}, {SB_PAGEDOWN, 70}, {SB_PAGEDOWN, 80}, {SB_PAGEDOWN, 90}, {SB_PAGEDOWN, 91},
      {SB_LINEDOWN, 91}, {SB_ENDSCROLL, 91},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request);
    SendMessage(markers->window, WM_VSCROLL, MAKEWPARAM(step.request, 0), LPARAM(bar));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), step.value);
  }
}

// Shift and Control show at once what a press would do: the pointer is
// chosen again (the arrow while no tool chooses one), only while the user
// interface runs undisturbed.
class ModifierKeys : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    savedStateBits_ = gAppStateBits;
    // The pointer is chosen again only once this bit is set, so it is on by default and a case can
    // switch it off.
    gAppStateBits |= kAppStateUiStarted;
  }
  void TearDown() override {
    gAppStateBits = savedStateBits_;
    gModalActive = gBeepPending = 0;
    MenuFixture::TearDown();
  }
  uint8_t savedStateBits_ = 0;
};

TEST_F(ModifierKeys, ShiftAndControlChooseThePointerAgain) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  // The last three cases each spoil one condition for a key that otherwise works: the interface
  // not started, a modal operation running, or a beep pending. The letter A shows that other keys
  // leave the pointer alone.
  const struct {
    UINT message;
    WPARAM key;
    bool started, modal, beep;
    bool chosen;
  } cases[] = {
      {WM_KEYUP, VK_SHIFT, true, false, false, true},     {WM_KEYUP, VK_CONTROL, true, false, false, true},
      {WM_KEYDOWN, VK_SHIFT, true, false, false, true},   {WM_KEYUP, 'A', true, false, false, false},
      {WM_KEYUP, VK_SHIFT, false, false, false, false},   {WM_KEYUP, VK_SHIFT, true, true, false, false},
      {WM_KEYUP, VK_SHIFT, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " key " << c.key);
    // The I-beam is put up first so that choosing the arrow changes the handle; with the arrow
    // already showing, the comparison below could not tell.
    SetCursorKind(kCursorIBeam);
    const HCURSOR before = GetCursor();
    gAppStateBits = uint8_t(c.started ? (gAppStateBits | kAppStateUiStarted) : (gAppStateBits & ~kAppStateUiStarted));
    gModalActive = c.modal ? 1 : 0;
    gBeepPending = c.beep ? 1 : 0;
    SendMessage(editor->window, c.message, c.key, 1);
    // Both flags are cleared before the check and the next case, so no case inherits them.
    gModalActive = gBeepPending = 0;
    EXPECT_EQ(GetCursor() != before, c.chosen);
  }
}

TEST_F(ModifierKeys, AltWithAPressIsTheOptionKeyAndControlFollowsThePress) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  // A right press counts as Control while Alt is up, but with Alt down it is Option alone. A left
  // press has Control when its key flags contain MK_CONTROL, whether or not Alt adds Option.
  const struct {
    UINT message;
    bool alt;
    WPARAM keys;
    bool option, control;
  } cases[] = {
      {WM_LBUTTONDOWN, false, 0, false, false},         {WM_RBUTTONDOWN, false, 0, false, true},
      {WM_LBUTTONDOWN, true, MK_CONTROL, true, true},  {WM_RBUTTONDOWN, true, 0, true, false},
      {WM_LBUTTONDOWN, true, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << (c.alt ? " alt" : "") << " keys " << c.keys);
    // The key flags of a mouse message have no bit for Alt, so Alt must be really down in the
    // scripted keyboard and pumped through before the press is sent.
    WinScriptKey(TimeMilliseconds(), VK_MENU, c.alt, 0);
    Pump();
    gEventRecord = {};
    SendMessage(markers->window, c.message, c.keys, MAKELPARAM(20, 20));
    EXPECT_EQ((gEventRecord.modifiers & kModifierOption) != 0, c.option);
    EXPECT_EQ((gEventRecord.modifiers & kModifierControl) != 0, c.control);
  }
  // The last case leaves Alt down, and it would colour the presses of later tests.
  WinScriptKey(TimeMilliseconds(), VK_MENU, false, 0);
  Pump();
}

// A floating window made from a template has the template's items as its
// child controls, there already when its procedure first hears of it.
class FloatingTemplates : public MenuFixture {
 protected:
  // The resource file is built once for the whole suite, after the base fixture has set up what it
  // needs; TearDownTestSuite goes the other way and closes it first.
  static void SetUpTestSuite() {
    MenuFixture::SetUpTestSuite();
    templates_ = CreateResourceFile(MakeTestFolder("floating_templates") + "/templates");
    ASSERT_NE(templates_, -1);
    AddResource(FourCC("KDLG"), kTemplate,
                DialogTemplateBytes("Record Loop", {{3, DialogItemKind::kStaticText, {10, 10, 30, 150}, "Takes"},
                                                    {5, DialogItemKind::kButton, {40, 10, 64, 90}, "Stop"}}));
    AddResource(FourCC("KDLG"), kKindKeyboard, DialogTemplateBytes("Keyboard", {}));
    AddResource(FourCC("KDLG"), kKindArpeggiatorOptions, DialogTemplateBytes("Arpeggiator", {}));
  }
  static void TearDownTestSuite() {
    if (templates_ != -1) TbResourceFileClose(templates_);
    templates_ = -1;
    MenuFixture::TearDownTestSuite();
  }
  void SetUp() override {
    MenuFixture::SetUp();
    // The templates' file is made current before each test, so that lookups in the current
    // resource file find them.
    TbResourceFileUse(templates_);
  }
  static constexpr int16_t kTemplate = 462;
  static inline int16_t templates_ = -1;
};

TEST_F(FloatingTemplates, AFloatingWindowFromATemplateHasItsItems) {
  // The record lives on the test's stack, so the window must be destroyed and the global pointer
  // cleared before the test returns.
  WindowRecord record;
  // Starting at -1 makes noErr below proof that the call wrote a status.
  OSErr status = -1;
  const HWND window = CreateFloatingWindow(&gRecordLoopWindow, &record, kTemplate, kKindRecordLoop, &status);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(status, noErr);
  const struct {
    int32_t id;
    const char* className;
    const char* text;
  } items[] = {{3, "Static", "Takes"}, {5, "Button", "Stop"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.id);
    const HWND control = GetDlgItem(window, item.id);
    ASSERT_NE(control, 0u);
    EXPECT_EQ(GetParent(control), window);
    char name[32], text[32];
    GetClassName(control, name, int32_t(sizeof name));
    GetWindowText(control, text, int32_t(sizeof text));
    EXPECT_STREQ(name, item.className);
    EXPECT_STREQ(text, item.text);
  }
  EXPECT_EQ(GetWindowKindProp(window), kKindRecordLoop);
  EXPECT_FALSE(IsWindowVisible(window)) << "shown by its own code";
  DestroyWindow(window);
  gRecordLoopWindow = nullptr;
}

TEST_F(FloatingTemplates, TheArpeggiatorOptionsOpenInsideTheKeyboardWindow) {
  WindowRecord keyboard, arpeggiator;
  const HWND keys = CreateFloatingWindow(&gKeyboardWindow, &keyboard, kKindKeyboard, kKindKeyboard);
  ASSERT_NE(keys, 0u);
  // The keyboard window is moved to 200, 150 so that the options window landing on it cannot be
  // mistaken for a default place near the screen's corner.
  SetWindowPos(keys, 0, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WindowRecord* holder = nullptr;
  const HWND options = CreateFloatingWindow(&holder, &arpeggiator, kKindArpeggiatorOptions, kKindArpeggiatorOptions);
  ASSERT_NE(options, 0u);
  POINT origin{0, 0};
  // The expected place is the top left of the keyboard's client area, inside its frame, not the
  // corner of its outer rectangle.
  ClientToScreen(keys, &origin);
  RECT placed;
  GetWindowRect(options, &placed);
  EXPECT_EQ(placed.left, origin.x);
  EXPECT_EQ(placed.top, origin.y);
  DestroyWindow(options);
  DestroyWindow(keys);
  gKeyboardWindow = nullptr;
}

TEST_F(FloatingTemplates, AFloatingWindowPaintsTheSchemesBackgroundAndKeepsItsPlaceAfterAResume) {
  WindowRecord record;
  const HWND window = CreateFloatingWindow(&gRecordLoopWindow, &record, kTemplate, kKindRecordLoop);
  ASSERT_NE(window, 0u);
  const HBRUSH saved = gClassBackgroundBrush;
  gClassBackgroundBrush = CreateSolidBrush(RGB(10, 20, 30));
  ShowWindow(window, SW_SHOWNA);
  // The erase and paint happen within this call, so the desktop can be read straight afterwards.
  RedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  POINT clear{350, 150};  // beside the items
  ClientToScreen(window, &clear);
  const std::vector<uint32_t> pixels = DesktopPixels();
  const int32_t width = GetSystemMetrics(SM_CXSCREEN);
  // The desktop is one row after another, so a pixel is at y * width + x. Red is in the high byte
  // here: 10, 20, 30 read as 0A, 14, 1E, although RGB itself keeps red in the low byte.
  EXPECT_EQ(pixels[size_t(clear.y) * size_t(width) + size_t(clear.x)] & 0xFFFFFF, 0x0A141Eu);
  DeleteObject(gClassBackgroundBrush);
  gClassBackgroundBrush = saved;

  RECT before;
  GetWindowRect(window, &before);
  TimeAdvanceVirtual(1000000);
  // The resume is stamped as now, which puts the following move inside the hold.
  gResumeTick = TbTicks();
  SetWindowPos(window, 0, before.left + 50, before.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT held;
  GetWindowRect(window, &held);
  EXPECT_EQ(held.left, before.left) << "a program move within 20 s of a resume is held";
  gResumeTick = 0;
  // The very same move succeeds once the tick is 0, which shows that the hold alone stopped the
  // first one.
  SetWindowPos(window, 0, before.left + 50, before.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(window, &held);
  EXPECT_EQ(held.left, before.left + 50);
  DestroyWindow(window);
  gRecordLoopWindow = nullptr;
}

// The About window draws its items itself over its picture: its item
// windows, made from its template like any floating window's, stay hidden.
using AboutItems = MenuFixture;

TEST_F(AboutItems, TheItemWindowsDoNotCoverWhatTheAboutWindowDraws) {
  const HWND about = CreateAboutWindow();
  ASSERT_NE(about, 0u);
  // An item must exist, or the loop below would have no windows to look at and would pass for
  // nothing.
  ASSERT_NE(GetDlgItem(about, 2), 0u);
  for (HWND item = GetWindow(about, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT))
    EXPECT_FALSE(IsWindowVisible(item)) << GetDlgCtrlID(item);
  ShowWindow(about, SW_SHOWNORMAL);
  // Children are redrawn as well, so an item window that was showing would paint over the text and
  // lower the count below.
  RedrawWindow(about, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The name and version are drawn in cyan over the backdrop.
  RECT area;
  GetWindowRect(about, &area);
  const std::vector<uint32_t> pixels = DesktopPixels();
  const int32_t width = GetSystemMetrics(SM_CXSCREEN);
  int32_t text = 0;
  for (int32_t y = std::max<int32_t>(area.top, 0); y < area.bottom; ++y)
    for (int32_t x = std::max<int32_t>(area.left, 0); x < std::min(area.right, width); ++x)
      if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0x00FFFF) ++text;
  // Pixels count only when exactly cyan, so blended edges of letters are left out; asking for more
  // than 20 keeps a stray pixel or two from passing as text.
  EXPECT_GT(text, 20);
  DestroyWindow(about);
  gAboutWindow = nullptr;
}

}  // namespace

// Keys and presses reaching a document window carry what the frame and the
// floating windows noted before them.
class KeysAndPressesCarry : public ModifierKeys {};

TEST_F(KeysAndPressesCarry, TheKeyAfterATransportCommandGivenWhileStoppedIsMarkedOnce) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  // The record is cleared before each character, so bit 16 of the message can come only from the
  // key just sent.
  const auto type = [&](char c) {
    gEventRecord = {};
    SendMessage(markers->window, WM_CHAR, WPARAM(c), 1);
    return (gEventRecord.message & (1u << 16)) != 0;
  };
  gTransportKeyFlags = kTransportKeyWhileStopped;
  // While a number is being typed, a digit belongs to it: the key is not marked and the transport
  // flag stays for the next key. With the entry off, a takes the mark and clears the flag, so b
  // gets none.
  gNumericEntry.flags = 1;
  EXPECT_FALSE(type('1')) << "a digit typed into a number";
  EXPECT_EQ(gTransportKeyFlags, kTransportKeyWhileStopped);
  gNumericEntry.flags = 0;
  EXPECT_TRUE(type('a'));
  EXPECT_EQ(gTransportKeyFlags, 0);
  EXPECT_FALSE(type('b'));
}

TEST_F(KeysAndPressesCarry, APressIsNotedAsTheLastClick) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  gFloatingClick = 0;
  SendMessage(markers->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(gFloatingClick, 1);
  gFloatingClick = 0;
  // The flag is left set here because the TearDown inherited from ModifierKeys clears it.
  gModalActive = 1;
  SendMessage(markers->window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(gFloatingClick, 0) << "nothing while a dialog runs";
}

// Maximising the Transport switches it between its full and compact forms.
TEST_F(KeysAndPressesCarry, MaximisingTheTransportSwitchesItsForm) {
  constexpr int16_t kCompactWidth = 240, kFullWidth = 485;
  uint8_t savedStyle[sizeof gStyle];
  std::memcpy(savedStyle, gStyle, sizeof gStyle);
  // The compact rectangle is four 16-bit fields in the order top, left, bottom, right. With left
  // 20 and right 260 its width is the 240 expected below, well apart from the full 485.
  StoreField<int16_t>(gStyle, kStyleTransportCompactRect, 10);
  StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 2, 20);
  StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 4, 81);
  StoreField<int16_t>(gStyle, kStyleTransportCompactRect + 6, 20 + kCompactWidth);
  StoreField<int16_t>(gStyle, kStyleTransportWidth, kFullWidth);
  WindowRecord* transport = MakeWindow(kKindTransport);
  const auto width = [&] {
    RECT client{};
    GetClientRect(transport->window, &client);
    return client.right;
  };
  SetTransportSize(false);
  ASSERT_EQ(width(), kFullWidth);
  SendMessage(transport->window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(width(), kCompactWidth);
  // The maximise command is used up by the change of form, so the window must not become zoomed;
  // that is also why the same command can switch it back.
  EXPECT_FALSE(IsZoomed(transport->window));
  SendMessage(transport->window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(width(), kFullWidth);
  std::memcpy(gStyle, savedStyle, sizeof gStyle);
}
