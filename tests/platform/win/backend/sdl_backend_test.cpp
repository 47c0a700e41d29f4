// The SDL2 backend under a private Xvfb: it shows exactly the desktop the
// headless backend composites, native events reach the window procedures
// as the messages scripted input gives, and clipboard text is shared with
// the system.
#include <SDL.h>
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/win/backend/backend.h"
#include "platform/win/backend/backend_drop.h"
#include "platform/win/backend/backend_sdl.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/manager/drag_drop.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/recording_drop_target.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/xvfb_server.h"

namespace {

class SdlBackendTest : public WinTest {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    WinTest::SetUp();
    static PrivateXServer* server = new PrivateXServer;
    if (server->display().empty()) ASSERT_TRUE(server->Start());
    // The software renderer keeps what it presented, so tests can read it back.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The window's pixels go to the X server directly, never through an
    // OpenGL driver whose threads the thread checker cannot see into.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  void TearDown() override {
    WinBackendStop();
    if (!PrivateXServer::Installed()) return;
    WinTest::TearDown();
  }

  void StartSdl() {
    ASSERT_TRUE(WinBackendStart(kWinBackendSdl));
    ASSERT_EQ(WinBackendRunning(), kWinBackendSdl);
    Drain();  // whatever the X server said on mapping the window
    MessageLog().clear();
  }

  static void Push(SDL_Event event) {
    event.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  static void PushButton(int32_t x, int32_t y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(WinSdlWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }

  static void PushKey(SDL_Keycode key, SDL_Scancode position, uint16_t modifiers, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(WinSdlWindow());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = position;
    event.key.keysym.mod = modifiers;
    Push(event);
  }

  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(WinSdlWindow());
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    Push(event);
  }

  // The same windows each time: captions active and inactive, a child on
  // its class background, a client filled by hand.
  static void DrawScene() {
    const HWND back = Frame(60, 40, 420, 300, "Back window");
    const HWND child = CreateWindowEx(0, kClickClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 30, 200, 120, back, 1,
                                      0, nullptr);
    const HWND front = Frame(300, 200, 500, 360, "Front window");
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    cairo_t* cr = cairo_create(DrawSurfaceCairo(WinGetSurface(front)));
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_arc(cr, 150, 120, 80, 0, 6.283);
    cairo_fill(cr);
    cairo_destroy(cr);
    WinSurfaceChanged(front, nullptr);
    ASSERT_NE(child, 0u);
  }
};

void DestroyAll() {
  while (HWND top = GetTopWindow(0)) DestroyWindow(top);
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

TEST_F(SdlBackendTest, ShowsTheDesktopTheHeadlessBackendComposites) {
  DrawScene();
  const std::vector<uint32_t> headless = DesktopPixels();
  DestroyAll();
  WinDesktopCompose();

  StartSdl();
  DrawScene();
  const std::vector<uint32_t> shown = DesktopPixels();
  ASSERT_EQ(shown.size(), headless.size());
  EXPECT_TRUE(shown == headless);

  // What the native window shows, read back where the scene differs.
  SDL_Renderer* renderer = SDL_GetRenderer(WinSdlWindow());
  ASSERT_NE(renderer, nullptr);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 800);
  const POINT probes[] = {{10, 10}, {70, 45}, {100, 100}, {150, 120}, {310, 205}, {450, 320}, {700, 500}, {1279, 799}};
  for (const POINT& probe : probes) {
    uint32_t pixel = 0;
    const SDL_Rect one{probe.x, probe.y, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
    EXPECT_EQ(pixel | 0xFF000000u, shown[size_t(probe.y) * 1280 + size_t(probe.x)] | 0xFF000000u)
        << "at " << probe.x << ", " << probe.y;
  }
}

TEST_F(SdlBackendTest, ClickArrivesInTheWindowUnderItAndDrivesThePolledState) {
  StartSdl();
  const HWND frame = Frame(100, 100, 400, 300);
  const HWND child = Child(frame, 50, 40, 200, 100);
  Drain();
  MessageLog().clear();
  POINT inside{20, 30};
  ClientToScreen(child, &inside);
  PushButton(inside.x, inside.y, true);
  Drain();
  const std::vector<Logged> downs = Received(child, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 30);
  EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, inside.x);
  EXPECT_EQ(cursor.y, inside.y);

  PushButton(inside.x, inside.y, false);
  Drain();
  EXPECT_EQ(Received(child, WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(WinSdlWindow());
  wheel.wheel.y = -2;
  Push(wheel);
  Drain();
  std::vector<Logged> wheels = Received(child, WM_MOUSEWHEEL);
  if (wheels.empty()) wheels = Received(frame, WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(int16_t(HIWORD(wheels[0].wParam)), -2 * WHEEL_DELTA);
}

struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode position;
  uint16_t modifiers;
  const char* text;  // the text event after the press, null for none
  int32_t virtualKey;
  uint32_t character;  // the WM_CHAR it gives, 0 for none
};

TEST_F(SdlBackendTest, KeysArriveWithTheirVirtualKeysAndTypedCharacters) {
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a", 'A', 'a'},
      {SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A", 'A', 'A'},
      {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 'A', 1},           // a control character
      {SDLK_2, SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9", '2', 0xE9},       // the layout's text wins
      {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, VK_RETURN, '\r'},
      {SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, nullptr, VK_F5, 0},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, nullptr, VK_LEFT, 0},
  };
  StartSdl();
  const HWND frame = Frame(100, 100, 400, 300);
  Drain();
  SetFocus(frame);
  for (const KeyCase& entry : cases) {
    MessageLog().clear();
    PushKey(entry.key, entry.position, entry.modifiers, true);
    if (entry.text != nullptr) PushText(entry.text);
    PushKey(entry.key, entry.position, entry.modifiers, false);
    Drain();
    const std::vector<Logged> downs = Received(frame, WM_KEYDOWN);
    ASSERT_FALSE(downs.empty()) << entry.virtualKey;
    EXPECT_EQ(downs.back().wParam, WPARAM(entry.virtualKey));
    const std::vector<Logged> ups = Received(frame, WM_KEYUP);
    ASSERT_FALSE(ups.empty());
    EXPECT_EQ(ups.back().wParam, WPARAM(entry.virtualKey));
    const std::vector<Logged> characters = Received(frame, WM_CHAR);
    if (entry.character == 0) {
      EXPECT_TRUE(characters.empty()) << entry.virtualKey;
    } else {
      ASSERT_EQ(characters.size(), 1u) << entry.virtualKey;
      EXPECT_EQ(characters[0].wParam, WPARAM(entry.character));
    }
    // The modifier goes down before the key and stays down until SDL says
    // otherwise.
    if (entry.modifiers & KMOD_SHIFT) EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    if (entry.modifiers & KMOD_CTRL) EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
  }
  // Text from an input method, with no key of its own.
  MessageLog().clear();
  PushText("\xE2\x82\xAC");
  Drain();
  const std::vector<Logged> characters = Received(frame, WM_CHAR);
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0].wParam, WPARAM(0x20AC));
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);  // the last key came with no modifiers
}

