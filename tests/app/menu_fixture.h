// What the menu and window-procedure tests share: the program's compiled
// resources, a frame that carries the menu bar of resource 109 and hands
// its commands to the menu walk, and the program's windows made on the
// headless window layer with the real window procedures, each with its
// record in the window list and its kind's global.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_states.h"
#include "app/program_shell.h"
#include "app/window_kinds.h"
#include "app/window_procedures.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "model/document_header.h"
#include "model/menu_switches.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/test_env.h"
#include "ui/dialog_hooks.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"

// The commands the frame received, in order.
inline std::vector<UINT>& FrameCommands() {
  static std::vector<UINT> commands;
  return commands;
}

inline LRESULT MenuFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    FrameCommands().push_back(UINT(LOWORD(wParam)));
    DispatchMenuCommandId(LOWORD(wParam));
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The fixture over a base test class (a song fixture, say), whose own set
// up runs first and tear down last.
template <class Base>
class MenuFixtureOver : public Base {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "menu_program"));
    // The shell's window procedures, as start-up wires them; the rest of
    // the shell's slots stay on their stand-ins, whose frame window is the
    // fixture's.
    gWindowProcedures.DocumentWindowProc = ChildWindowProc;
    gWindowProcedures.FloatingWindowProc = FloatingWindowProc;
    gWindowProcedures.ChildWindowMessage = ChildWindowMessage;
    gWindowLayoutHooks.CloseWindowOfKind = [](TbPort* port, int16_t all) { CloseWindowOfKind(port, all != 0); };
    gDialogShell.ShowHideFloatingWindows = ShowHideFloatingWindows;
    static const bool registered = [] {
      WNDCLASS frame{0, MenuFrameProc, 0, 0, 0, 0, 0, 0, nullptr, "KestelMenuFrame"};
      WNDCLASS child{CS_DBLCLKS, gWindowProcedures.DocumentWindowProc, 0, 0, gAppInstance, 0, 0, 0, nullptr,
                     gChildClassName};
      return RegisterClass(&frame) != 0 && RegisterClass(&child) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    Base::SetUp();
    TbResourceFileUse(program_);
    TimeUseVirtualClock(true);
    WinInputReset();
    frame_ = CreateWindowEx(0, "KestelMenuFrame", "Frame",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 1000, 800, 0,
                            0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    SetWindowKindProp(frame_, kKindFrame);
    OSErr status = noErr;
    const HMENU bar = LoadMenuBar(&status);
    ASSERT_EQ(status, noErr);
    SetMenu(frame_, bar);
    // The shell's code reaches its frame directly, the lower layers through
    // gProgram's slot, which stays on its stand-in here.
    gFrameWindow = frame_;
    SetStandInFrameWindow(frame_);
    BuildMenuHandleTable();
    FrameCommands().clear();
    gModalActive = 0;
    gEventRecord = {};
  }

  void TearDown() override {
    for (const auto& made : made_)
      if (IsWindow(made.record->window)) DestroyWindow(made.record->window);
    for (const auto& made : made_) *made.global = nullptr;
    gWindowListHead = gWindowListTail = nullptr;
    made_.clear();
    DestroyWindow(frame_);
    gFrameWindow = 0;
    SetStandInFrameWindow(0);
    std::memset(gSettingsBlock, 0, sizeof gSettingsBlock);
    gVelocityStems = gWindowOptionByte = gRegionEditing = gPlaybackScrollSwitch = gNoteEditorQuantize = 0;
    gChosenQuantizeMode = 1;
    gDocHeader.eventListDisplay = 0;
    gEngineHold = 0;
    gToolWindowsShown = 0;
    gLastActivatedPort = nullptr;
    TimeUseVirtualClock(false);
    Base::TearDown();
  }

  // A shown document window of the kind, listed and held by its global, in
  // front of the windows made before it.
  WindowRecord* MakeWindow(int16_t kind, bool visible = true) {
    WindowRecord* record = &records_.emplace_back();
    const uint32_t style = WS_CHILD | WS_CAPTION | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    const int32_t offset = 20 * int32_t(made_.size());
    record->window = CreateWindowEx(0, gChildClassName, "Window", style, 10 + offset, 10 + offset, 300, 200, frame_,
                                    uint32_t(kind), gAppInstance, nullptr);
    EXPECT_NE(record->window, 0u);
    record->port = TbPortFromHwnd(record->window);
    record->kind = kind;
    if (kind != kKindTransport && kind != kKindMixer) LinkWindowRecord(record);
    WindowRecord** global = GlobalOf(kind);
    *global = record;
    made_.push_back({record, global});
    if (visible) BringWindowToTop(record->window);
    return record;
  }

  static WindowRecord** GlobalOf(int16_t kind) {
    switch (kind) {
      case kKindSections: return &gSectionsWindow;
      case kKindTransport: return &gTransportWindow;
      case kKindGraphicEditor: return &gGraphicEditorWindow;
      case kKindTracks: return &gTrackWindow;
      case kKindMixer: return &gMixerWindow;
      case kKindEventEditor: return &gEventEditorWindow;
      case kKindSectionEventEditor: return &gSectionEventEditorWindow;
      case kKindRemoteControl: return &gRemoteControlWindow;
      case kKindMarkers: return &gMarkersWindow;
      case kKindNotePad: return &gNotePadWindow;
      case kKindEffects: return &gEfxWindow;
      case kKindKeyboard: return &gKeyboardWindow;
      case kKindGenerator: return &gGeneratorWindow;
      default: return &gUnusedKind21Window;
    }
  }

  static void Pump() {
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }

  static bool Checked(int16_t menuNumber, int16_t item) {
    return (GetMenuState(GetMenuHandle(menuNumber), UINT(item - 1), MF_BYPOSITION) & MF_CHECKED) != 0;
  }
  static bool Enabled(int16_t menuNumber, int16_t item) { return IsMenuItemEnabled(GetMenuHandle(menuNumber), item); }

  struct Made {
    WindowRecord* record;
    WindowRecord** global;
  };
  HWND frame_ = 0;
  std::deque<WindowRecord> records_;
  std::vector<Made> made_;
  static inline int16_t program_ = -1;
};

using MenuFixture = MenuFixtureOver<::testing::Test>;
