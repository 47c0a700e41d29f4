// A display that cannot be reached is no display: SDL would fall back to a
// driver that shows nothing, and the layer stays headless instead.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win/backend/backend.h"

namespace {

TEST(SdlWithoutDisplay, AnUnreachableDisplayLeavesTheLayerHeadless) {
  setenv("DISPLAY", ":9999", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_FALSE(WinBackendStart(kWinBackendSdl));
  EXPECT_EQ(WinBackendRunning(), kWinBackendHeadless);
}

}  // namespace
