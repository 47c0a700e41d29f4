// The clipboard's blocks and their release.
#include "model/clipboard.h"

#include "model/section_lifecycle.h"
#include "platform/memory.h"

Handle gClipboardInfo = 0;
Handle gClipboardSection = 0;
uint8_t gClipboardKind = 0;

void ReleaseClipboardSnapshot(Handle* info, Handle* data) {
  if (*data != 0) {
    ClearSection(*data);
    TbHandleDispose(*data);
    *data = 0;
  }
  if (*info != 0) {
    TbHandleDispose(*info);
    *info = 0;
  }
}

void ClearClipboardSection(int16_t) {
  ReleaseClipboardSnapshot(&gClipboardInfo, &gClipboardSection);
  gClipboardKind = 0;
}
