// STAND-IN(window_procedures): the document and floating window procedures
// until their owner fills gWindowProcedures. A window needs its port to be
// drawn in and found again, and a floating window its kind, so the document
// procedure makes the port on WM_CREATE and the floating one sets the kind
// and makes the port on WM_INITDIALOG (not for kinds 3, 6 and 17, whose
// ports their own code makes); the progress window's messages go to its
// own handling; everything else takes the default path, or
// answers 0 where the caller asks for no default. No window scrolls
// smoothly: that is only done before Windows 10, and the system reports 10.
#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "platform/win/message.h"
#include "platform/win/win_messages.h"
#include "platform/win/window_ports.h"
#include "ui/progress_window.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

namespace {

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
static_assert(ListsEverySlotOnce<WindowProcedureHooks>(kWindowProceduresSlots));

}  // namespace

WindowProcedureHooks gWindowProcedures = RecordBySlotName<WindowProcedureHooks>(kWindowProceduresSlots);

namespace {

const StandInListing kWindowProceduresListing("gWindowProcedures", [](StandInReport report) {
  ReportStandInSlots("gWindowProcedures", gWindowProcedures, kWindowProceduresSlots, report);
});

}  // namespace
