// Device contexts and the ports of windows: one surface, one origin and
// clip for both; XOR and NOT that give the pixels back; clipping to GDI
// regions; blits from memory contexts and within one window (a scroll);
// text journaled with its rectangle;
// saved and restored context states; flushing to the desktop; the update
// area as a region and the window's port held to it in WM_PAINT; filled,
// framed and inverted regions; thin lines through rectangles and regions;
// text metrics, alignment and end ellipses; wide flat-ended pens along a
// polyline, the context's clip copied out and given back;
// dashed and dotted pens; bitmaps from bits and pattern brushes; copies
// that leave out a key colour; the
// context of an offscreen world going with the world.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/draw/draw_fixture.h"
#include "tests/platform/win/win_fixture.h"

namespace {

using GdiTest = WinTest;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                   kBlue = 0xFF0000FF;

std::vector<uint32_t> Snapshot(DrawSurface* surface) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < DrawSurfaceHeight(surface); ++y)
    for (int32_t x = 0; x < DrawSurfaceWidth(surface); ++x) pixels.push_back(DrawSurfacePixel(surface, x, y));
  return pixels;
}

// A client area of several colours, so that XOR and NOT have something to
// give back.
void PaintBackdrop(HDC dc) {
  const COLORREF colours[] = {RGB(255, 255, 255), RGB(10, 200, 30), RGB(90, 20, 160), RGB(0, 0, 0)};
  for (int32_t i = 0; i < 4; ++i) {
    const HBRUSH brush = CreateSolidBrush(colours[i]);
    const RECT band{i * 50, 0, i * 50 + 50, 150};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
  }
}

TEST_F(GdiTest, PortAndDeviceContextDrawOnTheSamePixelsWithOneOriginAndClip) {
  const HWND window = Frame(0, 0, 200, 150);
  TbPort* port = TbPortCreateForWindow(window, nullptr, 4);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(TbPortFromHwnd(window), port);
  EXPECT_EQ(TbHwndFromPort(port), window);
  EXPECT_EQ(TbPortCreateForWindow(window, nullptr, 0), port);
  DrawSurface* surface = WinGetSurface(window);
  DrawSurfaceFill(surface, kWhite);

  // The port's origin moves both: local 10,20 is the surface's top-left.
  TbPortCurrentSet(port);
  TbPortOriginSet(10, 20);
  const Rect portRect{30, 20, 40, 30};  // top, left, bottom, right
  TbRectPaint(&portRect);
  const HDC dc = GetDC(window);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT dcRect{25, 30, 35, 40};  // overlaps the port's square on its right half
  FillRect(dc, &dcRect, red);
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  } probes[] = {{10, 10, kBlack}, {14, 19, kBlack}, {15, 10, kRed}, {24, 19, kRed}, {25, 10, kWhite},
                {9, 10, kWhite},  {15, 20, kWhite}};
  for (const Probe& probe : probes)
    EXPECT_EQ(DrawSurfacePixel(surface, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;

  // The port's clip bounds what the context draws.
  const Rect clip{60, 60, 70, 70};
  TbClipRectSet(&clip);
  const RECT all{0, 0, 300, 300};
  const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &all, blue);
  EXPECT_EQ(DrawSurfacePixel(surface, 50, 40), kBlue);
  EXPECT_EQ(DrawSurfacePixel(surface, 59, 49), kBlue);
  EXPECT_EQ(DrawSurfacePixel(surface, 60, 40), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 49, 40), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 15, 10), kRed);

  EXPECT_EQ(ReleaseDC(window, dc), 1);
  DeleteObject(red);
  DeleteObject(blue);

  // Destroying the window frees its port, which was current.
  DestroyWindow(window);
  EXPECT_EQ(TbPortFromHwnd(window), nullptr);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);
}

