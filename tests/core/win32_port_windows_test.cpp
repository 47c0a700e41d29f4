// Ports of windows: visibility, invalidation and inversion through a port
// that need not be current, its bounds, and points between its local
// coordinates and the screen, with the port's origin moved.
#include "core/port_windows.h"

#include <gtest/gtest.h>

#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/surface.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"

namespace {

constexpr char kClass[] = "PortWindowsTest";

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class PortWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but a window class can be registered only once under its name.
    // The static initializer runs a single time and keeps the result for the later tests.
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, kClass, "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200, 0, 0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    // A new visible window starts with its whole client area due for painting. Clearing that lets
    // a test see only the area it invalidates itself.
    ValidateRect(window_, nullptr);
    gWindowOverviewRunning = 0;
  }
  void TearDown() override {
    gWindowOverviewRunning = 0;
    // The current port is reset while the window still exists, so that none is left current for a
    // destroyed window.
    TbPortCurrentSet(nullptr);
    DestroyWindow(window_);
  }
  HWND window_ = 0;
  TbPort* port_ = nullptr;
};

TEST_F(PortWindows, APortShowsWhileItsWindowDoesOrWhileTheOverviewRuns) {
  EXPECT_TRUE(IsPortWindowVisible(port_));
  ShowWindow(window_, SW_HIDE);
  EXPECT_FALSE(IsPortWindowVisible(port_));
  gWindowOverviewRunning = 1;
  EXPECT_TRUE(IsPortWindowVisible(port_));
}

TEST_F(PortWindows, InvalidationAndInversionUseThePortsOriginAndKeepTheCurrentPort) {
  TbPortCurrentSet(port_);
  TbPortOriginSet(10, 20);
  // The origin can only be set on the current port. Clearing it afterwards proves that the calls
  // below work from the port they are given.
  TbPortCurrentSet(nullptr);
  // The order is top, left, bottom, right. Less the origin (10 across, 20 down), left 15 and right
  // 55 become 5 and 45, and top 25 and bottom 45 become 5 and 25.
  const Rect local = {25, 15, 45, 55};
  InvalidateRectInPort(port_, &local);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(window_, &update, false));
  EXPECT_EQ(update.left, 5);
  EXPECT_EQ(update.top, 5);
  EXPECT_EQ(update.right, 45);
  EXPECT_EQ(update.bottom, 25);

  DrawSurface* surface = WinGetSurface(window_);
  DrawSurfaceFill(surface, 0xFFFFFFFF);
  TbRegion* region = TbRegionNew();
  TbRegionSetRect(region, &local);
  InvertRegionInPort(port_, region);
  TbRegionDispose(region);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  // Inverting white turns the colour black and leaves the alpha byte at FF. Pixel (6, 6) is inside
  // the moved region, while (4, 6) is just left of its edge at 5.
  EXPECT_EQ(DrawSurfacePixel(surface, 6, 6), 0xFF000000u);
  EXPECT_EQ(DrawSurfacePixel(surface, 4, 6), 0xFFFFFFFFu);
}

TEST_F(PortWindows, BoundsAndPointsFollowTheOrigin) {
  TbPortCurrentSet(port_);
  TbPortOriginSet(10, 20);
  Rect bounds;
  GetPortBoundsLocal(port_, &bounds);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.top, 20);
  EXPECT_EQ(bounds.right, 10 + client.right);
  EXPECT_EQ(bounds.bottom, 20 + client.bottom);

  POINT corner{0, 0};
  ClientToScreen(window_, &corner);
  // The vertical part comes first, so this is 11 across and 23 down: 1 and 3 pixels from the
  // client corner once the origin is taken off. No port is passed, so the current one set above is
  // used.
  Point point = {23, 11};
  MapPointToPortWindow(&point, true);
  EXPECT_EQ(point.h, corner.x + 1);
  EXPECT_EQ(point.v, corner.y + 3);
  MapPointToPortWindow(&point, false);
  EXPECT_EQ(point.h, 11);
  EXPECT_EQ(point.v, 23);
  // While the overview runs the point is left as it is, so 11 stays 11.
  gWindowOverviewRunning = 1;
  MapPointToPortWindow(&point, true);
  EXPECT_EQ(point.h, 11);
}

}  // namespace
