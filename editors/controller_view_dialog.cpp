/*
 * Shows the controller filter as a multiple-selection list and writes it back on OK. A row's index
 * is its controller number, and filling, selecting and storing all rely on that. Until OK the
 * choice lives only in the list box, so Cancel has nothing to restore.
 */
#include "editors/controller_view_dialog.h"

#include <cstdio>

#include "core/ui_hooks.h"
#include "editors/event_list_rows.h"
#include "model/midi_bytes.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/controller_names.h"
#include "ui/modal_dialogs.h"

namespace {

void SelectEveryController(HWND dialog, bool selected) {
  for (int32_t controller = 0; controller <= kMidiDataMask; ++controller)
    SendDlgItemMessage(dialog, kControllerViewList, LB_SETSEL, WPARAM(selected), LPARAM(controller));
}

void FillControllerRows(HWND dialog) {
  for (int32_t controller = 0; controller <= kMidiDataMask; ++controller) {
    Str255 name;
    GetControllerName(controller, name);
    char row[300];
    // The name is length-prefixed, so its length is passed as the precision. The longest row, 3 +
    // 2 + 255 characters and the closing zero, fits the buffer.
    std::snprintf(row, sizeof row, "%3d  %.*s", controller, int(name[0]), reinterpret_cast<const char*>(name + 1));
    SendDlgItemMessage(dialog, kControllerViewList, LB_ADDSTRING, 0, LPARAM(row));
    // A row can be selected only once it exists, so this follows the adding.
    SendDlgItemMessage(dialog, kControllerViewList, LB_SETSEL, WPARAM(IsControllerShown(controller)),
                       LPARAM(controller));
  }
}

void StoreControllerRows(HWND dialog) {
  bool any = false;
  for (int32_t controller = 0; controller <= kMidiDataMask; ++controller) {
    // LB_GETSEL answers with a negative number on an error, which counts as not selected.
    const bool shown = SendDlgItemMessage(dialog, kControllerViewList, LB_GETSEL, WPARAM(controller), 0) > 0;
    SetControllerShown(controller, shown);
    any = any || shown;
  }
  const auto bit = uint16_t(1u << kFilterController);
  // The event view's controller bit follows the rows: one selected row sets it, an empty choice
  // clears it, and the other kinds' bits stay.
  gEventViewFilter = any ? uint16_t(gEventViewFilter | bit) : uint16_t(gEventViewFilter & ~bit);
}

intptr_t ControllerViewDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FillControllerRows(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case kControllerViewAll: SelectEveryController(dialog, true); break;
    case kControllerViewNone: SelectEveryController(dialog, false); break;
    case kItemOk:
      // The rows are read before the dialog is told to end, while the list still holds them.
      StoreControllerRows(dialog);
      EndDialog(dialog, kItemOk);
      break;
    case kItemCancel: EndDialog(dialog, kItemCancel); break;
    default: break;
  }
  return 1;
}

}  // namespace

int32_t RunControllerViewDialog() { return RunModalDialog(kControllerViewDialog, ControllerViewDialogProc, nullptr); }
