// The fresh file's name is hidden and carries the process id, so it never
// meets a user's file and a leftover of a crashed save is recognisable.
#include "docs/document_save_file.h"

#include <unistd.h>

#include "docs/backups.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/files.h"

namespace {

OSErr CreateFresh(const std::string& path) {
  return NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateNew,
                        &gCurrentFile);
}

void CloseCurrentFile() {
  if (gCurrentFile == kNoNativeFile) return;
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
}

}  // namespace

OSErr BeginSaveFile(const FileSpec* target, SaveFile* file) {
  gFileFullError = noErr;
  std::string path(reinterpret_cast<const char*>(target->name + 1), target->name[0]);
  size_t slash = path.rfind('/');
  file->path = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".kestel-save-" +
               std::to_string(long(getpid())) + ".tmp";
  OSErr status = CreateFresh(file->path);
  if (status == kErrDuplicateFile) {
    // Left behind by a save of an earlier process that had the same id.
    NativeFileDelete(file->path.c_str());
    status = CreateFresh(file->path);
  }
  if (status == noErr) status = FileSetTypeCreator(file->path.c_str(), kDocumentType, kKestelCreator);
  if (status != noErr && gCurrentFile != kNoNativeFile) {
    CloseCurrentFile();
    NativeFileDelete(file->path.c_str());
  }
  gFileError = status;
  return status;
}

OSErr FinishSaveFile(SaveFile* file, OSErr status, const FileSpec* target, bool keepBackup, bool* backupMade) {
  *backupMade = false;
  if (status == noErr) status = NativeFileFlush(gCurrentFile);
  CloseCurrentFile();
  if (status == noErr) status = ReplaceTargetKeepingBackup(file->path.c_str(), target, keepBackup, backupMade);
  if (status != noErr) NativeFileDelete(file->path.c_str());
  return status;
}
