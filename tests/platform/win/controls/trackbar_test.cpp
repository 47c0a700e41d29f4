// Trackbars: range, page, line and tick messages, the keys, a dragged thumb
// either way round, and presses on the channel that page towards the
// pointer and repeat on the virtual clock, each with what the parent is
// told.
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

using Told = std::vector<std::pair<uint16_t, uint16_t>>;

class TrackbarTest : public ControlsTest {
 protected:
  // A trackbar whose thumb centre sits at 7 + the position along it for a
  // range of 0..195.
  HWND Trackbar(uint32_t style) {
    const bool vertical = (style & TBS_VERT) != 0;
    // The long side of 210 lies along the movement. It leaves 7 pixels before the first thumb
    // centre and 7 after the last at 202, so one pixel is one position.
    const HWND trackbar = Control(TRACKBAR_CLASS, nullptr, style, 10, 10, vertical ? 30 : 210, vertical ? 210 : 30, 6);
    // The range is packed into lParam, minimum in the low word and maximum in the high word.
    SendMessage(trackbar, TBM_SETRANGE, 0, MAKELPARAM(0, 195));
    Drain();
    MessageLog().clear();
    return trackbar;
  }

  static int32_t Pos(HWND trackbar) { return int32_t(SendMessage(trackbar, TBM_GETPOS, 0, 0)); }
};

struct SettingCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // What the setting message itself answers: the previous value for the page and line sizes, 0 for
  // the others in the table.
  LRESULT result;
  UINT reader;  // a message that reads what was set
  LRESULT read;
};

TEST_F(TrackbarTest, SettingsAreKeptAndThePositionStaysInTheRange) {
  // The cases run in order on one trackbar and build on each other. Raising the minimum to 100
  // pushes the position up from 0. With the range at 100 to 200, ticks every 25 give 100, 125,
  // 150, 175 and 200; every 30 gives 100, 130, 160, 190 and the end at 200, so 5 both times.
  const std::vector<SettingCase> cases = {
      {"bit rates", TBM_SETRANGE, 1, MAKELPARAM(0, 13), 0, TBM_GETRANGEMAX, 13},
      {"position past the end", TBM_SETPOS, 1, 20, 0, TBM_GETPOS, 13},
      {"position before the start", TBM_SETPOS, 1, -3, 0, TBM_GETPOS, 0},
      {"wide range", TBM_SETRANGE, 1, MAKELPARAM(0, 32767), 0, TBM_GETRANGEMAX, 32767},
      {"minimum", TBM_SETRANGEMIN, 1, 100, 0, TBM_GETPOS, 100},
      {"maximum", TBM_SETRANGEMAX, 1, 200, 0, TBM_GETRANGEMAX, 200},
      {"page", TBM_SETPAGESIZE, 0, 25, 20, TBM_GETPAGESIZE, 25},
      {"line", TBM_SETLINESIZE, 0, 5, 1, TBM_GETLINESIZE, 5},
      {"ticks every 25", TBM_SETTICFREQ, 25, 0, 0, TBM_GETNUMTICS, 5},
      {"ticks every 30", TBM_SETTICFREQ, 30, 0, 0, TBM_GETNUMTICS, 5},
  };
  const HWND trackbar = Trackbar(TBS_AUTOTICKS);
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendMessage(trackbar, c.message, c.wParam, c.lParam), c.result);
    EXPECT_EQ(SendMessage(trackbar, c.reader, 0, 0), c.read);
  }
  EXPECT_EQ(SendMessage(Trackbar(TBS_NOTICKS), TBM_GETNUMTICS, 0, 0), 0);
}

struct KeyCase {
  int32_t key;
  int32_t pos;  // from 50
  uint16_t code;
};

