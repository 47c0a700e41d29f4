// Scrolling by wheel and scroll bar: wheel turns become steps (a short turn
// still one), the horizontal wheel and the shifted vertical wheel scroll
// the window under the pointer in time, and the time bar's arrows, pages
// and thumb move the view, and the scrolling mouse buttons scroll in time
// until they are let go or lose the capture.
#include <gtest/gtest.h>

#include "app/window_scrolling.h"
#include "editors/editor_time_axis.h"
#include "model/editors_hooks.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "app/program_shell.h"
#include "platform/win/manager/activation.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/input.h"
#include "ui/preference_settings.h"
#include "platform/win/manager/win_keys.h"
#include "tests/app/menu_fixture.h"

namespace {

int32_t gTracksValue = 0;
int32_t gEditorValue = 0;

class WindowScrolling : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    savedWindows_ = gWindows;
    savedEditors_ = gEditors;
    gWindows.GetTracksScrollValue = [] { return gTracksValue; };
    gWindows.SetTracksScrollValue = [](int32_t bars) { gTracksValue = bars; };
    gEditors.GetEditorScrollValue = [] { return gEditorValue; };
    gEditors.SetEditorScrollValue = [](int32_t value) { gEditorValue = value; };
    gTracksValue = gEditorValue = 100;
  }
  void TearDown() override {
    gWindows = savedWindows_;
    gEditors = savedEditors_;
    MenuFixture::TearDown();
  }
  static void Shift(bool down) {
    WinScriptKey(TimeMilliseconds(), VK_SHIFT, down, 0);
    Pump();
  }

  WindowsHooks savedWindows_;
  EditorsHooks savedEditors_;
};

TEST_F(WindowScrolling, WheelTurnsScrollTheWindowUnderThePointerInTime) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  MakeWindow(kKindSections);  // in front, but not under the pointer
  POINT inTracks{5, 150};  // left of the Sections window in front
  ClientToScreen(tracks->window, &inTracks);
  const LPARAM at = MAKELPARAM(inTracks.x, inTracks.y);
  const struct {
    UINT message;
    int16_t delta;
    bool shift;
    int32_t moved;  // 0: the wheel was not taken
  } cases[] = {
      {WM_MOUSEHWHEEL, 60, false, 1},  {WM_MOUSEHWHEEL, 240, false, 2}, {WM_MOUSEHWHEEL, -120, false, -1},
      {WM_MOUSEWHEEL, -120, false, 0},  // vertical: the Tracks window's rows are its own
      {WM_MOUSEWHEEL, -120, true, 1},   {WM_MOUSEWHEEL, 240, true, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delta << (c.shift ? " shifted" : ""));
    Shift(c.shift);
    gTracksValue = 100;
    const LRESULT taken = SendMessage(tracks->window, c.message, MAKEWPARAM(0, uint16_t(c.delta)), at);
    EXPECT_EQ(gTracksValue - 100, c.moved);
    if (c.moved != 0) EXPECT_EQ(taken, 1);
  }
  Shift(false);
  EXPECT_EQ(gEditorValue, 100);
}

TEST_F(WindowScrolling, TheTimeBarsArrowsPagesAndThumbMoveTheView) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  const HWND bar = CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | WS_VISIBLE, 0, 180, 300, 16, editor->window, 0,
                                  0, nullptr);
  ASSERT_NE(bar, 0u);
  editor->control2 = bar;  // the editor's time bar is its record's second control
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 1000, 10, 42, 42};
  SetScrollInfo(bar, SB_CTL, &info, false);
  const struct {
    uint16_t request;
    int32_t value;
  } cases[] = {
      {SB_LINEDOWN, 101}, {SB_LINEUP, 100}, {SB_PAGEDOWN, 110}, {SB_PAGEUP, 100}, {SB_THUMBPOSITION, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    SendMessage(editor->window, WM_HSCROLL, MAKEWPARAM(c.request, 0), LPARAM(bar));
    EXPECT_EQ(gEditorValue, c.value);
    EXPECT_EQ(gViewStartTick, EditorScrollToTick()) << "the view moves with the bar";
  }
  EXPECT_EQ(ScrollWindowToThumb(42, kKindGraphicEditor), 129);  // already there
  EXPECT_EQ(ScrollWindowToThumb(7, kKindMarkers), kErrNotHandled);
  // In the audio view an arrow steps 2^(level + 10) frames.
  const int16_t level = gEditorZoomLevel;
  SetEditorZoom(-3, 0.0);
  SendMessage(editor->window, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(bar));
  EXPECT_EQ(gEditorValue, 42 + (1 << 7));
  SetEditorZoom(level, 0.0);
  editor->control2 = 0;
}

TEST_F(WindowScrolling, TheScrollingButtonsScrollInTimeWhileHeld) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  POINT inTracks{50, 50};
  ClientToScreen(tracks->window, &inTracks);
  SetCursorPos(inTracks.x, inTracks.y);
  const HWND savedFrame = gFrameWindow;
  const int16_t savedButton = gHorizontalScrollButton;
  gFrameWindow = frame_;  // the frame's timer repeats the step
  const struct {
    int16_t setting;
    UINT down, up;
    uint16_t button;
    int32_t moved;  // 0: the button does not scroll
  } cases[] = {
      {1, WM_XBUTTONDOWN, WM_XBUTTONUP, 1, -1}, {1, WM_XBUTTONDOWN, WM_XBUTTONUP, 2, 1},
      {0, WM_MBUTTONDOWN, WM_MBUTTONUP, 0, -1}, {0, WM_XBUTTONDOWN, WM_XBUTTONUP, 1, 1},
      {0, WM_XBUTTONDOWN, WM_XBUTTONUP, 2, 0},  {-1, WM_XBUTTONDOWN, WM_XBUTTONUP, 1, 0},
      {1, WM_XBUTTONDOWN, WM_XBUTTONUP, 0xFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " button " << c.button);
    gHorizontalScrollButton = c.setting;
    gTracksValue = 100;
    SendMessage(tracks->window, c.down, MAKEWPARAM(0, c.button), MAKELPARAM(50, 50));
    EXPECT_EQ(gTracksValue - 100, c.moved);
    EXPECT_EQ(GetCapture() == tracks->window, c.moved != 0);
    EXPECT_EQ(gAutoScrollTimers != 0, c.moved != 0);
    SendMessage(tracks->window, c.up, MAKEWPARAM(0, c.button), MAKELPARAM(50, 50));
    EXPECT_EQ(gAutoScrollTimers, 0);
    EXPECT_EQ(GetCapture(), 0u);
  }
  // Losing the capture while held ends the scroll as letting go does.
  gHorizontalScrollButton = 1;
  SendMessage(tracks->window, WM_XBUTTONDOWN, MAKEWPARAM(0, 2), MAKELPARAM(50, 50));
  ASSERT_NE(gAutoScrollTimers, 0);
  ReleaseCapture();
  EXPECT_EQ(gAutoScrollTimers, 0);
  gHorizontalScrollButton = savedButton;
  gFrameWindow = savedFrame;
}

}  // namespace
