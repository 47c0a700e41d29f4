// The frame window's procedure: its messages and commands, its scrolling
// over the program's windows, and the timer it arms for the service pass.

#include "app/frame_window.h"
#include "app/help_tags.h"
#include "app/instance_handover.h"
#include "app/main_loop.h"
#include "app/service_pass.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_states.h"
#include "app/program_shell.h"
#include "app/window_procedures.h"
#include "app/window_scrolling.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "audio/audio_commands.h"
#include "audio/graph/worker_threads.h"
#include "core/ui_hooks.h"
#include "editors/dropped_files.h"
#include "windows/drag_drop.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/files/setup_record.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "plugins/plugin_manager.h"
#include "ui/colour_tables.h"
#include "ui/control_buttons.h"
#include "ui/drawing_ports.h"
#include "ui/numeric_entry.h"
#include "ui/preference_settings.h"
#include "ui/menu_popups.h"
#include "ui/progress_window.h"
#include "ui/screen_display.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/port_windows.h"
#include "windows/plugins/plugin_manager_window.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/remote_control_window.h"
#include "windows/search_fields.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_overview.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/main_windows.h"
#include "windows/note_pad_edit.h"
#include "windows/transport_docking.h"
#include "windows/window_keys.h"
#include "windows/jukebox_window.h"

uint32_t gResumeTick = 0;
uint32_t gFrameStateChangeTick = 0;
int32_t gLastFrameShowCommand = -1;
uint8_t gTransportKeyFlags = 0;
void* gFrameDropTarget = nullptr;
int32_t gFrameScrollOrigin[2] = {0, 0};
SCROLLINFO gFrameScrollRange[2] = {};