// A solid brush's fill in each mix mode, over a client area of several
// colours, against the modes' rules: black, white, the pixel inverted, the
// pixel XOR the colour, the pixel left, the colour. Solid fills in the
// modes that do not read the pixel take a shorter road; every mode must
// give each pixel inside what its rule says and leave every pixel outside.
TEST_F(GdiTest, SolidFillsInEveryMixModeFollowTheirRules) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  DrawSurface* surface = WinGetSurface(window);
  const int32_t width = DrawSurfaceWidth(surface), height = DrawSurfaceHeight(surface);
  const uint32_t colour = 0x1E8CDC;
  const HBRUSH brush = CreateSolidBrush(RGB(0x1E, 0x8C, 0xDC));
  const RECT inside{3, 7, 197, 141};  // off the pattern grid, across every band of the backdrop
  struct Mode {
    int32_t rop2;
    uint32_t (*rule)(uint32_t pixel, uint32_t colour);
  };
  const Mode modes[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0xFF000000u; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }},
      {R2_NOT, [](uint32_t pixel, uint32_t) { return 0xFF000000u | (~pixel & 0xFFFFFFu); }},
      {R2_XORPEN, [](uint32_t pixel, uint32_t c) { return 0xFF000000u | ((pixel ^ c) & 0xFFFFFFu); }},
      {R2_NOP, [](uint32_t pixel, uint32_t) { return pixel; }},
      {R2_COPYPEN, [](uint32_t, uint32_t c) { return 0xFF000000u | c; }},
  };
  for (const Mode& mode : modes) {
    SetROP2(dc, R2_COPYPEN);
    PaintBackdrop(dc);
    const std::vector<uint32_t> before = Snapshot(surface);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, brush);
    SetROP2(dc, mode.rop2);
    // A rectangle without a pen fills its interior: the right and bottom
    // edges stay outside, as in every rectangle the context draws.
    Rectangle(dc, inside.left, inside.top, inside.right + 1, inside.bottom + 1);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t was = before[size_t(y * width + x)];
        const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        const uint32_t want = in ? mode.rule(was, colour) : was;
        if (DrawSurfacePixel(surface, x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << "mode " << mode.rop2 << " at " << x << "," << y << ": " << std::hex
                        << DrawSurfacePixel(surface, x, y) << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0) << "mode " << mode.rop2;
  }
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, XorAndNotDrawnTwiceGiveThePixelsBack) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  PaintBackdrop(dc);
  DrawSurface* surface = WinGetSurface(window);
  const std::vector<uint32_t> before = Snapshot(surface);
  const POINT triangle[] = {{20, 100}, {120, 60}, {180, 140}};
  const std::vector<std::function<void()>> shapes = {
      [&] { MoveToEx(dc, 5, 5, nullptr), LineTo(dc, 190, 120), LineTo(dc, 20, 140); },
      [&] { Rectangle(dc, 30, 20, 170, 90); },
      [&] { Ellipse(dc, 10, 10, 160, 130); },
      [&] { RoundRect(dc, 40, 30, 190, 145, 20, 16); },
      [&] { Polygon(dc, triangle, 3); },
  };
  const HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 60, 10));
  const HBRUSH brush = CreateSolidBrush(RGB(30, 140, 220));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  for (int32_t mode : {R2_XORPEN, R2_NOT}) {
    SetROP2(dc, mode);
    for (size_t i = 0; i < shapes.size(); ++i) {
      shapes[i]();
      EXPECT_NE(Snapshot(surface), before) << "mode " << mode << " shape " << i;
      shapes[i]();
      EXPECT_EQ(Snapshot(surface), before) << "mode " << mode << " shape " << i;
    }
  }
  // The XOR pen combines its colour with what is below.
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 0, 75, nullptr);
  LineTo(dc, 10, 75);
  EXPECT_EQ(DrawSurfacePixel(surface, 5, 75), 0xFF000000u | ((0xFFFFFF ^ 0xC83C0A) & 0xFFFFFF));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, AnEllipticClipRegionLetsThroughExactlyItsPixels) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  const RECT all{0, 0, 200, 150};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  const HRGN ellipse = CreateEllipticRgn(20, 10, 140, 90);
  EXPECT_EQ(SelectClipRgn(dc, ellipse), COMPLEXREGION);
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  DrawSurface* surface = WinGetSurface(window);
  RECT client;
  GetClientRect(window, &client);
  int32_t inside = 0;
  for (int32_t y = 0; y < client.bottom; ++y) {
    for (int32_t x = 0; x < client.right; ++x) {
      const bool in = PtInRegion(ellipse, x, y);
      inside += in;
      ASSERT_EQ(DrawSurfacePixel(surface, x, y), in ? kBlack : kWhite) << x << "," << y;
    }
  }
  EXPECT_TRUE(PtInRegion(ellipse, 80, 50));
  EXPECT_FALSE(PtInRegion(ellipse, 21, 11));
  EXPECT_GT(inside, 0);
  RECT box;
  EXPECT_EQ(GetRgnBox(ellipse, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.right, 140);

  // The platform region of the same handle holds the same pixels.
  TbRegion* region = TbRegionNew();
  TbHrgnToRegion(ellipse, region);
  for (const POINT& point : std::vector<POINT>{{80, 50}, {21, 11}, {139, 50}, {20, 50}, {80, 9}})
    EXPECT_EQ(TbPointInRegion(Point{int16_t(point.y), int16_t(point.x)}, region),
              PtInRegion(ellipse, point.x, point.y));
  TbRegionDispose(region);

  // The context keeps its own copy of the clip; combining regions works on
  // the handles.
  const HRGN square = CreateRectRgn(0, 0, 80, 150);
  EXPECT_EQ(CombineRgn(square, ellipse, square, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(square, 60, 50));
  EXPECT_TRUE(PtInRegion(square, 100, 50));
  DeleteObject(ellipse);
  DeleteObject(square);
  EXPECT_EQ(SelectClipRgn(dc, 0), SIMPLEREGION);
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), kBlack);
  ReleaseDC(window, dc);
}

// A geometric pen with flat ends draws each segment of a polyline as a
// band of its width cut square at the points: a run across covers rows
// y - w/2 .. y - w/2 + w - 1 from the first point's column to the one
// before the next point; a steep step is a band as wide as the pen, across
// its rise. The clip copied out of the context and selected again gives
// the same clip back; none stays none.
TEST_F(GdiTest, FlatEndedPenBandsAlongAPolylineAndTheClipGoesOutAndBack) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  const RECT all{0, 0, 200, 150};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  const HRGN saved = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, saved), 0);  // no clip of its own yet
  IntersectClipRect(dc, 0, 0, 150, 150);
  EXPECT_EQ(GetClipRgn(dc, saved), 1);

  const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  const int32_t width = 4;
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, width, &red, 0, nullptr);
  ASSERT_NE(pen, 0u);
  const LOGBRUSH hatched{1, RGB(0, 0, 0), 0};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, width, &hatched, 0, nullptr), 0u);
  const HGDIOBJ old = SelectObject(dc, pen);
  // Across at y 40 from x 10 to 30, a step to y 50, across to x 160 (past
  // the clip's right at 150).
  const POINT path[] = {{10, 40}, {30, 40}, {31, 50}, {160, 50}};
  EXPECT_TRUE(Polyline(dc, path, 4));
  SelectObject(dc, old);
  DeleteObject(pen);
  DrawSurface* surface = WinGetSurface(window);
  for (int32_t y = 35; y < 56; ++y) {
    const bool firstRun = y >= 40 - width / 2 && y < 40 - width / 2 + width;
    const bool secondRun = y >= 50 - width / 2 && y < 50 - width / 2 + width;
    EXPECT_EQ(DrawSurfacePixel(surface, 9, y), kWhite) << y;
    EXPECT_EQ(DrawSurfacePixel(surface, 10, y), firstRun ? kRed : kWhite) << y;
    EXPECT_EQ(DrawSurfacePixel(surface, 26, y), firstRun ? kRed : kWhite) << y;
    EXPECT_EQ(DrawSurfacePixel(surface, 35, y), secondRun ? kRed : kWhite) << y;
    EXPECT_EQ(DrawSurfacePixel(surface, 149, y), secondRun ? kRed : kWhite) << y;
    EXPECT_EQ(DrawSurfacePixel(surface, 150, y), kWhite) << y;
  }
  // The step fills its rise pen-wide, leaning with it: halfway up, the
  // band runs from 28.55 to 32.55, so the pixels centred at 29.5 to 32.5.
  for (int32_t x = 29; x < 33; ++x) EXPECT_EQ(DrawSurfacePixel(surface, x, 45), kRed) << x;
  EXPECT_EQ(DrawSurfacePixel(surface, 28, 45), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 33, 45), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 30, 37), kWhite);

  // The saved clip comes back after a narrower one.
  IntersectClipRect(dc, 0, 0, 20, 20);
  EXPECT_EQ(SelectClipRgn(dc, saved), SIMPLEREGION);
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(DrawSurfacePixel(surface, 149, 100), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 150, 100), kWhite);
  DeleteObject(saved);

  RECT grown{10, 20, 30, 40};
  EXPECT_TRUE(InflateRect(&grown, 2, -3));
  EXPECT_EQ(grown.left, 8);
  EXPECT_EQ(grown.right, 32);
  EXPECT_EQ(grown.top, 23);
  EXPECT_EQ(grown.bottom, 37);
  ReleaseDC(window, dc);
}

