// The missing-file question, asked through the user interface (which shows
// it while a document is read, before any window of the song exists), and
// the search by name that its answers start.
#include "audiofiles/missing_files.h"

#include <cstdio>
#include <string>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

constexpr int16_t kNotFoundAlert = 543;  // "Can't load ^0 data file named "^1" because ^2." OK / Unlink
// Unlink is not item 2, which Escape and closing the alert answer: only a
// click on it drops the link.
constexpr uint16_t kNotFoundUnlink = 3;
constexpr size_t kMostPathShown = 64;  // of the file's path in the question

std::string& AlternateFolderSlot() {
  static std::string folder;
  return folder;
}

// Where the alias says the file is (or was); false when it names nothing.
bool AliasTarget(Handle alias, FileSpec* spec) {
  bool moved = false;
  const OSErr status = TbAliasResolve(nullptr, alias, spec, &moved);
  return status == noErr || status == kErrFileNotFound;
}

std::string AliasPath(Handle alias) {
  FileSpec spec{};
  return AliasTarget(alias, &spec) ? SpecPath(&spec) : std::string();
}

// The file record of a folder's path; nameless when there is none.
FileSpec SpecOfFolder(const std::string& path) {
  FileSpec spec{};
  if (path.empty() || TbPathToFileSpec(path.c_str(), &spec) != noErr) return FileSpec{};
  return spec;
}

// A file of that name in the folder that opens for reading.
bool FileIn(const std::string& folder, const std::string& name, FileSpec* found) {
  if (folder.empty() || name.empty()) return false;
  const std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
  FileInfo info{};
  if (TbPathToFileSpec(path.c_str(), found) != noErr || TbFileInfoGet(found, &info) != noErr || info.folder)
    return false;
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &file) !=
      noErr)
    return false;
  NativeFileClose(file);
  return true;
}

// The answer to the question; one that cannot be asked is "Ignore".
int32_t AskQuestion(const std::string& text) {
  const int32_t answer = gUserInterface.AskMissingFile(text.c_str());
  return answer >= kMissingKeepSearching && answer <= kMissingSearchAll ? answer : int32_t(kMissingIgnore);
}

void Unlink(Handle* alias) {
  if (*alias != 0) TbHandleDispose(*alias);
  *alias = 0;
}

// "Keep Searching": found by name, the alias names the file found.
OSErr KeepSearching(const char* searchFolder, Handle* alias, ConstStringPtr kind, ConstStringPtr reason) {
  FileSpec found{};
  bool changed = false;
  const FileSpec folder = SpecOfFolder(searchFolder != nullptr ? searchFolder : "");
  if (FindFileInFolder(*alias, &folder, nullptr, &found, &changed, true, false) == noErr) return noErr;
  Str255 path;
  TbStringCopyCToPascal(AliasPath(*alias).c_str(), path);
  gUserFeedback.SetAskParams(kind, path, reason, nullptr);
  if (AskUser(kNotFoundAlert) == kNotFoundUnlink) Unlink(alias);
  return kErrFileNotFound;
}

}  // namespace

const std::string& AlternateSearchFolder() { return AlternateFolderSlot(); }
void SetAlternateSearchFolder(const std::string& folder) { AlternateFolderSlot() = folder; }

std::string DocumentFolderPath() {
  const std::string path = SpecPath(&gDocumentSpec);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

OSErr FindFileInFolder(Handle alias, const FileSpec* folder, StringPtr name, FileSpec* found, bool* changed,
                       bool update, bool fallback) {
  if (alias == 0) return kErrFileNotFound;
  Str255 own;
  StringPtr text = name != nullptr ? name : own;
  const OSErr named = GetAliasPathPString(alias, text, sizeof own, 0);
  if ((named != noErr && named != kErrBadName) || text[0] == 0) return kErrFileNotFound;
  const std::string file = StringFromPascal(text);
  const bool inFolder = folder != nullptr && folder->name[0] != 0 && FileIn(SpecPath(folder), file, found);
  if (!inFolder && !FileIn(AlternateSearchFolder(), file, found)) {
    if (!fallback) return kErrFileNotFound;
    int32_t length = 0;
    return ResolveAliasRecord(alias, nullptr, 0, &length, nullptr, found, 0);
  }
  FileSpec was{};
  if (AliasTarget(alias, &was) && SameFileSpec(&was, found, false)) return noErr;
  if (changed != nullptr) *changed = true;
  if (update) return UpdateAliasRecord(alias, found, changed);
  return noErr;
}

OSErr ResolveAliasWithSearch(Handle alias, FileSpec* found, bool* changed, bool search) {
  if (alias == 0) return kErrFileNotFound;
  if (search) {
    const FileSpec folder = SpecOfFolder(DocumentFolderPath());
    if (FindFileInFolder(alias, &folder, nullptr, found, changed, true, false) == noErr) return noErr;
  }
  bool moved = false;
  const OSErr status = ResolveAliasToSpec(alias, found, &moved);
  if (status == noErr && moved && changed != nullptr) return UpdateAliasRecord(alias, found, changed);
  return status;
}

OSErr AskForMissingFile(const char* searchFolder, Handle* alias, ConstStringPtr kind, ConstStringPtr reason,
                        uint8_t* answers) {
  const uint8_t remembered = answers != nullptr ? *answers : uint8_t(kMissingAsk);
  int32_t answer = kMissingIgnore;
  switch (remembered) {
    case kMissingIgnoreEvery: answer = kMissingIgnore; break;
    case kMissingUnlinkEvery: answer = kMissingUnlink; break;
    case kMissingSearchEvery: answer = kMissingKeepSearching; break;
    default: {
      std::string path = AliasPath(*alias);
      if (path.size() > kMostPathShown) path = "..." + path.substr(path.size() - kMostPathShown + 3);
      char text[512];
      std::snprintf(text, sizeof text, "Cannot open %s '%s' because %s.", StringFromPascal(kind).c_str(),
                    path.c_str(), StringFromPascal(reason).c_str());
      answer = AskQuestion(text);
      break;
    }
  }
  if (answers != nullptr) {
    if (answer == kMissingIgnoreAll) *answers = kMissingIgnoreEvery;
    if (answer == kMissingUnlinkAll) *answers = kMissingUnlinkEvery;
    if (answer == kMissingSearchAll) *answers = kMissingSearchEvery;
  }
  switch (answer) {
    case kMissingUnlink:
    case kMissingUnlinkAll: Unlink(alias); return kErrFileNotFound;
    case kMissingKeepSearching:
    case kMissingSearchAll: return KeepSearching(searchFolder, alias, kind, reason);
    default: return kErrFileNotFound;
  }
}
