// The outline drag on a window of the headless layer, driven by scripted
// mouse input on the virtual clock: the distances by axis mode (the
// first-motion mode settling on the axis the mouse took), a release
// outside the limit cancelling, the outline gone to the pixel afterwards,
// and the scroll routine's pauses shrinking from 20 ticks by 4 down to 4.
#include "ui/toolkit/outline_drag.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

namespace {

constexpr char kClass[] = "OutlineDragTest";
constexpr int32_t kWidth = 300, kHeight = 200;
constexpr Point kStart{60, 50};  // v, h

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class OutlineDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, kClass, "O", WS_POPUP | WS_VISIBLE, 30, 40, kWidth, kHeight, 0, 0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    TbPortCurrentSet(port_);
    const Rect all{0, 0, kHeight, kWidth};
    TbRectErase(&all);
    region_ = TbRegionNew();
    const Rect box{40, 30, 90, 120};
    TbRegionSetRect(region_, &box);
    WinInputReset();
  }
  void TearDown() override {
    TbRegionDispose(region_);
    WinInputReset();
    TbPortCurrentSet(nullptr);
    if (IsWindow(window_)) DestroyWindow(window_);
    TimeUseVirtualClock(false);
  }

  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) all.push_back(DrawSurfacePixel(port_->surface, x, y));
    return all;
  }

  // Scripts a press at the start, moves through the client points `stepMs`
  // apart and a release after the last, takes the press and runs the drag.
  void Run(const std::vector<POINT>& through, int16_t mode, OutlineScrollRoutine scroll, const Rect& limit,
           uint32_t stepMs = 20) {
    uint32_t at = TimeMilliseconds() + 10;
    POINT start{kStart.h, kStart.v};
    ClientToScreen(window_, &start);
    WinScriptMouseMove(at, start.x, start.y);
    WinScriptButton(at, WinButton::kLeft, true);
    for (POINT p : through) {
      at += stepMs;
      ClientToScreen(window_, &p);
      WinScriptMouseMove(at, p.x, p.y);
    }
    WinScriptButton(at + stepMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    TbPortCurrentSet(port_);
    TrackMouseDrag(region_, &limit, kStart, mode, scroll, &dh_, &dv_, 1);
  }

  HWND window_ = 0;
  TbPort* port_ = nullptr;
  TbRegion* region_ = nullptr;
  int16_t dh_ = 0, dv_ = 0;
};

TEST_F(OutlineDrag, TheDistancesFollowTheAxisModeAndAReleaseOutsideCancels) {
  struct Case {
    const char* what;
    int16_t mode;
    std::vector<POINT> through;  // client x, y
    int16_t dh, dv;
  };
  const int32_t x = kStart.h, y = kStart.v;
  const Case cases[] = {
      {"free", kOutlineDragFree, {{x + 10, y + 4}, {x + 30, y + 12}}, 30, 12},
      {"across", kOutlineDragAcross, {{x + 30, y + 12}}, 30, 0},
      {"up and down", kOutlineDragUpDown, {{x + 30, y + 12}}, 0, 12},
      {"first motion across", kOutlineDragFirstMotion, {{x + 2, y + 1}, {x + 5, y + 1}, {x + 30, y + 40}}, 30, 0},
      {"first motion down", kOutlineDragFirstMotion, {{x + 1, y + 2}, {x + 1, y + 6}, {x + 30, y + 40}}, 0, 40},
      {"too small to tell", kOutlineDragFirstMotion, {{x + 3, y + 3}}, 0, 0},
      {"released outside", kOutlineDragFree, {{x + 10, y + 4}, {kWidth - 2, kHeight - 2}}, kOutlineDragCancelled,
       kOutlineDragCancelled},
      {"across ignores the height", kOutlineDragAcross, {{x + 20, kHeight - 2}}, 20, 0},
  };
  const Rect limit{10, 10, 150, 250};
  const std::vector<uint32_t> before = Pixels();
  for (const Case& c : cases) {
    Run(c.through, c.mode, nullptr, limit);
    EXPECT_EQ(dh_, c.dh) << c.what;
    EXPECT_EQ(dv_, c.dv) << c.what;
    EXPECT_EQ(Pixels(), before) << c.what << ": the outline is taken away";
  }
}

std::vector<uint32_t> gScrollTicks;
bool ScrollEveryTime(const Rect*, int16_t) {
  gScrollTicks.push_back(TbTicks());
  return true;
}

TEST_F(OutlineDrag, ScrollPausesShrinkFromTwentyTicksByFourDownToFour) {
  gScrollTicks.clear();
  // The mouse rests (reported every 4 ms so that the clock moves in small
  // steps) for 2 seconds: 120 platform ticks.
  std::vector<POINT> resting(500, POINT{kStart.h + 1, kStart.v});
  Run(resting, kOutlineDragFree, ScrollEveryTime, Rect{0, 0, kHeight, kWidth}, 4);
  ASSERT_GE(gScrollTicks.size(), 8u);
  const uint32_t expected[] = {20, 16, 12, 8, 4, 4, 4};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(gScrollTicks[i + 1] - gScrollTicks[i], expected[i]) << "pause " << i;
  EXPECT_EQ(dh_, 1);
  EXPECT_EQ(dv_, 0);
}

}  // namespace
