// Companion file specs. The preferences spec is made once and kept, so every
// later caller names the same file even if the environment changes.
#include "docs/companion_files.h"

#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "model/audiofiles_hooks.h"
#include "platform/files.h"

// Start-up replaces it with the name from the string table.
char gAppName[32] = "Kestel";

namespace {

constexpr int kMaxCompanionName = 31;
constexpr auto kPreferencesName = PStringLiteral(" 7w Preferences");

}  // namespace

StringPtr TruncateNameTo31(ConstStringPtr name) {
  int length = gPascalScratch[0];
  int add = name != nullptr ? name[0] : 0;
  if (length + add > 255) add = 255 - length;
  if (add > 0) std::memmove(gPascalScratch + 1 + length, name + 1, size_t(add));
  length += add;
  if (length > kMaxCompanionName) {
    length = kMaxCompanionName;
    // Never leave half a UTF-8 character at the end of a file name.
    while (length > 0 && (gPascalScratch[length + 1] & 0xC0) == 0x80) --length;
  }
  gPascalScratch[0] = uint8_t(length);
  return gPascalScratch;
}

OSErr MakeAppDataFileSpec(FileSpec* out, ConstStringPtr name) {
  std::memset(out, 0, sizeof *out);
  char folder[kMaxNativePath];
  if (OSErr status = SettingsFolderPath(folder, sizeof folder); status != noErr) return status;
  gPascalScratch[0] = 0;
  TruncateNameTo31(CStringToPascal(gAppName));
  if (name != nullptr) TruncateNameTo31(name);
  std::string path = std::string(folder) + "/" + std::string(reinterpret_cast<const char*>(gPascalScratch + 1), gPascalScratch[0]);
  return TbPathToFileSpec(path.c_str(), out);
}

const FileSpec* GetPreferencesFileSpec() {
  static FileSpec spec;
  static bool made = false;
  if (!made && MakeAppDataFileSpec(&spec, kPreferencesName) == noErr) made = true;
  return &spec;
}

OSErr MakeTempFileSpec(FileSpec* outSpec, ConstStringPtr name) {
  Str255 mapped;
  if (gAudioFilesHooks.MapJukeboxTempName(name, mapped)) name = mapped;
  char folder[kMaxNativePath];
  std::string path;
  if (PlatformFolderPath(FolderKind::Temporary, folder, sizeof folder) == noErr) {
    path = folder;
  } else {
    const OSErr status = PlatformFolderPath(FolderKind::Cache, folder, sizeof folder);
    if (status != noErr) return status;
    path = std::string(folder) + kCompanyFolder;
  }
  path += '/';
  path.append(reinterpret_cast<const char*>(name + 1), name[0]);
  return TbPathToFileSpec(path.c_str(), outSpec);
}
