/*
 * Asks for one line of text in a modal dialog and writes it back into the caller's buffer.
 * RunNamePromptDialog passes the caller's NamePrompt through the dialog context, so it must
 * outlive the call; the procedure fills the field from it at the start and changes the name on OK
 * alone.
 */
#include "windows/name_prompt_dialog.h"

#include <algorithm>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "model/document_header.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "ui/in_place_edit.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

intptr_t NamePromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* prompt = context != nullptr ? static_cast<NamePrompt*>(context->data) : nullptr;
  // The prompt text may be null, but the name may not: without it the procedure handles nothing.
  if (prompt == nullptr || prompt->name == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, kNamePromptField, StringFromPascal(prompt->name).c_str());
    if (prompt->prompt != nullptr) SetDlgItemText(dialog, kNamePromptText, StringFromPascal(prompt->prompt).c_str());
    SetFocus(GetDlgItem(dialog, kNamePromptField));
    SendDlgItemMessage(dialog, kNamePromptField, EM_SETSEL, 0, -1);
    // Zero tells the dialog manager that the focus was set here; otherwise it would move it to its
    // own choice.
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    char text[256] = "";
    GetDlgItemText(dialog, kNamePromptField, text, int32_t(sizeof text));
    StoreEditedText(text, std::clamp<int32_t>(prompt->maxLength, 0, 255), prompt->name);
    // Set on every OK, even when the name is the same as before.
    gDocumentDirty = 1;
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

int32_t RunNamePromptDialog(NamePrompt* prompt) {
  DialogContext context{};
  context.data = prompt;
  return RunModalDialog(kNamePromptDialog, NamePromptDialogProc, &context);
}