// One-pixel solid lines go straight to their pixels when the clip is a
// rectangle and through region arithmetic when it is not: both give the
// pixels of the line less its end point inside the clip, each changed once
// (an XOR pen shows a pixel drawn twice), at the context's origin.
TEST_F(GdiTest, ThinLinesThroughARectangleOrARegionCoverTheSamePixels) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  PaintBackdrop(dc);
  DrawSurface* surface = WinGetSurface(window);
  const int32_t width = DrawSurfaceWidth(surface), height = DrawSurfaceHeight(surface);
  const std::vector<uint32_t> before = Snapshot(surface);
  struct Line {
    int32_t x0, y0, x1, y1;
  };
  const Line lines[] = {{3, 5, 190, 5},      {190, 9, 3, 9},    {7, 2, 7, 140},    {11, 140, 11, 2},
                        {0, 0, 149, 149},    {149, 0, 0, 149},  {5, 40, 190, 70},  {190, 72, 5, 42},
                        {20, 1, 60, 140},    {61, 140, 21, 1},  {-20, 30, 300, 34}, {40, -9, 44, 400},
                        {-5, -5, 170, 170},  {33, 33, 33, 33},  {50, 20, 51, 21},  {400, 5, 500, 9},
                        {-30, 12, -2, 60}};
  const RECT clips[] = {{12, 10, 150, 120}, {-8, -8, 70, 300}, {20, 20, 20, 20}, {0, 0, 200, 150}};
  const POINT origins[] = {{0, 0}, {7, -4}};
  const HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 60, 10));
  SelectObject(dc, pen);
  SetROP2(dc, R2_XORPEN);
  for (const POINT& origin : origins) {
    for (const RECT& rect : clips) {
      std::vector<uint32_t> drawn[2];
      for (int32_t asRegion = 0; asRegion < 2; ++asRegion) {
        SelectClipRgn(dc, 0);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetROP2(dc, R2_COPYPEN);
        PaintBackdrop(dc);
        ASSERT_EQ(Snapshot(surface), before);
        // A pixel far off the surface makes the same visible clip a region
        // of two rectangles.
        const HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
        if (asRegion) {
          const HRGN farAway = CreateRectRgn(-3000, -3000, -2999, -2999);
          CombineRgn(clip, clip, farAway, RGN_OR);
          DeleteObject(farAway);
        }
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        SetROP2(dc, R2_XORPEN);
        for (const Line& line : lines) {
          MoveToEx(dc, line.x0, line.y0, nullptr);
          LineTo(dc, line.x1, line.y1);
        }
        drawn[asRegion] = Snapshot(surface);
      }
      // Which pixels the lines should have flipped, by parity.
      std::vector<int32_t> flips(before.size(), 0);
      for (const Line& line : lines) {
        std::vector<std::pair<int32_t, int32_t>> pixels = LinePixels(line.x0, line.y0, line.x1, line.y1);
        if (pixels.size() > 1) pixels.pop_back();
        for (const auto& [px, py] : pixels) {
          const int32_t x = px + origin.x, y = py + origin.y;
          if (x >= std::max<int32_t>(rect.left, 0) && x < std::min<int32_t>(rect.right, width) &&
              y >= std::max<int32_t>(rect.top, 0) && y < std::min<int32_t>(rect.bottom, height))
            flips[size_t(y * width + x)] ^= 1;
        }
      }
      for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(drawn[0][i], drawn[1][i]) << "clip " << rect.left << "," << rect.top << " origin " << origin.x
                                            << " at " << i % size_t(width) << "," << i / size_t(width);
        ASSERT_EQ(drawn[0][i] != before[i], flips[i] == 1) << "clip " << rect.left << "," << rect.top << " origin "
                                                           << origin.x << " at " << i % size_t(width) << ","
                                                           << i / size_t(width);
      }
    }
  }
  SelectClipRgn(dc, 0);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, BitBltCopiesFromACompatibleContextThroughTheRasterOperation) {
  const HWND window = Frame(0, 0, 200, 150);
  const uint32_t objects = GdiObjectCount();
  const HDC dc = GetDC(window);
  const HDC memory = CreateCompatibleDC(dc);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 10);
  const HGDIOBJ original = SelectObject(memory, bitmap);
  EXPECT_NE(original, 0u);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  const RECT left{0, 0, 10, 10}, right{10, 0, 20, 10};
  FillRect(memory, &left, red);
  FillRect(memory, &right, green);

  struct Case {
    uint32_t rop;
    uint32_t below;               // 0xRRGGBB under the blit
    uint32_t onRed, onGreen;      // what the two halves give
  } cases[] = {
      {SRCCOPY, 0x123456, kRed, kGreen},
      {SRCINVERT, 0xFFFFFF, 0xFF00FFFF, 0xFFFF00FF},
      {SRCAND, 0x808080, 0xFF800000, 0xFF008000},
      {SRCPAINT, 0x0000FF, 0xFFFF00FF, 0xFF00FFFF},
  };
  DrawSurface* surface = WinGetSurface(window);
  for (const Case& test : cases) {
    const HBRUSH below = CreateSolidBrush(RGB(test.below >> 16, (test.below >> 8) & 0xFF, test.below & 0xFF));
    const RECT area{40, 30, 80, 60};
    FillRect(dc, &area, below);
    DeleteObject(below);
    EXPECT_TRUE(BitBlt(dc, 50, 40, 20, 10, memory, 0, 0, test.rop));
    EXPECT_EQ(DrawSurfacePixel(surface, 50, 40), test.onRed) << std::hex << test.rop;
    EXPECT_EQ(DrawSurfacePixel(surface, 59, 49), test.onRed) << std::hex << test.rop;
    EXPECT_EQ(DrawSurfacePixel(surface, 60, 40), test.onGreen) << std::hex << test.rop;
    EXPECT_EQ(DrawSurfacePixel(surface, 70, 40), 0xFF000000u | test.below) << std::hex << test.rop;
    EXPECT_EQ(DrawSurfacePixel(surface, 50, 50), 0xFF000000u | test.below) << std::hex << test.rop;
  }

  // Stretched to twice the size.
  EXPECT_TRUE(StretchBlt(dc, 100, 100, 40, 20, memory, 0, 0, 20, 10, SRCCOPY));
  EXPECT_EQ(DrawSurfacePixel(surface, 119, 119), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 120, 100), kGreen);
  EXPECT_EQ(DrawSurfacePixel(surface, 139, 119), kGreen);

  // A transparent copy leaves out the key colour (green here), scaled too,
  // and reports the size of the bitmap it copies from.
  const RECT under{0, 100, 60, 130};
  FillRect(dc, &under, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(TransparentBlt(dc, 0, 100, 40, 20, memory, 0, 0, 20, 10, RGB(0, 255, 0)));
  EXPECT_EQ(DrawSurfacePixel(surface, 19, 119), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 20, 100), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 39, 119), kBlack);
  EXPECT_FALSE(TransparentBlt(dc, 0, 100, -4, 2, memory, 0, 0, 20, 10, RGB(0, 255, 0)));
  BITMAP size{};
  EXPECT_EQ(GetObject(bitmap, sizeof size, &size), int32_t(sizeof size));
  EXPECT_EQ(size.bmWidth, 20);
  EXPECT_EQ(size.bmHeight, 10);
  EXPECT_EQ(GetObject(red, sizeof size, &size), 0);

  // A selected bitmap is not deleted; once taken out it is.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(memory, original), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  DeleteObject(red);
  DeleteObject(green);
  ReleaseDC(window, dc);
  EXPECT_EQ(GdiObjectCount(), objects);
}

