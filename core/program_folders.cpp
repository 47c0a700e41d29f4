// Folders are made with the default umask: the settings folder holds the
// registry store and the preferences, which no other user may rewrite.
#include "core/program_folders.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/program_path.h"

namespace {

// Builds native paths into the system folders that callers name by CSIDL number, making the
// folders on the way, and wraps paths and names as FileSpec records. GetCompanyFolderSpec goes
// through GetFolderPathWithSubfolder, which asks SubfolderPath for the folder and turns to
// ProgramFolder when that fails. An error status can therefore come with a usable path; an empty
// path marks one that did not fit.
constexpr int32_t kAddOnPathSize = 260;

// Leaves *kind unset for an unknown number, so the result must be tested before kind is read.
bool FolderOfCsidl(int32_t csidl, FolderKind* kind) {
  switch (csidl) {
    case kCsidlPersonal: *kind = FolderKind::UserDocuments; return true;
    case kCsidlCommonAppData: *kind = FolderKind::AllUsersAppData; return true;
    case kCsidlCommonDocuments: *kind = FolderKind::AllUsersDocuments; return true;
    default: return false;
  }
}

// The folder that holds the program's executable.
std::string ProgramFolder() {
  char path[kMaxNativePath];
  if (ProgramFilePath(path, sizeof path) != noErr) return ".";
  std::string folder(path);
  const size_t slash = folder.rfind('/');
  // A program at "/app" gives "/", because cutting at position 0 would leave an empty path.
  return slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
}

OSErr SubfolderPath(int32_t csidl, const char* subfolder, std::string* out) {
  FolderKind kind;
  if (!FolderOfCsidl(csidl, &kind)) return kErrFileNotFound;
  char base[kMaxNativePath];
  if (OSErr status = PlatformFolderPath(kind, base, sizeof base); status != noErr) return status;
  std::string folder = std::string(base) + (subfolder != nullptr ? subfolder : "");
  // Runs on every call, as an existing folder counts as success. *out is set only after this, so a
  // failure leaves it untouched.
  if (OSErr status = CreateDirectoryWithFullControl(folder.c_str()); status != noErr) return status;
  *out = folder;
  return noErr;
}

}  // namespace

OSErr GetFolderPathWithSubfolder(char* out, int32_t size, int32_t csidl, const char* subfolder, const char* name) {
  if (out == nullptr || size <= 0) return kErrParam;
  std::string path;
  OSErr status = SubfolderPath(csidl, subfolder, &path);
  if (status != noErr) path = ProgramFolder();
  if (name != nullptr && name[0] != '/') path += '/';
  if (name != nullptr) path += name;
  // Equality fails too, because the terminator needs a byte: 260 characters take a size of 261.
  // The emptied out is what GetCompanyFolderSpec tests.
  if (path.size() >= size_t(size)) {
    out[0] = '\0';
    return kErrPathTooLong;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  // Still the folder's error when the path written is the fallback.
  return status;
}

OSErr GetCompanyFolderSpec(FileSpec* out, const char* name, int32_t csidl) {
  char path[kMaxNativePath];
  OSErr status = GetFolderPathWithSubfolder(path, sizeof path, csidl, kCompanyFolder, name);
  // Tests the path and not the status, so that a fallback path still becomes a FileSpec.
  if (path[0] == '\0') return status;
  OSErr specStatus = TbPathToFileSpec(path, out);
  return specStatus != noErr ? specStatus : status;
}

OSErr GetAddOnResourcesPath(char* out) {
  char folder[kMaxNativePath];
  out[0] = '\0';
  if (OSErr status = PlatformFolderPath(FolderKind::ProgramResources, folder, sizeof folder); status != noErr) {
    return status;
  }
  const size_t length = std::strlen(folder);
  // The 2 counts the slash and the terminator: a folder of 258 characters just fits.
  if (length + 2 > size_t(kAddOnPathSize)) return kErrPathTooLong;
  std::memcpy(out, folder, length);
  out[length] = '/';
  out[length + 1] = '\0';
  return noErr;
}

OSErr CreateDirectoryWithFullControl(const char* path) { return NativeFolderCreate(path); }

OSErr SetFolderFullControl(const char* path) { return NativeFolderSetDefaultMode(path); }

// The file layer takes the sidecar along with every file it deletes.
OSErr DeleteFileWithResFork(const FileSpec* spec) { return TbFileDelete(spec); }

OSErr MakeSimpleFileSpec(const char* name, int16_t length, FileSpec* out) {
  // The length has to fit the single length byte of text.
  if (name == nullptr || length < 0 || length > 255) return kErrParam;
  Str255 text;
  text[0] = uint8_t(length);
  std::memcpy(text + 1, name, size_t(length));
  return TbFileSpecMake(0, 0, text, out);
}
