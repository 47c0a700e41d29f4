// The modal state nests: each dialog saves gModalActive on entry and puts it
// back on exit, so an inner dialog never clears an outer one's state.
#include "ui/modal_dialogs.h"

#include "app/win32_helpers.h"

int32_t gModalActive = 0;

namespace {
ModalDialogAnswer gAnswer = nullptr;
}

void SetModalDialogAnswer(ModalDialogAnswer answer) { gAnswer = answer; }

int32_t RunModalDialog(int16_t templateId, DialogProc proc, DialogContext* context) {
  int32_t savedModal = gModalActive;
  gModalActive = 1;
  if (context) context->templateId = templateId;
  ShowArrowCursor();
  if (proc) proc(0, kMessageInitDialog, 0, reinterpret_cast<intptr_t>(context));
  int32_t item = gAnswer ? gAnswer(templateId, context) : kItemOk;
  gModalActive = savedModal;
  return item;
}
