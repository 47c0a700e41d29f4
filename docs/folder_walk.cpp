// The names of a folder are walked in sorted order, so that a walk over the
// same tree always offers its files in the same order whatever the file
// system returns.
#include "docs/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "docs/file_types.h"
#include "platform/files.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"

namespace {

// A null entry in the list is skipped and not counted as a match, so a list holding nothing but
// null entries passes no name, unlike a null or empty list, which passes every name.
bool PassesFilters(const char* name, const char* const* filters, int16_t filterCount) {
  if (filters == nullptr || filterCount <= 0) return true;
  for (int16_t i = 0; i < filterCount; ++i)
    if (filters[i] != nullptr && FindSubstringNoCase(name, filters[i]) != nullptr) return true;
  return false;
}

bool IsPassedOverFolder(const std::string& name) {
  // The length test turns the substring search into a whole-name match that ignores case:
  // "WINDOWS" is passed over, "Windows2" is walked.
  const bool windows = name.size() == 7 && FindSubstringNoCase(name.c_str(), "Windows") != nullptr;
  return windows || FindSubstringNoCase(name.c_str(), "Disable") != nullptr;
}

// The high bit says that Escape is down at this moment; the other bits are masked off.
bool WalkInterrupted() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 || gQuitRequested != 0; }

// The names of a folder but those beginning with '.', sorted; the system
// result of opening or reading it (kWin32NoMoreFiles after the last name).
OSErr ListFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return WalkResultFromErrno(errno);
  OSErr result = kWin32NoMoreFiles;
  for (;;) {
    // readdir returns null both at the end and on a failure, and leaves errno alone at the end, so
    // errno must be zero before each call to tell the two apart.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = WalkResultFromErrno(errno);
      break;
    }
    if (entry->d_name[0] != '.') names->emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return result;
}

OSErr OfferFile(const std::string& path, const std::string& name, const struct stat& info, ScanContext* context) {
  FileSpec spec{};
  // A path that makes no FileSpec is skipped quietly: noErr lets the walk go on to the next name.
  if (TbPathToFileSpec(path.c_str(), &spec) != noErr) return noErr;
  ScanFileInfo file{};
  // The copy has no bound of its own; it fits because WalkFolderTree offers only paths shorter
  // than kWalkPathSize.
  std::memcpy(file.path, path.c_str(), path.size() + 1);
  std::memcpy(file.name, name.c_str(), std::min(name.size(), sizeof file.name - 1));
  file.type = GetExtensionType(&spec, nullptr);
  const uint64_t written = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  file.lastWriteLow = uint32_t(written);
  file.lastWriteHigh = uint32_t(written >> 32);
  // Both pointers lead to locals of this call, so a callback that wants to keep the file's data
  // must copy it; they are cleared again below before the locals go.
  context->fileInfo = &file;
  context->fileSpec = &spec;
  context->fromWalk = 1;
  context->status = noErr;
  // The returned status decides whether the walk goes on; context->status is not looked at here.
  const OSErr status = context->callback != nullptr ? context->callback(context) : noErr;
  context->fileInfo = nullptr;
  context->fileSpec = nullptr;
  return status;
}

}  // namespace

OSErr WalkResultFromErrno(int error) {
  switch (error) {
    case 0: return noErr;
    case ENOENT:
    case ENOTDIR: return kWin32PathNotFound;
    case EACCES:
    case EPERM: return kWin32AccessDenied;
    case EMFILE:
    case ENFILE: return kWin32TooManyOpenFiles;
    case ENOMEM: return kWin32NotEnoughMemory;
    case ENAMETOOLONG: return kWin32NameTooLong;
    case EINVAL:
    case EILSEQ: return kWin32InvalidName;
    case ELOOP: return kWin32CannotResolveName;
    default: return kWin32GeneralFailure;
  }
}

bool ResolveShortcut(const char* path, char* target) {
  target[0] = '\0';
  struct stat link{};
  if (path == nullptr || lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  char resolved[PATH_MAX];
  // realpath may give up to PATH_MAX bytes, while the caller's buffer holds kWalkPathSize, so the
  // length is checked before the copy.
  if (realpath(path, resolved) == nullptr || std::strlen(resolved) >= size_t(kWalkPathSize)) return false;
  std::strcpy(target, resolved);
  return true;
}

OSErr WalkFolderTree(const char* path, ScanContext* context, int16_t depth, int16_t depthLimit,
                     const char* const* filters, int16_t filterCount) {
  if (path == nullptr || path[0] == '\0' || context == nullptr) return kErrParam;
  // A longer path is cut to 259 characters, and even with a trailing slash removed the 258 left
  // fail the size test below, so a cut path is refused and never walked as some other folder.
  std::string folder(path, strnlen(path, size_t(kWalkPathSize) - 1));
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Room for the separator and one character of a name.
  if (folder.size() + 2 >= size_t(kWalkPathSize)) return kWin32InsufficientBuffer;
  std::vector<std::string> names;
  const OSErr listed = ListFolder(folder, &names);
  // When reading fails partway, the names already gathered are still walked, and the failure is
  // returned at the end.
  if (listed != kWin32NoMoreFiles && names.empty()) return listed;
  for (const std::string& name : names) {
    std::string entryPath = folder + "/" + name;
    std::string entryName = name;
    struct stat info{};
    if (lstat(entryPath.c_str(), &info) != 0) continue;  // gone since the listing
    if (S_ISLNK(info.st_mode)) {
      char target[kWalkPathSize];
      // A link to nothing, or to a path too long to keep, is passed over.
      if (!ResolveShortcut(entryPath.c_str(), target) || stat(target, &info) != 0) continue;
      // From here the entry is its target: info already describes it, so the folder test, the
      // filters and the callback see the target's kind, path and name.
      entryPath = target;
      entryName = entryPath.substr(entryPath.rfind('/') + 1);
    }
    // With depth 0 and a limit of 1, direct subfolders are entered and folders inside those are
    // offered as files. The limit also ends the descent when a link leads back to a folder above.
    if (S_ISDIR(info.st_mode) && depth < depthLimit) {
      if (IsPassedOverFolder(entryName)) continue;
      if (entryPath.size() >= size_t(kWalkPathSize)) return kErrPathTooLong;
      OSErr status = WalkFolderTree(entryPath.c_str(), context, int16_t(depth + 1), depthLimit, filters, filterCount);
      // Only this status is forgiven, whether it comes from the subfolder's listing or from a
      // callback below it; any other, such as access denied, ends the whole walk.
      if (status == kWin32InvalidName) status = noErr;
      if (status != noErr) return status;
      continue;
    }
    if (!PassesFilters(entryName.c_str(), filters, filterCount)) continue;
    if (entryPath.size() >= size_t(kWalkPathSize)) continue;
    if (OSErr status = OfferFile(entryPath, entryName, info, context); status != noErr) return status;
    if (WalkInterrupted()) return kErrUserCanceled;
  }
  return listed == kWin32NoMoreFiles ? noErr : listed;
}

OSErr WalkFolderTreeWith(const char* path, ScanCallback callback, ScanContext* context, int16_t depth,
                         int16_t depthLimit, const char* const* filters, int16_t filterCount) {
  if (context == nullptr) return kErrParam;
  context->callback = callback;
  return WalkFolderTree(path, context, depth, depthLimit, filters, filterCount);
}
