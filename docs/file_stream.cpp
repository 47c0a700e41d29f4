// The stream over the current file. Invariant: a disk-full failure latches
// in gFileFullError, so later successful steps never hide it; a block read
// never allocates more than the file can still deliver.
#include "docs/file_stream.h"

#include <cstdint>

#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/file_layer.h"
#include "model/current_state.h"
#include "platform/bytes.h"
#include "platform/memory.h"

NativeFile gCurrentFile = kNoNativeFile;
OSErr gFileError = noErr;
OSErr gFileFullError = noErr;
uint32_t gFileBytesRead = 0;

namespace {

void NoteStepStatus(OSErr status) {
  // Overwritten by each step, while the latch is only set here: a full disk followed by a
  // successful write leaves gFileError 0 and gFileFullError still kErrDiskFull.
  gFileError = status;
  if (status == kErrDiskFull) gFileFullError = kErrDiskFull;
}

}  // namespace

OSErr CreateTypedFile(int16_t volume, int32_t folder, ConstStringPtr name, OSType type) {
  gFileFullError = noErr;
  FileSpec spec;
  OSErr status = TbFileSpecMake(volume, folder, name, &spec);
  if (status == noErr) status = TbFileCreate(&spec, kKestelCreator, type);
  if (status == kErrDuplicateFile) status = noErr;
  gFileError = status;
  return status;
}

OSErr OpenSpecAsCurrentFile(const FileSpec* spec) {
  gFileError = OpenFileSpec(spec, kOpenReadWrite, &gCurrentFile);
  return gFileError != noErr ? gFileError : gFileFullError;
}

OSErr OpenOrCreatePreferencesFile(const FileSpec* spec) {
  if (spec == nullptr) spec = GetPreferencesFileSpec();
  OSErr status = OpenSpecAsCurrentFile(spec);
  if (status == noErr) return status;
  // If creation fails too, the caller gets the status of the first open. A successful creation has
  // also cleared the disk-full latch, so the second open returns its own status.
  if (CreateTypedFile(spec->volume, spec->folder, spec->name, kPreferencesFileType) != noErr) return status;
  return OpenSpecAsCurrentFile(spec);
}

OSErr WriteCurrentFile(const void* buffer, int32_t count) {
  // `count` is a local copy, so the number of bytes written is lost and only the status reaches
  // the caller.
  OSErr status = WriteFileBytes(gCurrentFile, &count, buffer);
  NoteStepStatus(status);
  return status;
}

void ReadCurrentFile(void* buffer, int32_t count) {
  OSErr status = ReadFileBytes(gCurrentFile, &count, buffer);
  // After a short read `count` holds the bytes really delivered, so the total stays exact.
  gFileBytesRead += uint32_t(count);
  NoteStepStatus(status);
}

bool IsFileIoOk() {
  return gFileError == noErr && gFileFullError == noErr && gWalkAbort == 0 && gMemoryErrorPending == 0;
}

OSErr ReportFileIoError() {
  // The last step's status outranks the latch; the message code is used only when a later step
  // succeeded after the disk filled.
  OSErr code = gFileError != noErr ? gFileError : (gFileFullError != noErr ? kMsgDiskFull : noErr);
  gFileFullError = noErr;
  if (code != noErr) {
    ReportError(code);
    gMemoryErrorPending = 0;
  }
  return code;
}

void ReportPendingMemoryError() {
  if (gMemoryErrorPending == 0) return;
  // A negative value is itself a status and is shown; a positive one is only a flag and becomes
  // kErrMemFull.
  ReportOutOfMemory(gMemoryErrorPending < 0 ? gMemoryErrorPending : kErrMemFull);
  gMemoryErrorPending = 0;
}

OSErr WriteHandleBlock(Handle block) {
  if (block != 0) {
    int32_t size = TbHandleSize(block);
    uint8_t count[4];
    // A size of 258 is stored as 00 00 01 02, whatever the machine's byte order.
    WriteBE32(count, uint32_t(size));
    if (WriteCurrentFile(count, 4) == noErr && size > 0) {
      // The lock keeps the bytes at one address while they are written.
      const void* bytes = TbHandleLock(block);
      WriteCurrentFile(bytes, size);
      TbHandleUnlock(block);
    }
  }
  // For a null block this is the outcome of earlier steps, so a failure before it still shows.
  return gFileError != noErr ? gFileError : gFileFullError;
}

uint64_t BytesLeftInCurrentFile() {
  uint64_t position = 0;
  uint64_t size = 0;
  // A failed query counts as nothing left, so a block with a non-zero count is then refused as
  // beyond the end.
  if (GetFilePosition64(gCurrentFile, &position) != noErr || GetFileSize64(gCurrentFile, &size) != noErr) return 0;
  // The subtraction is unsigned and would wrap to a huge value if the position lay past the end.
  return size > position ? size - position : 0;
}

OSErr ReadBytesIntoNewBlock(uint32_t count, Handle* out) {
  *out = 0;
  // A count the file cannot deliver is damage: stop as a short read would,
  // without asking memory for it first.
  if (uint64_t(count) > BytesLeftInCurrentFile()) {
    // Set by hand, since no read took place that would have recorded the failure.
    gFileError = kErrEndOfFile;
    return gFileError;
  }
  // A count the file holds but no block can (past 2 GB) is out of memory.
  const Handle block = count <= uint32_t(INT32_MAX) ? NewHandleCheckedUncleared(int32_t(count)) : 0;
  if (block == 0) {
    // A count past 2 GB was never requested from memory, so gAllocStatus may hold no error and
    // kErrMemFull stands in.
    gMemoryErrorPending = gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
    gWalkAbort = 1;
    return gMemoryErrorPending;
  }
  if (const OSErr status = ReadIntoHandle(block, int32_t(count)); status != noErr) {
    // A partly filled block is never handed out; *out is still 0.
    TbHandleDispose(block);
    return status;
  }
  *out = block;
  return noErr;
}

OSErr ReadIntoHandle(Handle block, int32_t count) {
  if (count > TbHandleSize(block)) return kErrParam;
  if (count > 0) {
    ReadCurrentFile(TbHandleLock(block), count);
    TbHandleUnlock(block);
  }
  // With a count of 0 nothing is read, and this is the status of the previous step.
  return gFileError;
}

OSErr ReadHandleBlock(DocumentBlockSlot* slot, bool useFallback) {
  if (useFallback && slot->presence == 0) {
    slot->presence = slot->alternate;
    slot->alternate = 0;
  }
  if (slot->presence == 0) return noErr;
  uint8_t countBytes[4];
  ReadCurrentFile(countBytes, 4);
  // Cleared before the status test, so the presence word from the file can never be taken for a
  // handle after a failure.
  slot->presence = 0;
  if (gFileError != noErr) return gFileError;
  Handle block = 0;
  const OSErr status = ReadBytesIntoNewBlock(ReadBE32(countBytes), &block);
  slot->presence = block;
  return status;
}

// The status is dropped: 0 means either no block or a failed read, and IsFileIoOk tells the two
// apart.
Handle ReadPresentBlock(uint32_t presence) {
  DocumentBlockSlot slot = {presence, 0};
  ReadHandleBlock(&slot, false);
  return slot.presence;
}
