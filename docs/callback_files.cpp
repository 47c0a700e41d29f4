// The write goes to a fresh file beside the target, like a document save,
// rather than truncating the target first: a full disk halfway through
// must not cost the user the file they replaced.
#include "docs/callback_files.h"

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/document_save_file.h"
#include "docs/file_stream.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kExportDrumSetSlot = 19;

// The save chooser hands its routine only the reply: the block being
// exported waits here meanwhile.
Handle gDrumSetExported = 0;

void WriteDrumSetBlock(void* block) { WriteHandleBlock(*static_cast<const Handle*>(block)); }

OSErr SaveDrumSetFile(FileReply* reply, uint8_t*) {
  return WriteFileWithCallback(&reply->spec, kDrumSetFileType, WriteDrumSetBlock, &gDrumSetExported);
}

// The drum set's first word between memory and file order (the same swap
// both ways).
void SwapFirstWord(Handle drumSet) {
  if (TbHandleSize(drumSet) < 2) return;
  SwapField16(TbHandleLock(drumSet), 0);
  TbHandleUnlock(drumSet);
}

}  // namespace

OSErr WriteFileWithCallback(const FileSpec* spec, OSType type, FileWriteCallback callback, void* data) {
  gFileFullError = noErr;
  gUserFeedback.AdvanceBusyCursor();
  SaveFile file;
  OSErr status = BeginSaveFile(spec, &file);
  if (status == noErr) {
    callback(data);
    status = gFileError != noErr ? gFileError : gFileFullError;
    bool backupMade = false;
    status = FinishSaveFile(&file, status, false, &backupMade);
    if (status == noErr) status = FileSetTypeCreator(SpecPath(&file.target).c_str(), type, kKestelCreator);
  }
  gUserFeedback.EndBusyCursor();
  if (status != noErr) {
    // The report names the file the user asked for, which is still whole.
    gFileError = status;
    gFileFullError = noErr;
    ReportFileError(spec, status);
  }
  return status;
}

OSErr ExportDrumSet(Handle drumSet, ConstStringPtr name) {
  if (drumSet == 0) return kErrParam;
  static const OSType kTypes[] = {kDrumSetFileType};
  SwapFirstWord(drumSet);
  gDrumSetExported = drumSet;
  FileReply reply = {};
  uint8_t context = 0;
  const OSErr status = gUserInterface.ChooseFileToSave(kTypes, 1, 0, name, &reply, nullptr, kExportDrumSetSlot,
                                                       SaveDrumSetFile, &context);
  gDrumSetExported = 0;
  SwapFirstWord(drumSet);
  return status;
}
