// The cursor and the beep go to the window layer, which records them on the
// headless desktop. A program cursor is looked up in the program's
// resources first and in the system's second, so that the program can give
// a standard cursor its own look.
#include "core/win32_helpers.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/beep.h"
#include "platform/win/cursor.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_keys.h"
#include "platform/win/win_messages.h"

Rect gScratchRect = {0, 0, 0, 0};

namespace {

// The program's own resources, as LoadCursor takes them.
constexpr HINSTANCE kProgramInstance = 1;
constexpr uint32_t kBeepFrequency = 1000;
constexpr uint32_t kBeepUnitMs = 16;

HCURSOR ProgramCursor(int16_t id) { return LoadCursor(kProgramInstance, uint16_t(id)); }

HCURSOR CursorOfKind(int16_t n) {
  switch (n) {
    case kCursorArrow: return LoadCursor(0, IDC_ARROW);
    case kCursorIBeam: return LoadCursor(0, IDC_IBEAM);
    case 5: return ProgramCursor(502);
    case kCursorNotAllowed: return LoadCursor(0, IDC_NO);
    case kCursorWait: return LoadCursor(0, IDC_WAIT);
    case kCursorHand:
    case 10: return LoadCursor(0, IDC_HAND);
    case kCursorSizeDiagonal: return LoadCursor(0, IDC_SIZENWSE);
    case 17: return ProgramCursor(506);
    default: break;
  }
  if (n >= kFirstBusyCursor && n <= kLastBusyCursor) return LoadCursor(0, IDC_WAIT);
  const HCURSOR own = ProgramCursor(n);
  return own != 0 ? own : LoadCursor(0, uint16_t(n));
}

// The button of the press being followed, as of the last message taken:
// the right one only while it is down alone. The state of the messages,
// not the device's, so that asking lets no time pass.
int32_t PressedButtonKey() {
  const bool left = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  const bool right = (GetKeyState(VK_RBUTTON) & 0x8000) != 0;
  return right && !left ? VK_RBUTTON : VK_LBUTTON;
}

UINT ReleaseMessageOf(int32_t buttonKey) { return buttonKey == VK_RBUTTON ? WM_RBUTTONUP : WM_LBUTTONUP; }

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

OSErr SetCursorKind(int16_t n) {
  const HCURSOR cursor = CursorOfKind(n);
  if (cursor == 0) {
    SetCursor(LoadCursor(0, IDC_ARROW));
    return kErrFileNotFound;
  }
  SetCursor(cursor);
  return noErr;
}

void ShowArrowCursor() {
  while (ShowCursor(true) < 0) {
  }
  SetCursor(LoadCursor(0, IDC_ARROW));
}

void PlayBeep(int16_t n) { Beep(kBeepFrequency, n > 0 ? uint32_t(n) * kBeepUnitMs : 0u); }

bool IsMouseButtonStillDown() {
  MSG message;
  while (PeekMessage(&message, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
  }
  const int32_t button = PressedButtonKey();
  if ((GetAsyncKeyState(button) & 0x8000) == 0) return false;
  std::vector<MSG> keys;
  bool released = false;
  while (!released && PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
    if (message.message == WM_QUIT) {
      WinRepostQuit(message);
      break;
    }
    if (IsKeyMessage(message.message)) keys.push_back(message);
    released = message.message == ReleaseMessageOf(button);
  }
  for (const MSG& key : keys) PostMessage(key.hwnd, key.message, key.wParam, key.lParam);
  return !released;
}

int16_t GetDisplayBitsPerPixel() {
  DrawSurface* desktop = WinDesktopCompose();
  if (desktop == nullptr) return 0;
  switch (cairo_image_surface_get_format(DrawSurfaceCairo(desktop))) {
    case CAIRO_FORMAT_ARGB32:
    case CAIRO_FORMAT_RGB24: return 32;
    case CAIRO_FORMAT_RGB16_565: return 16;
    case CAIRO_FORMAT_A8: return 8;
    case CAIRO_FORMAT_A1: return 1;
    default: return 0;
  }
}

double GetFileTimeNow() {
  // File times count 100 ns intervals from 1601; the Unix epoch is
  // 11,644,473,600 seconds later.
  constexpr int64_t kUnixEpochIn100ns = 11644473600LL * 10000000LL;
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t hundreds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  uint64_t fileTime = uint64_t(hundreds + kUnixEpochIn100ns);
  // High word times 2^32 plus the low word, as the system's double conversion does.
  return double(uint32_t(fileTime >> 32)) * 4294967296.0 + double(uint32_t(fileTime));
}

void DebugBreakWithText(ConstStringPtr text) {
  const char* debug = std::getenv("KESTEL_DEBUG");
  if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
  std::fprintf(stderr, "kestel: %.*s\n", int(text[0]), reinterpret_cast<const char*>(text + 1));
}
