// Painting: WM_PAINT only for invalid areas and after posted messages,
// BeginPaint's update rectangle and erasing, and the desktop compositor
// that redraws only what changed, in z-order, with children clipped.
#include <cairo.h>

#include <cstdio>
#include <string>

#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"

namespace {

using PaintTest = WinTest;

// Draws straight into the window's surface and tells nobody, so the desktop shows the new pixels
// only once WinSurfaceChanged has reported them.
void FillClient(HWND window, uint32_t argb) { DrawSurfaceFill(WinGetSurface(window), argb); }

TEST_F(PaintTest, WmPaintComesOnlyForAnInvalidAreaAndAfterPostedMessages) {
  const HWND window = Frame(0, 0, 200, 150);
  Drain();
  MSG message;
  EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  std::vector<RECT> painted;
  // BeginPaint hands over the update rectangle and marks it valid. Without that pair the area
  // would stay invalid and WM_PAINT would keep coming. Returning false leaves other messages to
  // their usual handling.
  TestHandler() = [&](HWND hwnd, UINT kind, WPARAM, LPARAM, LRESULT*) {
    if (kind != WM_PAINT) return false;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    painted.push_back(paint.rcPaint);
    EndPaint(hwnd, &paint);
    return true;
  };
  // The two areas do not touch, so the expected paint rectangle is their bounding box: left
  // min(10, 30) = 10, top min(5, 10) = 5, right max(20, 40) = 40, bottom max(20, 25) = 25.
  const RECT first{10, 10, 20, 20}, second{30, 5, 40, 25};
  InvalidateRect(window, &first, false);
  InvalidateRect(window, &second, false);
  PostMessage(window, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessage(&message);
  ASSERT_EQ(painted.size(), 1u);  // both areas in one paint
  EXPECT_EQ(painted[0].left, 10);
  EXPECT_EQ(painted[0].top, 5);
  EXPECT_EQ(painted[0].right, 40);
  EXPECT_EQ(painted[0].bottom, 25);
  EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));