// A scroll is a BitBlt within one window's context: in every direction,
// through a clip of two pieces per row, each pixel let through takes the
// pixel the distance away as it was before the copy (white where that lies
// off the surface); the rest stay. The clip and origin changed between
// copies reach the next one.
TEST_F(GdiTest, BitBltWithinOneWindowReadsThePixelsAsTheyWere) {
  const HWND window = Frame(0, 0, 96, 64);
  TbPort* port = TbPortCreateForWindow(window, nullptr, 4);
  ASSERT_NE(port, nullptr);
  DrawSurface* surface = WinGetSurface(window);
  const int32_t width = DrawSurfaceWidth(surface), height = DrawSurfaceHeight(surface);
  const HDC dc = GetDC(window);
  const HRGN clip = CreateRectRgn(2, 2, 30, 50);
  const HRGN second = CreateRectRgn(40, 6, 90, 60);
  CombineRgn(clip, clip, second, RGN_OR);
  const struct Shift {
    int32_t x, y;
  } shifts[] = {{5, 0}, {-5, 0}, {0, 3}, {0, -3}, {4, 2}, {-4, -2}, {3, -6}, {-70, 1}};
  for (const Shift& shift : shifts) {
    SelectClipRgn(dc, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const HBRUSH brush = CreateSolidBrush(RGB((x * 5) & 0xFF, (y * 7) & 0xFF, (x * 3 + y * 11) & 0xFF));
        const RECT dot{x, y, x + 1, y + 1};
        FillRect(dc, &dot, brush);
        DeleteObject(brush);
      }
    const std::vector<uint32_t> before = Snapshot(surface);
    SelectClipRgn(dc, clip);
    EXPECT_TRUE(BitBlt(dc, 0, 0, width, height, dc, shift.x, shift.y, SRCCOPY));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const bool through = (x >= 2 && x < 30 && y >= 2 && y < 50) || (x >= 40 && x < 90 && y >= 6 && y < 60);
        const int32_t sx = x + shift.x, sy = y + shift.y;
        const bool read = sx >= 0 && sx < width && sy >= 0 && sy < height;
        const uint32_t expected =
            !through ? before[size_t(y * width + x)] : read ? before[size_t(sy * width + sx)] : kWhite;
        ASSERT_EQ(DrawSurfacePixel(surface, x, y), expected)
            << x << "," << y << " moved " << shift.x << "," << shift.y;
      }
  }
  // The port's origin and clip changed after the copies bound the next fill.
  SelectClipRgn(dc, 0);
  TbPortCurrentSet(port);
  TbPortOriginSet(10, 0);
  const Rect portClip{0, 10, 64, 30};  // surface columns 0 to 19
  TbClipRectSet(&portClip);
  const RECT all{0, 0, 200, 200};
  FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 30), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 19, 30), kBlack);
  EXPECT_NE(DrawSurfacePixel(surface, 20, 30), kBlack);
  DeleteObject(second);
  DeleteObject(clip);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(GdiTest, DrawTextIsJournaledWithItsRectangleAndTheWindowAsOwner) {
  const HWND window = Frame(0, 0, 320, 200);
  const HDC dc = GetDC(window);
  const HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);

  RECT measure{0, 0, 0, 0};
  EXPECT_GT(DrawText(dc, "&Tempo", -1, &measure, DT_SINGLELINE | DT_CALCRECT), 0);
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32(dc, "Tempo", 5, &extent));
  EXPECT_EQ(measure.right, extent.cx);
  EXPECT_EQ(measure.bottom, extent.cy);

  DrawTextJournalClear();
  struct Case {
    UINT format;
    RECT rect;
  } cases[] = {
      {DT_LEFT | DT_SINGLELINE, {10, 10, 290, 40}},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, {10, 50, 290, 90}},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, {10, 100, 290, 140}},
  };
  for (const Case& test : cases) {
    RECT rect = test.rect;
    DrawText(dc, "&Tempo", -1, &rect, test.format);
  }
  const std::vector<DrawTextRecord> journal = DrawTextJournalRead();
  ASSERT_EQ(journal.size(), 3u);
  for (size_t i = 0; i < journal.size(); ++i) {
    const RECT& given = cases[i].rect;
    const Rect& drawn = journal[i].rect;
    EXPECT_EQ(journal[i].text, "Tempo");
    EXPECT_EQ(journal[i].owner, window);
    EXPECT_EQ(drawn.right - drawn.left, extent.cx);
    EXPECT_EQ(drawn.bottom - drawn.top, extent.cy);
    EXPECT_GE(drawn.left, given.left);
    EXPECT_LE(drawn.right, given.right);
    EXPECT_GE(drawn.top, given.top);
    EXPECT_LE(drawn.bottom, given.bottom);
  }
  EXPECT_EQ(journal[0].rect.left, 10);
  EXPECT_EQ(journal[0].rect.top, 10);
  EXPECT_LE(std::abs((journal[1].rect.left - 10) - (290 - journal[1].rect.right)), 1);
  EXPECT_LE(std::abs((journal[1].rect.top - 50) - (90 - journal[1].rect.bottom)), 1);
  EXPECT_EQ(journal[2].rect.right, 290);
  EXPECT_EQ(journal[2].rect.bottom, 140);

  // Text drawn in WM_PAINT through BeginPaint's context counts too.
  DrawTextJournalClear();
  TestHandler() = [](HWND hwnd, UINT kind, WPARAM, LPARAM, LRESULT*) {
    if (kind != WM_PAINT) return false;
    PAINTSTRUCT paint;
    const HDC painting = BeginPaint(hwnd, &paint);
    EXPECT_EQ(painting, paint.hdc);
    TextOut(painting, 5, 5, "Bar 1", -1);
    EndPaint(hwnd, &paint);
    return true;
  };
  InvalidateRect(window, nullptr, false);
  UpdateWindow(window);
  const std::vector<DrawTextRecord> painted = DrawTextJournalRead();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].text, "Bar 1");
  EXPECT_EQ(painted[0].owner, window);
  EXPECT_EQ(painted[0].rect.left, 5);
  EXPECT_EQ(painted[0].rect.top, 5);

  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, RestoreDcBringsBackTheSavedStateByLevel) {
  const HWND window = Frame(0, 0, 200, 150);
  const HDC dc = GetDC(window);
  const RECT all{0, 0, 200, 150};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, RGB(1, 2, 3));
  SetROP2(dc, R2_XORPEN);
  SetViewportOrgEx(dc, 100, 0, nullptr);
  IntersectClipRect(dc, 0, 0, 10, 10);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(4, 5, 6));
  SetROP2(dc, R2_NOT);
  EXPECT_EQ(SaveDC(dc), 3);
  SetTextColor(dc, RGB(7, 8, 9));

  EXPECT_TRUE(RestoreDC(dc, -1));  // level 3
  EXPECT_EQ(SetTextColor(dc, RGB(7, 8, 9)), RGB(4, 5, 6));
  EXPECT_TRUE(RestoreDC(dc, 2));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_XORPEN);
  // Level 2 still clips to 10 x 10 pixels at the moved viewport.
  const HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &all, black);
  DrawSurface* surface = WinGetSurface(window);
  EXPECT_EQ(DrawSurfacePixel(surface, 100, 0), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 109, 9), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 110, 9), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), kWhite);
  EXPECT_FALSE(RestoreDC(dc, 2));  // taken already
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(SetTextColor(dc, 0), RGB(0, 0, 0));
  EXPECT_EQ(SetROP2(dc, R2_COPYPEN), R2_COPYPEN);
  FillRect(dc, &all, black);
  EXPECT_EQ(DrawSurfacePixel(surface, 0, 0), kBlack);
  EXPECT_FALSE(RestoreDC(dc, -1));
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, BeginPaintGivesAContextClippedToTheUpdateArea) {
  const HWND window = Frame(0, 0, 200, 150);
  Drain();
  DrawSurface* surface = WinGetSurface(window);
  DrawSurfaceFill(surface, kWhite);
  TestHandler() = [](HWND hwnd, UINT kind, WPARAM wParam, LPARAM, LRESULT* result) {
    if (kind == WM_ERASEBKGND) {
      // Erasing gets the same clipped context.
      const RECT all{0, 0, 200, 150};
      FillRect(HDC(wParam), &all, HBRUSH(GetStockObject(GRAY_BRUSH)));
      *result = 1;
      return true;
    }
    if (kind != WM_PAINT) return false;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    const RECT all{0, 0, 200, 150};
    FillRect(paint.hdc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &paint);
    return true;
  };
  const RECT first{10, 10, 20, 20}, second{50, 60, 70, 65};
  InvalidateRect(window, &first, false);
  InvalidateRect(window, &second, false);
  UpdateWindow(window);
  EXPECT_EQ(DrawSurfacePixel(surface, 10, 10), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 69, 64), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 30, 30), kWhite);  // inside the extents, outside the area
  EXPECT_EQ(DrawSurfacePixel(surface, 70, 64), kWhite);

  const RECT third{100, 20, 110, 30};
  InvalidateRect(window, &third, true);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(window, &update, true));
  EXPECT_EQ(DrawSurfacePixel(surface, 100, 20), 0xFF808080u);
  EXPECT_EQ(DrawSurfacePixel(surface, 110, 20), kWhite);
  UpdateWindow(window);
  EXPECT_EQ(DrawSurfacePixel(surface, 100, 20), kBlack);
}

