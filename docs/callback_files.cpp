// The write goes to a fresh file beside the target, like a document save,
// rather than truncating the target first: a full disk halfway through
// must not cost the user the file they replaced.
#include "docs/callback_files.h"

#include "core/busy_cursor.h"
#include "core/win32_helpers.h"
#include "docs/document_save_file.h"
#include "docs/file_stream.h"
#include "platform/files.h"

OSErr WriteFileWithCallback(const FileSpec* spec, OSType type, FileWriteCallback callback, void* data) {
  gFileFullError = noErr;
  AdvanceBusyCursor();
  SaveFile file;
  OSErr status = BeginSaveFile(spec, &file);
  if (status == noErr) {
    callback(data);
    status = gFileError != noErr ? gFileError : gFileFullError;
    bool backupMade = false;
    status = FinishSaveFile(&file, status, false, &backupMade);
    if (status == noErr) status = FileSetTypeCreator(SpecPath(&file.target).c_str(), type, kKestelCreator);
  }
  ShowArrowCursor();
  if (status != noErr) {
    gFileError = status;
    ReportFileIoError();
  }
  return status;
}
