// The main loop and the way of every message to its window. The frame
// timer is armed as the loop begins (and again whenever the refresh-rate
// setting changes); the loop ends once a quit is asked for or WM_QUIT
// arrives.
// On its way a message may be taken before it reaches its window: keys of
// the floating tool windows become characters for the frame's key commands,
// and the floating windows' own messages go through their dialogs.
#include "app/main_loop.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document_path_menu.h"
#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/help_tags.h"
#include "app/menu_commands.h"
#include "app/program_shell.h"
#include "app/user_feedback_wiring.h"
#include "app/window_procedures.h"
#include "audiofiles/jukebox_files.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/scheme_drawing.h"
#include "generators/keyboard_window.h"
#include "model/menu_switches.h"
#include "platform/win/manager/activation.h"
#include "platform/win/backend/backend.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_hooks.h"
#include "ui/dialog_hooks.h"
#include "ui/modal_dialogs.h"
#include "windows/note_pad_edit.h"
#include "ui/numeric_entry.h"
#include "ui/popup_menu_hooks.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/screen_helpers.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/search_fields.h"
#include "ui/window_overview.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/keyboard_focus.h"
#include "windows/transport_painting.h"
#include "windows/transport_window.h"
#include "windows/jukebox_window.h"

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

void ArmFrameTimerForRefreshRate() {
  if (gRefreshRateSetting == gLastRefreshRate) return;
  gLastRefreshRate = gRefreshRateSetting;
  SetFrameTimer(0, kFrameTimerId, gRefreshRateSetting);
}

struct NavigationKey {
  uint32_t key;
  uint32_t character;
};
constexpr NavigationKey kNavigationKeys[] = {
    {VK_HOME, 0x01}, {VK_END, 0x04},   {VK_LEFT, 0x1C},  {VK_UP, 0x1E},   {VK_RIGHT, 0x1D},  {VK_DOWN, 0x1F},
    {VK_PRIOR, 0x0B}, {VK_NEXT, 0x0C}, {0xB1, 0x0D},     {0xB0, 0x04},    {0xB3, 0x60},
};