TEST_F(GdiTest, AnOffscreenPortGetsAContextOnItsOwnSurface) {
  TbPort* world = nullptr;
  const Rect bounds{100, 200, 120, 240};
  ASSERT_EQ(TbOffscreenNew(&world, 32, &bounds), 0);
  HDC dc = 1;
  TbPortDcGet(world, &dc);
  EXPECT_EQ(dc, 0u);
  dc = TbPortDcGetOrCreate(world);
  ASSERT_NE(dc, 0u);
  HDC attached = 0;
  TbPortDcGet(world, &attached);
  EXPECT_EQ(attached, dc);
  EXPECT_EQ(TbPortDcGetOrCreate(world), dc);
  // The world's local coordinates are the context's.
  const RECT square{210, 105, 215, 110};
  FillRect(dc, &square, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(DrawSurfacePixel(world->surface, 10, 5), kBlack);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 14, 9), kBlack);
  EXPECT_EQ(DrawSurfacePixel(world->surface, 15, 9), kWhite);
  EXPECT_EQ(TbHwndFromPort(world), 0u);
  TbPortDcSet(world, nullptr);
  TbPortDcGet(world, &attached);
  EXPECT_EQ(attached, 0u);
  EXPECT_TRUE(DeleteDC(dc));
  TbOffscreenDispose(world);
}

