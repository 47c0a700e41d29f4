// The section slot array.
#include "model/section_slots.h"

#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "platform/memory.h"

namespace {
// Kept apart from the header's count, which a new document rewrites, so the copy below relies on
// the block's real length.
int32_t gSectionArraySlots = 0;  // slots the array block holds
}

OSErr ResizeSectionArray(int32_t n) {
  if (n < 0 || n > UINT16_MAX) return kErrParam;
  if (gSectionHandles != nullptr && n == gSectionArraySlots) {
    gDocHeader.sectionSlotCount = uint16_t(n);
    return noErr;
  }
  // At least one slot is allocated, so an array of 0 slots still has a non-null pointer.
  auto* array = static_cast<Handle*>(TbPointerNewZeroed(std::max<int32_t>(n, 1) * int32_t(sizeof(Handle))));
  if (array == nullptr) {
    if (gSectionHandles == nullptr) ReportFatalMemoryError();
    return kErrMemFull;
  }
  if (gSectionHandles != nullptr) {
    // Growing from 32 to 40 copies 32 handles; shrinking to 16 copies 16 and drops the rest
    // without disposing their sections.
    std::memcpy(array, gSectionHandles, size_t(std::min(n, gSectionArraySlots)) * sizeof(Handle));
    TbPointerDispose(gSectionHandles);
  }
  gSectionHandles = array;
  gSectionArraySlots = n;
  gDocHeader.sectionSlotCount = uint16_t(n);
  return noErr;
}
