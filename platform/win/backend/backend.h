// Backends: what shows the desktop and where live input comes from. The
// headless backend (the default) shows nothing and takes only scripted
// input; the SDL2 backend shows the composited desktop in one native,
// resizable window and feeds its mouse, keyboard, wheel, text, drop and
// display events into the same queues and polled state as scripted input.
// The program chooses once at start-up; nothing above the layer knows
// which one runs.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/manager/win_types.h"

enum WinBackendKind { kWinBackendHeadless, kWinBackendSdl };

// Starts the backend on the calling thread, which becomes the one that
// shows frames and takes native events (the program's UI thread). False,
// with the headless backend left running, when the native one cannot
// start (no display).
bool WinBackendStart(WinBackendKind kind);
// Closes the native window and returns to the headless backend.
void WinBackendStop();
WinBackendKind WinBackendRunning();

// A short tone for a beep of this length; false when the backend has no
// sound (headless, or no audio device).
bool WinBackendBeep(uint32_t milliseconds);

// What the rest of the layer calls. The input pump takes the native events
// first, so they join the scripted ones due now.
void WinBackendPoll();
// When the input pump should look for native events again, UINT64_MAX for
// never (platform/time microseconds).
uint64_t WinBackendNextPollUs();
// The desktop composition hands over each frame with the screen area it
// redrew.
void WinBackendFrame(DrawSurface* desktop, const cairo_region_t* changed);

// The system clipboard's text: put there (nothing for the headless
// backend), and read back (false when the backend has none or no text).
void WinBackendClipboardPut(const std::string& text);
bool WinBackendClipboardGet(std::string* text);

// Files dropped from another program at a screen point, the way the
// backend gets them: the native backend moves its pointer there and takes
// the drop through its own drop events; headless, the drop goes straight to
// the window there. False when it cannot be given (headless: no window
// there takes files).
bool WinBackendDropFiles(const std::vector<std::string>& paths, POINT screen);
