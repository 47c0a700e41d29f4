// Drawing, presses and closing by window kind. A press on a window that is
// not in front first decides whether the window comes forward (most do)
// and whether the same press then also acts (only the windows where a
// first click is plainly meant for the content: Sections, Graphic Editor,
// Tracks, Effects, and the tool windows that never come forward).
#include "app/window_kinds.h"

#include "app/menu_bar.h"
#include "app/menu_states.h"
#include "app/window_procedures.h"
#include "audiofiles/sync_movie.h"
#include "core/ui_hooks.h"
#include "editors/editor_views.h"
#include "midi/playback/song_position.h"
#include "model/generators_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "ui/colours.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/numeric_entry.h"
#include "ui/shell_commands.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"
#include "windows/keyboard_focus.h"
#include "windows/main_windows.h"
#include "windows/note_pad_edit.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/remote_control_window.h"
#include "windows/transport_painting.h"
#include "windows/transport_window.h"
#include "ui/dialog_items.h"

namespace {

// Kinds that a press on them while in the background does not bring
// forward, and kinds whose background press also acts.
bool StaysBehindWhenPressed(int16_t kind) {
  // These four kinds also appear in ActsOnFirstPress, and must: a press that neither raised the
  // window nor acted would be lost.
  return kind == kKindTransport || kind == kKindMixer || kind == kKindPlugins || kind == kKindJukebox;
}
// A kind missing here needs two presses from the background: the first on Markers, say, only
// brings it forward.
bool ActsOnFirstPress(int16_t kind) {
  switch (kind) {
    case kKindSections:
    case kKindTransport:
    case kKindGraphicEditor:
    case kKindTracks:
    case kKindMixer:
    case kKindPlugins:
    case kKindEffects:
    case kKindJukebox: return true;
    default: return false;
  }
}

// The tool bits of the option byte that the floating windows' show and
// hide read.
int32_t ToolBitOfKind(int16_t kind) {
  // The result is a bit number, not a mask, so callers shift 1 by it. -1 means the kind has no bit
  // and must be tested for before shifting.
  switch (kind) {
    case kKindTransport: return kToolBitTransport;
    case kKindKeyboard: return kToolBitKeyboard;
    case kKindGenerator: return kToolBitGenerator;
    default: return -1;
  }
}

bool OptionKeyDown() { return IsKeyDown(kKeyCodeOption); }

void DrawByKind(TbPort* port, int16_t kind) {
  switch (kind) {
    case kKindSections:
      SetPortToWindow(gSectionsWindow);
      DrawSectionsWindow();
      break;
    case kKindTransport: DrawTransportWindow(); break;
    case kKindGraphicEditor: DrawGraphicEditor(); break;
    case kKindTracks: DrawTracksWindow(); break;
    case kKindMixer: DrawMixerWindow(); break;
    case kKindEventEditor: PaintEventEditor(); break;
    case kKindSectionEventEditor: PaintSectionEventEditor(); break;
    case kKindRemoteControl:
      DrawRemoteControlList();
      ShowRemoteControlWindow();
      UseButtonFaceColors();
      break;
    case kKindNotePad:
      // The note pad's content is an edit window that paints itself, so it is only told to redraw,
      // and only if it exists.
      if (gNotePadEdit != 0) RedrawWindowNow(gNotePadEdit);
      break;
    case kKindMarkers: DrawMarkersWindow(); break;
    case kKindMovie: {
      Rect bounds;
      GetPortBoundsLocal(port, &bounds);
      SetBackColorIfColor(&gBackdropColor);
      // The picture keeps its proportions: the backdrop shows around it.
      TbRectErase(&bounds);
      DrawSyncMovie(port, &bounds);
      break;
    }
    case kKindPlugins: DrawPluginsWindow(1); break;
    case kKindEffects: DrawEffectsWindow(); break;
    // These kinds draw nothing here, but they must be listed: the default case would erase their
    // contents.
    case kKindGenerator:
    case kKindUnused21:
    case kKindJukebox:
    case kKindRecordLoop: break;
    default: {
      void* instance = nullptr;
      // A port that belongs to a plug-in editor is drawn by the plug-in's routine; an unknown one
      // is just blanked.
      if (FindPluginWindowPlacement(port, &instance) != nullptr) {
        DrawPluginEditor(instance);
      } else {
        Rect bounds;
        GetPortBoundsLocal(port, &bounds);
        TbRectErase(&bounds);
      }
      break;
    }
  }
}

// The Transport, Mixer and Plug-ins windows pass on their own handler's result; the other kinds
// return 1.
int16_t ClickByKind(EventRecord* event, TbPort* port, int16_t kind, bool wasFront, void* instance) {
  switch (kind) {
    case kKindSections: ClickSectionsWindow(event); return 1;
    case kKindTransport: return int16_t(ClickTransportWindow(gMousePoint));
    case kKindGraphicEditor:
      // The window has just come forward, so its pending painting is done at once, before the
      // click draws on it.
      if (!wasFront) RedrawWindow(TbHwndFromPort(port), nullptr, RDW_ERASE | RDW_UPDATENOW);
      ClickGraphicEditor(event);
      return 1;
    case kKindTracks: ClickTracksWindow(); return 1;
    case kKindMixer:
      // The port must be current before GetEventWhereLocal, which is given no port. An open
      // numeric entry is committed before the click can act on the Mixer.
      TbPortCurrentSet(port);
      CommitNumericEntry();
      GetEventWhereLocal();
      return ClickMixerWindow();
    case kKindEventEditor: ClickEventEditor(); return 1;
    case kKindSectionEventEditor: ClickSectionEventEditor(); return 1;
    case kKindRemoteControl: ClickRemoteControlWindow(); return 1;
    case kKindMarkers: ClickMarkersWindow(); return 1;
    case kKindPlugins: return ClickPluginsWindow();
    case kKindEffects: ClickEffectsWindow(1); return 1;
    default:
      // A window that is neither a known kind nor a plug-in editor swallows the press.
      if (instance != nullptr) ClickPluginEditor(instance, gMousePoint);
      return 1;
  }
}

}  // namespace

