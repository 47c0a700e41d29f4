// The stored handle words only say whether a block follows; the reader
// builds the whole list aside and swaps it in only when every block of it
// was read.
#include "docs/program_name_blocks.h"

#include <vector>

#include "docs/file_stream.h"
#include "model/document_header.h"
#include "model/program_name_lists.h"
#include "platform/memory.h"

OSErr WriteProgramNameBlocks() {
  Handle empty = 0;
  Handle list = gProgramNameList;
  if (list == 0) {
    empty = TbHandleNewZeroed(0);
    list = empty;
  }
  WriteHandleBlock(list);
  const int32_t count = ProgramEntryCount(gProgramNameList);
  for (int32_t i = 0; i < count && gFileError == noErr; ++i) {
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      const Handle block = ProgramEntries(gProgramNameList)[i].*owned;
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
  const int32_t count = ProgramEntryCount(list);
  std::vector<bool> announced;
  for (int32_t i = 0; i < count; ++i) {
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      announced.push_back(ProgramEntries(list)[i].*owned != 0);
      ProgramEntries(list)[i].*owned = 0;
    }
  }
  size_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      if (!announced[next++]) continue;
      DocumentBlockSlot block{1, 0};
      OSErr status = ReadHandleBlock(&block, false);
      if (status == noErr && block.presence == 0) status = kErrRecordBadSize;
      if (status != noErr) {
        Handle partial = list;
        FreeProgramNameList(&partial, true);
        return status;
      }
      ProgramEntries(list)[i].*owned = block.presence;
    }
  }
  FreeProgramNameList(&gProgramNameList, true);
  gProgramNameList = list;
  return noErr;
}