  // Validating with a null rectangle clears the whole pending area, so the WM_PAINT that was due
  // never appears.
  InvalidateRect(window, &first, false);
  ValidateRect(window, nullptr);
  EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
  ShowWindow(window, SW_HIDE);
  InvalidateRect(window, nullptr, false);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE));  // hidden: nothing to paint
  ShowWindow(window, SW_SHOWNA);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window, &update, false));
  // The whole client is invalid once the window shows again; it is 8 pixels narrower than the 200
  // pixel window because of the frame.
  EXPECT_EQ(update.right, 200 - 8);
  // The handler runs inside this call, without the queue, which is why the count rises with no
  // Drain in between.
  UpdateWindow(window);  // paints at once
  EXPECT_EQ(painted.size(), 2u);
  EXPECT_FALSE(GetUpdateRect(window, &update, false));
  EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE));

  // A redraw of a window and its children paints them all before it returns.
  const HWND child = Child(window, 0, 0, 20, 20);
  // Takes the new child's first paint out of the way, so that the two paints counted below are one
  // for the window and one for the child.
  Drain();
  painted.clear();
  RedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(painted.size(), 2u);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
  RedrawWindow(child, nullptr, RDW_INVALIDATE);
  RedrawWindow(child, nullptr, RDW_VALIDATE);
  EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(PaintTest, EraseFillsOnlyTheUpdateAreaWithTheClassBackground) {
  const HWND window = Frame(0, 0, 200, 150);
  Drain();
  // Black differs from the class background, so the pixels read below tell erased from untouched
  // ones.
  FillClient(window, 0xFF000000);
  const RECT area{0, 0, 10, 10};
  InvalidateRect(window, &area, true);
  MessageLog().clear();
  Drain();
  // The erase follows WM_PAINT because BeginPaint sends it while the paint is being handled.
  EXPECT_EQ(Sequence(window, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  DrawSurface* surface = WinGetSurface(window);
  EXPECT_EQ(DrawSurfacePixel(surface, 5, 5), WinSystemColour(COLOR_WINDOW));
  EXPECT_EQ(DrawSurfacePixel(surface, 15, 5), 0xFF000000u);
  // Same area without the erase flag: the paint still comes, but no WM_ERASEBKGND.
  InvalidateRect(window, &area, false);
  MessageLog().clear();
  Drain();
  EXPECT_EQ(Sequence(window, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(PaintTest, TheDesktopRedrawsOnlyWhatChangedInZOrderWithChildrenClipped) {
  // On the screen, back covers x 100 to 400 and y 100 to 300, front x 200 to 500 and y 150 to 350.
  // The child starts at 350, 120 and would reach x 450, but is cut at back's edge, 400. The points
  // probed below are picked from these ranges.
  const HWND back = Frame(100, 100, 300, 200, "Back", WS_POPUP | WS_VISIBLE);
  const HWND front = Frame(200, 150, 300, 200, "Front", WS_POPUP | WS_VISIBLE);
  const HWND child = Child(back, 250, 20, 100, 50);  // reaches past the back window's edge
  Drain();  // the first paint erases the clients
  FillClient(back, 0xFF0000FF);
  FillClient(front, 0xFF00FF00);
  FillClient(child, 0xFFFF0000);
  WinSurfaceChanged(back, nullptr);
  WinSurfaceChanged(front, nullptr);
  WinSurfaceChanged(child, nullptr);
  // Later calls ignore the result and read through this pointer, so the test relies on composing
  // into the same surface each time.
  DrawSurface* desktop = WinDesktopCompose();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(DrawSurfaceWidth(desktop), 1280);
  EXPECT_EQ(DrawSurfaceHeight(desktop), 800);
  EXPECT_EQ(DrawSurfacePixel(desktop, 120, 120), 0xFF0000FFu);  // back only
  EXPECT_EQ(DrawSurfacePixel(desktop, 250, 250), 0xFF00FF00u);  // front covers back
  EXPECT_EQ(DrawSurfacePixel(desktop, 360, 125), 0xFFFF0000u);  // the child, where the front leaves it
  EXPECT_EQ(DrawSurfacePixel(desktop, 420, 125), WinSystemColour(COLOR_BACKGROUND));  // clipped away
  EXPECT_EQ(DrawSurfacePixel(desktop, 10, 10), WinSystemColour(COLOR_BACKGROUND));

  // A change that nobody reports is not composited; a reported one is.
  FillClient(back, 0xFFFFFF00);
  WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, 120, 120), 0xFF0000FFu);
  // Client 0 to 30 is screen 100 to 130: the pixel at 120 turns yellow, while the one at 140 keeps
  // the old blue although the surface already holds yellow.
  const RECT corner{0, 0, 30, 30};
  WinSurfaceChanged(back, &corner);
  WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, 120, 120), 0xFFFFFF00u);
  EXPECT_EQ(DrawSurfacePixel(desktop, 140, 140), 0xFF0000FFu);  // outside the reported area

  // Bringing the back window forward recomposites it over the other.
  WinSurfaceChanged(back, nullptr);
  BringWindowToTop(back);
  WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, 250, 250), 0xFFFFFF00u);
  MoveWindow(front, 600, 500, 300, 200, true);
  WinDesktopCompose();
  // x 450 lay in front's old place but right of back's edge at 400, so only the background is left
  // there.
  EXPECT_EQ(DrawSurfacePixel(desktop, 450, 300), WinSystemColour(COLOR_BACKGROUND));  // where it was
  // Nothing is drained after the move, so the green comes from the surface, which keeps its
  // contents.
  EXPECT_EQ(DrawSurfacePixel(desktop, 650, 550), 0xFF00FF00u);
}

