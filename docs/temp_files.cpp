/*
 * Builds a temporary file's path from a folder, a slash and the name, then turns it into a file
 * spec, trying the cache folder only when the temporary one cannot be had.
 */
#include "docs/temp_files.h"

#include <string>

#include "model/audiofiles_hooks.h"
#include "platform/files.h"

namespace {

constexpr char kCompanyFolder[] = "/DevuvaRuzirudeda";

}  // namespace

OSErr MakeTempFileSpec(FileSpec* outSpec, ConstStringPtr name) {
  Str255 mapped;
  if (gAudioFiles.MapJukeboxTempName(name, mapped)) name = mapped;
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
  // A Pascal string: byte 0 holds the length and the characters follow.
  path.append(reinterpret_cast<const char*>(name + 1), name[0]);
  return TbPathToFileSpec(path.c_str(), outSpec);
}
