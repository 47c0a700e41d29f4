// The SDL2 backend shown on a private X server that lives as long as the
// test process, for tests that compare what a native window shows with the
// headless desktop. The caller skips when Xvfb is not installed.
#pragma once
#include <cstdlib>

#include "platform/win/backend/backend.h"
#include "tests/support/xvfb_server.h"

// False when the server or the backend could not start.
inline bool StartSdlOnPrivateXServer() {
  static PrivateXServer* server = new PrivateXServer;
  if (server->display().empty() && !server->Start()) return false;
  // The software renderer keeps what it presented; the pixels go to the X
  // server directly, never through an OpenGL driver.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return WinBackendStart(kWinBackendSdl);
}
