// Ports of windows: visibility, invalidation and inversion through a port
// that need not be current, its bounds, and points between its local
// coordinates and the screen, with the port's origin moved; drawing over a
// window's port: the selection outline in the system's highlight colour
// taken away again to the pixel, and icons stretched into a rectangle
// through the clip.
#include "ui/toolkit/port_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/toolkit/selection_outline.h"

namespace {

constexpr char kClass[] = "PortWindowsTest";
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kBlack = 0xFF000000;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class PortWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, kClass, "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200, 0, 0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
    ValidateRect(window_, nullptr);
    gOverviewState = 0;
  }
  void TearDown() override {
    gOverviewState = 0;
    EraseSelectionOutline();
    TbPortCurrentSet(nullptr);
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  // The window's pixels on white, its port current.
  DrawSurface* WhiteCurrent() {
    DrawSurface* surface = WinGetSurface(window_);
    DrawSurfaceFill(surface, kWhite);
    TbPortCurrentSet(port_);
    return surface;
  }
  static std::vector<uint32_t> Pixels(DrawSurface* surface) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < DrawSurfaceHeight(surface); ++y)
      for (int x = 0; x < DrawSurfaceWidth(surface); ++x) pixels.push_back(DrawSurfacePixel(surface, x, y));
    return pixels;
  }
  HWND window_ = 0;
  TbPort* port_ = nullptr;
};

TEST_F(PortWindows, APortShowsWhileItsWindowDoesOrWhileTheOverviewRuns) {
  EXPECT_TRUE(IsPortWindowVisible(port_));
  ShowWindow(window_, SW_HIDE);
  EXPECT_FALSE(IsPortWindowVisible(port_));
  gOverviewState = 1;
  EXPECT_TRUE(IsPortWindowVisible(port_));
}

TEST_F(PortWindows, InvalidationAndInversionUseThePortsOriginAndKeepTheCurrentPort) {
  TbPortCurrentSet(port_);
  TbPortOriginSet(10, 20);
  TbPortCurrentSet(nullptr);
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
  Point point = {23, 11};
  MapPointToPortWindow(&point, true);
  EXPECT_EQ(point.h, corner.x + 1);
  EXPECT_EQ(point.v, corner.y + 3);
  MapPointToPortWindow(&point, false);
  EXPECT_EQ(point.h, 11);
  EXPECT_EQ(point.v, 23);
  gOverviewState = 1;
  MapPointToPortWindow(&point, true);
  EXPECT_EQ(point.h, 11);
}

