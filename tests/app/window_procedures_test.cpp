// Keys and the size-or-move loop in the document windows: navigation keys
// reach the key handling as the characters it knows them by, and a window
// being sized or moved comes forward and marks the sizing state until the
// loop ends. The graphic editor keeps its drawing state for smooth
// scrolling only where every condition for it holds.
#include <gtest/gtest.h>

#include <string>

#include "app/window_procedures.h"
#include "core/ui_hooks.h"
#include "editors/editor_views.h"
#include "editors/hover_state.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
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

// Every condition is needed: the system before Windows 10, no window sized
// or moved, the editor following, the graphic editor's kind, the current
// section playing, no window overview, the views following playback, no
// hover state. Each row breaks one.
TEST_F(WindowProcedures, OnlyTheFollowingGraphicEditorOfThePlayingSectionScrollsSmoothlyBeforeWindows10) {
  const int16_t savedVersion = gOsVersion;
  const Handle savedPlaySection = gPlaySectionHandle;
  const uint8_t savedFollowBits = gFollowViewBits, savedFollow = gFollowPlayback;
  const Handle savedCurrent = gCurrentSectionHandle;
  // Only compared: the section that plays is the one shown or another.
  const Handle current = Handle(7);
  gCurrentSectionHandle = current;
  const auto allHold = [&] {
    gOsVersion = 0x61;  // Windows 7
    gSizingState = 0;
    gFollowViewBits = kEditorFollows;
    gPlaying = 1;
    gPlaySectionHandle = current;
    gFollowPlayback = 1;
    SetHoverState(0, 0);
  };
  const struct {
    const char* broken;
    void (*breakIt)();
    int16_t kind;
  } cases[] = {
      {"nothing", [] {}, kKindGraphicEditor},
      {"Windows 10", [] { gOsVersion = kWindows10Version; }, kKindGraphicEditor},
      {"a window moved", [] { gSizingState = kSizingMoving; }, kKindGraphicEditor},
      {"the editor not following", [] { gFollowViewBits = 0; }, kKindGraphicEditor},
      {"another kind", [] {}, kKindTracks},
      {"not playing", [] { gPlaying = 0; }, kKindGraphicEditor},
      {"another section playing", [] { gPlaySectionHandle = Handle(8); }, kKindGraphicEditor},
      {"views not following", [] { gFollowPlayback = 0; }, kKindGraphicEditor},
      {"a hover state", [] { SetHoverState(1, 0); }, kKindGraphicEditor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    allHold();
    c.breakIt();
    EXPECT_EQ(IsSmoothScrollingEditor(c.kind), std::string(c.broken) == "nothing");
  }
  SetHoverState(0, 0);
  gOsVersion = savedVersion;
  gSizingState = 0;
  gPlaying = 0;
  gPlaySectionHandle = savedPlaySection;
  gCurrentSectionHandle = savedCurrent;
  gFollowViewBits = savedFollowBits;
  gFollowPlayback = savedFollow;
}

}  // namespace