// The program's floating windows are the pop-ups of the frame that carry a
// window kind (modal dialogs and menus carry none).
bool IsFloatingWindowOfProgram(HWND window) {
  return window != 0 && gFrameWindow != 0 && GetWindow(window, GW_OWNER) == gFrameWindow &&
         (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0 && GetWindowKindProp(window) != kKindNone;
}

// The floating window that is the window or holds it (its parents, and the
// owners of pop-ups, walked up to the frame); 0 for none.
HWND FloatingOwnerOf(HWND window) {
  for (HWND w = window; w != 0 && w != gFrameWindow; w = GetParent(w))
    if (IsFloatingWindowOfProgram(w)) return w;
  return 0;
}

HWND WindowOf(const WindowRecord* record) { return record != nullptr ? record->window : 0; }

// The Plug-Ins window's list of plug-ins.
HWND PluginListControl() { return gPluginsWindow != nullptr ? gPluginsWindow->control1 : 0; }

bool IsKeyDownMessage(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

bool IsModifierKey(WPARAM key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU: return true;
    default: return false;
  }
}

constexpr LPARAM kAltHeldBit = LPARAM(1) << 29;

// While an idle callback runs, a long operation watches the keys through
// the frame's key handling: each key press (modifiers alone excepted) goes
// there as a character at once and is not dispatched.
void PassKeyToIdleCallback(MSG* message) {
  const WPARAM key = message->wParam;
  if (GetAsyncKeyState(VK_MENU) & 0x8000) message->lParam |= kAltHeldBit;
  const HWND focus = GetFocus();
  FrameWindowProc(focus != 0 ? focus : gFrameWindow, WM_CHAR, key, message->lParam);
  message->wParam = 0;
}

// A key of a floating window becomes the character the frame's key
// commands know it by; the window itself does not see it.
void PassKeyToFrame(MSG* message, HWND owner) {
  const UINT key = UINT(message->wParam);
  uint32_t character = MapNavigationKey(key);
  if (character == key) character = MapVirtualKey(key, MAPVK_VK_TO_CHAR);
  message->wParam = character;
  FrameWindowProc(owner, WM_CHAR, character, message->lParam);
}

// Tab from a floating window to its search field: the text is selected so
// that typing replaces it, unless it is only the placeholder.
void FocusSearchField(HWND field) {
  SetFocus(field);
  if (!ShowsPlaceholder(field)) SelectAllText(field);
}

// What the floating window that owns the message makes of it by its kind;
// true when the message was taken.
bool RouteByFloatingOwner(MSG* message, HWND owner) {
  const bool key = message->message == WM_KEYDOWN, character = message->message == WM_CHAR;
  const bool entering = gNumericEntry.flags != 0;
  switch (GetWindowKindProp(owner)) {
    case kKindTransport:
      if (key && (!entering || message->wParam == VK_TAB)) {
        PassKeyToFrame(message, owner);
        return true;
      }
      break;
    case kKindGenerator:
    case kKindKeyboard:
      if (key && !entering) {
        PassKeyToFrame(message, owner);
        return true;
      }
      break;
    case kKindJukebox:
      if (key && message->wParam == VK_TAB && gJukeboxSearchField != 0 && GetFocus() != gJukeboxSearchField) {
        FocusSearchField(gJukeboxSearchField);
        return true;
      }
      return false;
    default:
      // '?' asks for help wherever it is typed.
      if (character && message->wParam == '?') {
        FrameWindowProc(owner, WM_CHAR, '?', message->lParam);
        return true;
      }
      return false;
  }
  // The Transport, generator and Keyboard windows type into the entry in
  // progress through the frame's key handling.
  if (character && entering) {
    FrameWindowProc(owner, WM_CHAR, message->wParam, message->lParam);
    return true;
  }
  return false;
}

bool IsSearchField(HWND window) {
  return window != 0 && (window == gPluginSearchField || window == gJukeboxSearchField);
}

// Where Tab moves the focus between the Jukebox's and the Plug-Ins
// window's search fields and their lists; 0 elsewhere.
HWND NextByTab(HWND from) {
  if (from == 0) return 0;
  if (from == gJukeboxSearchField) return JukeboxListView();
  if (from == gPluginSearchField) return PluginListControl();
  const HWND plugins = WindowOf(gPluginsWindow);
  return plugins != 0 && (from == plugins || IsChild(plugins, from)) ? gPluginSearchField : 0;
}

// True when the Tab was taken.
bool MoveFocusByTab(HWND from) {
  const HWND next = NextByTab(from);
  if (next == 0) return false;
  if (next == gPluginSearchField)
    FocusSearchField(next);
  else
    SetFocus(next);
  return true;
}

// The first character typed into a field that shows its placeholder
// replaces the placeholder: it is selected, in the typed text's colour,
// without telling the frame of the change.
void ClearPlaceholderForTyping(HWND field) {
  SendMessage(field, EM_SETEVENTMASK, 0, 0);
  SetFieldTextColor(field, kSearchTextColour);
  SelectAllText(field);
  SendMessage(field, EM_SETEVENTMASK, 0, LPARAM(kSearchFieldEvents));
}

// The plug-in editor window that holds the window (the walk stops at the
// frame); 0 for none.
HWND FindPluginEditorContainer(HWND window) {
  for (HWND w = window; w != 0 && w != gFrameWindow; w = GetParent(w)) {
    const TbPort* port = TbPortFromHwnd(w);
    if (port != nullptr && GetPluginEditorIndex(port) >= 0) return w;
  }
  return 0;
}

// The work on the messages that reach no floating window's dialog: true
// when the message was taken.
bool RouteAfterFloatingWindows(MSG* message, HWND target) {
  switch (message->message) {
    case WM_NCRBUTTONDOWN:
      if (message->wParam == HTCAPTION && message->hwnd != 0 && message->hwnd == WindowOf(gSectionsWindow))
        RunDocumentPathMenu(message->hwnd);
      return false;
    case WM_CHAR:
      if (message->wParam == VK_TAB && MoveFocusByTab(message->hwnd)) {
        ActivateKeyboardIfNoEdit();
        return true;
      }
      if (message->wParam != VK_BACK && IsSearchField(message->hwnd) && ShowsPlaceholder(message->hwnd))
        ClearPlaceholderForTyping(message->hwnd);
      ActivateKeyboardIfNoEdit();
      return false;
    case WM_LBUTTONDOWN:
      if (const HWND editor = FindPluginEditorContainer(target))
        if (GetTopWindow(gFrameWindow) != editor) BringWindowToTop(editor);
      return false;
    default: return false;
  }
}

// Every step of the handling after the overview and the tooltip: the
// message is dispatched to its window or taken on the way.
void RouteMessage(MSG* message, HWND target, HWND owner) {
  if (gIdleCallback != nullptr && IsKeyDownMessage(message->message) && !IsModifierKey(message->wParam)) {
    PassKeyToIdleCallback(message);
    return;
  }
  // Space and the keypad's decimal key are the transport's keys wherever
  // the focus is, unless it is in a text field.
  if (message->message == WM_KEYDOWN && (message->wParam == VK_SPACE || message->wParam == VK_DECIMAL) &&
      IsEditLikeWindow(GetFocus()) == 0)
    target = gFrameWindow;
  if (gAccelTable != 0 && target != 0 && TranslateAccelerator(target, gAccelTable, message)) return;
  if (owner != 0) {
    if (message->message == WM_LBUTTONDOWN) gFloatingClick = 1;
    if (RouteByFloatingOwner(message, owner)) return;
    // Only the owner's dialog can take the message: a dialog takes the
    // messages of its own window and its children alone.
    if (IsDialogMessage(owner, message)) {
      message->wParam = 0;
      return;
    }
  }
  if (RouteAfterFloatingWindows(message, target)) return;
  TranslateMessage(message);
  DispatchMessage(message);
}

}  // namespace

