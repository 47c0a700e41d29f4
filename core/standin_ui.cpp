// STAND-IN(ui): the user interface's defaults until the dialog layer fills
// gUserInterface at start-up. No window can appear yet: a dialog is
// initialised and answered at once, an alert goes to the Error dialog's
// stand-in (the message journal), progress shows nothing and never stops.
#include "core/standin_ui.h"

#include <cstring>

#include "core/app_messages.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"

int32_t gModalActive = 0;

namespace {

ModalDialogAnswer gAnswer = nullptr;

int32_t RunModalDialogStandIn(int16_t templateId, DialogProc proc, DialogContext* context) {
  int32_t savedModal = gModalActive;
  gModalActive = 1;
  if (context) context->templateId = templateId;
  ShowArrowCursor();
  if (proc) proc(0, kMessageInitDialog, 0, reinterpret_cast<intptr_t>(context));
  int32_t item = gAnswer ? gAnswer(templateId, context) : kItemOk;
  gModalActive = savedModal;
  return item;
}

void ShowErrorAlertStandIn(OSErr code) {
  if (code > kLastAppMessage) {
    ShowErrorText(CStringToPascal(std::strerror(code - kErrnoBase)));
  } else if (code >= 1) {
    ShowAppMessage(code);
  } else if (code == kErrNotHandled || code == kErrProgressStopped || code == kErrUserCanceled) {
    return;
  } else if (code == kErrPathTooLong) {
    ShowErrorText(CStringToPascal("Path Too Long!"));
  } else if (code == kErrMemFull) {
    ShowMemoryAlert(code);
  } else {
    ShowMessageWithCode(code, CStringToPascal("Error"));
  }
}

// No window exists yet, so no message can be pending.
void PumpMessagesKeepPortStandIn(uint16_t /*flags*/) {}

OSErr BeginProgressStandIn(int16_t, int32_t, int64_t, int16_t) { return noErr; }
OSErr UpdateProgressStandIn(int64_t) { return noErr; }
void EndProgressStandIn() {}

}  // namespace

UserInterfaceHooks gUserInterface = {
    RunModalDialogStandIn, ShowErrorAlertStandIn, PumpMessagesKeepPortStandIn,
    BeginProgressStandIn,  UpdateProgressStandIn, EndProgressStandIn,
};

void SetModalDialogAnswer(ModalDialogAnswer answer) { gAnswer = answer; }