namespace {

// After a resume the system shuffles windows about while displays come
// back; the program keeps them where the user left them this long.
constexpr uint32_t kResumeFreezeTicks = 1200;
// The flags only the system sets when it minimises, restores or shows the
// frame itself.
constexpr UINT kSystemStateChangeFlags = 0xFF8000;
// The show commands that leave a window minimised or hidden, one bit each.
constexpr uint32_t kMinimisedShowCommands = 0x8C5;
constexpr uint16_t kCommandFirstArrowKey = 87, kCommandLastArrowKey = 90;
constexpr uint16_t kCommandPreviousItem = 91, kCommandNextItem = 92;
constexpr uint16_t kCommandFirstTransportKey = 93, kCommandLastTransportKey = 100;
constexpr uint16_t kCommandFirstZoomButton = 708, kCommandLastZoomButton = 711;
constexpr uint16_t kCommandChooseTrack = 714;
// The Plug-Ins window's menu button, its menu and the category list.
constexpr uint16_t kCommandPluginsMenuButton = kPluginsMenuButtonId, kPluginsMenuButtonPressed = BN_SETFOCUS;
constexpr int16_t kPluginsButtonMenu = 506, kPluginCategoryList = 211, kPluginsCategoryItem = 6;
constexpr uint8_t kRescanPluginsText[] = "\x0eRescan Plugins";
constexpr LPARAM kAltHeld = 0x20000000;
constexpr int32_t kFrameScrollLine = 8;
// The string list of the frame's sizes, "width x height" each.
constexpr int16_t kFrameSizeList = 401, kFrameSizeCount = 4;
// The jukebox's command that filters its list by the search text.
constexpr int32_t kJukeboxSearchCommand = 42;

// The ids of the Remote Control's buttons and of the Mixer's tool buttons,
// from the first, and how many there are.
constexpr uint16_t kRemoteButtonsFirst = 5050, kRemoteButtonsCount = 5;
constexpr uint16_t kMixerToolsFirst = uint16_t(kMixerToolButtonFirst), kMixerToolsCount = uint16_t(kMixerToolButtonCount);

// The tool buttons whose presses reach the frame: their ids, how many, and
// what a press does once its popup (if any) has given its choice.
struct ButtonGroup {
  uint16_t firstId;
  uint16_t count;
  ButtonAction action;
};
const ButtonGroup kButtonGroups[] = {
    {kRemoteButtonsFirst, kRemoteButtonsCount,
     [](int32_t index, int32_t) { HandleRemoteControlButton(int16_t(index)); }},
    {184, 2, RefreshAfterTrackMenu},
    {kMixerToolsFirst, kMixerToolsCount,
     [](int32_t index, int32_t flag) { HandleMixerToolbarButton(int16_t(index), int16_t(flag)); }},
};

// A press of one of the tool buttons: its group's popup and action, with
// the group's buttons found beside it in its window.
bool RunToolButton(uint16_t id, uint16_t code, HWND button) {
  for (const ButtonGroup& group : kButtonGroups) {
    if (id < group.firstId || id >= group.firstId + group.count) continue;
    HWND table[8] = {};
    const HWND parent = button != 0 ? GetParent(button) : 0;
    for (uint16_t i = 0; i < group.count; ++i)
      table[i] = parent != 0 ? GetDlgItem(parent, int32_t(group.firstId + i)) : 0;
    if (table[id - group.firstId] == 0) table[id - group.firstId] = button;
    RunButtonPopupMenu(button, code, table, id, group.firstId, group.action);
    return true;
  }
  return false;
}

// The groups of custom-drawn buttons whose presses the button itself
// reports: by the window that holds them and their ids.
struct CustomButtonGroup {
  int16_t kind;
  uint16_t firstId;
  uint16_t count;
  CustomButtonAction action;
};
const CustomButtonGroup kCustomButtonGroups[] = {
    {kKindTracks, kCommandFirstZoomButton, kCommandLastZoomButton - kCommandFirstZoomButton + 1, StepViewByButton},
    {kKindMixer, kMixerToolsFirst, kMixerToolsCount, HandleMixerToolbarButton},
    {kKindRemoteControl, kRemoteButtonsFirst, kRemoteButtonsCount,
     [](int16_t index, int16_t) { HandleRemoteControlButton(index); }},
};

// A search field's text changed: the list it filters follows, and is
// redrawn whole when the search was emptied or has just begun.
void OnSearchTextChanged(HWND field, HWND list) {
  if (field == 0) return;
  if (GetEditTextUnlessPlaceholder(field)[0] <= 1 && list != 0)
    RedrawWindow(list, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HWND PluginsWindow() { return gPluginsWindow != nullptr ? gPluginsWindow->window : 0; }

// The Plug-Ins window's menu button: its menu, with the category list as
// the submenu of its sixth item (the categories shown checked), under the
// button; a choice goes to the plug-in host by its command id.
void RunPluginsMenuButton(HWND button) {
  HMENU menu = BuildMenuFromResource(kPluginsButtonMenu, 1);
  if (menu != 0) {
    if (GetMenuItemCount(menu) <= 4) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuPString(menu, kRescanPluginsText, 0);
    }
    if (const HMENU categories = BuildMenuFromStringList(kPluginCategoryList, 0, 0); categories != 0) {
      const uint32_t shown = GetPluginCategoryBits();
      for (int16_t item = 1; item <= GetMenuItemCount(categories) && item <= kManagerNoArmCategories; ++item) {
        if ((shown >> (item - 1)) & 1) CheckMenuItemAt(categories, item, true);
        // Numbered after the menu's own items: a choice of category c is
        // the manager's command for it.
        MENUITEMINFO info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        info.wID = UINT(kManagerFirstNoArmCategory + item);
        SetMenuItemInfo(categories, UINT(item - 1), true, &info);
      }
      // A menu too short to hold it lets the category list go.
      if (SetMenuItemSubmenu(menu, kPluginsCategoryItem, kStringPopupMenuId, categories) != noErr)
        DestroyPopupMenu(categories);
    }
    // The run destroys the menu with its submenu.
    const int32_t chosen = button != 0 ? RunStringTablePopupAt(button, 0, 0, 0, kStringPopupKeepOwnerText, menu, 0) : 0;
    if (button == 0) DestroyPopupMenu(menu);
    if (chosen > 0) HandlePluginMenuChoice(int16_t(chosen - 1));
  }
  if (PluginsWindow() != 0) SetFocus(PluginsWindow());
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  const uint16_t id = LOWORD(wParam), code = HIWORD(wParam);
  const HWND control = HWND(lParam);
  if (id == kNotePadEditId && code == EN_CHANGE) {
    gDocumentDirty = 1;
    return 0;
  }
  if (id == kCommandAbout) {
    RunAboutWindow();
    return 0;
  }
  if (id == kCommandQuit) return FrameWindowProc(window, WM_CLOSE, 0, lParam);
  if (id == kCommandPluginsMenuButton) {
    if (code == kPluginsMenuButtonPressed) RunPluginsMenuButton(control);
    return 0;
  }
  if (id == kPluginSearchFieldId || id == kJukeboxSearchFieldId) {
    // A search field left empty shows its placeholder again.
    if (code == EN_KILLFOCUS) RestorePlaceholderIfEmpty(control);
    if (code == EN_CHANGE && id == kPluginSearchFieldId) {
      RefreshPluginList();
      OnSearchTextChanged(control, PluginsWindow());
    } else if (code == EN_CHANGE) {
      gAudioFilesHooks.HandleJukeboxCommand(kJukeboxSearchCommand, 0);
      OnSearchTextChanged(control, JukeboxListView());
    }
    return 0;
  }
  if (id == kCommandOpenQueuedDocuments) {
    OpenQueuedDocuments();
    return 0;
  }
  if (id == kCommandWindowOverview) {
    RunWindowOverview(lParam);
    return 0;
  }
  // The accelerators for Alt with the arrow keys: odd ids step down, even up.
  if (id >= kCommandFirstArrowKey && id <= kCommandLastArrowKey) {
    if (code == 1) gKeyModifiers = 0;
    return gWindowProcedures.ChildWindowMessage(window, WM_CHAR, (id & 1) ? 0x1F : 0x1E, kAltHeld, false);
  }
  if (id == kCommandPreviousItem || id == kCommandNextItem) {
    gKeyModifiers |= kModifierOption;
    StepFrontWindowItem(id == kCommandPreviousItem ? -1 : 1);
    return 0;
  }
  if (id >= kCommandFirstTransportKey && id <= kCommandLastTransportKey) {
    if (id == kCommandLastTransportKey && !gPlaying)
      gTransportKeyFlags |= kTransportKeyWhileStopped;
    else
      gTransportKeyFlags &= uint8_t(~kTransportKeyWhileStopped);
    HandleTransportKey(TransportKeyForCommand(id));
    return 0;
  }
  if (id >= kCommandFirstZoomButton && id <= kCommandLastZoomButton && code == 0) {
    StepViewByButton(int16_t(id - kCommandFirstZoomButton), 0);
    if (gTrackWindow != nullptr) {
      gWindowLayoutHooks.UpdateScrollBarsByKind(gTrackWindow);
      SetFocus(gTrackWindow->window);
    }
    return 0;
  }
  if (RunToolButton(id, code, control)) return 0;
  if (id == kCommandChooseTrack && code == 0) {
    ChooseCurrentTrack(-1, 0, 0, 0);
    return 0;
  }
  if (DispatchMenuCommandId(id)) return 0;
  return DefWindowProc(window, WM_COMMAND, wParam, lParam);
}

// A click in the frame leaves the front window active unless it lands on
// the frame itself; a click into a search field showing its placeholder
// empties it for typing.
LRESULT OnMouseActivate(HWND window, LPARAM lParam) {
  const LRESULT hit = LRESULT(int16_t(LOWORD(lParam)));
  if (hit == HTCLOSE) return MA_NOACTIVATE;
  if (hit != HTCLIENT) return MA_ACTIVATE;
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  const HWND child = ChildWindowFromPoint(window, point);
  if ((child == gPluginSearchField || child == gJukeboxSearchField) && child != 0 && ShowsPlaceholder(child)) {
    SetWindowText(child, "");
    SetFieldTextColor(child, kSearchTextColour);
  }
  return child != 0 && child != window ? MA_NOACTIVATE : MA_ACTIVATE;
}

LRESULT OnPowerBroadcast(WPARAM event) {
  if (event == PBT_APMSUSPEND) {
    gAppStateBits |= kAppStateSuspending;
    return 1;
  }
  if (event == PBT_APMRESUMEAUTOMATIC) {
    if (gAppStateBits & kAppStateSuspending) {
      gAppStateBits &= uint8_t(~kAppStateSuspending);
      gResumeTick = std::max<uint32_t>(TbTicks(), 1);  // 0 means no resume
    }
    return 1;
  }
  return 0;
}

LRESULT OnClose(HWND window) {
  if (!gQuitRequested) {
    if (gAppStateBits & kAppStateOpeningDocument) return 0;
    ConfirmQuit();
    // ReWire's panels quit first; one that will not keeps the program open.
    if (gQuitRequested) ReWireCommand(kReWireItemQuitAndStopPanels);
    if (!gQuitRequested) return 0;
  }
  // A floating window inside a modal step of its own still stands on the
  // frame: the quit waits until that step has ended (the step's loop stops
  // at once once a quit is asked for, and the main loop closes again).
  if (gFloatingWindowNesting > 0) return 0;
  QuitProgram(!(gAppStateBits & kAppStateUiStarted));
  RevokeDropTarget(window, gFrameDropTarget);
  gFrameDropTarget = nullptr;
  DestroyWindow(window);
  gFrameWindow = 0;
  return 0;
}

// A document handed over by another instance waits with the dropped files
// and is opened by the command posted here, once the sender has its answer.
LRESULT OnCopyData(HWND window, const COPYDATASTRUCT* data) {
  if (data == nullptr || data->dwData != kHandOverTag || !(gAppStateBits & kAppStateUiStarted)) return 0;
  if (gProgress != nullptr) return 0;
  if (data->cbData == 0 || data->cbData > kHandOverMaxLine + 1) return 0;
  const char* text = static_cast<const char*>(data->lpData);
  if (text == nullptr || std::memchr(text, '\0', data->cbData) == nullptr) return 0;
  FileSpec spec;
  if (OpenCommandLineDocument(text, &spec, false) != 0 && QueueDroppedFile(kKindSections, 0, &spec) == noErr)
    PostMessage(window, WM_COMMAND, kCommandOpenQueuedDocuments, 0);
  return 0;
}

// The keyboard goes to the front window, which is activated first when
// the frame did not activate it last.
LRESULT OnSetFocus(HWND window) {
  if (gOverviewState != 0 || gQuitRequested || (gAlertFlags & kAlertNoPump)) return 0;
  TbPort* port = TbPortFromHwnd(GetForegroundWindow());
  if (port == nullptr) port = GetFrontWindowPort(false);
  WindowRecord* record = FindWindowRecord(port);
  if (record == nullptr) return 0;
  if (GetFocus() != window || record->port != gLastActivatedPort) {
    if (gLastActivatedPort != nullptr) OnWindowDeactivate(gLastActivatedPort);
    OnWindowActivate(record->port);
    gLastActivatedPort = record->port;
  }
  SetFocus(record->window);
  return 0;
}

// Over the program's windows the pointer takes the shape of what lies
// under it, or the arrow.
LRESULT OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
  const LRESULT hit = LRESULT(int16_t(LOWORD(lParam)));
  const bool idle = (gAppStateBits & kAppStateUiStarted) && gModalActive == 0 && !(gAlertFlags & kAlertNoPump) &&
                    !gBeepPending;
  if (!idle || (hit != HTNOWHERE && hit != HTCLIENT && hit != HTCAPTION))
    return DefWindowProc(window, WM_SETCURSOR, wParam, lParam);
  EventRecord* event = MakeEventRecord(window, WM_SETCURSOR, wParam, lParam, nullptr);
  POINT pointer;
  GetCursorPos(&pointer);
  event->where = {int16_t(pointer.y), int16_t(pointer.x)};
  const bool chosen = ChoosePointerShape(HWND(wParam), nullptr);
  if (!chosen) SetCursorKind(kCursorArrow);
  return chosen ? 1 : 0;
}

// The program's background state follows the system's activation, once
// start-up has found the setup that it is kept for.
// Whether the program is inactive and whether its frame is minimised, as
// the keyboard scan's flag combines them.
bool gAppInactive = false;
bool gFrameMinimised = false;

void ShowAppInactiveOrMinimized() { gAppInactiveOrMinimized.store(gAppInactive || gFrameMinimised ? 1 : 0); }

LRESULT OnActivateApp(WPARAM active) {
  if (!active) gForegroundChangePending = 0;
  gAppInactive = active == 0;
  ShowAppInactiveOrMinimized();
  if (gQuitRequested || !gSetupLoaded || gBeepPending) return 0;
  gFrameStateChangeTick = 0;
  if ((gInBackground != 0) == (active != 0)) {
    gInBackground = active ? 0 : 1;
    OnAppActivationChanged(active != 0);
  }
  return 0;
}

// Minimising or hiding the frame puts the program in the background as
// deactivating it does; a change of its show state ends a pending hold of
// the windows' z-order.
void OnFramePosChanged(HWND window) {
  if (window != gFrameWindow || gQuitRequested) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return;
  const bool minimised = IsMinimisedShowCommand(placement.showCmd);
  gFrameMinimised = minimised;
  ShowAppInactiveOrMinimized();
  if (int32_t(placement.showCmd) != gLastFrameShowCommand) {
    gLastFrameShowCommand = int32_t(placement.showCmd);
    gForegroundChangePending = 0;
  }
  if (!gSetupLoaded || gForegroundChangePending || (gInBackground != 0) == minimised) return;
  gInBackground = minimised ? 1 : 0;
  if (gAppStateBits & kAppStateUiStarted) OnAppActivationChanged(!minimised);
}

// A plug-in editor in front keeps the size its editor asks for; any other
// front window lets the frame's scroll ranges follow the new size.
LRESULT OnFrameSize(HWND window, WPARAM wParam, LPARAM lParam) {
  TbPort* front = GetFrontWindowPort(false);
  const HWND editor = TbHwndFromPort(front);
  if (editor != 0 && GetWindowKindProp(editor) == kKindPluginEditor) {
    Rect editorRect{};
    if (!GetPluginEditorRect(front, &editorRect) || editorRect.top == editorRect.bottom)
      return DefWindowProc(window, WM_SIZE, wParam, lParam);
    RECT frame{editorRect.left, editorRect.top, editorRect.right, editorRect.bottom};
    AdjustWindowRectEx(&frame, uint32_t(GetWindowLongPtr(editor, GWL_STYLE)), false,
                       uint32_t(GetWindowLongPtr(editor, GWL_EXSTYLE)));
    SetWindowPos(editor, 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return 0;
  }
  UpdateFrameScrollInfo();
  return DefWindowProc(window, WM_SIZE, wParam, lParam);
}

// A press into the Note Pad's text while the Note Pad lies behind other
// windows brings it to the top first; that press only brings it forward.
LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr || header->idFrom != kNotePadEditId || header->code != EN_MSGFILTER)
    return DefWindowProc(window, WM_NOTIFY, wParam, lParam);
  const MSGFILTER* filter = reinterpret_cast<const MSGFILTER*>(lParam);
  if (filter->msg != WM_LBUTTONDOWN && filter->msg != WM_RBUTTONDOWN)
    return DefWindowProc(window, WM_NOTIFY, wParam, lParam);
  HWND notePad = header->hwndFrom;
  while (notePad != 0 && GetParent(notePad) != window) notePad = GetParent(notePad);
  if (notePad == 0 || notePad == GetWindow(window, GW_CHILD)) return 0;
  ShowNotePad();
  FitNotePadEdit();
  return 1;
}

