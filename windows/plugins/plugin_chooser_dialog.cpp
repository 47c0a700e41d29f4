/*
 * Shows the names it is given in a modal dialog and returns the index of the one the user accepts.
 * RunPluginChooser keeps the names, their count and the result on its stack and passes them to
 * ShellChooserProc through the dialog context's data pointer. The procedure fills the combo box
 * when the dialog starts and writes the choice back on OK. The result is read only after the modal
 * run has ended.
 */
#include "windows/plugins/plugin_chooser_dialog.h"

#include <cstdio>

#include "core/pascal_strings.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

namespace {

constexpr int16_t kShellChooserDialog = 5066;
constexpr int32_t kShellTextItem = 3, kShellComboItem = 4;

struct ShellChooserContext {
  const char (*names)[kPluginChooserNameLimit];
  int32_t count;
  int32_t chosen;  // out; -1 none
};

intptr_t ShellChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* chooser = context != nullptr ? static_cast<ShellChooserContext*>(context->data) : nullptr;
  if (chooser == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    char count[16];
    snprintf(count, sizeof count, "%d", chooser->count);
    SetAlertParams(CStringToPascal(count), nullptr, nullptr, nullptr);
    ExpandAlertParams(dialog, kShellTextItem);
    for (int32_t i = 0; i < chooser->count; ++i)
      SendDlgItemMessage(dialog, kShellComboItem, CB_ADDSTRING, 0, LPARAM(chooser->names[i]));
    SetDialogPopupIndex(dialog, kShellComboItem, 0);
    return 1;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK) {
      const int32_t chosen = GetDialogPopupIndex(dialog, kShellComboItem);
      // The index is stored only when it names an entry, so OK on an empty list leaves chosen at
      // -1 and the caller sees the same result as a cancel.
      if (chosen >= 0 && chosen < chooser->count) chooser->chosen = chosen;
    }
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

int32_t RunPluginChooser(const char (*names)[kPluginChooserNameLimit], int32_t count) {
  ShellChooserContext chooser{names, count, -1};
  DialogContext context = {};
  context.data = &chooser;
  const int32_t item = RunModalDialog(kShellChooserDialog, ShellChooserProc, &context);
  return item == IDOK ? chooser.chosen : -1;
}
