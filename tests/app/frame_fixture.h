// A frame window on the headless window layer with the virtual clock, and
// the queue drained afterwards.
#pragma once
#include <gtest/gtest.h>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    static const bool registered = [] {
      RegisterFrameWindowClass();
      return true;
    }();
    (void)registered;
    ASSERT_TRUE(CreateFrameWindow());
  }
  void TearDown() override {
    DestroyWindow(gFrameWindow);
    gFrameWindow = 0;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    TimeUseVirtualClock(false);
  }
};
