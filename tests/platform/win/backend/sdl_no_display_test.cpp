// A display that cannot be reached is no display: SDL would fall back to a
// driver that shows nothing, and the layer stays headless instead.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win/backend/backend.h"

// SDL loads the system's X11 and D-Bus libraries, which keep memory to the
// end of the process without a pointer the leak checker can follow.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

TEST(SdlWithoutDisplay, AnUnreachableDisplayLeavesTheLayerHeadless) {
  setenv("DISPLAY", ":9999", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_FALSE(WinBackendStart(kWinBackendSdl));
  EXPECT_EQ(WinBackendRunning(), kWinBackendHeadless);
}

}  // namespace
