// The document and floating window procedures and activation. Every change
// of the front window passes through OnWindowDeactivate of the old window
// and OnWindowActivate of the new one, so gLastActivatedPort always names
// the window whose activation state is on. A key command is checked
// against the menu states first: a greyed item's key does nothing.
#include "app/window_procedures.h"

#include <algorithm>

#include "app/frame_window.h"
#include "app/main_loop.h"
#include "app/menu_states.h"
#include "app/program_shell.h"
#include "app/window_kinds.h"
#include "app/window_scrolling.h"
#include "app/window_sizing.h"
#include "audiofiles/jukebox_files.h"
#include "windows/record_loop_window.h"
#include "windows/jukebox_window.h"
#include "windows/generator_window.h"
#include "windows/keyboard_window.h"
#include "core/ui_hooks.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "editors/event_editor_window.h"
#include "editors/hover_state.h"
#include "editors/section_event_editor.h"
#include "editors/slot_cursors.h"
#include "generators/tool_windows.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "platform/draw/port.h"
#include "platform/time.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/numeric_entry.h"
#include "ui/progress_window.h"
#include "ui/screen_display.h"
#include "ui/shell_commands.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/toolkit/window_placement.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"
#include "ui/window_overview.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/drag_drop.h"
#include "windows/main_windows.h"
#include "windows/markers_window.h"
#include "windows/note_pad_edit.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/search_fields.h"
#include "windows/tracks_window.h"
#include "windows/transport_docking.h"
#include "windows/transport_size.h"
#include "windows/window_keys.h"
#include "ui/dialog_items.h"

TbPort* gLastActivatedPort = nullptr;
uint8_t gForegroundChangePending = 0;
uint8_t gActivationOptions = 0;
uint16_t gActivationRefreshBits = 0;
uint8_t gSizingState = 0;
int16_t gFloatingWindowNesting = 0;

