// Modeless floating windows made from 'KDLG' dialog templates: a dialog
// owned by the given window whose client area is the template's bounds
// (placed in the owner's client coordinates), titled by the template, with
// the template's items as its child controls, driven by a floating-window
// procedure that receives kMessageInitDialog (core/ui_hooks.h) with the
// caller's data once the window and its items exist.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_hooks.h"

// The dialog template resource, locked; 0 when missing.
Handle LoadDialogTemplate(int16_t id);

// The new floating window, or 0 with *status set (kErrResNotFound for a
// missing template, the parser's status for a damaged one, kErrMemFull when
// the window could not be made). The window is created hidden.
HWND CreateDialogFromTemplate(int16_t templateId, HWND owner, FloatingDialogProc proc, LPARAM data,
                              OSErr* status = nullptr);
