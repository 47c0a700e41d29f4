// The window overview over a frame of real child windows: the trigger keys
// and buttons, the layout that shrinks until every row fits, the choice by
// Tab, key, click or release, Escape, the picture of the thumbnails, and
// every window put back where it was. A probe window posted before the keys
// looks at the overview while its loop runs.
#include "ui/window_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "tests/app/menu_fixture.h"
#include "ui/preference_settings.h"
#include "ui/toolkit/port_windows.h"

namespace {

constexpr UINT kLook = WM_USER + 7;

// What the probe saw while the overview ran.
struct Seen {
  bool running = false;
  OverviewState state;
  std::vector<bool> visible;
  uint32_t pictureCentre = 0;  // the picture's pixel at the first thumbnail's centre
};
Seen gSeen;

LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kLook) return DefWindowProc(window, message, wParam, lParam);
  gSeen.running = gOverview != nullptr && gOverviewState == 2;
  if (gOverview == nullptr) return 0;
  gSeen.state = *gOverview;
  gSeen.visible.clear();
  for (int32_t i = 0; i < gOverview->count; ++i) gSeen.visible.push_back((GetWindowLongPtr(gOverview->windows[i], GWL_STYLE) & WS_VISIBLE) != 0);
  if (gOverview->picture != 0 && gOverview->count > 0) {
    const RECT& t = gOverview->thumbnails[0];
    gSeen.pictureCentre = DrawSurfacePixel(GdiBitmapSurface(gOverview->picture), (t.left + t.right) / 2, (t.top + t.bottom) / 2);
  }
  return 0;
}

RECT Placed(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class WindowOverview : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ASSERT_EQ(EnsureWindowLayout(), noErr);
    static const bool registered = [] {
      WNDCLASS probe{0, ProbeProc, 0, 0, 0, 0, 0, 0, nullptr, "KestelOverviewProbe"};
      return RegisterClass(&probe) != 0;
    }();
    ASSERT_TRUE(registered);
    probe_ = CreateWindowEx(0, "KestelOverviewProbe", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    gSeen = {};
    gOverviewQuality = 0;
    gOverviewKeys = 0;
    gOverviewFlags = 0;
  }
  void TearDown() override {
    DestroyWindow(probe_);
    gOverviewQuality = 0;
    gOverviewKeys = 0;
    MenuFixture::TearDown();
  }

  // Windows of distinct kinds, each in front of the ones before it.
  std::vector<HWND> MakeWindows(int count) {
    static constexpr int16_t kKinds[] = {kKindSections, kKindGraphicEditor, kKindTracks, kKindEventEditor,
                                         kKindSectionEventEditor, kKindRemoteControl, kKindMarkers, kKindNotePad,
                                         kKindEffects, kKindMixer, kKindTransport, kKindKeyboard};
    std::vector<HWND> windows;
    for (int i = 0; i < count; ++i) windows.push_back(MakeWindow(kKinds[i])->window);
    return windows;
  }

  void Look() { PostMessage(probe_, kLook, 0, 0); }
  void Key(WPARAM key) { PostMessage(frame_, WM_KEYDOWN, key, 0); }

  HWND probe_ = 0;
};

// The layout the overview's rules give for the windows' own sizes.
struct Expected {
  double scale;
  std::vector<RECT> thumbnails;
};
Expected ExpectedLayout(const std::vector<RECT>& sources, int32_t width, int32_t height) {
  // The scale steps down by repeated subtraction, as the overview does it.
  for (double scale = 1.0;; scale -= 0.05) {
    std::vector<RECT> t;
    int32_t x = 0, y = 0, rowHeight = 0, total = 0, rows = 1;
    for (const RECT& s : sources) {
      const auto w = int32_t((s.right - s.left) * scale), h = int32_t((s.bottom - s.top) * scale);
      int32_t left = x;
      x += w + 2;
      if (x > width && left > 0) {
        ++rows;
        y += rowHeight;
        rowHeight = 0;
        left = 0;
        x = w;
      }
      t.push_back(RECT{left, y, left + w, y + h});
      rowHeight = std::max(rowHeight, h);
      total = y + rowHeight;
    }
    if (total > height) continue;
    // Rows spread down the height, thumbnails across each row, each centred
    // in its row's height.
    const int32_t rowGap = (height - total) / (rows + 1);
    int32_t row = 0;
    for (size_t first = 0; first < t.size(); ++row) {
      size_t last = first;
      int32_t widths = 0, tallest = 0;
      for (; last < t.size() && t[last].top == t[first].top; ++last) {
        widths += t[last].right - t[last].left;
        tallest = std::max<int32_t>(tallest, t[last].bottom - t[last].top);
      }
      const int32_t gap = (width - widths) / int32_t(last - first + 1);
      for (size_t i = first; i < last; ++i) {
        const int32_t dx = gap * int32_t(i - first + 1);
        const int32_t dy = rowGap * (row + 1) + (tallest - (t[i].bottom - t[i].top)) / 2;
        t[i] = RECT{t[i].left + dx, t[i].top + dy, t[i].right + dx, t[i].bottom + dy};
      }
      first = last;
    }
    return {scale, t};
  }
}

