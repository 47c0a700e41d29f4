/*
 * Lets the user choose a side file, reads it through the stream's current-file globals and puts
 * the earlier file back. ChooseAndOpenSideFile and CloseSideFile work as a pair: the second must
 * follow even a cancel or a failed open, or the earlier file stays displaced. ImportDrumSetFile
 * shows the whole path, from the choice to the returned block.
 */
#include "docs/side_files.h"

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "model/current_state.h"
#include "platform/bytes.h"
#include "platform/memory.h"

OSErr ChooseAndOpenSideFile(FileReply* reply, const OSType* types, int16_t typeCount,
                            NativeFile* savedCurrentFile, OSType* type, int16_t slot) {
  gMemoryErrorPending = 0;
  *savedCurrentFile = gCurrentFile;
  gCurrentFile = kNoNativeFile;
  *type = 0;
  *reply = {};
  gUserInterface.ChooseFileToOpen(types, typeCount, reply, slot);
  gFileError = noErr;
  if (reply->good == 0) return kErrUserCanceled;
  gUserFeedback.AdvanceBusyCursor();
  OSErr status = OpenFileSpec(&reply->spec, kOpenRead, &gCurrentFile);
  gFileBytesRead = 0;
  if (status == noErr) {
    // An error can be set here although the open succeeded; the file is then still open until
    // CloseSideFile runs.
    status = gFileFullError;
  } else {
    gFileError = status;
  }
  if (status == noErr) *type = GetExtensionType(&reply->spec, nullptr);
  return status;
}

void CloseSideFile(NativeFile savedCurrentFile) {
  if (gCurrentFile != kNoNativeFile) CloseFile(gCurrentFile);
  gCurrentFile = savedCurrentFile;
}

void ReportMemoryErrorAndAbort(Handle* handle) {
  OSErr status = TbMemoryLastError();
  // kErrMemFull stands in when neither source holds an error, so the report never carries noErr.
  if (status == noErr) status = gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
  ReportOutOfMemory(status);
  // Shown here: a later check for a pending shortage must not show it again.
  gMemoryErrorPending = 0;
  DisposeHandleAndClear(handle);
  gWalkAbort = 1;
}

Handle ImportDrumSetFile() {
  static constexpr OSType kDrumSetType = FourCC("KDRM");
  FileReply reply;
  NativeFile saved = kNoNativeFile;
  OSType type = 0;
  if (ChooseAndOpenSideFile(&reply, &kDrumSetType, 1, &saved, &type, kDrumSetFolderSlot) != noErr) {
    CloseSideFile(saved);
    return 0;
  }
  DocumentBlockSlot slot = {1, 0};
  const OSErr status = ReadHandleBlock(&slot, false);
  const Handle block = slot.presence;
  // A block that runs past the end of the file is damage, not a drum set.
  if (status != noErr && gMemoryErrorPending == 0) ReportFileError(&reply.spec, status);
  CopyPascalString(reply.spec.name, gPascalScratch);
  if (block != 0) SwapFirstWordChecked(TbHandleDeref(block), TbHandleSize(block));
  CloseSideFile(saved);
  ReportPendingMemoryError();
  return block;
}
