// The one thing the toolkit needs of the user interface above it: running a
// modal dialog, which the Error dialog does. ui/ fills the record at
// start-up (WireUi); until then the stand-in answers as if the user had
// cancelled the dialog at once (ui/toolkit/standin_ui.cpp).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

struct ModalDialogHooks {
  // Runs the dialog of a template with its procedure and context (or null);
  // returns the item that ended it.
  int32_t (*RunModalDialog)(int16_t templateId, DialogProc proc, DialogContext* context);
};
extern ModalDialogHooks gModalDialogs;
