// The context lives in the dialog's user data, a pointer-sized word, so the
// opener's record is reached by address for the dialog's whole life.
#include "ui/toolkit/dialog_context.h"

#include "platform/win/manager/window.h"

DialogContext* GetDialogContext(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, GWLP_USERDATA, LONG_PTR(lParam));
  auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
  if (message == WM_COMMAND && LOWORD(wParam) == kDialogHelpItem && context != nullptr)
    gUserInterface.OpenHelpPage(int16_t(kDialogHelpItem), int32_t(context->templateId), nullptr);
  return context;
}
