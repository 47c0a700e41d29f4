// What a render asks of the user interface above it while it runs on the
// user-interface thread: its progress shown and the user's stop, the
// program kept alive (waiting messages handled, the main loop's idle
// updates), and the key that asks for those updates at every block. The
// windows fill the record at start-up, the shell its idle updates; until
// then the stand-ins (audio/standin_windows.cpp) show nothing,
// never stop and run nothing.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct RenderProgressHooks {
  // Opens the progress of a render of `total` frames, with entry `message`
  // of the "Progress" list; a status other than noErr: the user stopped it
  // already.
  OSErr (*BeginProgress)(int16_t message, int64_t total);
  // The frames rendered so far; a status other than noErr is the user's
  // stop.
  OSErr (*UpdateProgress)(int64_t done);
  void (*EndProgress)();
  // Whether the user holds the key (Option) that asks for the idle updates
  // at every block.
  bool (*IdleKeyDown)();
  // Lets the user interface handle every waiting message.
  void (*PumpMessages)();
  // The main loop's idle updates.
  void (*RunIdleUpdates)();
};
extern RenderProgressHooks gRenderProgress;