namespace {

// A window going away takes its drop target with it.
void RevokeRecordDropTarget(WindowRecord* record) {
  if (record == nullptr || record->dropTarget == nullptr) return;
  RevokeDropTarget(record->window, record->dropTarget);
  record->dropTarget = nullptr;
}

constexpr uint16_t kKeyDownEvent = 3, kActivateEvent = 8;
// The notification the Tracks window's header sends when its columns change.
constexpr UINT kTracksHeaderChanged = UINT(-1248);
// The bit of a key event's message that marks the key typed after a
// transport key command given while stopped.
constexpr uint32_t kKeyAfterTransportCommand = 1u << 16;
// A plug-in editor keeps its place in the stacking order for ten seconds
// after the system changed the frame's state (restored it, say), so that
// the editor the user had in front stays there.
constexpr uint32_t kPluginEditorStackingHold = 600;
constexpr int16_t kModalBeep = 12;
constexpr WPARAM kAcceleratorCode = 1;

// The About window draws its items itself, over its picture, at the places
// its template and the style give: the item windows stay hidden so that
// they do not cover what it draws.
void HideItemWindows(HWND dialog) {
  for (HWND item = GetWindow(dialog, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT))
    ShowWindow(item, SW_HIDE);
}

// The About window shows its picture edge to edge: no caption, no frame,
// the client the template's size.
void MakeBorderless(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  SetWindowLongPtr(dialog, GWL_STYLE, LONG_PTR(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  SetWindowPos(dialog, 0, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool IsFloatingKindWithOwnPort(int16_t kind) {
  return kind != kKindTransport && kind != kKindMixer && kind != kKindAbout;
}

void EnableScrollBar(const WindowRecord* record, bool enable) {
  if (record != nullptr && record->control1 != 0) EnableWindow(record->control1, enable);
}

// The per-kind step of activation (active) or deactivation.
OSErr ActivationStep(TbPort* port, bool active) {
  WindowRecord* record = ProgramWindowRecord(port);
  switch (WindowKindOfPort(port)) {
    case kKindSections:
      EnableScrollBar(record, active);
      gActivationRefreshBits = active ? (gActivationRefreshBits | 0x01) : (gActivationRefreshBits & ~0x01);
      return noErr;
    case kKindTransport: return noErr;
    case kKindGraphicEditor:
      EnableScrollBar(record, active);
      HighlightRowScrollBars(active);
      if (gPlaying) ChooseFollowView();
      if (active) ReselectEventsOfSelectedTracks();
      if (!active) RefreshEditingViews(1);
      return noErr;
    case kKindMarkers:
      EnableScrollBar(record, active);
      gActivationRefreshBits = active ? (gActivationRefreshBits | 0x08) : (gActivationRefreshBits & ~0x08);
      if (active) {
        UpdateMarkersScrollBar();
        if (gPlaying) ChooseFollowView();
        InvalidateRect(TbHwndFromPort(port), nullptr, false);
      }
      return noErr;
    case kKindEffects:
      gActivationRefreshBits = active ? (gActivationRefreshBits | 0x10) : (gActivationRefreshBits & ~0x10);
      if (active) InvalidateRect(TbHwndFromPort(port), nullptr, false);
      return noErr;
    case kKindMixer: EnableScrollBar(record, active); return noErr;
    case kKindNotePad:
      if (gNotePadEdit != 0) {
        SendMessage(gNotePadEdit, EM_SETREADONLY, active ? 0 : 1, 0);
        EnableWindow(gNotePadEdit, active);
        if (active) FitNotePadEdit();
      }
      return noErr;
    case kKindTracks: ActivateTracksWindow(active); return noErr;
    case kKindEventEditor:
      EnableScrollBar(record, active);
      ActivateEventEditor(active);
      return noErr;
    case kKindSectionEventEditor:
      EnableScrollBar(record, active);
      if (!active) DeactivateSectionEventEditor();
      return noErr;
    case kKindRemoteControl:
    case kKindPlugins:
    case kKindProgressActivation:
    case kKindGenerator:
    case kKindJukebox:
    case kKindKeyboard: return noErr;
    case kKindMovie:
    case kKindUnused15:
    case kKindUnused16:
      if (active && gPlaying) ChooseFollowView();
      return noErr;
    default: {
      void* instance = nullptr;
      return FindPluginWindowPlacement(port, &instance) != nullptr ? noErr : kErrNotHandled;
    }
  }
}

OSErr ChangeActivation(TbPort* port, bool active) {
  if ((gActivationOptions & kActivationOff) || port == nullptr) return kErrNotHandled;
  TbPort* saved = TbPortCurrentGet();
  if (const HWND window = TbHwndFromPort(port)) SendMessage(window, WM_NCACTIVATE, active ? 1 : 0, 0);
  TbPortCurrentSet(port);
  const OSErr result = ActivationStep(port, active);
  TbPortCurrentSet(saved);
  return result;
}

// A window became the one the user works in.
void OnChildActivate(HWND window) {
  if (gQuitRequested || (gAlertFlags & kAlertNoPump)) return;
  if (GetWindowKindProp(window) == kKindArpeggiatorOptions && gKeyboardWindow != nullptr)
    window = gKeyboardWindow->window;
  TbPort* port = TbPortFromHwnd(window);
  if (port == nullptr) return;
  const bool popup = gPopupMenuWindow != nullptr && port == gPopupMenuWindow->port;
  if ((port == gLastActivatedPort || popup) && GetWindowKindProp(window) != kKindPlugins) return;
  MakeEventRecord(window, kActivateEvent, 0, 0, nullptr);
  gEventRecord.modifiers |= kModifierActive;
  if (gLastActivatedPort != nullptr) OnWindowDeactivate(gLastActivatedPort);
  OnWindowActivate(port);
  SetFocus(window);
  gLastActivatedPort = port;
}

// Before a key command runs, the menus are brought up to date: a key whose
// item is greyed does nothing.
bool AcceleratorAllowed(UINT id) {
  const HWND frame = gFrameWindow;
  const HMENU bar = frame != 0 ? GetMenu(frame) : 0;
  HMENU holder = 0;
  int16_t enabled = 0, position = 0;
  if (bar == 0 || FindMenuItemById(bar, id, &holder, &enabled, &position) != noErr) return true;
  UpdateMenuStates();
  return IsMenuItemEnabled(holder, position);
}

LRESULT OnPress(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A press is the user's own doing: the holds that follow a resume or a
  // change of the frame's state end.
  gResumeTick = 0;
  gFrameStateChangeTick = 0;
  if (gModalActive != 0) return 0;
  gFloatingClick = 1;
  const uint8_t beepPending = gBeepPending;
  TbPort* port = TbPortFromHwnd(window);
  EventRecord* event = MakeEventRecord(window, 1, wParam, lParam, nullptr);
  if (message == WM_RBUTTONDOWN) event->modifiers |= kModifierControl;
  // Alt with a click is the option key; Control then gives the control
  // modifier as the press reports it.
  if (GetKeyState(VK_MENU) & 0x8000) {
    event->modifiers |= kModifierOption;
    event->modifiers = uint16_t((wParam & MK_CONTROL) ? (event->modifiers | kModifierControl)
                                                      : (event->modifiers & ~kModifierControl));
  }
  const bool wasPending = gForegroundChangePending != 0;
  const bool handled = port != nullptr && DispatchWindowClick(event, port) != 0;
  gForegroundChangePending = handled ? 0 : 1;
  TbPort* front = GetFrontWindowPort(false);
  if (handled) {
    // A press that follows one nobody took brings the program forward.
    if (wasPending) {
      const HWND frame = gFrameWindow;
      if (frame != 0) BringWindowToTop(frame);
    }
    if (port == front && GetWindowKindProp(window) != kKindKeyboard) SetFocus(window);
  } else if (front != nullptr && gInBackground == 0 &&
             front != (gTransportWindow ? gTransportWindow->port : nullptr) &&
             front != (gGeneratorWindow ? gGeneratorWindow->port : nullptr)) {
    SetFocus(TbHwndFromPort(front));
  }
  gBeepPending = beepPending;
  return 0;
}

LRESULT OnCharacter(HWND window, WPARAM wParam, LPARAM lParam) {
  if (gModalActive == 1) {
    PlayBeep(kModalBeep);
    return 0;
  }
  EventRecord* event = MakeEventRecord(window, kKeyDownEvent, wParam, lParam, nullptr);
  event->message = uint32_t(wParam & 0xFF) | ((uint32_t(lParam) >> 8) & 0x1FF00);
  if (GetKeyState(VK_MENU) & 0x8000) event->modifiers |= kModifierOption;
  if (event->what == 0) event->what = kKeyDownEvent;
  // A transport key command typed while stopped marks the key that follows
  // it (unless it goes into a number being typed).
  if (gNumericEntry.flags == 0 && (gTransportKeyFlags & kTransportKeyWhileStopped)) {
    gTransportKeyFlags = uint8_t(gTransportKeyFlags & ~kTransportKeyWhileStopped);
    event->message |= kKeyAfterTransportCommand;
  }
  if ((wParam & 0xFF) != 0) HandleKeyEvent(uint16_t(wParam & 0xFF), event);
  return 0;
}

// A key going up, or down without a character of its own. Shift and Control
// change what a press would do, so the pointer shows it at once; holding
// Control makes the Graphic Editor's readout show more.
LRESULT OnPlainKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  constexpr LPARAM kKeyWasDown = 0x40000000;
  const bool quiet =
      (gAppStateBits & kAppStateUiStarted) && gModalActive == 0 && !(gAlertFlags & kAlertNoPump) && gBeepPending == 0;
  if (quiet && (wParam == VK_SHIFT || wParam == VK_CONTROL)) {
    if (!ChoosePointerShape(window, nullptr)) SetCursorKind(kCursorArrow);
    if (message == WM_KEYDOWN && wParam == VK_CONTROL && !(lParam & kKeyWasDown) &&
        IsWindowRecordVisible(gGraphicEditorWindow))
      RedrawEditorReadout();
  }
  return takeDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
}

// Navigation keys arrive as key-downs; the key handling takes them as the
// characters the classic keyboard gave them. The extended-key bit is not
// part of the scan code the event carries.
LRESULT OnKeyDown(HWND window, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  constexpr LPARAM kExtendedKey = 0x01000000;
  const LPARAM key = lParam & ~kExtendedKey;
  const uint32_t mapped = MapNavigationKey(uint32_t(wParam));
  if (mapped != uint32_t(wParam)) return OnCharacter(window, mapped, key);
  return OnPlainKey(window, WM_KEYDOWN, wParam, key, takeDefault);
}

// The size-or-move loop: the window comes forward and takes the keys while
// it is dragged; at its end the frame's scroll ranges follow the new place.
void OnEnterSizeMove(HWND window, int16_t kind) {
  BringWindowToTop(window);
  SetFocus(window);
  if (kind == kKindPlugins) PlacePluginSearchField(kSearchFieldFollows);
  gSizingState = kSizingMoving;
}

void OnExitSizeMove(HWND window, int16_t kind) {
  if (kind == kKindPlugins) PlacePluginSearchField(kSearchFieldFollows);
  gSizingState = 0;
  UpdateFrameScrollInfo();
  RedrawWindowNow(window);
}

// While the frame's last state change is recent, a plug-in editor keeps its
// z-order unless the user is pressing a button in the program.
void HoldPluginEditorStacking(WINDOWPOS* pos) {
  if (pos == nullptr || gFrameStateChangeTick == 0) return;
  if (gInBackground == 0 && TbMouseButtonDown()) return;
  if (TbTicks() - gFrameStateChangeTick < kPluginEditorStackingHold) pos->flags |= SWP_NOZORDER;
}

// A plug-in editor takes the focus without the frame's activation: it
// becomes the activated window itself.
void OnPluginEditorFocus(TbPort* port) {
  if (port == nullptr || port == gLastActivatedPort) return;
  if (gLastActivatedPort != nullptr) OnWindowDeactivate(gLastActivatedPort);
  gLastActivatedPort = port;
}

// The Note Pad's text is a rich edit filling the window; it reports
// changes and mouse events to the window.
void CreateNotePadEdit(HWND window) {
  constexpr uint32_t kEditStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_WANTRETURN;
  RECT client{};
  GetClientRect(window, &client);
  gNotePadEdit = CreateWindowEx(WS_EX_ACCEPTFILES, WC_RICHEDIT, "", kEditStyle, 0, 0, client.right, client.bottom,
                                window, kNotePadEditId, gAppInstance, nullptr);
  if (gNotePadEdit == 0) return;
  SetWindowText(gNotePadEdit, "");
  SendMessage(gNotePadEdit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_MOUSEEVENTS);
}

// The size box sits in the bottom-right corner of the client area.
void PositionSizeGrip(const WindowRecord* record) {
  if (record->sizeGrip == 0) return;
  RECT client{};
  GetClientRect(record->window, &client);
  const int32_t width = IsCustomControlDrawing() ? gScrollBarWidth : GetSystemMetrics(SM_CXHTHUMB);
  const int32_t height = IsCustomControlDrawing() ? gScrollBarWidth : GetSystemMetrics(SM_CYVTHUMB);
  SetWindowPos(record->sizeGrip, 0, client.right - width, client.bottom - height, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnSize(HWND window, TbPort* port, int16_t kind) {
  WindowRecord* record = ProgramWindowRecord(port);
  if (record == nullptr) return;
  UpdateScrollRanges(record);
  gWindowLayoutHooks.UpdateScrollBarsByKind(record);
  switch (kind) {
    case kKindGraphicEditor:
    case kKindTracks: PositionSizeGrip(record); break;
    case kKindNotePad:
    case kKindUnused15:
    case kKindUnused16: break;
    case kKindPlugins: PlacePluginList(); break;
    default:
      // Drawn at once, so that the frame being dragged shows the new layout.
      if (CanDrawWindowNow(record, nullptr, true)) RedrawWindowNow(window);
      break;
  }
}

void OnPaint(HWND window, TbPort* port, int16_t kind) {
  TbPort* saved = TbPortCurrentGet();
  if (!HasOwnPainting(kind)) {
    // The window's drawing keeps its whole surface current, so the parts
    // that hang outside the frame are drawn along with what needs it.
    const HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, update, false);
    AddOutsideFrameToRegion(window, update);
    InvalidateRgn(window, update, false);
    DeleteObject(update);
  }
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  if (port != nullptr && !gQuitRequested && (!(gAlertFlags & kAlertNoPump) || kind == kKindTransport)) {
    TbPortCurrentSet(port);
    RefreshWindowKind(port, kind);
  }
  EndPaint(window, &paint);
  TbPortCurrentSet(saved);
}

// The arpeggiator options show inside the Keyboard window, at the top-left
// of its client area.
void PlaceInsideKeyboard(HWND dialog) {
  if (gKeyboardWindow == nullptr || gKeyboardWindow->window == 0) return;
  POINT origin{0, 0};
  ClientToScreen(gKeyboardWindow->window, &origin);
  SetWindowPos(dialog, 0, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A plug-in editor dialog's client area is the editor's rectangle.
void SizeToPluginEditor(HWND dialog) {
  Rect editor{};
  if (!GetPluginEditorRect(TbPortFromHwnd(dialog), &editor)) return;
  RECT outer{0, 0, editor.right - editor.left, editor.bottom - editor.top};
  GetWindowFrameExtent(dialog, &outer);
  SetWindowPos(dialog, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A floating window's answer to a message it handled: the result goes
// where the dialog manager takes it from.
LRESULT Answer(HWND dialog, LRESULT result) {
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, result);
  return 1;
}

// Offers a message to the floating window's own code (which may run a
// modal step of its own, during which the frame must not quit); true when
// the kind took it.
bool KindTakes(HWND dialog, int16_t kind, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  ++gFloatingWindowNesting;
  bool taken = false;
  switch (kind) {
    case kKindTransport:
    case kKindMixer: taken = HandleMainFloatingMessage(dialog, kind, message, wParam, lParam); break;
    case kKindGenerator: taken = HandleGeneratorWindowMessage(dialog, message, wParam, lParam, result); break;
    case kKindArpeggiatorOptions:
      taken = HandleToolWindowMessage(dialog, kind, message, wParam, lParam, result);
      break;
    case kKindKeyboard: taken = HandleKeyboardWindowMessage(dialog, message, wParam, lParam, result); break;
    case kKindJukebox: taken = HandleJukeboxWindowMessage(dialog, message, wParam, lParam, result); break;
    case kKindRecordLoop: taken = message == WM_COMMAND && HandleRecordLoopCommand(LOWORD(wParam)); break;
    case kKindPluginEditor: taken = HandlePluginEditorMessage(dialog, message, wParam, lParam); break;
    default: break;
  }
  --gFloatingWindowNesting;
  return taken;
}

// The floating windows are painted over the scheme's background.
LRESULT EraseWithSchemeBackground(HWND dialog, WPARAM wParam) {
  if (gClassBackgroundBrush == 0) return 0;
  RECT client{};
  GetClientRect(dialog, &client);
  FillRect(HDC(wParam), &client, gClassBackgroundBrush);
  return Answer(dialog, 1);
}

// The Jukebox's search field follows it; while it is sized or hidden the
// field's move leaves the stacking alone.
void PlaceJukeboxFieldAfterMove(HWND dialog) {
  const bool quiet = gSizingState != 0 || !IsWindowVisible(dialog);
  PlaceJukeboxSearchField(quiet ? (SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS)
                                : (SWP_NOSENDCHANGING | SWP_NOCOPYBITS));
}

}  // namespace

WindowRecord* ProgramWindowRecord(const TbPort* port) {
  if (port == nullptr) return nullptr;
  if (WindowRecord* listed = FindWindowRecord(port)) return listed;
  // The Transport and Mixer are kept outside the window list.
  for (WindowRecord* record : {gTransportWindow, gMixerWindow})
    if (record != nullptr && record->port == port) return record;
  return nullptr;
}

LRESULT ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ChildWindowMessage(window, message, wParam, lParam, true);
}

LRESULT ChildWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  if (gPluginWindows.IsReleasingPluginInstance()) return DefWindowProc(window, message, wParam, lParam);
  int16_t kind = GetWindowKindProp(window);
  TbPort* port = TbPortFromHwnd(window);
  switch (message) {
    case WM_CREATE: {
      if (kind == kKindNone) {
        kind = int16_t(GetWindowLongPtr(window, GWLP_ID));
        SetWindowKindProp(window, kind);
      }
      port = TbPortCreateForWindow(window, nullptr, HasOwnPainting(kind) ? 4 : 0);
      if (port != nullptr) {
        TbPortCurrentSet(port);
        TbWindowProcSet(port, ChildWindowProc);
      }
      if (kind == kKindNotePad) CreateNotePadEdit(window);
      return 0;
    }
    case WM_DESTROY:
      if (kind == kKindNotePad && gNotePadEdit != 0 && GetParent(gNotePadEdit) == window) gNotePadEdit = 0;
      // The play cursors' backing bitmaps were made from the editor's port.
      if (kind == kKindGraphicEditor) ReleaseCursorBacking();
      if (port != nullptr) {
        RevokeRecordDropTarget(FindWindowRecord(port));
        if (port == gLastActivatedPort) gLastActivatedPort = nullptr;
        TbPortDisposeForWindow(port);
      }
      return 0;
    case WM_PAINT: OnPaint(window, port, kind); return 0;
    case WM_SIZE: OnSize(window, port, kind); break;
    case WM_NCLBUTTONDOWN: {
      gFrameStateChangeTick = 0;
      // A press on a background window's frame brings it forward first.
      const HWND frame = gFrameWindow;
      if (kind == kKindPluginEditor && frame != 0) SetForegroundWindow(frame);
      if (kind != kKindNotePad && frame != 0 && GetParent(window) == frame &&
          GetTopWindow(frame) != window && GetFrontWindowPort(false) != port) {
        BringWindowToTop(window);
        RedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      }
      break;
    }
    case WM_CLOSE: CloseWindowKind(window, true); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_KILLFOCUS: return 0;
    case WM_SETFOCUS:
      if (kind == kKindNotePad && gNotePadEdit != 0) SetFocus(gNotePadEdit);
      if (kind == kKindPluginEditor) OnPluginEditorFocus(port);
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (kind == kKindPluginEditor) HoldPluginEditorStacking(reinterpret_cast<WINDOWPOS*>(lParam));
      KeepDockedTransportInFront(window, reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_WINDOWPOSCHANGED:
      if (kind == kKindNotePad) FitNotePadEdit();
      if (kind == kKindPlugins) PlacePluginSearchField(kSearchFieldFollows);
      break;
    case WM_CHILDACTIVATE: OnChildActivate(window); return 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (PluginManagerNotify(header, &result)) return result;
      if (header == nullptr) break;
      if (header->code == kTracksHeaderChanged) {
        RefreshAfterTrackMenu(0, 0);
        return 0;
      }
      // The Note Pad's text sits in this window, but the frame decides
      // what a press into it does.
      if (kind == kKindNotePad && header->idFrom == kNotePadEditId)
        return SendMessage(gFrameWindow, WM_NOTIFY, wParam, lParam);
      break;
    }
    case WM_CHAR: return OnCharacter(window, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(window, wParam, lParam, takeDefault);
    case WM_KEYUP: return OnPlainKey(window, message, wParam, lParam, takeDefault);
    case WM_ENTERSIZEMOVE: OnEnterSizeMove(window, kind); return 0;
    case WM_EXITSIZEMOVE: OnExitSizeMove(window, kind); return 0;
    case WM_SIZING: OnWindowSizing(window, kind, wParam, reinterpret_cast<RECT*>(lParam)); return 1;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(window, kind, reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_COMMAND: {
      if (gModalActive != 0) return 0;
      if (HIWORD(wParam) == kAcceleratorCode && !AcceleratorAllowed(LOWORD(wParam))) return 0;
      const HWND frame = gFrameWindow;
      return frame != 0 && frame != window ? SendMessage(frame, WM_COMMAND, wParam, lParam) : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: return OnPress(window, message, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL: OnScrollBar(window, kind, message, wParam, lParam); return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (OnWheel(message, wParam, lParam)) return 1;
      break;
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      StartAutoScroll(window, message == WM_MBUTTONDOWN ? 0 : int16_t(HIWORD(wParam)));
      return 0;
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      StopAutoScroll(message == WM_MBUTTONUP ? 0 : int16_t(HIWORD(wParam)));
      return 0;
    case WM_CAPTURECHANGED:
      // The middle button scrolls too when it is the first scrolling button.
      StopAutoScroll(0);
      StopAutoScroll(1);
      StopAutoScroll(2);
      break;
    case WM_SYSCOMMAND: {
      // Maximising the Transport switches it between its full and compact
      // forms instead.
      if (takeDefault && kind == kKindTransport && (wParam & 0xFFF0) == SC_MAXIMIZE) {
        SetTransportSize(!IsTransportCompact());
        CommitNumericEntry();
        return 0;
      }
      const LRESULT result = takeDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
      CommitNumericEntry();
      return result;
    }
    default: break;
  }
  return takeDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
}

LRESULT FloatingWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const int16_t kind = GetWindowKindProp(dialog);
  if (kind == kKindProgress && message != kMessageInitDialog)
    return ProgressWindowMessage(dialog, message, wParam, lParam);
  switch (message) {
    case kMessageInitDialog: {
      const auto* data = reinterpret_cast<const FloatingCreationData*>(lParam);
      SetWindowKindProp(dialog, data->kind);
      if (data->kind == kKindAbout) {
        HideItemWindows(dialog);
        MakeBorderless(dialog);
        PlaceWindowOnMonitor(dialog, false, false);
      }
      if (data->kind == kKindArpeggiatorOptions) PlaceInsideKeyboard(dialog);
      if (IsFloatingKindWithOwnPort(data->kind)) TbPortCreateForWindow(dialog, nullptr, 0);
      if (data->kind == kKindPluginEditor) SizeToPluginEditor(dialog);
      const bool takesDrops = data->kind == kKindMixer || data->kind == kKindJukebox ||
                              data->kind == kKindArpeggiatorOptions || data->kind == kKindKeyboard;
      if (takesDrops && data->record != nullptr) data->record->dropTarget = gDropTargets.RegisterDropTarget(dialog);
      // Then the kind's own set-up (the Jukebox's size grip and list, say).
      LRESULT ignored = 0;
      KindTakes(dialog, data->kind, message, wParam, lParam, &ignored);
      return 1;
    }
    case WM_DESTROY: {
      LRESULT ignored = 0;
      KindTakes(dialog, kind, message, wParam, lParam, &ignored);
      TbPort* port = TbPortFromHwnd(dialog);
      if (port == nullptr) return 0;
      if (port == gLastActivatedPort) gLastActivatedPort = nullptr;
      if (WindowRecord* record = ProgramWindowRecord(port)) {
        RevokeRecordDropTarget(record);
        if (FindWindowRecord(port) != nullptr) UnlinkWindowRecord(record);
        record->port = nullptr;
      }
      // The kind's global forgets the window (a window made again in its
      // place is stored anew).
      for (WindowRecord** global : {&gTransportWindow, &gMixerWindow, &gAboutWindow, &gGeneratorWindow,
                                    &gJukeboxWindow, &gKeyboardWindow, &gRecordLoopWindow})
        if (*global != nullptr && (*global)->window == dialog) *global = nullptr;
      if (IsFloatingKindWithOwnPort(kind)) TbPortDisposeForWindow(port);
      return 0;
    }
    case WM_ACTIVATE: {
      LRESULT result = 0;
      KindTakes(dialog, kind, message, wParam, lParam, &result);
      if (LOWORD(wParam) == WA_ACTIVE) ChildWindowMessage(dialog, WM_CHILDACTIVATE, wParam, lParam, false);
      return 0;
    }
    case WM_SIZE:
    case WM_SETFOCUS: {
      LRESULT result = 0;
      return KindTakes(dialog, kind, message, wParam, lParam, &result) ? Answer(dialog, result) : 0;
    }
    case WM_PAINT: {
      if (kind == kKindTransport || kind == kKindMixer || kind == kKindPluginEditor) {
        OnPaint(dialog, TbPortFromHwnd(dialog), kind);
        return 1;
      }
      // The Keyboard draws its key display itself.
      LRESULT result = 0;
      if (kind == kKindKeyboard && KindTakes(dialog, kind, message, wParam, lParam, &result)) return 1;
      if (kind == kKindAbout) {
        PaintAboutWindow(dialog);
        return 1;
      }
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (kind == kKindAbout && draw != nullptr) DrawAboutItem(dialog, int32_t(draw->CtlID), draw);
      LRESULT result = 0;
      if (kind == kKindGenerator) KindTakes(dialog, kind, message, wParam, lParam, &result);
      return Answer(dialog, 1);
    }
    case WM_CLOSE: {
      if (kind == kKindKeyboard) OnWindowDeactivate(TbPortFromHwnd(dialog));
      CloseWindowKind(dialog, true);
      if (kind == kKindJukebox) ShowHideFloatingWindows(1);
      return 1;
    }
    case WM_COMMAND: {
      LRESULT result = 0;
      if (KindTakes(dialog, kind, message, wParam, lParam, &result)) return Answer(dialog, result);
      const HWND frame = gFrameWindow;
      return frame != 0 ? Answer(dialog, SendMessage(frame, WM_COMMAND, wParam, lParam)) : 0;
    }
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_NOTIFY:
    case WM_CONTEXTMENU: {
      LRESULT result = 0;
      return KindTakes(dialog, kind, message, wParam, lParam, &result) ? Answer(dialog, result) : 0;
    }
    // Shown: the Jukebox fills its output menu, looks for its presets and
    // scans the folder waiting to be scanned.
    case WM_SHOWWINDOW: {
      LRESULT result = 0;
      if (kind == kKindJukebox && KindTakes(dialog, kind, message, wParam, lParam, &result)) return Answer(dialog, result);
      // Shown: the generator window fills itself for the current track.
      if (kind == kKindGenerator) KindTakes(dialog, kind, message, wParam, lParam, &result);
      return 0;
    }
    case WM_ERASEBKGND: return EraseWithSchemeBackground(dialog, wParam);
    case WM_WINDOWPOSCHANGING: OnFramePosChanging(dialog, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGED:
      if (kind == kKindJukebox) PlaceJukeboxFieldAfterMove(dialog);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // A double click in the Transport or floating Mixer is theirs; a
      // plug-in editor dialog's presses reach its window placement.
      const bool ownPress = kind == kKindPluginEditor || (message == WM_LBUTTONDBLCLK &&
                                                          (kind == kKindTransport || kind == kKindMixer));
      LRESULT result = 0;
      if (ownPress && KindTakes(dialog, kind, message, wParam, lParam, &result)) return Answer(dialog, result);
      return ChildWindowMessage(dialog, message, wParam, lParam, false);
    }
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_SIZING:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_GETMINMAXINFO: return Answer(dialog, ChildWindowMessage(dialog, message, wParam, lParam, false));
    default: return 0;
  }
}

OSErr OnWindowActivate(TbPort* port) { return ChangeActivation(port, true); }
OSErr OnWindowDeactivate(TbPort* port) { return ChangeActivation(port, false); }

int16_t WindowKindOfPort(const TbPort* port) {
  if (port == nullptr) return kKindNone;
  const HWND window = TbHwndFromPort(port);
  if (GetWindowKindProp(window) == kKindProgress) return kKindProgressActivation;
  const WindowRecord* record = ProgramWindowRecord(port);
  return record != nullptr ? record->kind : kKindNone;
}

void CloseWindowKind(HWND window, bool activateNext) {
  CommitNumericEntry();
  TbPort* port = TbPortFromHwnd(window);
  if (port == nullptr) return;
  TbPort* front = GetFrontWindowPort(false);
  OnWindowDeactivate(port);
  CloseWindowOfKind(port, activateNext);
  if (gLastActivatedPort == port) gLastActivatedPort = nullptr;
  if (port != front) return;
  for (HWND next = NextPortWindow(window); next != 0; next = NextPortWindow(next)) {
    TbPort* nextPort = TbPortFromHwnd(next);
    if (!IsWindowVisible(next) || ProgramWindowRecord(nextPort) == nullptr) continue;
    BringWindowToTop(next);
    if (activateNext) {
      ActivateWindowPort(nextPort);
      OnWindowActivate(nextPort);
      gLastActivatedPort = nextPort;
    }
    return;
  }
}

void AddOutsideFrameToRegion(HWND window, HRGN region) {
  const HWND frame = gFrameWindow;
  RECT client{}, frameClient{};
  if (region == 0 || !GetClientRect(window, &client) || !GetClientRect(frame, &frameClient)) return;
  POINT windowOrigin{0, 0}, frameOrigin{0, 0};
  ClientToScreen(window, &windowOrigin);
  ClientToScreen(frame, &frameOrigin);
  // The frame's client area in the window's client coordinates.
  const int32_t dx = frameOrigin.x - windowOrigin.x, dy = frameOrigin.y - windowOrigin.y;
  const RECT inside{frameClient.left + dx, frameClient.top + dy, frameClient.right + dx, frameClient.bottom + dy};
  const RECT strips[] = {
      {client.left, client.top, std::min(inside.left, client.right), client.bottom},
      {std::max(inside.right, client.left), client.top, client.right, client.bottom},
      {client.left, client.top, client.right, std::min(inside.top, client.bottom)},
      {client.left, std::max(inside.bottom, client.top), client.right, client.bottom},
  };
  for (const RECT& strip : strips) {
    if (strip.left >= strip.right || strip.top >= strip.bottom) continue;
    const HRGN part = CreateRectRgnIndirect(&strip);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
}

bool IsSmoothScrollingEditor(int16_t kind) {
  return gOsVersion < kWindows10Version && gSizingState == 0 && (gFollowViewBits & kEditorFollows) != 0 &&
         kind == kKindGraphicEditor && gPlaying != 0 && gPlaySectionHandle != 0 &&
         gPlaySectionHandle == gCurrentSectionHandle && gOverview == nullptr && gFollowPlayback != 0 &&
         !IsHoverStateOn();
}

bool HasOwnPainting(int16_t kind) {
  return kind == kKindNotePad || kind == kKindMovie || kind == kKindPlugins || kind == kKindJukebox ||
         kind == kKindPluginEditor;
}

HWND NextPortWindow(HWND window) {
  const HWND frame = gFrameWindow;
  bool enteredFrame = false;
  for (HWND next = GetWindow(window, GW_HWNDNEXT); next != 0;) {
    if (next == frame && !enteredFrame) {
      enteredFrame = true;
      next = GetTopWindow(frame);
      continue;
    }
    if (TbPortFromHwnd(next) != nullptr) return next;
    next = GetWindow(next, GW_HWNDNEXT);
  }
  return 0;
}

TbPort* FindNextPortWindow(TbPort* port) {
  const HWND next = NextPortWindow(TbHwndFromPort(port));
  return next != 0 ? TbPortFromHwnd(next) : nullptr;
}

OSErr FindMenuItemById(HMENU menu, UINT id, HMENU* holder, int16_t* enabled, int16_t* position) {
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    if (const HMENU submenu = GetSubMenu(menu, i)) {
      if (FindMenuItemById(submenu, id, holder, enabled, position) == noErr) return noErr;
      continue;
    }
    if (GetMenuItemID(menu, i) != id) continue;
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfo(menu, UINT(i), true, &info)) return kErrParam;
    *holder = menu;
    *enabled = (info.fState & MFS_GRAYED) ? -1 : 0;
    *position = int16_t(i + 1);
    return noErr;
  }
  return kErrParam;
}
