// The modal state is saved and restored around each dialog rather than
// cleared, so a dialog opened from inside another leaves the outer one's
// state intact when it ends.
#include "ui/modal_dialogs.h"

#include "platform/win/dialogs/dialog.h"
#include "ui/alerts.h"
#include "ui/dialog_hooks.h"
#include "ui/file_choosers.h"
#include "ui/progress_window.h"
#include "ui/toolkit/cursors.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

int32_t RunModalDialog(int16_t templateId, DialogProc proc, DialogContext* context) {
  const int32_t savedModal = gModalActive;
  const uint8_t savedDialogRunning = gShellOptionFlags & kOptionDialogRunning;
  gDialogShell.ClearPendingActivity();
  gModalActive = 1;
  gShellOptionFlags |= kOptionDialogRunning;
  if (context != nullptr) context->templateId = templateId;
  ShowArrowCursor();
  if (gAppStateBits & kAppStateAboutShowing) gDialogShell.HideAboutWindow();
  const intptr_t result =
      DialogBoxParam(gAppInstance, templateId, gProgram.GetFrameWindow(), proc, reinterpret_cast<LPARAM>(context));
  gModalActive = savedModal;
  if (!gDialogShell.IsProgramInBackground() && savedModal == 0) {
    const int16_t front = gUserInterface.GetFrontWindowKind();
    if (front != 0 && front != kKindJukebox) gDialogShell.ShowHideFloatingWindows(1);
  }
  gShellOptionFlags = uint8_t((gShellOptionFlags & ~kOptionDialogRunning) | savedDialogRunning);
  return int32_t(result);
}


int32_t GetDialogItemNumber(HWND dialog, int32_t item) {
  bool ok = false;
  const auto value = int32_t(GetDlgItemInt(dialog, item, &ok, true));
  return ok ? value : 0;
}
