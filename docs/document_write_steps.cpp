// Block writing from converted copies.
#include "docs/document_write_steps.h"

#include "docs/file_stream.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Supplies the writers with a combined error status, counted block output and byte copies of
// handles, in which presence words replace the handles.
OSErr WriteStatus() { return gFileError != noErr ? gFileError : gFileFullError; }

OSErr WriteBlockBytes(const std::vector<uint8_t>& bytes) {
  uint8_t count[4];
  WriteBE32(count, uint32_t(bytes.size()));
  // An empty block is four zero bytes; three bytes give 00 00 00 03 and then the data.
  if (WriteCurrentFile(count, 4) == noErr && !bytes.empty()) WriteCurrentFile(bytes.data(), int32_t(bytes.size()));
  return WriteStatus();
}

std::vector<uint8_t> HandleBytes(Handle block) {
  const auto* p = block ? static_cast<const uint8_t*>(TbHandleDeref(block)) : nullptr;
  if (p == nullptr) return {};
  return std::vector<uint8_t>(p, p + TbHandleSize(block));
}

// The word is stored in memory order; swapping is left to the caller.
void StorePresence(std::vector<uint8_t>& record, int32_t offset) {
  const Handle block = LoadField<Handle>(record.data(), size_t(offset));
  StoreField<uint32_t>(record.data(), size_t(offset), PresenceWord(block));
}