bool StartDisplay(bool headless, bool hasWork) {
  if (headless) return false;
  if (!DisplayAvailable() || !WinBackendStart(kWinBackendSdl)) {
    std::fprintf(stderr, hasWork ? "kestel: no display could be opened; running without one\n"
                                 : "kestel: no display could be opened, and without one there is nothing to do "
                                   "without a song to play or a --script to run (see kestel --help)\n");
    return false;
  }
  return true;
}

void StopDisplay() { WinBackendStop(); }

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
  // The Note Pad's text takes the frame's key commands.
  if (target != 0 && target == gNotePadEdit) target = gFrameWindow;
  if (IsOverviewTrigger(message)) return;
  HWND owner = 0;
  if (target != 0 && target == PluginListControl())
    target = gFrameWindow;
  else if ((owner = FloatingOwnerOf(target)) != 0)
    target = gFrameWindow;
  HideTooltipOnClick(message->message);
  if (message->message >= WM_MOUSEFIRST && message->message <= WM_MOUSELAST)
    if (const HWND tip = gHelpTags.ToolTipWindow()) SendMessage(tip, TTM_RELAYEVENT, 0, LPARAM(message));
  RouteMessage(message, target, owner);
  // A click that ends outside a text field gives the computer keyboard back
  // to the Keyboard window; the generator window keeps it.
  if ((message->message == WM_LBUTTONUP || message->message == WM_RBUTTONUP) &&
      GetWindowKindProp(owner) != kKindGenerator)
    ActivateKeyboardIfNoEdit();
}

bool ActivateKeyboardIfNoEdit() {
  if (gModalActive != 0) return false;
  const HWND keyboard = WindowOf(gKeyboardWindow);
  if (keyboard == 0 || !IsWindowVisible(keyboard) || IsKeyboardWindowLocked()) return false;
  const bool noEdit = IsEditLikeWindow(GetFocus()) == 0;
  if (noEdit != (gKeyboardWindowFocused.load() != 0)) UpdateKeyboardFocusFlag(noEdit ? 1 : 0);
  if (noEdit) SetActiveWindow(keyboard);
  return noEdit;
}

void RunMainLoop() {
  MSG message;
  // Armed before the first wait: when a question at start-up has taken
  // every message already queued, nothing else would ever arrive to arm it.
  ArmFrameTimerForRefreshRate();
  while (!gQuitRequested && GetMessage(&message, 0, 0, 0)) {
    TranslateAndDispatchMessage(&message);
    ArmFrameTimerForRefreshRate();
    if (gQuitRequested) break;
    if (gBeepPending) {
      PlayBeep(5);
      gBeepPending = 0;
    }
  }
}
