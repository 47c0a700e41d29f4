// Saving the open document. What matters most: nothing that held a good
// document is deleted or truncated before its replacement is complete on
// disk. The document goes into a fresh hidden file in the target's folder;
// only a complete, flushed file moves over the target, so a full disk, a
// failed write or a failed rename leave the target exactly as it was.
#include "docs/document_save.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/backups.h"
#include "docs/document_save_file.h"
#include "docs/document_writer.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "docs/recent_files.h"
#include "model/audiofiles_hooks.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/midi_hooks.h"
#include "model/selection.h"
#include "platform/files.h"

namespace {

constexpr int16_t kSaveAsTitle = 8;           // "Save Kestel Document as:", entry 9 of "Misc"
constexpr int16_t kSaveDocumentFolderSlot = 9;  // "Save Document"

bool HoldsData(const FileSpec* spec) {
  FileInfo info;
  return TbFileInfoGet(spec, &info) == noErr && info.size > 0;
}

// The Save As dialog's save routine. A choice other than the ordinary
// document (the stationery filter) saves without a backup.
OSErr SaveChosenDocument(FileReply* reply, uint8_t* context) {
  NameDocumentAfterFile(&reply->spec);
  return SaveDocument(reply, context[0] != 0 ? 0 : 1);
}

}  // namespace

OSErr SaveDocumentWithBackup(FileReply* reply, uint8_t noBackup) {
  const FileSpec* target = &reply->spec;
  gEditors.StoreEditorTracksInSection();
  SaveFile file;
  if (OSErr status = BeginSaveFile(target, &file); status != noErr) return status;
  gAudioFilesHooks.BuildAudioLinks();
  bool keepBackup = noBackup == 0 && HoldsData(&file.target);
  StoreSelectionInSection();
  OSErr status = WriteDocument();
  gDocumentSpec = *target;
  if (status == noErr) status = gFileError;
  if (status == noErr) status = gFileFullError;
  bool backupMade = false;
  if (status = FinishSaveFile(&file, status, keepBackup, &backupMade); status != noErr) return status;
  if (noBackup == 0) AddRecentFile(kRecentDocuments, target, 0);
  // The document is safely saved by now: a failed copy of the previous
  // version is worth a message, not the loss of the save.
  if (backupMade) {
    if (OSErr copy = KeepBackupAsLastSave(&file.target); copy != noErr) ReportError(copy);
  }
  return noErr;
}

OSErr SaveDocument(FileReply* reply, uint8_t noBackup) {
  if (GetExtensionType(&reply->spec, nullptr) == kBundleType) return SaveAsDialog();
  gPlayEngine.StopPlaybackForEdit(0);
  gAudioFilesHooks.SaveOverviewFiles(&reply->spec);
  OSErr status = reply->spec.name[0] == 0 ? kErrNoSaveName : SaveDocumentWithBackup(reply, noBackup);
  if (gCurrentFile != kNoNativeFile) {
    CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
  }
  if (status != noErr && gFileError == noErr) gFileError = status;
  if (gFileError == kErrDiskFull) {
    // A full disk is told in the program's own words ("Insufficient space
    // to Save file!"), which the report gives for the latched error.
    gFileError = noErr;
    gFileFullError = kErrDiskFull;
  }
  OSErr shown = ReportFileIoError();
  if (status == noErr) status = shown;
  if (status != noErr) {
    // The target still holds what it held before: only the claim that the
    // song in memory matches a file goes.
    std::memset(&gDocumentSpec, 0, sizeof gDocumentSpec);
    return status;
  }
  gDocumentDirty = 0;
  NativeFile saved = kNoNativeFile;
  if (OpenFileSpec(&reply->spec, kOpenRead, &saved) == noErr) {
    NativeFileFlush(saved);
    CloseFile(saved);
  }
  return noErr;
}

bool ConfirmSaveChanges(int16_t action) {
  if (gDocumentDirty == 0) return false;
  Str255 ending;
  GetMiscString(action, ending);
  gUserFeedback.SetAskParams(gDocumentName, ending, nullptr, nullptr);
  uint16_t button = AskUser(kSaveChangesAlert);
  if (button == kSaveChangesDontSave) return false;
  if (button != kSaveChangesSave) return true;
  gPlayEngine.ResetTransportState();
  if (gSaveSpec.name[0] != 0) {
    SaveDocument(&gSaveReply, 0);
  } else {
    SaveAsDialog();
  }
  return gDocumentDirty != 0;
}

OSErr SaveAsDialog() {
  static const OSType kTypes[] = {kDocumentType, kOldDocumentType};
  uint8_t context = 0;
  const FileSpec* start = gSaveSpec.name[0] != 0 ? &gSaveSpec : nullptr;
  return gUserInterface.ChooseFileToSave(kTypes, 2, kSaveAsTitle, gDocumentName, &gSaveReply, start,
                                        kSaveDocumentFolderSlot, SaveChosenDocument, &context);
}