LRESULT OnFramePaint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  // The child windows cover the frame; only the overview paints it, with
  // the picture of its thumbnails.
  const HDC overview = gOverviewState != 0 ? GetOverviewPictureDC() : 0;
  if (overview != 0) {
    RECT client;
    GetClientRect(window, &client);
    BitBlt(dc, 0, 0, client.right, client.bottom, overview, 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
  return 0;
}

// Static controls on the frame show on the scheme's background.
LRESULT OnStaticColour(HWND window, WPARAM wParam, LPARAM lParam) {
  if (gClassBackgroundBrush == 0) return DefWindowProc(window, WM_CTLCOLORSTATIC, wParam, lParam);
  SetBkColor(HDC(wParam), SchemeColorRef(kFrameBackgroundColour));
  return LRESULT(gClassBackgroundBrush);
}

// A press on the frame's empty area over the Transport's place takes the
// Transport out of the frame and, unless it floats, puts it back on top.
LRESULT OnFramePress(HWND window, WPARAM wParam, LPARAM lParam) {
  if (gTransportWindow != nullptr && gTransportWindow->window != 0) {
    TbPort* const saved = TbPortCurrentGet();
    SetPortToTransport();
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &screen);
    TbPort* hit = nullptr;
    if (HitTestFrameChild(screen, &hit) == 3 && hit == gTransportWindow->port) {
      SetParent(gTransportWindow->window, 0);
      if (!IsTransportFloating()) SetParent(gTransportWindow->window, window);
    }
    TbPortCurrentSet(saved);
  }
  return DefWindowProc(window, WM_LBUTTONDOWN, wParam, lParam);
}

