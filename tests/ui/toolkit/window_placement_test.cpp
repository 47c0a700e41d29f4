// Placing windows: a dialog centred over its owner and kept on the screen,
// windows centred on the screen, in their parent or over the frame, client
// areas of a given size, and the mouse of the last message in a window.
#include "ui/toolkit/window_placement.h"

#include <gtest/gtest.h>

#include "core/ui_hooks.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Moves windows with the placement functions and reads their rectangles back, comparing them with
// positions worked out by hand. Windows come from one plain class, and the frame is whatever
// gFrame holds, which the code under test reaches through a hook put into gProgram. SetUp installs
// that hook with no frame set, and a test makes a frame when it needs one. TearDown puts the hooks
// back, destroys the windows and empties the message queue, so tests do not see each other's
// leftovers.
constexpr char kClass[] = "PlacementTest";
HWND gFrame = 0;
// Reads gFrame at the time of the call, so a test can create its frame after the hook is
// installed.
HWND FrameWindow() { return gFrame; }

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    // A class name can be registered once per process, so a static initialiser does it for the
    // first test and the later ones reuse the result.
    static const bool registered = [] {
      WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, kClass};
      return RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    saved_ = gProgram;
    gFrame = 0;
    gProgram.GetFrameWindow = FrameWindow;
  }
  void TearDown() override {
    gProgram = saved_;
    while (HWND top = GetTopWindow(0)) DestroyWindow(top);
    MSG message;
    // Messages left in the queue, such as mouse moves, would otherwise be read by the next test.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // Sizes are those of the whole window, borders included. Without WS_VISIBLE in the style the
  // window starts hidden, which the dialog test relies on.
  static HWND Window(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style = WS_OVERLAPPEDWINDOW,
                     HWND parent = 0) {
    return CreateWindowEx(0, kClass, "W", style, x, y, width, height, parent, 0, 0, nullptr);
  }
  static RECT RectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
  }
  ProgramHooks saved_{};
};

// The first owner's centre is (300, 250), so a 100 by 100 dialog goes to (250, 200); with bottoms
// together its top is 400 - 100 = 300. An owner from -200 to 0 would give top -150, which is
// raised to 0, and one centred at screen + 75 would give screen + 25, which is lowered to screen -
// 100.
TEST_F(WindowPlacement, ADialogIsCentredOverItsOwnerAndKeptOnTheScreen) {
  const int32_t screen = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* what;
    RECT owner;
    bool vertically;
    int32_t left, top;
  } cases[] = {
      {"centred both ways", {100, 100, 500, 400}, true, 250, 200},
      {"bottoms together", {100, 100, 500, 400}, false, 250, 300},
      {"kept below the screen's top", {100, -200, 500, 0}, true, 250, 0},
      {"kept above the screen's bottom", {100, screen - 50, 500, screen + 200}, true, 250, screen - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = Window(c.owner.left, c.owner.top, c.owner.right - c.owner.left, c.owner.bottom - c.owner.top);
    HWND dialog = Window(0, 0, 100, 100, WS_POPUP);
    CenterWindowOver(dialog, owner, c.vertically);
    const RECT placed = RectOf(dialog);
    EXPECT_EQ(placed.left, c.left);
    EXPECT_EQ(placed.top, c.top);
    EXPECT_EQ(placed.right - placed.left, 100);
    // The dialog was created hidden, so placing it must also show it.
    EXPECT_TRUE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
    DestroyWindow(owner);
  }
  HWND lone = Window(7, 9, 100, 100, WS_POPUP);
  // Without an owner the window is neither moved nor shown.
  CenterWindowOver(lone, 0, true);
  EXPECT_EQ(RectOf(lone).left, 7);
  EXPECT_FALSE(IsWindowVisible(lone));
}

TEST_F(WindowPlacement, WindowsArePlacedOnTheScreenInTheirParentOrOverTheFrame) {
  const int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const int32_t lowest = GetSystemMetrics(SM_CYSIZE);
  HWND window = Window(3, 5, 200, 100, WS_POPUP);
  PlaceWindowOnMonitor(window, false, false);
  EXPECT_EQ(RectOf(window).left, (width - 200) / 2);
  EXPECT_EQ(RectOf(window).top, (height - 100) / 2);
  // Moves the window off the centre, so the next check depends on the next placement.
  SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PlaceWindowOnMonitor(window, true, false);
  EXPECT_EQ(RectOf(window).top, lowest);

  gFrame = Window(100, 50, 600, 400);
  PlaceWindowOnMonitor(window, false, true);
  // The frame's centre is (400, 250), which puts a 200 by 100 window at (300, 200).
  EXPECT_EQ(RectOf(window).left, 300);
  EXPECT_EQ(RectOf(window).top, 200);
  HWND tall = Window(0, 0, 100, 700, WS_POPUP);
  PlaceWindowOnMonitor(tall, false, true);
  // Centring a 700 high window would give 250 - 350 = -100; it is held one pixel below the frame's
  // top at 50.
  EXPECT_EQ(RectOf(tall).top, 51);

  RECT client{};
  GetClientRect(gFrame, &client);
  HWND child = Window(0, 0, 100, 60, WS_CHILD, gFrame);
  PlaceWindowOnMonitor(child, false, false);
  POINT corner{RectOf(child).left, RectOf(child).top};
  // GetWindowRect answers in screen coordinates, while the child is centred in its parent's client
  // area, so the corner is converted before comparing.
  ScreenToClient(gFrame, &corner);
  EXPECT_EQ(corner.x, (client.right - 100) / 2);
  EXPECT_EQ(corner.y, (client.bottom - 60) / 2);
}

TEST_F(WindowPlacement, TheClientAreaGetsTheAskedSize) {
  // One style has a caption and borders to add around the client area, the other has none, so a
  // fixed allowance would fail one of them.
  for (uint32_t style : {uint32_t(WS_OVERLAPPEDWINDOW), uint32_t(WS_POPUP)}) {
    HWND window = Window(10, 10, 300, 200, style);
    SetWindowClientSize(window, 123, 77);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 123) << style;
    EXPECT_EQ(client.bottom, 77) << style;
    EXPECT_EQ(RectOf(window).left, 10);
    DestroyWindow(window);
  }
}

TEST_F(WindowPlacement, TheMouseOfTheLastMessageInClientCoordinates) {
  TimeUseVirtualClock(true);
  WinInputReset();
  HWND window = Window(100, 80, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The move is given in screen coordinates, so the client origin is added to land on client point
  // (30, 40). It arrives once the virtual clock is advanced.
  WinScriptMouseMove(0, origin.x + 30, origin.y + 40);
  TimeAdvanceVirtual(10);
  MSG message;
  bool moved = false;
  while (PeekMessage(&message, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) moved = true;
  EXPECT_TRUE(moved);
  const POINT point = GetMousePosInWindow(window);
  EXPECT_EQ(point.x, 30);
  EXPECT_EQ(point.y, 40);
  // The checks above are EXPECTs, so the input and the clock are reset even when one of them
  // fails.
  WinInputReset();
  TimeUseVirtualClock(false);
}

}  // namespace
