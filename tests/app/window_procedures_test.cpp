// Keys and the size-or-move loop in the document windows: navigation keys
// reach the key handling as the characters it knows them by, and a window
// being sized or moved comes forward and marks the sizing state until the
// loop ends.
#include <gtest/gtest.h>

#include "app/window_procedures.h"
#include "platform/win/manager/drag_drop.h"
#include "platform/win/manager/win_keys.h"
#include "tests/app/menu_fixture.h"
#include "windows/drag_drop.h"

namespace {

using WindowProcedures = MenuFixture;

TEST_F(WindowProcedures, NavigationKeysBecomeTheirCharacters) {
  WindowRecord* editor = MakeWindow(kKindGraphicEditor);
  const struct {
    WPARAM key;
    uint32_t character;  // 0: not a navigation key, no key event
  } cases[] = {
      {VK_LEFT, 0x1C}, {VK_RIGHT, 0x1D}, {VK_UP, 0x1E}, {VK_DOWN, 0x1F},
      {VK_HOME, 0x01}, {VK_PRIOR, 0x0B}, {'A', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    gEventRecord = {};
    // An extended key (bit 24) with scan code 0x4B.
    SendMessage(editor->window, WM_KEYDOWN, c.key, LPARAM(0x014B0001));
    if (c.character == 0) {
      EXPECT_EQ(gEventRecord.what, 0);
      continue;
    }
    EXPECT_EQ(gEventRecord.what, 3);
    EXPECT_EQ(gEventRecord.message & 0xFF, c.character);
    EXPECT_EQ(gEventRecord.message & 0x1FF00, 0x4B00u);  // the extended bit is not kept
  }
}

TEST_F(WindowProcedures, TheSizeOrMoveLoopBringsTheWindowForwardAndMarksTheState) {
  WindowRecord* back = MakeWindow(kKindTracks);
  MakeWindow(kKindSections);
  ASSERT_NE(GetFrontWindowPort(false), back->port);
  const struct {
    UINT message;
    uint8_t state;
  } steps[] = {{WM_ENTERSIZEMOVE, kSizingMoving}, {WM_SIZING, kSizingDragging}, {WM_EXITSIZEMOVE, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.message);
    RECT wanted{0, 0, 200, 100};
    SendMessage(back->window, step.message, 8, step.message == WM_SIZING ? LPARAM(&wanted) : 0);
    EXPECT_EQ(gSizingState, step.state);
    EXPECT_EQ(GetFrontWindowPort(false), back->port);
  }
}

// A document window that goes away revokes its drop target: a drop there
// finds none, and the record forgets it.
TEST_F(WindowProcedures, ADestroyedWindowTakesItsDropTargetWithIt) {
  WindowRecord* tracks = MakeWindow(kKindTracks);
  tracks->dropTarget = RegisterDropTarget(tracks->window);
  ASSERT_NE(tracks->dropTarget, nullptr);
  POINT inside{20, 20};
  ClientToScreen(tracks->window, &inside);
  HWND found = 0;
  EXPECT_NE(WinDropTargetAt(inside, &found), nullptr);
  EXPECT_EQ(found, tracks->window);
  const HWND window = tracks->window;
  DestroyWindow(window);
  EXPECT_EQ(tracks->dropTarget, nullptr);
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
}

}  // namespace
