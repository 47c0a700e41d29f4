#include "ui/window_dialog_templates.h"

#include "core/ui_hooks.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/window_creation.h"

namespace {

// A floating window is a dialog of the dialog manager's class, framed as a
// tool window the user moves about; it is shown by its owner's code.
constexpr uint32_t kFloatingStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

Handle LoadDialogTemplate(int16_t id) {
  const Handle resource = TbResourceGet(FourCC("KDLG"), id);
  if (resource != 0) TbHandleLock(resource);
  return resource;
}

HWND CreateDialogFromTemplate(int16_t templateId, HWND owner, FloatingDialogProc proc, LPARAM data, OSErr* status) {
  OSErr result = noErr;
  HWND dialog = 0;
  const Handle resource = LoadDialogTemplate(templateId);
  DialogTemplate parsed;
  if (resource == 0) {
    result = kErrResNotFound;
  } else {
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
    result = ParseDialogTemplate(bytes, size_t(size), &parsed);
    TbHandleUnlock(resource);
    TbResourceRelease(resource);
  }
  if (result == noErr) {
    // Through the dialog manager the template's items become the window's
    // child controls, made before the procedure's first message.
    DialogRecord record = DialogRecordFromTemplate(parsed, templateId);
    record.style = kFloatingStyle;
    dialog = CreateDialogIndirectParam(gAppInstance, record, owner, proc, data);
    if (dialog == 0) result = kErrMemFull;
  }
  if (status != nullptr) *status = result;
  return dialog;
}
