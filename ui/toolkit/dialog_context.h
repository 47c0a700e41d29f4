// The dialog procedure's side of the dialog context (DialogContext,
// core/ui_hooks.h): every dialog procedure's first call. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

// The help icon of a dialog: a notifying static whose click comes as a
// command from this item.
constexpr int32_t kDialogHelpItem = 100;

// Keeps the context that WM_INITDIALOG brings (lParam) in the dialog's user
// data and returns the context kept there for every message (null before
// WM_INITDIALOG or when the opener gave none). A command from the help icon
// opens the dialog's help page when there is a context; the procedure still
// sees the command.
DialogContext* GetDialogContext(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