TEST_F(WindowOverview, KeysAndButtonsChosenInThePreferencesStartIt) {
  struct Case {
    uint8_t bit;
    UINT message;
    WPARAM wParam;
    LPARAM byMouse;
  };
  const Case cases[] = {
      {0, WM_KEYDOWN, VK_F10, 0},
      {2, WM_KEYDOWN, VK_F12, 0},
      {3, WM_MBUTTONDOWN, 0, 1},
      {4, WM_XBUTTONDOWN, WPARAM(1) << 16, 1},
      {5, WM_XBUTTONDOWN, WPARAM(2) << 16, 1},
  };
  for (const Case& c : cases) {
    MSG message{};
    message.hwnd = frame_;
    message.message = c.message;
    message.wParam = c.wParam;
    gOverviewKeys = 0;
    EXPECT_FALSE(IsOverviewTrigger(&message)) << int(c.bit);
    gOverviewKeys = uint8_t(1 << c.bit);
    ASSERT_TRUE(IsOverviewTrigger(&message)) << int(c.bit);
    MSG posted{};
    ASSERT_TRUE(PeekMessage(&posted, frame_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(posted.wParam, kCommandWindowOverview);
    EXPECT_EQ(posted.lParam, c.byMouse);
    // Another key is no trigger, and nothing starts while one runs.
    MSG other{};
    other.hwnd = frame_;
    other.message = WM_KEYDOWN;
    other.wParam = VK_F9;
    EXPECT_FALSE(IsOverviewTrigger(&other));
    gOverviewState = 2;
    EXPECT_FALSE(IsOverviewTrigger(&message));
    gOverviewState = 0;
  }
}

TEST_F(WindowOverview, ManyWindowsShrinkUntilEveryRowFitsAndTabChoosesOne) {
  const std::vector<HWND> windows = MakeWindows(12);
  std::vector<RECT> before;
  for (HWND w : windows) before.push_back(Placed(w));
  Look();
  Key(VK_TAB);
  Key(VK_TAB);
  Look();
  Key(VK_SHIFT);  // a modifier alone does nothing
  Key(VK_RETURN);
  RunWindowOverview(0);

  ASSERT_TRUE(gSeen.running);
  const OverviewState& seen = gSeen.state;
  ASSERT_EQ(seen.count, 12);
  std::vector<RECT> sources(seen.sources, seen.sources + seen.count);
  const Expected expected = ExpectedLayout(sources, seen.availableWidth, seen.availableHeight);
  EXPECT_LT(seen.scale, 1.0);
  EXPECT_NEAR(seen.scale, expected.scale, 1e-9);
  for (int32_t i = 0; i < seen.count; ++i)
    EXPECT_TRUE(SameRect(seen.thumbnails[i], expected.thumbnails[i])) << i;

  // Tab twice highlighted the second window of the list; Return chose it.
  EXPECT_EQ(seen.current, 1);
  EXPECT_EQ(GetFrontWindowPort(false), TbPortFromHwnd(seen.windows[1]));
  EXPECT_EQ(gOverviewState, 0);
  EXPECT_EQ(gOverview, nullptr);
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_TRUE(SameRect(Placed(windows[i]), before[i])) << i;
    EXPECT_TRUE(IsWindowVisible(windows[i])) << i;
  }
}

TEST_F(WindowOverview, EscapePutsEverythingBackAndKeepsTheFrontWindow) {
  const std::vector<HWND> windows = MakeWindows(3);
  TbPort* const front = GetFrontWindowPort(false);
  std::vector<RECT> before;
  for (HWND w : windows) before.push_back(Placed(w));
  Look();
  Key(VK_TAB);
  Key(VK_ESCAPE);
  RunWindowOverview(0);
  ASSERT_TRUE(gSeen.running);
  // Without image scaling the windows themselves stand for their
  // thumbnails and stay shown.
  for (int32_t i = 0; i < gSeen.state.count; ++i) EXPECT_TRUE(gSeen.visible[i]) << i;
  EXPECT_EQ(GetFrontWindowPort(false), front);
  for (size_t i = 0; i < windows.size(); ++i) EXPECT_TRUE(SameRect(Placed(windows[i]), before[i])) << i;
}

TEST_F(WindowOverview, WithImageScalingTheWindowsHideBehindTheirPicture) {
  const std::vector<HWND> windows = MakeWindows(2);
  gOverviewQuality = 4;
  Look();
  Key(VK_ESCAPE);
  RunWindowOverview(0);
  ASSERT_TRUE(gSeen.running);
  ASSERT_EQ(gSeen.visible.size(), 2u);
  EXPECT_FALSE(gSeen.visible[0]);
  EXPECT_FALSE(gSeen.visible[1]);
  // The thumbnail shows the window, not the picture's white.
  EXPECT_NE(gSeen.pictureCentre & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetOverviewPictureDC(), HDC(0));
  for (HWND w : windows) EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(WindowOverview, ATriggerButtonLetGoAtOnceKeepsItOpenAndLaterChooses) {
  const std::vector<HWND> windows = MakeWindows(3);
  TbPort* const front = GetFrontWindowPort(false);
  gOverviewKeys = 1 << 3;
  MSG press{};
  press.hwnd = frame_;
  press.message = WM_MBUTTONDOWN;
  press.time = TimeMilliseconds();
  ASSERT_TRUE(IsOverviewTrigger(&press));
  MSG command{};
  ASSERT_TRUE(PeekMessage(&command, frame_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // Let go at once: the overview stays; Escape then leaves it unchosen.
  PostMessage(frame_, WM_MBUTTONUP, 0, 0);
  Look();
  Key(VK_ESCAPE);
  RunWindowOverview(command.lParam);
  EXPECT_TRUE(gSeen.running);
  EXPECT_EQ(GetFrontWindowPort(false), front);

  // Let go more than a second later: the window highlighted (the second of
  // the list, the first being the front one) comes to the front.
  gSeen = {};
  ASSERT_TRUE(IsOverviewTrigger(&press));
  ASSERT_TRUE(PeekMessage(&command, frame_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  TimeAdvanceVirtual(1'500'000);
  Key(VK_TAB);
  Key(VK_TAB);
  Look();
  PostMessage(frame_, WM_MBUTTONUP, 0, 0);
  RunWindowOverview(command.lParam);
  ASSERT_TRUE(gSeen.running);
  EXPECT_EQ(GetFrontWindowPort(false), TbPortFromHwnd(gSeen.state.windows[1]));
  EXPECT_NE(GetFrontWindowPort(false), front);
}

TEST_F(WindowOverview, LiveKindsAndCoveredWindows) {
  struct Case {
    int16_t kind;
    bool live;
  };
  const Case cases[] = {{kKindGraphicEditor, true}, {kKindTracks, true},     {kKindSections, false},
                        {kKindTransport, false},    {kKindMarkers, false},   {kKindJukebox, false},
                        {kKindKeyboard, true},      {kKindGenerator, false}, {kKindPluginEditor, false}};
  for (const Case& c : cases) EXPECT_EQ(IsLiveUpdateKind(c.kind), c.live) << c.kind;
  gOverviewFlags = kOverviewLiveUpdate;
  EXPECT_TRUE(IsLiveUpdateKind(kKindPluginEditor));

  const std::vector<HWND> windows = MakeWindows(2);  // the second over the first
  EXPECT_FALSE(IsWindowFullyCovered(windows[1]));
  EXPECT_FALSE(IsWindowFullyCovered(windows[0]));  // offset: partly uncovered
  SetWindowPos(windows[1], 0, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(IsWindowFullyCovered(windows[0]));
}

}  // namespace