void RefreshWindowKind(TbPort* port, int16_t kind) {
  // While this alert flag is set, only the Transport is still drawn.
  if ((gAlertFlags & kAlertNoPump) && kind != kKindTransport) return;
  ReselectBaseResourceFile();
  if (kind != kKindTransport) MeasureNumberFont();
  DrawByKind(port, kind);
  // Custom controls come last, or the window's own drawing would cover them.
  if (IsCustomControlDrawing()) RedrawCustomControls(port);
}

int16_t DispatchWindowClick(EventRecord* event, TbPort* port) {
  WindowRecord* record = ProgramWindowRecord(port);
  // A window without a record counts as kKindNone, so its first press from the background only
  // brings it forward.
  const int16_t kind = record != nullptr ? record->kind : kKindNone;
  // Activation below rebuilds the global event record, which the event
  // often is: the press point is kept first.
  const Point where = event->where;
  TbPort* front = GetFrontWindowPort(false);
  const bool wasFront = port == front;
  if (!wasFront) {
    if (!StaysBehindWhenPressed(kind)) {
      // The old front window is deactivated before the new one is activated. A port of null means
      // that no window was in front.
      if (front != nullptr) OnWindowDeactivate(front);
      ActivateWindowPort(port);
      OnWindowActivate(port);
    }
    if (!ActsOnFirstPress(kind)) return 1;
  }
  // Puts back the press point in case the activation overwrote the event.
  event->where = where;
  void* instance = nullptr;
  // Only the instance matters here. It stays null for windows that are not plug-in editors, and
  // ClickByKind tests for that.
  FindPluginWindowPlacement(port, &instance);
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  gMousePoint = where;
  // The mapping is given no port, so it has to follow TbPortCurrentSet. The click handlers then
  // read gMousePoint.
  MapPointToPortWindow(&gMousePoint, false);
  if (IsCustomControlDrawing() && record != nullptr) {
    CustomControlContext context{record, 0, 0, false};
    // Custom controls get the press first, and if one handles it the window's own handler is
    // skipped. The event editors are left out of the commit of an open numeric entry. Both ways
    // out restore the saved port.
    ForEachCustomControl(HandleCustomControlClick, record, &context);
    if (context.handled) {
      if (kind != kKindEventEditor && kind != kKindSectionEventEditor) CommitNumericEntry();
      TbPortCurrentSet(saved);
      return 1;
    }
  }
  const int16_t result = ClickByKind(event, port, kind, wasFront, instance);
  TbPortCurrentSet(saved);
  return result;
}