// The program's own windows among the frame's children: those whose kind's
// record holds them, and plug-in editors.
bool IsProgramChildWindow(HWND child) {
  const int16_t kind = GetWindowKindProp(child);
  if (kind == kKindPluginEditor) return true;
  const WindowRecord* record = GetWindowByKind(kind);
  return record != nullptr && record->window == child;
}

// Calls visit (child, its rectangle in the frame's client coordinates) for
// every shown program window placed in the frame.
template <typename Visit>
void ForEachShownProgramChild(Visit visit) {
  for (HWND child = GetWindow(gFrameWindow, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsProgramChildWindow(child)) continue;
    RECT placed;
    GetWindowRect(child, &placed);
    MapWindowPoints(0, gFrameWindow, reinterpret_cast<POINT*>(&placed), 2);
    visit(child, placed);
  }
}

}  // namespace

void RegisterFrameWindowClass() {
  WNDCLASS frameClass{};
  frameClass.lpfnWndProc = FrameWindowProc;
  frameClass.hInstance = gAppInstance;
  frameClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  frameClass.lpszMenuName = "109";
  frameClass.lpszClassName = gFrameClassName;
  RegisterClass(&frameClass);
}

void RegisterChildWindowClass() {
  WNDCLASS childClass{};
  childClass.style = CS_DBLCLKS;
  childClass.lpfnWndProc = ChildWindowProc;
  childClass.hInstance = gAppInstance;
  childClass.lpszMenuName = "109";
  childClass.lpszClassName = gChildClassName;
  RegisterClass(&childClass);
}

