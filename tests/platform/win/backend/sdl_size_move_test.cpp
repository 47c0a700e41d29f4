// Dragging a window's caption or frame with the SDL2 backend's mouse under
// a private Xvfb: the move and size loop waits for the native mouse while
// the button is held, as a user drags, instead of ending when no scripted
// input is left.
#include <SDL.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/win/backend/backend.h"
#include "platform/win/backend/backend_sdl.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/xvfb_server.h"

namespace {

class SdlSizeMoveTest : public WinTest {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    WinTest::SetUp();
    static PrivateXServer* server = new PrivateXServer;
    if (server->display().empty()) {
      ASSERT_TRUE(server->Start());
    }
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The window's pixels go to the X server directly, never through an
    // OpenGL driver whose threads the thread checker cannot see into.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(WinBackendStart(kWinBackendSdl));
    Drain();  // whatever the X server said on mapping the window
    MessageLog().clear();
  }

  void TearDown() override {
    WinBackendStop();
    if (!PrivateXServer::Installed()) return;
    WinTest::TearDown();
  }

  static void PushMouse(Uint32 type, POINT at) {
    SDL_Event event{};
    event.type = type;
    event.common.timestamp = SDL_GetTicks();
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = SDL_GetWindowID(WinSdlWindow());
      event.motion.state = SDL_BUTTON_LMASK;
      event.motion.x = at.x;
      event.motion.y = at.y;
    } else {
      event.button.windowID = SDL_GetWindowID(WinSdlWindow());
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = at.x;
      event.button.y = at.y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
};

struct DragCase {
  const char* name;
  POINT grab;  // from the window's top-left corner
  POINT by;    // how far the mouse goes, in two moves
  RECT expected;
};

// Each move reaches the native event queue only after the loop has shown
// the window where the previous one put it: the loop must wait for the
// mouse to come, and the button's release ends it there.
TEST_F(SdlSizeMoveTest, DragFollowsTheNativeMouseUntilTheButtonIsLetGo) {
  const DragCase cases[] = {
      {"caption", {100, 12}, {60, 40}, {260, 190, 660, 490}},
      {"bottom-right corner", {399, 299}, {50, 30}, {200, 150, 650, 480}},
      {"left edge", {1, 150}, {-40, 25}, {160, 150, 600, 450}},
  };
  for (const DragCase& drag : cases) {
    const HWND window = Frame(200, 150, 400, 300, "Dragged");
    Drain();
    MessageLog().clear();
    const POINT grab{200 + drag.grab.x, 150 + drag.grab.y};
    // Motions and the release, one each time the loop shows the window.
    std::vector<std::pair<Uint32, POINT>> coming = {
        {SDL_MOUSEMOTION, {grab.x + drag.by.x / 2, grab.y + drag.by.y / 2}},
        {SDL_MOUSEMOTION, {grab.x + drag.by.x, grab.y + drag.by.y}},
        {SDL_MOUSEBUTTONUP, {grab.x + drag.by.x, grab.y + drag.by.y}},
    };
    size_t next = 0;
    TestHandler() = [&](HWND target, UINT message, WPARAM, LPARAM, LRESULT*) {
      if (target == window && (message == WM_MOVING || message == WM_SIZING) && next < coming.size()) {
        PushMouse(coming[next].first, coming[next].second);
        ++next;
      }
      return false;
    };
    PushMouse(SDL_MOUSEBUTTONDOWN, grab);
    Drain();
    TestHandler() = nullptr;
    EXPECT_EQ(next, coming.size()) << drag.name;
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, drag.expected.left) << drag.name;
    EXPECT_EQ(placed.top, drag.expected.top) << drag.name;
    EXPECT_EQ(placed.right, drag.expected.right) << drag.name;
    EXPECT_EQ(placed.bottom, drag.expected.bottom) << drag.name;
    EXPECT_EQ(Received(window, WM_EXITSIZEMOVE).size(), 1u) << drag.name;
    EXPECT_EQ(GetCapture(), 0u) << drag.name;
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << drag.name;
    DestroyWindow(window);
    Drain();
  }
}

}  // namespace
