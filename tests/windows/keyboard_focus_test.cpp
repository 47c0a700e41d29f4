// The Keyboard window's claim on the keyboard: a visible floating Keyboard
// window has it whenever the shell says activation changed, a docked one only
// while it or a child of it has the focus; 0 from the shell always clears it,
// and without a Keyboard window nothing claims it.
#include "windows/keyboard_focus.h"

#include <gtest/gtest.h>

#include "platform/win/manager/activation.h"
#include "platform/win/manager/window_ports.h"
#include "model/windows_hooks.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"
#include "windows/wiring.h"

class KeyboardFocus : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    savedHooks_ = gWindowLayoutHooks;
    savedWindows_ = gWindows;
    frame_ = Frame(0, 0, 600, 400, "Frame");
    Drain();
  }
  void TearDown() override {
    gWindowLayoutHooks = savedHooks_;
    gWindows = savedWindows_;
    gKeyboardWindow = nullptr;
    gKeyboardWindowFocused.store(0);
    for (TbPort* port : ports_) TbPortDisposeForWindow(port);
    WinTest::TearDown();
  }
  WindowRecord* Keyboard(uint32_t style, HWND parent) {
    const HWND window = CreateWindowEx(0, kClickClass, "Keyboard", style, 10, 10, 200, 80, parent, 0, 0, nullptr);
    record_.window = window;
    record_.port = TbPortCreateForWindow(window, nullptr, 0);
    ports_.push_back(record_.port);
    return &record_;
  }
  WindowLayoutHooks savedHooks_{};
  WindowsHooks savedWindows_{};
  HWND frame_ = 0;
  WindowRecord record_;
  std::vector<TbPort*> ports_;
};

TEST_F(KeyboardFocus, AFloatingVisibleKeyboardWindowHasTheKeysADockedOneOnlyWithTheFocus) {
  UpdateKeyboardFocusFlag(1);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 0) << "no Keyboard window";

  gKeyboardWindow = Keyboard(WS_POPUP | WS_VISIBLE, frame_);
  WireWindows();
  gWindowLayoutHooks.UpdateKeyboardFocusFlag(1);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 1);
  gWindowLayoutHooks.UpdateKeyboardFocusFlag(0);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 0);
  ShowWindow(gKeyboardWindow->window, SW_HIDE);
  UpdateKeyboardFocusFlag(1);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 0) << "hidden and without the focus";

  gKeyboardWindow = Keyboard(WS_CHILD | WS_VISIBLE, frame_);
  const HWND key = Child(gKeyboardWindow->window, 4, 4, 20, 20);
  const HWND elsewhere = Child(frame_, 300, 300, 20, 20, 2);
  SetFocus(elsewhere);
  UpdateKeyboardFocusFlag(1);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 0);
  SetFocus(key);
  UpdateKeyboardFocusFlag(1);
  EXPECT_EQ(gKeyboardWindowFocused.load(), 1);
  EXPECT_FALSE(IsKeyboardWindowActive(nullptr));
}
