// What the window procedures hand on when they paint: the strips of a
// window that hang outside the frame's client area join its update area,
// and the Movie window is cleared to the backdrop colour.
#include <gtest/gtest.h>

#include "app/window_kinds.h"
#include "app/window_procedures.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "tests/app/menu_fixture.h"
#include "ui/colours.h"

namespace {

using WindowCalls = MenuFixture;

TEST_F(WindowCalls, TheStripsOutsideTheFrameJoinTheRegion) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  RECT frame;
  GetClientRect(frame_, &frame);
  const struct {
    const char* where;
    int32_t x, y;
    POINT outside[2];  // window client points that lie beyond the frame
    POINT inside;
  } cases[] = {
      {"inside", 10, 10, {}, {5, 5}},
      {"right and bottom", frame.right - 100, frame.bottom - 50, {{150, 10}, {10, 100}}, {5, 5}},
      {"left and top", -60, -40, {{5, 100}, {100, 5}}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    SetWindowPos(editor->window, 0, c.x, c.y, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    AddOutsideFrameToRegion(editor->window, region);
    RECT box;
    if (c.outside[0].x == 0) {
      EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    } else {
      for (const POINT& point : c.outside) EXPECT_TRUE(PtInRegion(region, point.x, point.y));
      EXPECT_FALSE(PtInRegion(region, c.inside.x, c.inside.y));
    }
    DeleteObject(region);
  }
}

TEST_F(WindowCalls, APaintDrawsAndValidatesTheOutsideStripsWithTheUpdateArea) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  RECT frame;
  GetClientRect(frame_, &frame);
  SetWindowPos(editor->window, 0, frame.right - 100, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  ValidateRect(editor->window, nullptr);
  const RECT small{2, 2, 10, 10};
  InvalidateRect(editor->window, &small, false);
  SendMessage(editor->window, WM_PAINT, 0, 0);
  // Added before the paint began, the strips are validated with the rest.
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(editor->window, &left, false));
}

TEST_F(WindowCalls, TheMovieWindowIsClearedToTheBackdropInColour) {
  WindowRecord* movie = MakeWindow(kKindMovie);
  const TbRGBColor savedBackdrop = gBackdropColor;
  const uint8_t savedOptions = gOptionBits;
  gBackdropColor = {0xFFFF, 0, 0};
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    gOptionBits = colour ? uint8_t(savedOptions | kOptionColorDrawing) : uint8_t(savedOptions & ~kOptionColorDrawing);
    TbPortCurrentSet(movie->port);
    TbColorBackSet(&gWhiteColor);
    RefreshWindowKind(movie->port, kKindMovie);
    EXPECT_EQ(DrawSurfacePixel(WinGetSurface(movie->window), 20, 20) & 0xFFFFFF, colour ? 0xFF0000u : 0xFFFFFFu);
  }
  gBackdropColor = savedBackdrop;
  gOptionBits = savedOptions;
}

}  // namespace
