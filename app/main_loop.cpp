// The main loop. The frame timer is armed by the first message (and again
// whenever the refresh-rate setting changes), so a loop that never takes a
// message never runs the service pass; the loop ends once a quit is asked
// for or WM_QUIT arrives.
#include "app/main_loop.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/about_window.h"
#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/window_procedures.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/scheme_drawing.h"
#include "midi/play_engine_install.h"
#include "platform/win/activation.h"
#include "platform/win/backend.h"
#include "platform/win/beep.h"
#include "platform/win/dialog.h"
#include "platform/win/win_keys.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"
#include "ui/dialog_hooks.h"
#include "ui/modal_dialogs.h"
#include "ui/window_records.h"
#include "windows/keyboard_focus.h"
#include "windows/transport_painting.h"
#include "windows/transport_window.h"

namespace {

constexpr uint8_t kRefreshRateUnseen = 255;
uint8_t gLastRefreshRate = kRefreshRateUnseen;

// SDL falls back to a video driver that shows nothing when there is no
// display, so the program looks for one first; a driver named by the user
// is taken as they ask.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

HWND GetFrameWindowOfProgram() { return gFrameWindow; }

void QuitProgramForLowerLayers(uint8_t endProcess) { QuitProgram(endProcess); }

bool IsProgramInBackground() { return gInBackground != 0; }

struct NavigationKey {
  uint32_t key;
  uint32_t character;
};
constexpr NavigationKey kNavigationKeys[] = {
    {VK_HOME, 0x01}, {VK_END, 0x04},   {VK_LEFT, 0x1C},  {VK_UP, 0x1E},   {VK_RIGHT, 0x1D},  {VK_DOWN, 0x1F},
    {VK_PRIOR, 0x0B}, {VK_NEXT, 0x0C}, {0xB1, 0x0D},     {0xB0, 0x04},    {0xB3, 0x60},
};

bool IsFloatingOrInside(HWND window, HWND* floating) {
  for (HWND w = window; w != 0; w = GetParent(w)) {
    const uint32_t style = uint32_t(GetWindowLongPtr(w, GWL_STYLE));
    if (w == gFrameWindow) return false;
    if (style & WS_POPUP) {
      *floating = w;
      return true;
    }
  }
  return false;
}

}  // namespace

bool StartDisplay(bool headless) {
  if (headless) return false;
  if (!DisplayAvailable() || !WinBackendStart(kWinBackendSdl)) {
    std::fprintf(stderr, "kestel: no display could be opened; running without one\n");
    return false;
  }
  return true;
}

void StopDisplay() { WinBackendStop(); }

void InstallProgramHooks() {
  InstallPlayEngineHooks();
  InstallDialogs();
  InstallWindowProcedures();
  InstallSchemeDrawing();
  InstallTransportPainting();
  InstallTransportWindowHooks();
  InstallKeyboardFocusHook();
  gProgram.QuitProgram = QuitProgramForLowerLayers;
  gProgram.GetFrameWindow = GetFrameWindowOfProgram;
  gProgram.TranslateAndDispatchMessage = TranslateAndDispatchMessage;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  gDialogShell.HideAboutWindow = HideAboutWindow;
  gDialogShell.IsProgramInBackground = IsProgramInBackground;
}

uint32_t MapNavigationKey(uint32_t virtualKey) {
  for (const NavigationKey& k : kNavigationKeys)
    if (k.key == virtualKey) return k.character;
  return virtualKey;
}

HWND IsEditLikeWindow(HWND window) {
  char name[64];
  if (window == 0 || GetClassName(window, name, sizeof name) <= 0) return 0;
  for (char* c = name; *c != '\0'; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
  if (std::strcmp(name, "edit") == 0 || std::strcmp(name, "combobox") == 0 || std::strstr(name, "richedit") != nullptr)
    return window;
  return 0;
}

void TranslateAndDispatchMessage(MSG* message) {
  HWND target = message->hwnd;
  HWND owner = 0;
  if (target != 0 && IsFloatingOrInside(target, &owner)) target = gFrameWindow;
  // Space and the keypad's decimal key are the transport's keys wherever
  // the focus is, unless it is in a text field.
  if (message->message == WM_KEYDOWN && (message->wParam == VK_SPACE || message->wParam == 0x6E) &&
      IsEditLikeWindow(GetFocus()) == 0)
    target = gFrameWindow;
  if (gAccelTable != 0 && target != 0 && TranslateAccelerator(target, gAccelTable, message)) return;
  if (owner != 0 && IsDialogMessage(owner, message)) {
    message->wParam = 0;
    return;
  }
  TranslateMessage(message);
  DispatchMessage(message);
}

void RunMainLoop() {
  MSG message;
  while (!gQuitRequested && GetMessage(&message, 0, 0, 0)) {
    TranslateAndDispatchMessage(&message);
    if (gRefreshRateSetting != gLastRefreshRate) {
      gLastRefreshRate = gRefreshRateSetting;
      SetFrameTimer(0, kFrameTimerId, gRefreshRateSetting);
    }
    if (gQuitRequested) break;
    if (gBeepPending) {
      PlayBeep(5);
      gBeepPending = 0;
    }
  }
}