bool CreateFrameWindow() {
  gFrameWindow = CreateWindowEx(0, gFrameClassName, gAppName,
                                WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, gAppInstance, nullptr);
  if (gFrameWindow == 0) return false;
  SetWindowKindProp(gFrameWindow, kKindFrame);
  return true;
}

uint32_t FrameTimerPeriod(uint8_t rate) { return 1000u / (rate == 0 ? kDefaultRefreshRate : rate); }

int32_t SetFrameTimer(int32_t mode, uintptr_t id, uint8_t rate) {
  if (mode == 0) return SetTimer(gFrameWindow, id, FrameTimerPeriod(rate), nullptr) != 0 ? 0 : kErrParam;
  return KillTimer(gFrameWindow, id) ? 0 : kErrParam;
}

bool IsMinimisedShowCommand(uint32_t showCommand) {
  return showCommand < 32 && ((kMinimisedShowCommands >> showCommand) & 1) != 0;
}

uint8_t TransportKeyForCommand(uint16_t id) {
  static constexpr uint8_t kKeys[] = {0xA9, 0xBD, 0xCA, 0x8D, 0xA7, 0xB5, 0xA8, 0xA9};
  if (id < kCommandFirstTransportKey || id > kCommandLastTransportKey) return 0;
  return kKeys[id - kCommandFirstTransportKey];
}