uint32_t Opaque(const TbRGBColor& c) {
  return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

TEST(HighlightColour, IsTheSystemsInTheHighBytes) {
  const COLORREF system = GetSysColor(COLOR_HIGHLIGHT);
  TbRGBColor highlight;
  GetHighlightColor(&highlight);
  EXPECT_EQ(highlight.red, GetRValue(system) << 8);
  EXPECT_EQ(highlight.green, GetGValue(system) << 8);
  EXPECT_EQ(highlight.blue, GetBValue(system) << 8);
}

// A press's screen point, as the event record holds it, becomes the point
// the windows' click handling works with: local to the current port.
TEST_F(PortWindows, TheEventsPointIsTakenLocalToTheCurrentPort) {
  TbPortCurrentSet(port_);
  TbPortOriginSet(10, 20);
  POINT corner{0, 0};
  ClientToScreen(window_, &corner);
  const EventRecord saved = gEventRecord;
  gEventRecord.where = Point{int16_t(corner.y + 3), int16_t(corner.x + 1)};
  gMousePoint = Point{0, 0};
  const Point local = GetEventWhereLocal();
  gEventRecord = saved;
  EXPECT_EQ(local.h, 11);
  EXPECT_EQ(local.v, 23);
  EXPECT_EQ(gMousePoint.h, 11);
  EXPECT_EQ(gMousePoint.v, 23);
}

TEST_F(PortWindows, OutlineShowsInTheHighlightAndItsEraserGivesEveryPixelBack) {
  DrawSurface* surface = WhiteCurrent();
  TbRGBColor highlight;
  GetHighlightColor(&highlight);
  const uint32_t outline = Opaque(highlight);
  // An L-shaped region across the content's colours; the origin moved, so
  // local and surface pixels differ by (10, 20).
  TbPortOriginSet(10, 20);
  // Content of several colours under the outline.
  const TbRGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  const Rect left{0, 0, 150, 60}, band{30, 0, 50, 200};
  TbColorForeSet(&red);
  TbRectPaint(&left);
  TbColorForeSet(&blue);
  TbRectPaint(&band);
  TbRegion* region = TbRegionNew();
  TbRegion* foot = TbRegionNew();
  const Rect stem{30, 30, 100, 60}, footRect{80, 30, 100, 110};
  TbRegionSetRect(region, &stem);
  TbRegionSetRect(foot, &footRect);
  TbRegionUnion(region, foot, region);
  TbRegionDispose(foot);
  const std::vector<uint32_t> before = Pixels(surface);
  TbPenModeSet(kTbModePatXor);
  const TbRGBColor fore{0x1234, 0x5678, 0x9ABC};
  TbColorForeSet(&fore);

  OutlineSelectionRegion(region);
  const struct {
    int16_t h, v;  // local
    bool onOutline;
  } probes[] = {
      {30, 30, true},  {59, 45, true},  {45, 99, true},   {109, 80, true}, {109, 99, true},  // edges and corners
      {45, 60, false}, {90, 90, false}, {31, 31, false},                                    // inside
      {29, 30, false}, {60, 45, false}, {110, 85, false},                                   // outside
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(testing::Message() << p.h << "," << p.v);
    const uint32_t pixel = DrawSurfacePixel(surface, p.h - 10, p.v - 20);
    const uint32_t old = before[size_t(p.v - 20) * DrawSurfaceWidth(surface) + size_t(p.h - 10)];
    EXPECT_EQ(pixel, p.onOutline ? outline : old);
  }
  // The caller's pen and colour are as they were.
  TbRGBColor after;
  TbColorForeGet(&after);
  EXPECT_EQ(after.red, fore.red);
  EXPECT_EQ(port_->penMode, kTbModePatXor);

  // A second outline takes the first away; the eraser takes the second.
  const Rect small{100, 120, 110, 150};
  TbRegion* other = TbRegionNew();
  TbRegionSetRect(other, &small);
  OutlineSelectionRegion(other);
  EXPECT_EQ(DrawSurfacePixel(surface, 30 - 10, 30 - 20), before[size_t(10) * DrawSurfaceWidth(surface) + 20]);
  TbPortCurrentSet(nullptr);  // erased in its own port whatever is current
  EraseSelectionOutline();
  EXPECT_EQ(Pixels(surface), before);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
  EraseSelectionOutline();  // nothing shows: nothing changes
  EXPECT_EQ(Pixels(surface), before);
  TbRegionDispose(other);
  TbRegionDispose(region);
}

TEST_F(PortWindows, AnOutlineWhoseWindowIsGoneIsForgotten) {
  WhiteCurrent();
  TbRegion* region = TbRegionNew();
  const Rect rect{10, 10, 40, 40};
  TbRegionSetRect(region, &rect);
  OutlineSelectionRegion(region);
  TbRegionDispose(region);
  TbPortCurrentSet(nullptr);
  DestroyWindow(window_);
  EraseSelectionOutline();  // no window, no port: nothing to put back
  SUCCEED();
}

void Little(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// An icon block of one 2 x 2 image of 32 bits: red, green over blue, black.
Handle TwoByTwoIcon() {
  std::vector<uint8_t> image;
  for (uint32_t value : {40u, 2u, 4u}) Little(&image, value, 4);
  Little(&image, 1, 2);
  Little(&image, 32, 2);
  for (int i = 0; i < 6; ++i) Little(&image, 0, 4);
  for (uint32_t bgra : {0xFF0000FFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u}) Little(&image, bgra, 4);  // bottom row first
  for (int i = 0; i < 2; ++i) Little(&image, 0, 4);                                                     // mask
  std::vector<uint8_t> icon;
  for (uint32_t value : {0u, 1u, 1u}) Little(&icon, value, 2);
  icon.insert(icon.end(), {2, 2, 0, 0});
  Little(&icon, 1, 2);
  Little(&icon, 32, 2);
  Little(&icon, uint32_t(image.size()), 4);
  Little(&icon, 22, 4);
  icon.insert(icon.end(), image.begin(), image.end());
  Handle handle = 0;
  EXPECT_EQ(TbHandleFromBytes(icon.data(), &handle, int32_t(icon.size())), noErr);
  return handle;
}

TEST_F(PortWindows, AnIconIsStretchedIntoTheRectangleThroughTheClip) {
  DrawSurface* surface = WhiteCurrent();
  Handle icon = TwoByTwoIcon();
  const Rect clip{0, 0, 150, 30};  // the icon's right part lies beyond it
  TbClipRectSet(&clip);
  const Rect rect{10, 10, 30, 50};  // 40 x 20: each icon pixel 20 x 10
  ASSERT_EQ(DrawIconInRect(&rect, icon), noErr);
  const struct {
    int x, y;
    uint32_t pixel;
  } probes[] = {
      {10, 10, kRed},   {29, 19, kRed},   {10, 20, kBlue},  {29, 29, kBlue},   // the left half
      {9, 10, kWhite},  {10, 9, kWhite},  {10, 30, kWhite},                     // outside the rectangle
      {30, 10, kWhite}, {49, 29, kWhite},                                       // clipped away
  };
  for (const auto& p : probes) EXPECT_EQ(DrawSurfacePixel(surface, p.x, p.y), p.pixel) << p.x << "," << p.y;

  const Rect whole{0, 0, 150, 200};
  TbClipRectSet(&whole);
  ASSERT_EQ(DrawIconInRect(&rect, icon), noErr);
  EXPECT_EQ(DrawSurfacePixel(surface, 30, 10), kGreen);
  EXPECT_EQ(DrawSurfacePixel(surface, 49, 29), kBlack);

  Handle damaged = 0;
  const uint8_t bytes[] = {0, 0, 1, 0, 1, 0, 2};
  ASSERT_EQ(TbHandleFromBytes(bytes, &damaged, int32_t(sizeof bytes)), noErr);
  EXPECT_EQ(DrawIconInRect(&rect, damaged), kErrParam);
  EXPECT_EQ(DrawIconInRect(&rect, 0), kErrParam);
  TbPortCurrentSet(nullptr);
  EXPECT_EQ(DrawIconInRect(&rect, icon), kErrParam);
  TbHandleDispose(damaged);
  TbHandleDispose(icon);
}

}  // namespace