TEST_F(GdiTest, FlushingAPortShowsItsDrawingOnTheDesktop) {
  const HWND window = Frame(100, 100, 200, 150);
  Drain();
  TbPort* port = TbPortCreateForWindow(window, nullptr, 0);
  ASSERT_NE(port, nullptr);
  POINT corner{20, 20};
  ClientToScreen(window, &corner);
  WinDesktopCompose();
  TbPortCurrentSet(port);
  const Rect square{20, 20, 30, 30};
  TbRectPaint(&square);
  EXPECT_NE(DrawSurfacePixel(WinDesktopCompose(), corner.x, corner.y), kBlack);
  TbPortFlush(port);
  EXPECT_EQ(DrawSurfacePixel(WinDesktopCompose(), corner.x, corner.y), kBlack);

  const HDC dc = GetDC(window);
  const RECT next{40, 20, 50, 30};
  FillRect(dc, &next, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_NE(DrawSurfacePixel(WinDesktopCompose(), corner.x + 20, corner.y), kBlack);
  TbDrawingFlush(1);
  EXPECT_EQ(DrawSurfacePixel(WinDesktopCompose(), corner.x + 20, corner.y), kBlack);
  ReleaseDC(window, dc);
  TbPortDisposeForWindow(port);
  EXPECT_EQ(TbPortFromHwnd(window), nullptr);
}

// Lengths of the runs of one colour and the other along a row, from x.
std::vector<int32_t> Runs(DrawSurface* surface, int32_t y, int32_t x, int32_t end) {
  std::vector<int32_t> runs;
  uint32_t last = DrawSurfacePixel(surface, x, y);
  int32_t length = 0;
  for (; x < end; ++x) {
    const uint32_t pixel = DrawSurfacePixel(surface, x, y);
    if (pixel != last) {
      runs.push_back(length);
      length = 0;
      last = pixel;
    }
    ++length;
  }
  runs.push_back(length);
  return runs;
}

TEST_F(GdiTest, PaintingHoldsTheWindowsPortToTheUpdateAreaThatGetUpdateRgnGives) {
  const HWND window = Frame(0, 0, 200, 150);
  Drain();
  DrawSurface* surface = WinGetSurface(window);
  DrawSurfaceFill(surface, kWhite);
  TbPort* port = TbPortCreateForWindow(window, nullptr, 0);
  ASSERT_NE(port, nullptr);
  TbPortCurrentSet(port);
  TbPortOriginSet(5, 5);  // the update area is in client pixels whatever the port's origin

  const RECT first{10, 10, 20, 20}, second{50, 60, 70, 65};
  InvalidateRect(window, &first, false);
  InvalidateRect(window, &second, false);
  const HRGN update = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(window, update, false), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 10, 10));
  EXPECT_TRUE(PtInRegion(update, 69, 64));
  EXPECT_FALSE(PtInRegion(update, 30, 30));
  EXPECT_EQ(GetUpdateRgn(window, 0, false), RGN_ERROR);

  TestHandler() = [port](HWND hwnd, UINT kind, WPARAM, LPARAM, LRESULT*) {
    if (kind != WM_PAINT) return false;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    TbPortCurrentSet(port);
    const Rect everything{-100, -100, 400, 400};
    TbRectPaint(&everything);  // black through the port
    EndPaint(hwnd, &paint);
    return true;
  };
  UpdateWindow(window);
  EXPECT_EQ(GetUpdateRgn(window, update, false), NULLREGION);
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  } probes[] = {{10, 10, kBlack}, {19, 19, kBlack}, {69, 64, kBlack}, {30, 30, kWhite}, {70, 64, kWhite},
                {9, 10, kWhite}};
  for (const Probe& probe : probes)
    EXPECT_EQ(DrawSurfacePixel(surface, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;

  // After EndPaint the port draws everywhere again.
  TbPortCurrentSet(port);
  const Rect square{35, 35, 45, 45};  // local: pixels 30..39
  TbRectPaint(&square);
  EXPECT_EQ(DrawSurfacePixel(surface, 30, 30), kBlack);
  DeleteObject(update);
}

TEST_F(GdiTest, RegionsAreFilledFramedInvertedAndPaintedInLogicalCoordinates) {
  const HWND window = Frame(0, 0, 200, 150);
  DrawSurface* surface = WinGetSurface(window);
  const HDC dc = GetDC(window);
  SetViewportOrgEx(dc, 10, 0, nullptr);
  const HRGN region = CreateRectRgn(20, 20, 60, 50);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));

  struct Case {
    const char* name;
    std::function<bool()> draw;
    uint32_t edge, inside, outside;  // at device 30,20 / 40,30 / 29,20
  } cases[] = {
      {"fill", [&] { return FillRgn(dc, region, red); }, kRed, kRed, kWhite},
      {"frame", [&] { return FrameRgn(dc, region, red, 2, 3); }, kRed, kWhite, kWhite},
      {"invert", [&] { return InvertRgn(dc, region); }, kBlack, kBlack, kWhite},
      {"paint", [&] { return PaintRgn(dc, region); }, kBlue, kBlue, kWhite},
  };
  for (const Case& test : cases) {
    DrawSurfaceFill(surface, kWhite);
    EXPECT_TRUE(test.draw()) << test.name;
    EXPECT_EQ(DrawSurfacePixel(surface, 30, 20), test.edge) << test.name;
    EXPECT_EQ(DrawSurfacePixel(surface, 40, 30), test.inside) << test.name;
    EXPECT_EQ(DrawSurfacePixel(surface, 29, 20), test.outside) << test.name;
  }
  // The frame is width across and height down, inside the region.
  DrawSurfaceFill(surface, kWhite);
  FrameRgn(dc, region, red, 2, 3);
  EXPECT_EQ(DrawSurfacePixel(surface, 31, 30), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 32, 30), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 40, 22), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 40, 23), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 69, 49), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 70, 49), kWhite);
  // Inverting twice gives the pixels back.
  const std::vector<uint32_t> before = Snapshot(surface);
  InvertRgn(dc, region);
  InvertRgn(dc, region);
  EXPECT_EQ(Snapshot(surface), before);
  EXPECT_FALSE(FillRgn(dc, red, red));  // a brush is no region

  DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
  DeleteObject(red);
  DeleteObject(region);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, TextMetricsAgreeWithMeasuredTextAndAlignmentPlacesTheText) {
  const HWND window = Frame(0, 0, 320, 200);
  const HDC dc = GetDC(window);
  SelectObject(dc, CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma"));
  TEXTMETRIC metrics;
  ASSERT_TRUE(GetTextMetrics(dc, &metrics));
  SIZE extent, x;
  ASSERT_TRUE(GetTextExtentPoint32(dc, "Tempo", 5, &extent));
  ASSERT_TRUE(GetTextExtentPoint32(dc, "x", 1, &x));
  EXPECT_EQ(metrics.tmHeight, extent.cy);
  EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
  EXPECT_GT(metrics.tmAscent, metrics.tmDescent);
  EXPECT_EQ(metrics.tmInternalLeading, metrics.tmHeight - 14);
  EXPECT_GE(metrics.tmExternalLeading, 0);
  EXPECT_EQ(metrics.tmAveCharWidth, x.cx);
  EXPECT_GE(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
  EXPECT_EQ(metrics.tmWeight, FW_BOLD);
  EXPECT_FALSE(GetTextMetrics(0, &metrics));

  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  struct Case {
    UINT align;
    int32_t left, top;  // of the text drawn at 160, 100
  } cases[] = {
      {TA_LEFT | TA_TOP, 160, 100},
      {TA_CENTER | TA_TOP, 160 - extent.cx / 2, 100},
      {TA_RIGHT | TA_TOP, 160 - extent.cx, 100},
      {TA_LEFT | TA_BASELINE, 160, 100 - metrics.tmAscent},
      {TA_RIGHT | TA_BOTTOM, 160 - extent.cx, 100 - metrics.tmHeight},
      {TA_CENTER | TA_BASELINE, 160 - extent.cx / 2, 100 - metrics.tmAscent},
  };
  DrawTextJournalClear();
  for (const Case& test : cases) {
    SetTextAlign(dc, test.align);
    TextOut(dc, 160, 100, "Tempo", 5);
  }
  const std::vector<DrawTextRecord> journal = DrawTextJournalRead();
  ASSERT_EQ(journal.size(), std::size(cases));
  for (size_t i = 0; i < journal.size(); ++i) {
    EXPECT_EQ(journal[i].rect.left, cases[i].left) << cases[i].align;
    EXPECT_EQ(journal[i].rect.top, cases[i].top) << cases[i].align;
  }

  // Following the pen: left-aligned text moves it to the text's end.
  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 20, 30, nullptr);
  TextOut(dc, 0, 0, "Tempo", 5);
  POINT pen;
  MoveToEx(dc, 0, 0, &pen);
  EXPECT_EQ(pen.x, 20 + extent.cx);
  EXPECT_EQ(pen.y, 30);
  EXPECT_EQ(SetTextAlign(0, TA_LEFT), GDI_ERROR);

  DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, EndEllipsisCutsOnlyTextTooWideForItsRectangle) {
  const HWND window = Frame(0, 0, 320, 200);
  const HDC dc = GetDC(window);
  SIZE whole;
  const char* text = "Quantise selected notes";
  ASSERT_TRUE(GetTextExtentPoint32(dc, text, -1, &whole));
  DrawTextJournalClear();
  RECT wide{10, 10, 10 + whole.cx + 5, 40}, narrow{10, 50, 10 + whole.cx / 2, 80};
  DrawText(dc, text, -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS);
  DrawText(dc, text, -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  const std::vector<DrawTextRecord> journal = DrawTextJournalRead();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].text, text);
  const std::string& cut = journal[1].text;
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(std::string(text).rfind(cut.substr(0, cut.size() - 3), 0), 0u);
  EXPECT_LE(journal[1].rect.right, narrow.right);
  // One character more would not have fitted.
  SIZE longer;
  const std::string next = std::string(text).substr(0, cut.size() - 2) + "...";
  GetTextExtentPoint32(dc, next.c_str(), -1, &longer);
  EXPECT_GT(longer.cx, narrow.right - narrow.left);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, OnePixelPensDrawTheirDashesAndDotsWithOpaqueGaps) {
  const HWND window = Frame(0, 0, 200, 150);
  DrawSurface* surface = WinGetSurface(window);
  const HDC dc = GetDC(window);
  struct Case {
    int32_t style;
    std::vector<int32_t> runs;  // on, off, ... over the first 48 pixels
  } cases[] = {
      {PS_DASH, {18, 6, 18, 6}},
      {PS_DOT, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {PS_DASHDOT, {9, 6, 3, 6, 9, 6, 3, 6}},
      {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3, 9, 3, 3, 3, 3, 3}},
  };
  for (const Case& test : cases) {
    const HPEN pen = CreatePen(test.style, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    DrawSurfaceFill(surface, kWhite);
    MoveToEx(dc, 10, 20, nullptr);
    LineTo(dc, 150, 20);
    EXPECT_EQ(Runs(surface, 20, 10, 58), test.runs) << test.style;
    EXPECT_EQ(DrawSurfacePixel(surface, 10, 20), kBlack) << test.style;

    // Opaque gaps take the background colour; a vertical line dashes too.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 0, 0));
    MoveToEx(dc, 30, 40, nullptr);
    LineTo(dc, 30, 100);
    EXPECT_EQ(DrawSurfacePixel(surface, 30, 40), kBlack) << test.style;
    EXPECT_EQ(DrawSurfacePixel(surface, 30, 40 + test.runs[0]), kRed) << test.style;
    EXPECT_EQ(DrawSurfacePixel(surface, 30, 100), kWhite) << test.style;  // the end point is not drawn
    SetBkColor(dc, RGB(255, 255, 255));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }

  // A rectangle's frame is dotted, and in XOR drawn twice leaves nothing.
  DrawSurfaceFill(surface, kWhite);
  const HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, dotted);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  Rectangle(dc, 20, 20, 80, 60);
  EXPECT_EQ(Runs(surface, 20, 20, 32), (std::vector<int32_t>{3, 3, 3, 3}));
  EXPECT_GT(Runs(surface, 59, 20, 80).size(), 2u);  // the bottom edge is dotted too
  EXPECT_EQ(DrawSurfacePixel(surface, 50, 40), kWhite);
  SetROP2(dc, R2_XORPEN);
  SelectObject(dc, CreatePen(PS_DOT, 1, RGB(255, 255, 255)));
  DeleteObject(dotted);
  const std::vector<uint32_t> before = Snapshot(surface);
  Rectangle(dc, 10, 10, 90, 70);
  EXPECT_NE(Snapshot(surface), before);
  Rectangle(dc, 10, 10, 90, 70);
  EXPECT_EQ(Snapshot(surface), before);
  DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, BitmapsFromBitsAndPatternBrushesFillAndBlit) {
  const HWND window = Frame(0, 0, 200, 150);
  DrawSurface* surface = WinGetSurface(window);
  DrawSurfaceFill(surface, kWhite);
  const HDC dc = GetDC(window);

  // 1 bit: rows padded to 16 bits, set bits white. 32 bits: blue, green, red.
  const uint8_t mono[] = {0xA0, 0x00, 0x50, 0x00};  // 4 x 2: 1010 / 0101
  const uint8_t colour[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};  // blue, red
  const HBITMAP monoBitmap = CreateBitmap(4, 2, 1, 1, mono);
  const HBITMAP colourBitmap = CreateBitmap(2, 1, 1, 32, colour);
  ASSERT_NE(monoBitmap, 0u);
  ASSERT_NE(colourBitmap, 0u);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), 0u);
  const HDC memory = CreateCompatibleDC(dc);
  SelectObject(memory, monoBitmap);
  BitBlt(dc, 10, 10, 4, 2, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(DrawSurfacePixel(surface, 10, 10), kWhite);
  EXPECT_EQ(DrawSurfacePixel(surface, 11, 10), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 10, 11), kBlack);
  EXPECT_EQ(DrawSurfacePixel(surface, 11, 11), kWhite);
  SelectObject(memory, colourBitmap);
  BitBlt(dc, 20, 10, 2, 1, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(DrawSurfacePixel(surface, 20, 10), kBlue);
  EXPECT_EQ(DrawSurfacePixel(surface, 21, 10), kRed);
  DeleteDC(memory);

  // An 8 x 8 checkerboard: clear bits in the text colour, set bits in the
  // background colour, repeated from the surface's top-left.
  const uint8_t checker[] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  const HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checker);
  const HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, 0u);
  DeleteObject(pattern);  // the brush keeps its own copy
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  const RECT area{40, 40, 60, 60};
  FillRect(dc, &area, brush);
  for (int32_t y = 40; y < 44; ++y)
    for (int32_t x = 40; x < 44; ++x)
      EXPECT_EQ(DrawSurfacePixel(surface, x, y), (x + y) % 2 == 0 ? kBlue : kRed) << x << "," << y;
  EXPECT_EQ(DrawSurfacePixel(surface, 60, 40), kWhite);

  SelectObject(dc, brush);
  DrawSurfaceFill(surface, kWhite);
  EXPECT_TRUE(PatBlt(dc, 70, 70, 10, 10, PATCOPY));
  EXPECT_EQ(DrawSurfacePixel(surface, 70, 70), kBlue);
  EXPECT_EQ(DrawSurfacePixel(surface, 71, 70), kRed);
  EXPECT_EQ(DrawSurfacePixel(surface, 80, 70), kWhite);
  const std::vector<uint32_t> before = Snapshot(surface);
  for (uint32_t rop : {PATINVERT, DSTINVERT}) {
    EXPECT_TRUE(PatBlt(dc, 65, 65, 20, 20, rop));
    EXPECT_NE(Snapshot(surface), before) << rop;
    PatBlt(dc, 65, 65, 20, 20, rop);
    EXPECT_EQ(Snapshot(surface), before) << rop;
  }
  PatBlt(dc, 65, 65, 1, 1, DSTINVERT);
  EXPECT_EQ(DrawSurfacePixel(surface, 65, 65), kBlack);
  PatBlt(dc, 70, 70, 1, 1, PATINVERT);  // blue over blue
  EXPECT_EQ(DrawSurfacePixel(surface, 70, 70), kBlack);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 5, 5, SRCCOPY));

  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  DeleteObject(monoBitmap);
  DeleteObject(colourBitmap);
  ReleaseDC(window, dc);
}

TEST_F(GdiTest, DisposingAnOffscreenWorldFreesTheContextAttachedToIt) {
  for (bool made : {true, false}) {
    TbPort* world = nullptr;
    const Rect bounds{0, 0, 20, 20};
    ASSERT_EQ(TbOffscreenNew(&world, 32, &bounds), 0);
    HDC dc = 0;
    if (made) {
      dc = TbPortDcGetOrCreate(world);
    } else {
      dc = CreateCompatibleDC(0);
      TbPortDcSet(world, &dc);
    }
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    TbOffscreenDispose(world);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), 0) << made;  // the context is gone
    EXPECT_FALSE(DeleteDC(dc));
  }
}

}  // namespace