TEST_F(PaintTest, CaptionedWindowsGetAFrameAndCaptionThatShowActivation) {
  // Both probes lie 60 pixels right of and 5 below a window's corner, inside its caption. B is
  // created last and so starts as the active one.
  const HWND a = Frame(100, 100, 300, 200, "A");
  Frame(500, 100, 300, 200, "B");
  Drain();
  DrawSurface* desktop = WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, 560, 105), WinSystemColour(COLOR_ACTIVECAPTION));
  EXPECT_EQ(DrawSurfacePixel(desktop, 160, 105), WinSystemColour(COLOR_INACTIVECAPTION));
  SetActiveWindow(a);
  WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, 160, 105), WinSystemColour(COLOR_ACTIVECAPTION));
  EXPECT_EQ(DrawSurfacePixel(desktop, 560, 105), WinSystemColour(COLOR_INACTIVECAPTION));
  EXPECT_EQ(DrawSurfacePixel(desktop, 560, 200), WinSystemColour(COLOR_WINDOW));  // erased client
  // A child's caption looks active when its owner tells it so.
  const HWND document = CreateWindowEx(0, kClickClass, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 10, 10,
                                       150, 100, a, 1, 0, nullptr);
  Drain();
  WinDesktopCompose();
  // In a's client coordinates: the child sits at 10, 10, so this is 50 across and 5 down in the
  // child, on its caption.
  POINT caption{60, 15};
  ClientToScreen(a, &caption);
  EXPECT_EQ(DrawSurfacePixel(desktop, caption.x, caption.y), WinSystemColour(COLOR_INACTIVECAPTION));
  // The message alone changes the caption's colour; no call makes the child the active window.
  SendMessage(document, WM_NCACTIVATE, 1, 0);
  WinDesktopCompose();
  EXPECT_EQ(DrawSurfacePixel(desktop, caption.x, caption.y), WinSystemColour(COLOR_ACTIVECAPTION));
}

TEST_F(PaintTest, PngOfAWindowAndOfTheDesktop) {
  const HWND window = Frame(40, 30, 120, 90, "Picture");
  Drain();
  const std::string windowPath = TestHome() + "/window.png", desktopPath = TestHome() + "/desktop.png";
  // A window's picture includes its frame, hence the full 120 by 90 expected below; handle 0
  // stands for the desktop.
  ASSERT_TRUE(WinWritePng(window, windowPath.c_str()));
  ASSERT_TRUE(WinWritePng(0, desktopPath.c_str()));
  const struct {
    std::string path;
    int width, height;
  } cases[] = {{windowPath, 120, 90}, {desktopPath, 1280, 800}};
  for (const auto& c : cases) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(c.path.c_str());
    // Cairo reports a missing or broken file through the surface's status, not by a null pointer.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << c.path;
    EXPECT_EQ(cairo_image_surface_get_width(image), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(image), c.height);
    cairo_surface_destroy(image);
    std::remove(c.path.c_str());
  }
  EXPECT_FALSE(WinWritePng(0xDEAD, windowPath.c_str()));
}

}  // namespace

namespace {

TEST_F(PaintTest, InvalidateRgnAddsTheRegionsPixelsClippedToTheClient) {
  const HWND window = Frame(0, 0, 200, 150);
  Drain();
  const HRGN region = CreateRectRgn(10, 10, 20, 20);
  const HRGN second = CreateRectRgn(150, 100, 400, 400);  // reaches past the client
  // Two separate rectangles joined give a region that is no single rectangle, which is what
  // COMPLEXREGION confirms below.
  CombineRgn(region, region, second, RGN_OR);
  ASSERT_TRUE(InvalidateRgn(window, region, false));
  // GetUpdateRgn fills a region that already exists, so an empty one is made first.
  const HRGN update = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetUpdateRgn(window, update, false), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 10, 10));
  EXPECT_TRUE(PtInRegion(update, 19, 19));
  // Right and bottom edges are exclusive: 19 is in, 20 is out. The point also lies inside the
  // bounding box of both parts, so this shows that the gap between them stays valid.
  EXPECT_FALSE(PtInRegion(update, 20, 20));
  EXPECT_TRUE(PtInRegion(update, 150, 100));
  RECT box;
  GetRgnBox(update, &box);
  RECT client;
  GetClientRect(window, &client);
  // The second rectangle asked for 400, so equality with the client's edge proves the clipping.
  EXPECT_EQ(box.right, client.right);
  EXPECT_EQ(box.bottom, client.bottom);

  EXPECT_FALSE(InvalidateRgn(window, 0x7FFFFFF0u, false));  // no region
  EXPECT_FALSE(InvalidateRgn(0x7FFFFFF0u, region, false));  // no window
  // InvalidateRgn and GetUpdateRgn leave ownership with the caller, so all three regions are
  // deleted here.
  for (HRGN r : {region, second, update}) DeleteObject(r);
}

}  // namespace