void OnFramePosChanging(HWND window, WINDOWPOS* pos) {
  if (pos == nullptr) return;
  if (window == gFrameWindow && window != 0 && (pos->flags & kSystemStateChangeFlags))
    gFrameStateChangeTick = std::max<uint32_t>(TbTicks(), 1);  // 0 means none
  if (gForegroundChangePending) {
    if (gJukeboxWindow != nullptr && window == gJukeboxWindow->window && window != 0)
      gForegroundChangePending = 0;
    else
      pos->flags |= SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  }
  const bool frozen = gResumeTick != 0 && int32_t(TbTicks() - gResumeTick) < int32_t(kResumeFreezeTicks);
  if ((pos->flags & SWP_ASYNCWINDOWPOS) || frozen)
    pos->flags |= SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
}

void RunFrameSizeMenu(LPARAM lParam) {
  HMENU menu = CreatePopupMenu();
  char sizes[kFrameSizeCount][256];
  for (int16_t n = 1; n <= kFrameSizeCount; ++n) {
    Str255 entry;
    TbStringListGet(entry, kFrameSizeList, n);
    TbStringCopyPascalToC(entry, sizes[n - 1]);
    if (sizes[n - 1][0] != '\0') AppendMenu(menu, MF_STRING, UINT(n), sizes[n - 1]);
  }
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(gFrameWindow, &at);
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, gFrameWindow, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0 || chosen > kFrameSizeCount) return;
  int32_t width = 0, height = 0;
  if (std::sscanf(sizes[chosen - 1], "%d x %d", &width, &height) == 2 && width > 0 && height > 0)
    SetWindowPos(gFrameWindow, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void UpdateFrameScrollInfo() {
  if (!(gAppStateBits & kAppStateUiStarted) || gFrameWindow == 0) return;
  RECT client;
  GetClientRect(gFrameWindow, &client);
  RECT content{0, 0, 0, 0};
  bool any = false;
  ForEachShownProgramChild([&](HWND, const RECT& placed) {
    if (!any) content = placed;
    content = {std::min(content.left, placed.left), std::min(content.top, placed.top),
               std::max(content.right, placed.right), std::max(content.bottom, placed.bottom)};
    any = true;
  });
  const int32_t starts[2] = {content.left, content.top}, ends[2] = {content.right, content.bottom};
  const int32_t extents[2] = {client.right, client.bottom};
  for (int32_t axis = 0; axis < 2; ++axis) {
    SCROLLINFO& info = gFrameScrollRange[axis];
    info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, UINT(extents[axis]), -starts[axis], 0};
    info.nMax = std::max(extents[axis] - 1, ends[axis]) + std::max(-starts[axis], 0);
    gFrameScrollOrigin[axis] = -starts[axis];
    SetScrollInfo(gFrameWindow, axis == 0 ? SB_HORZ : SB_VERT, &info, true);
  }
}

