// The fresh file's name is hidden and carries the process id, so it never
// meets a user's file and a leftover of a killed save is recognisable: a
// save clears the leftovers of dead processes from its folder, or killed
// saves of a large song would fill the disk one copy at a time.
#include "docs/document_save_file.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "docs/backups.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/process_leftovers.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace {

constexpr const char kFreshPrefix[] = ".kestel-save-";
constexpr const char kFreshSuffix[] = ".tmp";

std::string FreshFileName(int64_t saver) { return kFreshPrefix + std::to_string(saver) + kFreshSuffix; }

// The id of the process whose fresh file has this name, or 0 when the name
// is not exactly one that FreshFileName makes.
int64_t SaverOf(const std::string& name) {
  const size_t prefix = sizeof kFreshPrefix - 1;
  const size_t suffix = sizeof kFreshSuffix - 1;
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kFreshPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kFreshSuffix) != 0) {
    return 0;
  }
  return ProcessIdFromDigits(name.substr(prefix, name.size() - prefix - suffix));
}

// The new document takes the previous one's permission bits and group, so
// a private document stays private and a shared one stays shared; a
// document saved for the first time gets the umask's and the user's group.
OSErr CreateFresh(const std::string& path, const FileInfo* previous) {
  if (previous != nullptr)
    return NativeFileCreateWithPermissions(path.c_str(), previous->permissions, &gCurrentFile, previous->group);
  return NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateNew,
                        &gCurrentFile);
}

void CloseCurrentFile() {
  if (gCurrentFile == kNoNativeFile) return;
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
}

OSErr OpenFresh(const FileSpec* named, SaveFile* file) {
  // Through a symbolic link the save replaces the file the link names, and
  // works beside it: the link stays a link.
  std::string path;
  if (OSErr status = NativeFollowLinks(SpecPath(named).c_str(), &path); status != noErr) return status;
  if (OSErr status = TbPathToFileSpec(path.c_str(), &file->target); status != noErr) return status;
  FileInfo info;
  const FileInfo* previous = TbFileInfoGet(&file->target, &info) == noErr ? &info : nullptr;
  // A folder under the target's name is the user's, not a document to
  // replace: it would go to the backup name and on to the last-save copy.
  if (previous != nullptr && previous->folder) return StatusFromErrno(EISDIR);
  size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  RemoveLeftoversOfDeadProcesses(folder, SaverOf);
  file->path = folder + FreshFileName(CurrentProcessId());
  OSErr status = CreateFresh(file->path, previous);
  if (status == kErrDuplicateFile) {
    // Left behind by a save of an earlier process that had the same id.
    NativeFileDelete(file->path.c_str());
    status = CreateFresh(file->path, previous);
  }
  if (status == noErr) status = FileSetTypeCreator(file->path.c_str(), kDocumentType, kKestelCreator);
  if (status != noErr && gCurrentFile != kNoNativeFile) {
    CloseCurrentFile();
    NativeFileDelete(file->path.c_str());
  }
  return status;
}

}  // namespace

OSErr BeginSaveFile(const FileSpec* target, SaveFile* file) {
  gFileFullError = noErr;
  gFileError = OpenFresh(target, file);
  return gFileError;
}

OSErr FinishSaveFile(SaveFile* file, OSErr status, bool keepBackup, bool* backupMade) {
  *backupMade = false;
  if (status == noErr) status = NativeFileFlush(gCurrentFile);
  // The file stays open, and so locked, until it has moved: a save in
  // another process-id space sees it in use and leaves it alone.
  if (status == noErr) status = ReplaceTargetKeepingBackup(file->path.c_str(), &file->target, keepBackup, backupMade);
  CloseCurrentFile();
  if (status != noErr) NativeFileDelete(file->path.c_str());
  return status;
}

OSErr WriteFileWhole(const FileSpec* target, OSType type, const std::function<void()>& write) {
  const NativeFile previous = gCurrentFile;
  SaveFile file;
  OSErr status = BeginSaveFile(target, &file);
  if (status == noErr) status = FileSetTypeCreator(file.path.c_str(), type, kKestelCreator);
  if (status == noErr) {
    write();
    status = gFileError != noErr ? gFileError : gFileFullError;
  }
  bool backupMade = false;
  if (gCurrentFile != kNoNativeFile) status = FinishSaveFile(&file, status, false, &backupMade);
  gCurrentFile = previous;
  gFileError = status;
  return status;
}
