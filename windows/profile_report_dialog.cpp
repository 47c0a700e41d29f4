// Dialog 803: the report of the plug-ins' processor time, shown by a stop
// for error 52 in place of the plain message, with the switch that asked
// for the timing, so that the user can turn it off where the report is.
#include <cstdint>

#include "audio/graph/node_profile.h"
#include "platform/memory.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/profile_report_dialog.h"

namespace {

constexpr int16_t kProfileReportTemplate = 803;
constexpr int32_t kReportItem = 3, kStrictTimingItem = 4;

// The template's edit item is one line; the report is many, read only.
void MakeReportText(HWND dialog) {
  const HWND text = GetDlgItem(dialog, kReportItem);
  const LONG_PTR style = GetWindowLongPtr(text, GWL_STYLE);
  SetWindowLongPtr(text, GWL_STYLE, (style & ~LONG_PTR(ES_AUTOHSCROLL)) | ES_MULTILINE | WS_VSCROLL);
  SendMessage(text, EM_SETREADONLY, 1, 0);
}

}  // namespace

intptr_t ProfileReportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    MakeReportText(dialog);
    CheckDlgButton(dialog, kStrictTimingItem, (gProfileOn.load() & kProfileSwitch) != 0 ? BST_CHECKED : BST_UNCHECKED);
    const auto report = Handle(uintptr_t(context->data));
    if (report != 0) SetDlgItemText(dialog, kReportItem, static_cast<const char*>(TbHandleDeref(report)));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      gProfileOn.store(IsDlgButtonChecked(dialog, kStrictTimingItem) == BST_CHECKED ? kProfileSwitch : 0);
      EndDialog(dialog, IDOK);
      return 1;
    case IDCANCEL:
      // Closed without OK: the switch stays as it was.
      EndDialog(dialog, IDCANCEL);
      return 1;
    default: return 0;
  }
}

void RunProfileReportDialog(Handle report) {
  DialogContext context{};
  context.data = reinterpret_cast<void*>(uintptr_t(report));
  RunModalDialog(kProfileReportTemplate, ProfileReportDialogProc, &context);
}