void ScrollFrame(HWND window, UINT message, uint16_t request, int32_t delta) {
  const int32_t axis = message == WM_VSCROLL ? 1 : 0;
  const SCROLLINFO& info = gFrameScrollRange[axis];
  int32_t& origin = gFrameScrollOrigin[axis];
  if (delta == 0) {
    switch (request) {
      case SB_LINEUP:
      case SB_TOP: delta = -kFrameScrollLine; break;
      case SB_LINEDOWN:
      case SB_BOTTOM: delta = kFrameScrollLine; break;
      case SB_PAGEUP: delta = -int32_t(info.nPage); break;
      case SB_PAGEDOWN: delta = int32_t(info.nPage); break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: delta = info.nTrackPos - origin; break;
      default: return;
    }
  }
  const int32_t position =
      std::max(info.nMin, std::min(origin + delta, info.nMax + 1 - int32_t(info.nPage)));
  delta = position - origin;
  if (delta == 0) return;
  origin = position;
  ForEachShownProgramChild([&](HWND child, const RECT& placed) {
    SetWindowPos(child, 0, placed.left - (axis == 0 ? delta : 0), placed.top - (axis == 1 ? delta : 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  });
  SetScrollPos(window, axis == 0 ? SB_HORZ : SB_VERT, position, true);
}

LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HideTooltipOnClick(message);
  switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY:
      StopWorkerThread(&gDiskWorker);
      SetFrameTimer(1, kFrameTimerId, 0);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE: return OnFrameSize(window, wParam, lParam);
    case WM_SETFOCUS: return OnSetFocus(window);
    case WM_CLOSE: return OnClose(window);
    case WM_QUERYENDSESSION:
      StopTransportIfRunning(false);
      return 1;
    case WM_ENDSESSION:
      if (wParam) {
        SaveDocumentForSessionEnd();
        QuitProgram(1);
      }
      return 0;
    case WM_PAINT: return OnFramePaint(window);
    case WM_ACTIVATEAPP: return OnActivateApp(wParam);
    case WM_SETCURSOR: return OnSetCursor(window, wParam, lParam);
    case WM_MOUSEACTIVATE: return OnMouseActivate(window, lParam);
    case WM_WINDOWPOSCHANGING:
      OnFramePosChanging(window, reinterpret_cast<WINDOWPOS*>(lParam));
      return DefWindowProc(window, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
      OnFramePosChanged(window);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_COPYDATA: return OnCopyData(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_NOTIFY: return OnNotify(window, wParam, lParam);
    case WM_DISPLAYCHANGE:
      InitDisplayInfo();
      return 0;
    case WM_NCACTIVATE:
    case WM_MOUSEWHEEL:
      // The overview owns the frame while it shows.
      if (gOverviewState != 0) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      gResumeTick = 0;
      CommitNumericEntry();
      return DefWindowProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return gWindowProcedures.ChildWindowMessage(window, message, wParam, lParam, true);
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case kSessionEndingMessage: EndSessionWhenSignalled(); return 0;
    case WM_TIMER:
      if (!gQuitRequested) {
        MakeEventRecord(window, WM_TIMER, wParam, lParam, nullptr);
        UpdateHelpTag(TbTicks());
      }
      if (const uintptr_t left = kAutoScrollTimerBase + uintptr_t(gHorizontalScrollButton);
          gHorizontalScrollButton >= 0 && (wParam == left || wParam == left + 1)) {
        // While the scroll buttons are held the window under the pointer
        // scrolls as by a tilted wheel: the lower button left, the next right.
        AutoScrollStep(window, int16_t(wParam - kAutoScrollTimerBase));
      } else if (wParam == kFrameTimerId) {
        FrameTimerTick();
      }
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollFrame(window, message, LOWORD(wParam), 0);
      return 0;
    case WM_INITMENU:
      if (HMENU(wParam) != GetMenu(window)) return 1;
      if (gProgress == nullptr && !gModalActive) UpdateMenuStates();
      return 0;
    case WM_CTLCOLORSTATIC: return OnStaticColour(window, wParam, lParam);
    case WM_LBUTTONDOWN: return OnFramePress(window, wParam, lParam);
    case WM_RBUTTONDOWN:
      RunFrameSizeMenu(lParam);
      return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_MOUSEHWHEEL:
    case WM_CAPTURECHANGED: return gWindowProcedures.ChildWindowMessage(window, message, wParam, lParam, false);
    case WM_ENTERMENULOOP:
      gAppStateBits |= kAppStateMenuTracking;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
      gAppStateBits &= uint8_t(~kAppStateMenuTracking);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_POWERBROADCAST: return OnPowerBroadcast(wParam);
    case WM_DEVICECHANGE:
      if (!gQuitRequested && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVNODES_CHANGED)) ++gDeviceChangePending;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_HOTKEY: return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

CustomButtonAction FindCustomButtonHandler(HWND button, int16_t* index) {
  const HWND parent = button != 0 ? GetParent(button) : 0;
  const int16_t kind = parent != 0 ? GetWindowKindProp(parent) : 0;
  const int32_t id = button != 0 ? GetDlgCtrlID(button) : 0;
  for (const CustomButtonGroup& group : kCustomButtonGroups) {
    if (kind != group.kind || id < group.firstId || id >= group.firstId + group.count) continue;
    if (index != nullptr) *index = int16_t(id - group.firstId);
    return group.action;
  }
  if (index != nullptr) *index = 0;
  return nullptr;
}