TEST_F(TrackbarTest, KeysMoveByLineOrPageOrToTheEndsAndTellTheParent) {
  // From 50 with the default line of 1 and page of 20; Home and End go to the limits 0 and 195.
  const std::vector<KeyCase> cases = {
      {VK_RIGHT, 51, TB_LINEDOWN}, {VK_DOWN, 51, TB_LINEDOWN}, {VK_LEFT, 49, TB_LINEUP}, {VK_UP, 49, TB_LINEUP},
      {VK_NEXT, 70, TB_PAGEDOWN},  {VK_PRIOR, 30, TB_PAGEUP},  {VK_HOME, 0, TB_TOP},     {VK_END, 195, TB_BOTTOM},
  };
  const HWND trackbar = Trackbar(0);
  SetFocus(trackbar);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    SendMessage(trackbar, TBM_SETPOS, 1, 50);
    MessageLog().clear();
    WinScriptKey(TimeMilliseconds(), c.key, true, 0);
    WinScriptKey(TimeMilliseconds(), c.key, false, 0);
    AdvanceMs(1);
    Drain();
    EXPECT_EQ(Pos(trackbar), c.pos);
    // The code comes with the press and TB_ENDTRACK with the release. Both carry 0 where the thumb
    // codes carry a position.
    EXPECT_EQ(Scrolls(WM_HSCROLL), (Told{{c.code, 0}, {TB_ENDTRACK, 0}}));
  }
}

TEST_F(TrackbarTest, ADraggedThumbFollowsThePointerEitherWayRound) {
  for (const uint32_t style : {TBS_HORZ, TBS_VERT}) {
    SCOPED_TRACE(style);
    const bool vertical = style == TBS_VERT;
    const HWND trackbar = Trackbar(style);
    // Puts the distance along the bar on the axis of movement and holds the other at the middle of
    // the 30 pixels across.
    auto at = [vertical](int32_t along) { return vertical ? POINT{15, along} : POINT{along, 15}; };
    // Pressed at 7, the thumb's centre at position 0. Then 57 gives 50, 500 runs past the end and
    // is held at 195, and 107 gives 100.
    Drag(trackbar, {at(7), at(57), at(500), at(107)});
    EXPECT_EQ(Pos(trackbar), 100);
    EXPECT_EQ(Scrolls(vertical ? WM_VSCROLL : WM_HSCROLL), (Told{{TB_THUMBTRACK, 50},
                                                                 {TB_THUMBTRACK, 195},
                                                                 {TB_THUMBTRACK, 100},
                                                                 {TB_THUMBPOSITION, 100},
                                                                 {TB_ENDTRACK, 0}}));
    EXPECT_TRUE(Scrolls(vertical ? WM_HSCROLL : WM_VSCROLL).empty());
    EXPECT_EQ(HWND(Received(frame_, vertical ? WM_VSCROLL : WM_HSCROLL)[0].lParam), trackbar);
    // The drag captures the mouse, and the release has to give it back.
    EXPECT_EQ(GetCapture(), 0u);
    DestroyWindow(trackbar);
  }
}

TEST_F(TrackbarTest, APressOnTheChannelPagesTowardsThePointerAndRepeatsUntilTheThumbIsThere) {
  const HWND trackbar = Trackbar(0);
  Hold(trackbar, {100, 15});  // at position 93
  // The press pages once at once, before any time passes.
  EXPECT_EQ(Pos(trackbar), 20);
  // The two waits bracket the first repeat: nothing after 499 ms, the second page at 500.
  Wait(499);
  EXPECT_EQ(Pos(trackbar), 20);
  Wait(1);
  EXPECT_EQ(Pos(trackbar), 40);
  Wait(500);
  EXPECT_EQ(Pos(trackbar), 100);  // the thumb came over the pointer at 100 and stopped
  Release();
  // Five pages of 20 make the 100: one at the press, one at 500 ms and three in the 500 ms after
  // that. TB_ENDTRACK comes with the release.
  EXPECT_EQ(
      Scrolls(WM_HSCROLL),
      (Told{
          {TB_PAGEDOWN, 0}, {TB_PAGEDOWN, 0}, {TB_PAGEDOWN, 0}, {TB_PAGEDOWN, 0}, {TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}}));
  EXPECT_EQ(GetFocus(), trackbar);
}

}  // namespace