TEST_F(SdlBackendTest, DroppedFilesGoToTheWindowUnderTheMouseThatAcceptsThem) {
  StartSdl();
  const HWND frame = CreateWindowEx(WS_EX_ACCEPTFILES, kClickClass, "Drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    100, 100, 400, 300, 0, 0, 0, nullptr);
  const HWND child = Child(frame, 50, 40, 200, 100);
  Drain();
  MessageLog().clear();
  POINT at{10, 20};
  ClientToScreen(child, &at);
  // The pointer itself, as a drag from another program leaves it.
  SDL_WarpMouseInWindow(WinSdlWindow(), at.x, at.y);
  for (const char* path : {"/tmp/first.mid", "/tmp/second.ksd"}) {
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = SDL_GetWindowID(WinSdlWindow());
    drop.drop.file = SDL_strdup(path);
    Push(drop);
  }
  Drain();
  const std::vector<Logged> drops = Received(frame, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 2u);  // without a begin and end, each file is a drop of its own
  const HDROP first = HDROP(drops[0].wParam);
  EXPECT_EQ(DragQueryFile(first, 0xFFFFFFFF, nullptr, 0), 1u);
  char path[64];
  EXPECT_EQ(DragQueryFile(first, 0, path, sizeof path), std::strlen("/tmp/first.mid"));
  EXPECT_STREQ(path, "/tmp/first.mid");
  POINT client{};
  EXPECT_TRUE(DragQueryPoint(first, &client));
  POINT expected = at;
  ScreenToClient(frame, &expected);
  EXPECT_EQ(client.x, expected.x);
  EXPECT_EQ(client.y, expected.y);
  DragFinish(first);
  EXPECT_EQ(DragQueryFile(first, 0xFFFFFFFF, nullptr, 0), 0u);
  DragFinish(HDROP(drops[1].wParam));
  EXPECT_TRUE(Received(child, WM_DROPFILES).empty());
}

// The files of one drag from another program (begin, the files, complete)
// reach the drop target of the window under the pointer as one file list,
// entering and dropping once; no drop message goes to the window.
TEST_F(SdlBackendTest, DroppedFilesReachTheRegisteredTargetAsOneFileList) {
  StartSdl();
  const HWND frame = CreateWindowEx(WS_EX_ACCEPTFILES, kClickClass, "Drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    100, 100, 400, 300, 0, 0, 0, nullptr);
  const HWND child = Child(frame, 50, 40, 200, 100);
  RecordingTarget target;
  ASSERT_EQ(RegisterDragDrop(frame, &target), S_OK);
  Drain();
  MessageLog().clear();
  POINT at{10, 20};
  ClientToScreen(child, &at);
  SDL_WarpMouseInWindow(WinSdlWindow(), at.x, at.y);
  SDL_Event begin{};
  begin.type = SDL_DROPBEGIN;
  begin.drop.windowID = SDL_GetWindowID(WinSdlWindow());
  Push(begin);
  for (const char* path : {"/tmp/first.mid", "/tmp/second.ksd"}) {
    SDL_Event drop = begin;
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup(path);
    Push(drop);
  }
  SDL_Event complete = begin;
  complete.type = SDL_DROPCOMPLETE;
  Push(complete);
  Drain();
  // The drop waits for the message loop; one more round delivers it.
  Drain();
  EXPECT_EQ(target.Whats(), (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_EQ(target.dropped, (std::vector<std::string>{"/tmp/first.mid", "/tmp/second.ksd"}));
  ASSERT_FALSE(target.calls.empty());
  EXPECT_EQ(target.calls.back().at.x, at.x);
  EXPECT_EQ(target.calls.back().at.y, at.y);
  EXPECT_TRUE(Received(frame, WM_DROPFILES).empty());
  EXPECT_EQ(RevokeDragDrop(frame), S_OK);
}

TEST_F(SdlBackendTest, DisplayChangesReachEveryTopLevelWindow) {
  StartSdl();
  const HWND a = Frame(100, 100, 300, 200, "A");
  const HWND b = Frame(500, 100, 300, 200, "B");
  Drain();
  MessageLog().clear();
  SDL_Event display{};
  display.type = SDL_DISPLAYEVENT;
  display.display.event = SDL_DISPLAYEVENT_CONNECTED;
  Push(display);
  Drain();
  for (HWND window : {a, b}) {
    const std::vector<Logged> changes = Received(window, WM_DISPLAYCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(LOWORD(changes[0].lParam), 1280);
    EXPECT_EQ(HIWORD(changes[0].lParam), 800);
  }
}

TEST_F(SdlBackendTest, BeepsPlayAToneAndStoppingReturnsToHeadless) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that takes samples without a sound card
  StartSdl();
  EXPECT_NE(WinSdlWindow(), nullptr);
  EXPECT_TRUE(WinBackendBeep(50)) << SDL_GetError();
  WinBackendStop();
  EXPECT_EQ(WinBackendRunning(), kWinBackendHeadless);
  EXPECT_EQ(WinSdlWindow(), nullptr);
  EXPECT_FALSE(WinBackendBeep(50));
}

TEST_F(SdlBackendTest, ClipboardTextGoesToTheSystemAndTheSystemsTextComesBack) {
  StartSdl();
  Handle block = 0;
  ASSERT_EQ(TbHandleFromBytes("tempo 120", &block, 10), noErr);
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  CloseClipboard();
  char* system = SDL_GetClipboardText();
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system, "tempo 120");
  SDL_free(system);

  // Text another program put there replaces ours.
  ASSERT_EQ(SDL_SetClipboardText("groove \xE2\x99\xA9"), 0) << SDL_GetError();
  ASSERT_TRUE(OpenClipboard(0));
  const Handle taken = GetClipboardData(CF_TEXT);
  ASSERT_NE(taken, 0u);
  EXPECT_STREQ(static_cast<const char*>(TbHandleDeref(taken)), "groove \xE2\x99\xA9");
  CloseClipboard();
}

}  // namespace
