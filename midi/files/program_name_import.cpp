/*
 * Lets the user choose a program-names file and reads it by its file type. The two names types go
 * through ReadNamesBlocks, while any other type is handed to ReadInstrumentFile and yields no
 * blocks here. Reads act on the current file, so they must fall between ChooseAndOpenSideFile and
 * CloseSideFile. Blocks stay in locals until errors are dealt with, and only then reach the
 * caller.
 */
#include "midi/files/program_name_import.h"

#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/file_stream.h"
#include "docs/side_files.h"
#include "docs/track_record_swap.h"
#include "midi/files/instrument_files.h"
#include "model/event_list.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr OSType kNamesFileType = FourCC("KPNM");
constexpr OSType kVersionedNamesFileType = FourCC("KPN2");

Handle ReadBlock(OSErr* status) {
  DocumentBlockSlot slot = {1, 0};
  *status = ReadHandleBlock(&slot, false);
  return Handle(slot.presence);
}

// Brings the event list from file order; a list that does not walk to its
// end record whole is damage.
OSErr ConvertNamesEventList(Handle list, int16_t version) {
  // The swap and the check share this raw pointer and size, so the handle must not be resized
  // between them.
  const int32_t size = TbHandleSize(list);
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  if (OSErr status = SwapEventList(bytes, size, kFromFile, version); status != noErr) return status;
  return CheckEventList(bytes, bytes + size, nullptr);
}

// The blocks of a names file after its version word.
OSErr ReadNamesBlocks(int16_t version, Handle* names, Handle* events) {
  // On failure, blocks already read stay in *names and *events; the caller disposes of them.
  OSErr status = noErr;
  *names = ReadBlock(&status);
  if (status != noErr) return status;
  if (*names != 0) SwapFirstWordChecked(TbHandleDeref(*names), TbHandleSize(*names));
  // A file that ends after its names is complete, and *events stays 0.
  if (BytesLeftInCurrentFile() == 0) return noErr;
  *events = ReadBlock(&status);
  if (status != noErr || *events == 0) return status;
  // An unversioned file arrives as version 0, so its event list is dropped just like one from
  // version 783.
  if (version < kProgramNamesEventsVersion) {
    DisposeHandleAndClear(events);
    return kMsgDocumentTooOld;
  }
  return ConvertNamesEventList(*events, version);
}

}  // namespace

OSErr ImportProgramNameFile(Handle* names, Handle* events) {
  *names = 0;
  *events = 0;
  FileReply reply;
  NativeFile saved = kNoNativeFile;
  OSType type = 0;
  Str255 fileName;
  fileName[0] = 0;
  OSErr result = ChooseAndOpenSideFile(&reply, &kAnyFileType, kAnyFileCount, &saved, &type, kProgramNamesFolderSlot);
  Handle namesBlock = 0;
  Handle eventsBlock = 0;
  bool instrumentFile = false;
  if (result == noErr) {
    int16_t version = 0;
    if (type == kVersionedNamesFileType) {
      uint8_t word[2];
      ReadCurrentFile(word, 2);
      result = gFileError;
      version = int16_t(ReadBE16(word));
    } else if (type != kNamesFileType) {
      result = ReadInstrumentFile();
      instrumentFile = true;
    }
    if (result == noErr && !instrumentFile) result = ReadNamesBlocks(version, &namesBlock, &eventsBlock);
    GetFileSpecPathPString(&reply.spec, fileName, 256, 1);
  }
  CloseSideFile(saved);
  // Noted before the pending error is reported, so that a names file that failed for lack of
  // memory gets no second message below.
  const bool memoryShort = gMemoryErrorPending != 0;
  ReportPendingMemoryError();
  if (result != noErr && result != kMsgDocumentTooOld) {
    // A damaged file hands out nothing of what it held.
    DisposeHandleAndClear(&namesBlock);
    DisposeHandleAndClear(&eventsBlock);
    if (instrumentFile) {
      ReportError(result);
    } else if (result != kErrUserCanceled && !memoryShort) {
      ReportFileError(&reply.spec, result);
    }
  } else if (result == kMsgDocumentTooOld) {
    ReportError(result);
  }
  // Still empty if no file was opened; a file that opened but failed to read passes its name on.
  if (fileName[0] != 0) CopyPascalString(fileName, gPascalScratch);
  *names = namesBlock;
  *events = eventsBlock;
  return result;
}
