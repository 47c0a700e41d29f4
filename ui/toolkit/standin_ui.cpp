// STAND-IN(ui): until the user interface fills gModalDialogs, a dialog opens
// no window and answers as if the user had cancelled it at once.
#include "core/hook_slots.h"
#include "ui/toolkit/modal_dialog_hooks.h"

namespace {

int32_t RunModalDialogStandIn(int16_t templateId, DialogProc, DialogContext* context) {
  if (context) context->templateId = templateId;
  return kItemCancel;
}

constexpr auto kModalDialogSlots = [](auto&& slot) {
  slot("RunModalDialog", &ModalDialogHooks::RunModalDialog, RunModalDialogStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(ModalDialogHooks, gModalDialogs, kModalDialogSlots);
