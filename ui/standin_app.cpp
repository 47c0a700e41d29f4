// The stand-ins in ui/ for the routines and slots app/ will own; each
// part says what it answers until then.
#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window_ports.h"
#include "ui/dialog_hooks.h"
#include "ui/in_place_edit.h"
#include "ui/progress_window.h"
#include "ui/shell_commands.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

// STAND-IN(app): the dialogs' defaults until the frame window, the About
// window, help tags, the floating tool windows, the shell services and the
// record setup fill gDialogShell. No tool window, About window or help tag
// exists to hide or show, the program is always in front with no activity
// pending, no address can be opened and no record input is selected.
namespace {

void ShowHideFloatingWindowsStandIn(int16_t) {}
void HideAboutWindowStandIn() {}
void HideTooltipStandIn() {}
bool IsProgramInBackgroundStandIn() { return false; }
void ClearPendingActivityStandIn() {}
void OpenAddressStandIn(const char*) {}
void ResetRecordInputSelectionStandIn() {}

constexpr auto kDialogShellSlots = [](auto&& slot) {
  slot("ShowHideFloatingWindows", &DialogShellHooks::ShowHideFloatingWindows, ShowHideFloatingWindowsStandIn);
  slot("HideAboutWindow", &DialogShellHooks::HideAboutWindow, HideAboutWindowStandIn);
  slot("HideTooltip", &DialogShellHooks::HideTooltip, HideTooltipStandIn);
  slot("IsProgramInBackground", &DialogShellHooks::IsProgramInBackground, IsProgramInBackgroundStandIn);
  slot("ClearPendingActivity", &DialogShellHooks::ClearPendingActivity, ClearPendingActivityStandIn);
  slot("OpenAddress", &DialogShellHooks::OpenAddress, OpenAddressStandIn);
  slot("ResetRecordInputSelection", &DialogShellHooks::ResetRecordInputSelection, ResetRecordInputSelectionStandIn);
};

// STAND-IN(app): the document and floating window procedures
// until their owner fills gWindowProcedures. A window needs its port to be
// drawn in and found again, and a floating window its kind, so the document
// procedure makes the port on WM_CREATE and the floating one sets the kind
// and makes the port on WM_INITDIALOG (not for kinds 3, 6 and 17, whose
// ports their own code makes); the progress window's messages go to its
// own handling; everything else takes the default path, or
// answers 0 where the caller asks for no default. No window scrolls
// smoothly: that is only done before Windows 10, and the system reports 10.

LRESULT DocumentWindowProcStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) TbPortCreateForWindow(window, nullptr, 0);
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT FloatingWindowProcStandIn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kMessageInitDialog)
    return GetWindowKindProp(dialog) == kKindProgress ? ProgressWindowMessage(dialog, message, wParam, lParam) : 0;
  const auto* data = reinterpret_cast<const FloatingCreationData*>(lParam);
  SetWindowKindProp(dialog, data->kind);
  if (data->kind != kKindTransport && data->kind != kKindMixer && data->kind != kKindAbout)
    TbPortCreateForWindow(dialog, nullptr, 0);
  return 1;
}

LRESULT ChildWindowMessageStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool takeDefault) {
  return takeDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
}

bool IsSmoothScrollingEditorStandIn(int16_t) { return false; }

constexpr auto kWindowProceduresSlots = [](auto&& slot) {
  slot("DocumentWindowProc", &WindowProcedureHooks::DocumentWindowProc, DocumentWindowProcStandIn);
  slot("FloatingWindowProc", &WindowProcedureHooks::FloatingWindowProc, FloatingWindowProcStandIn);
  slot("ChildWindowMessage", &WindowProcedureHooks::ChildWindowMessage, ChildWindowMessageStandIn);
  slot("IsSmoothScrollingEditor", &WindowProcedureHooks::IsSmoothScrollingEditor, IsSmoothScrollingEditorStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(DialogShellHooks, gDialogShell, kDialogShellSlots);
KESTEL_RECORD_OF_STAND_INS(WindowProcedureHooks, gWindowProcedures, kWindowProceduresSlots);

HWND GetTextEditTarget(int16_t* kind) {
  if (gUserInterface.GetFrontWindowKind() == kKindNotePad) {
    *kind = 3;
    return gNotePadEdit;
  }
  const HWND field = InPlaceEditControl();
  *kind = field != 0 ? 5 : 0;
  return field;
}

// STAND-IN(app): Windows-menu items are known for the fixed windows; no
// plug-in editor window exists yet.

int16_t WindowMenuItem(const TbPort* port) {
  switch (GetWindowKindProp(TbHwndFromPort(port))) {
    case kKindTransport: return 1;
    case kKindJukebox: return 2;
    case kKindKeyboard: return 3;
    case kKindSections: return 5;
    case kKindTracks: return 6;
    case kKindGraphicEditor: return 7;
    case kKindEventEditor: return 8;
    case kKindSectionEventEditor: return 9;
    case kKindMixer: return 10;
    case kKindMarkers: return 11;
    case kKindRemoteControl: return 13;
    case kKindRecordLoop: return 14;
    case kKindGenerator: return 15;
    case kKindNotePad: return 16;
    case kKindPlugins: return 17;
    case kKindEffects: return 18;
    default: return 0;
  }
}
