// The program's modal dialogs: every one runs from its 'KDLG' template
// through RunModalDialog, with the frame window as owner and a
// DialogContext (core/ui_hooks.h) handed to its procedure, which fetches it
// with GetDialogContext (ui/toolkit/dialog_context.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

// Runs the dialog of the template with the procedure; the context (or null)
// gets the template id first. Returns what the procedure gave EndDialog, -1
// when the template cannot be loaded. gModalActive and the dialog-running
// option nest: each dialog puts back what it found, and only the outermost
// shows the floating windows again.
int32_t RunModalDialog(int16_t templateId, DialogProc proc, DialogContext* context);
// The whole number typed into an edit item (signed), 0 when it holds none.
int32_t GetDialogItemNumber(HWND dialog, int32_t item);
