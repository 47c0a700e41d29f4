// Bounded reading steps shared by the document readers.
#include "docs/document_read_bounds.h"

#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/current_state.h"
#include "model/memory_helpers.h"
#include "platform/bytes.h"
#include "platform/memory.h"

OSErr NoteDocumentDamage(OSErr code) {
  if (gFileError == noErr) gFileError = code;
  return gFileError;
}

uint64_t BytesLeftInDocument() {
  uint64_t position = 0;
  uint64_t size = 0;
  if (GetFilePosition64(gCurrentFile, &position) != noErr || GetFileSize64(gCurrentFile, &size) != noErr) return 0;
  return size > position ? size - position : 0;
}

OSErr ReadBytesIntoNewBlock(uint32_t count, Handle* out) {
  *out = 0;
  if (uint64_t(count) > BytesLeftInDocument() || count > uint32_t(INT32_MAX)) {
    gFileError = kErrEndOfFile;
    return gFileError;
  }
  const Handle block = NewHandleChecked(int32_t(count));
  if (block == 0) {
    gMemoryErrorPending = gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
    gWalkAbort = 1;
    return gMemoryErrorPending;
  }
  if (count > 0) {
    ReadCurrentFile(TbHandleLock(block), int32_t(count));
    TbHandleUnlock(block);
  }
  if (gFileError != noErr) {
    TbHandleDispose(block);
    return gFileError;
  }
  *out = block;
  return noErr;
}

uint32_t ReadDocumentLong() {
  uint8_t bytes[4] = {};
  ReadCurrentFile(bytes, 4);
  return gFileError == noErr ? ReadBE32(bytes) : 0;
}

uint16_t ReadDocumentWord() {
  uint8_t bytes[2] = {};
  ReadCurrentFile(bytes, 2);
  return gFileError == noErr ? ReadBE16(bytes) : 0;
}
