// The stored handle words only say whether a block follows; the reader
// builds the whole list aside and swaps it in only when every block of it
// was read.
#include "docs/program_name_blocks.h"

#include <vector>

#include "core/small_utilities.h"
#include "docs/file_stream.h"
#include "model/document_header.h"
#include "model/program_name_lists.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

uint8_t* EntryAt(Handle list, int32_t index) {
  return static_cast<uint8_t*>(TbHandleDeref(list)) + index * kProgramEntrySize;
}

// Disposes every handle an entry holds, then the list.
void DisposeList(Handle list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t offset : kProgramEntryHandles) {
      const Handle block = LoadField<Handle>(EntryAt(list, i), size_t(offset));
      if (block != 0) TbHandleDispose(block);
    }
  }
  TbHandleDispose(list);
}

}  // namespace

OSErr WriteProgramNameBlocks() {
  Handle empty = 0;
  Handle list = gProgramNameList;
  if (list == 0) {
    empty = TbHandleNewZeroed(0);
    list = empty;
  }
  WriteHandleBlock(list);
  const int32_t count = gProgramNameList != 0 ? TbHandleSize(gProgramNameList) / kProgramEntrySize : 0;
  for (int32_t i = 0; i < count && gFileError == noErr; ++i) {
    for (int32_t offset : kProgramEntryHandles) {
      const auto* entry = static_cast<const uint8_t*>(TbHandleDeref(gProgramNameList)) + i * kProgramEntrySize;
      const Handle block = LoadField<Handle>(entry, size_t(offset));
      if (block != 0) WriteHandleBlock(block);
    }
  }
  if (empty != 0) TbHandleDispose(empty);
  return gFileError;
}

OSErr ReadProgramNameBlocks() {
  DocumentBlockSlot slot{1, 0};
  if (OSErr status = ReadHandleBlock(&slot, false); status != noErr) return status;
  const Handle list = slot.presence;
  if (list == 0) return gFileError;
  const int32_t size = TbHandleSize(list);
  if (size % kProgramEntrySize != 0) {
    TbHandleDispose(list);
    return kErrRecordBadSize;
  }
  // The stored words only announce blocks: they are cleared first, so that
  // a failure half-way frees only blocks this read made.
  const int32_t count = size / kProgramEntrySize;
  std::vector<bool> announced;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t offset : kProgramEntryHandles) {
      announced.push_back(LoadField<Handle>(EntryAt(list, i), size_t(offset)) != 0);
      StoreField<Handle>(EntryAt(list, i), size_t(offset), 0);
    }
  }
  size_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t offset : kProgramEntryHandles) {
      if (!announced[next++]) continue;
      DocumentBlockSlot block{1, 0};
      OSErr status = ReadHandleBlock(&block, false);
      if (status == noErr && block.presence == 0) status = kErrRecordBadSize;
      if (status != noErr) {
        DisposeList(list, count);
        return status;
      }
      StoreField<Handle>(EntryAt(list, i), size_t(offset), block.presence);
    }
  }
  FreeProgramNameList(&gProgramNameList, true);
  gProgramNameList = list;
  return noErr;
}
