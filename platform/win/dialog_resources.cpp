// Modal dialogs by template id: the program's 'KDLG' resources become
// dialog records here, so that a damaged template fails the dialog (-1)
// rather than anything that reads it.
#include <cstdint>

#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_internal.h"

intptr_t DialogBoxParam(HINSTANCE instance, int32_t templateId, HWND owner, DLGPROC proc, LPARAM param) {
  intptr_t answer = 0;
  if (WinAnswerModal(ModalRequest{templateId, nullptr, nullptr, 0}, &answer)) return answer;
  if (templateId < INT16_MIN || templateId > INT16_MAX) return -1;
  const Handle resource = TbResourceGet(FourCC("KDLG"), int16_t(templateId));
  if (resource == 0) return -1;
  DialogTemplate parsed;
  TbHandleLock(resource);
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  const OSErr status = bytes == nullptr ? kErrNilHandle : ParseDialogTemplate(bytes, size_t(size), &parsed);
  TbHandleUnlock(resource);
  TbResourceRelease(resource);
  if (status != noErr) return -1;
  return WinRunModalDialog(instance, DialogRecordFromTemplate(parsed, templateId), owner, proc, param);
}
