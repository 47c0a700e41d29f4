// The Toolbox-style window services on a port: showing without taking the
// activation, hiding, a procedure handed to the window, and the mouse
// button as it is now.
#include "platform/win/manager/toolbox_windows.h"

#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"

namespace {

class ToolboxWindows : public WinTest {};

LRESULT gLastSeen = 0;
LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) return ++gLastSeen;
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ToolboxWindows, APortsWindowShowsHidesAndTakesAProcedure) {
  const HWND front = Frame(0, 0, 200, 100, "Front");
  const HWND other = Frame(50, 50, 200, 100, "Other", WS_OVERLAPPEDWINDOW);
  Drain();
  ASSERT_EQ(GetActiveWindow(), front);
  TbPort* port = TbPortCreateForWindow(other, nullptr, 0);
  ASSERT_NE(port, nullptr);

  TbWindowShow(port);
  EXPECT_TRUE(IsWindowVisible(other));
  EXPECT_EQ(GetActiveWindow(), front);  // shown, not activated
  TbWindowHide(port);
  EXPECT_FALSE(IsWindowVisible(other));

  TbWindowProcSet(port, CountingProc);
  EXPECT_EQ(SendMessage(other, WM_USER, 0, 0), 1);
  TbWindowProcSet(nullptr, RecordingProc);  // no port: nothing happens
  EXPECT_EQ(SendMessage(other, WM_USER, 0, 0), 2);
}

TEST_F(ToolboxWindows, TheMouseButtonIsTheOneDownNow) {
  const HWND window = Frame(0, 0, 200, 100);
  Drain();
  POINT inside{50, 30};
  ClientToScreen(window, &inside);
  for (WinButton button : {WinButton::kLeft, WinButton::kRight, WinButton::kMiddle}) {
    SCOPED_TRACE(int(button));
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now + 1, inside.x, inside.y);
    WinScriptButton(now + 1, button, true);
    WinScriptButton(now + 5, button, false);
    // Each poll runs the clock on to the next scripted input when none is
    // due, so a loop that waits for the release ends at its time.
    EXPECT_TRUE(TbMouseButtonDown());
    EXPECT_EQ(TimeMilliseconds(), now + 1);
    while (TbMouseButtonDown()) {
    }
    EXPECT_EQ(TimeMilliseconds(), now + 5);
    Drain();
  }
}

}  // namespace
