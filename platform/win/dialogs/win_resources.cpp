// The window layer's resources from the resource chain: dialog templates
// by id and the string table. A damaged template fails the dialog (-1) and
// a string never runs past its resource.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/dialogs/string_table.h"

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

int32_t LoadString(HINSTANCE, UINT id, char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  buffer[0] = '\0';
  if (id > UINT(INT16_MAX)) return 0;
  const Handle resource = TbResourceGet(FourCC("KSTR"), int16_t(id));
  if (resource == 0) return 0;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  const size_t held = bytes == nullptr || size < 1 ? 0 : std::min<size_t>(bytes[0], size_t(size) - 1);
  size_t length = std::min<size_t>(held, size_t(capacity) - 1);
  // A string cut to fit ends before the character it would split.
  if (length < held)
    while (length > 0 && (bytes[1 + length] & 0xC0) == 0x80) --length;
  if (length > 0) std::memcpy(buffer, bytes + 1, length);
  buffer[length] = '\0';
  TbResourceRelease(resource);
  return int32_t(length);
}
