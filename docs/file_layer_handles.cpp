// Zero-filled insertion keeps a grown block free of stale bytes.
#include "docs/file_layer_handles.h"

#include <cstring>

#include "model/section_blocks.h"
#include "platform/memory.h"

OSErr InsertZeroedBytes(Handle block, int32_t offset, int32_t count) {
  if (OSErr status = HandleInsertBytes(block, offset, count, true); status != noErr) return status;
  // The address is taken only now, since the insertion may have moved the block.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(block));
  if (bytes != nullptr && count > 0) std::memset(bytes + offset, 0, size_t(count));
  return noErr;
}

void LockHandleHigh(Handle block) {
  // Locking first would pin the block in place and defeat the move.
  TbHandleMoveHigh(block);
  TbHandleLock(block);
}