void CloseWindowOfKind(TbPort* port, bool all) {
  TbPort* closing = port;
  while (closing != nullptr) {
    const HWND window = TbHwndFromPort(closing);
    const int16_t kind = GetWindowKindProp(window);
    const int16_t item = WindowMenuItem(closing);
    // Only a window listed in the Windows menu loses a check mark; the keyboard and the generator
    // need their extra step as they go.
    if (item != 0) {
      if (kind == kKindKeyboard) UpdateKeyboardFocusFlag(0);
      MarkWindowsMenuItem(item, kMarkNone);
      if (kind == kKindGenerator) gGenerators.ConfirmGeneratorTrackChange();
    }
    void* instance = nullptr;
    // With Option held, the lookup is skipped and a plug-in window is treated like any other: it
    // is hidden, and its editor stays open. This reads the key as it is now, whereas the test for
    // closing further windows reads the modifiers of the event.
    PluginWindowPlacement* placement = OptionKeyDown() ? nullptr : FindPluginWindowPlacement(closing, &instance);
    const PluginListEntry* entry =
        placement != nullptr ? GetPluginListEntry(reinterpret_cast<intptr_t>(instance), kPluginEntryByInstance) : nullptr;
    // An editor without a list entry is closed as well; only the retain option keeps it alive
    // behind a hidden window.
    if (placement != nullptr && (entry == nullptr || !(entry->optionFlags & kPluginOptionRetainEditor))) {
      TbWindowHide(closing);
      ClosePluginEditor(instance);
      if (entry != nullptr && (entry->optionFlags & kPluginOptionDisposeEditorOnClose)) DestroyPluginEditorWindow(placement);
    } else {
      TbWindowHide(closing);
      const int32_t toolBit = ToolBitOfKind(kind);
      // Clearing the bit keeps ShowHideFloatingWindows from bringing back a window the user
      // closed. For bit number 1, 0x07 becomes 0x05.
      if (toolBit >= 0) gToolWindowsShown &= uint8_t(~(1u << toolBit));
    }
    if (!all || !(gEventRecord.modifiers & kModifierOption)) return;
    TbPort* next = GetFrontWindowPort(false);
    // If the same window is still in front after being hidden, the loop would never end, so it
    // stops here.
    if (next == closing) return;
    closing = next;
  }
}

void ShowHideFloatingWindows(int16_t show) {
  if (gModalActive != 0) return;
  // The array is indexed by tool bit number, so its order must match the kToolBit constants.
  WindowRecord* const tools[] = {gTransportWindow, gKeyboardWindow, gGeneratorWindow};
  for (int32_t bit : {kToolBitTransport, kToolBitKeyboard, kToolBitGenerator}) {
    WindowRecord* record = tools[bit];
    // gToolWindowsShown is read but never changed here, so hiding and then showing brings back
    // just the windows that were open before.
    if (record == nullptr || record->port == nullptr || !(gToolWindowsShown & (1u << bit))) continue;
    if (show != 0) {
      TbWindowShow(record->port);
      if (bit == kToolBitTransport) InvalidateRect(record->window, nullptr, false);
    } else {
      TbWindowHide(record->port);
      // A hidden keyboard window must not keep the keyboard focus flag set.
      if (bit == kToolBitKeyboard) UpdateKeyboardFocusFlag(0);
    }
  }
}
