// What the popup tests share: the program's resources, a frame window, the
// popup window the program draws its popups in (its port the popups'
// port), and the popup option of the note-name options put back after.
#pragma once
#include <gtest/gtest.h>

#include "core/note_names.h"
#include "core/standin_app.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"
#include "ui/popup_menus.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

// The popup window the program draws its popups in, its port the popups'
// port; and its end.
inline void OpenPopupMenuWindow(WindowRecord* popup) {
  OSErr status = noErr;
  CreateFloatingWindow(&gPopupMenuWindow, popup, 300, kKindPopupMenu, &status);
  ASSERT_EQ(status, noErr);
  popup->port = TbPortFromHwnd(popup->window);
  ASSERT_NE(popup->port, nullptr);
}
inline void ClosePopupMenuWindow(WindowRecord* popup) {
  UnlinkWindowRecord(popup);
  gPopupMenuWindow = nullptr;
}

class PopupWindowTest : public WinTest {
 protected:
  static void TearDownTestSuite() { CloseProgramResources(&file_); }
  void SetUp() override {
    WinTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&file_, "popup_resources"));
    frame_ = Frame(0, 0, 1000, 700, "Kestel");
    SetStandInFrameWindow(frame_);
    ASSERT_NO_FATAL_FAILURE(OpenPopupMenuWindow(&popup_));
    savedOptions_ = gNoteNameOptions;
    gNoteNameOptions = 0;
  }
  void TearDown() override {
    gNoteNameOptions = savedOptions_;
    ClosePopupMenuWindow(&popup_);
    SetStandInFrameWindow(0);
    WinTest::TearDown();
  }

  static inline int16_t file_ = -1;
  HWND frame_ = 0;
  WindowRecord popup_{};
  uint8_t savedOptions_ = 0;
};
