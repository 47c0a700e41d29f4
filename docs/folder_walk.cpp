// The names of a folder are walked in sorted order, so that a walk over the
// same tree always offers its files in the same order.
#include "docs/folder_walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/file_types.h"
#include "platform/files.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"

namespace {

bool PassesFilters(const std::string& name, const char* const* filters, int16_t filterCount) {
  if (filters == nullptr || filterCount <= 0) return true;
  for (int16_t i = 0; i < filterCount; ++i)
    if (filters[i] != nullptr && FindSubstringNoCase(name.c_str(), filters[i]) != nullptr) return true;
  return false;
}

bool IsPassedOverFolder(const std::string& name) {
  const bool windows = name.size() == 7 && FindSubstringNoCase(name.c_str(), "Windows") != nullptr;
  return windows || FindSubstringNoCase(name.c_str(), "Disable") != nullptr;
}

bool WalkInterrupted() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 || gQuitRequested != 0; }

OSErr OfferFile(const std::string& path, const std::string& name, const FileInfo& info, ScanContext* context) {
  if (path.size() >= size_t(kWalkPathSize) || name.size() >= sizeof(ScanFileInfo::name)) return noErr;
  FileSpec spec{};
  if (TbPathToFileSpec(path.c_str(), &spec) != noErr) return noErr;
  ScanFileInfo file{};
  std::memcpy(file.path, path.c_str(), path.size() + 1);
  std::memcpy(file.name, name.c_str(), name.size() + 1);
  file.type = GetExtensionType(&spec, nullptr);
  file.modified = info.modified;
  context->fileInfo = &file;
  context->fileSpec = &spec;
  context->fromWalk = 1;
  context->status = noErr;
  const OSErr status = context->callback != nullptr ? context->callback(context) : noErr;
  context->fileInfo = nullptr;
  context->fileSpec = nullptr;
  return status;
}

}  // namespace

OSErr WalkFolderTree(const char* path, ScanContext* context, int16_t depth, int16_t depthLimit,
                     const char* const* filters, int16_t filterCount) {
  if (path == nullptr || path[0] == '\0' || context == nullptr) return kErrParam;
  std::string folder(path);
  if (folder.size() >= size_t(kWalkPathSize)) return kErrPathTooLong;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::vector<std::string> names;
  if (OSErr status = NativeFolderList(folder.c_str(), &names); status != noErr) return status;
  std::sort(names.begin(), names.end());
  std::vector<std::string> inner;
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    const std::string child = folder + "/" + name;
    FileSpec spec{};
    FileInfo info{};
    // A dangling link, or an entry gone since the listing, is no file to
    // offer; a folder whose path would be too long ends the walk.
    if (child.size() >= size_t(kWalkPathSize)) {
      if (NativeFolderList(child.c_str(), &inner) == noErr) return kErrPathTooLong;
      continue;
    }
    if (TbPathToFileSpec(child.c_str(), &spec) != noErr || TbFileInfoGet(&spec, &info) != noErr) continue;
    if (info.folder && depth < depthLimit) {
      if (IsPassedOverFolder(name)) continue;
      const OSErr status = WalkFolderTree(child.c_str(), context, int16_t(depth + 1), depthLimit, filters, filterCount);
      if (status != noErr) return status;
      continue;
    }
    if (!PassesFilters(name, filters, filterCount)) continue;
    if (OSErr status = OfferFile(child, name, info, context); status != noErr) return status;
    if (WalkInterrupted()) return kErrUserCanceled;
  }
  return noErr;
}

OSErr WalkFolderTreeWith(const char* path, ScanCallback callback, ScanContext* context, int16_t depth,
                         int16_t depthLimit, const char* const* filters, int16_t filterCount) {
  if (context == nullptr) return kErrParam;
  context->callback = callback;
  return WalkFolderTree(path, context, depth, depthLimit, filters, filterCount);
}
