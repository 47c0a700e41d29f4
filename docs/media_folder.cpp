// Probing for a free name opens each candidate: only "no such file" means
// free, so a name that exists but cannot be read is never taken either.
#include "docs/media_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/program_folders.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/track_names.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

constexpr int16_t kNameStrings = 129;
constexpr int16_t kMixFileName = 82;
constexpr const char kProbeName[] = "/isPathWriteable.zzz";
constexpr const char kInvalidNameChars[] = "<>:\"/\\|?*";
constexpr int32_t kMaxKeptName = 248;
constexpr int32_t kMaxPath = 260;
// The media folder of a run without one, in the settings folder.
constexpr char kMediaFolderName[] = "Media";

std::string PathOf(const FileSpec* spec) { return SpecPath(spec); }

bool IsFolder(const std::string& path) {
  FileSpec spec;
  FileInfo info;
  return TbPathToFileSpec(path.c_str(), &spec) == noErr && TbFileInfoGet(&spec, &info) == noErr && info.folder;
}

// The folder a spec names: itself when it is a folder, else the folder
// that holds it.
OSErr FolderPathOf(const FileSpec* spec, std::string* out) {
  std::string path = PathOf(spec);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (IsFolder(path)) {
    *out = path;
    return noErr;
  }
  char folder[kMaxPath];
  if (OSErr status = TbFileSpecToPath(spec, folder, sizeof folder, 2); status != noErr) return status;
  *out = folder;
  return noErr;
}

bool HoldsPath(const FileSpec& spec) { return std::memchr(spec.name + 1, '/', spec.name[0]) != nullptr; }

// The default document name followed by the universal time.
std::string StampedDefaultName(const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamped[300];
  std::snprintf(stamped, sizeof stamped, "%s%.2d%.2d%.2d%.2d%.2d%.2d", name.c_str(), utc.tm_year % 100,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return stamped;
}

OSErr ProbeFree(const std::string& path, FileSpec* spec) {
  if (OSErr status = TbPathToFileSpec(path.c_str(), spec); status != noErr) return status;
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenRead, &file);
  if (status == noErr) CloseFile(file);
  return status;
}

// Whether the folder takes a file: one made there and deleted again.
OSErr ProbeWritable(const std::string& folder) {
  const std::string probe = folder + kProbeName;
  NativeFile file = kNoNativeFile;
  const OSErr status =
      NativeFileOpen(probe.c_str(), FileAccess::Write, FileShare::Read, FileDisposition::CreateAlways, &file);
  if (status != noErr) return status;
  NativeFileClose(file);
  NativeFileDelete(probe.c_str());
  return noErr;
}

// One try of the builder; kErrNewMediaFolder when it asked for a folder.
// A name is passed over while `inUse` says so; without it, while a file of
// that name exists.
// The folder that could not take the file is told in *refused (when given)
// before another is asked for.
OSErr BuildDerivedSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source, bool strip,
                       bool (*inUse)(const char* path), RefusedFolder* refused) {
  reply->derivedWord = -1;
  std::string base(reinterpret_cast<const char*>(source + 1), source[0]);
  if (size_t slash = base.rfind('/'); slash != std::string::npos) base.erase(0, slash + 1);
  // A NUL would end the path early and name another file than the one
  // probed free.
  std::replace(base.begin(), base.end(), '\0', '_');
  const std::string ext(reinterpret_cast<const char*>(extension + 1), extension[0]);
  Str255 baseName;
  baseName[0] = uint8_t(base.size());
  std::memcpy(baseName + 1, base.data(), base.size());
  int32_t kept = strip ? FindExtensionDot(baseName) : baseName[0];
  kept = std::max(0, std::min(kept, kMaxKeptName - int32_t(ext.size())));

  RefusedFolder tried;
  bool usable = true;
  if (HoldsPath(gSaveSpec)) {
    // The test forgets the save target of a folder that refuses.
    if (FolderPathOf(&gSaveSpec, &tried.path) != noErr) tried.path.clear();
    tried.status = TestFolderWritable(&gSaveSpec);
    usable = tried.status == noErr;
  } else if (!HoldsPath(gMediaFolderSpec) || !IsFolder(PathOf(&gMediaFolderSpec))) {
    usable = false;
    // A song that has no save target of its own (one its user may not
    // write opens untitled) tells why when its folder refuses a file.
    if (refused != nullptr && HoldsPath(gDocumentSpec) && FolderPathOf(&gDocumentSpec, &tried.path) == noErr)
      tried.status = ProbeWritable(tried.path);
  }
  if (!usable) {
    if (refused != nullptr && tried.status != noErr && !tried.path.empty()) *refused = tried;
    FileReply chosen{};
    if (OSErr status = gUserInterface.ChooseFolderDialog(&chosen, kMediaFolderChooserSlot); status != noErr) return status;
    if (chosen.good == 0) return noErr;
    TestFolderWritable(&chosen.spec);
    gSaveSpec.volume = 0;
    gSaveSpec.name[0] = 0;
    return kErrNewMediaFolder;
  }

  ReplaceInvalidNameChars(base.data(), int32_t(base.size()));
  base.resize(size_t(kept));
  if (const StringPtr defaultName = GetDefaultName();
      base == std::string(reinterpret_cast<const char*>(defaultName + 1), defaultName[0])) {
    base = StampedDefaultName(base);
  }
  const std::string folder = PathOf(&gMediaFolderSpec);
  const auto probe = [&](const std::string& path) {
    if (inUse == nullptr) return ProbeFree(path, &reply->spec);
    const OSErr made = TbPathToFileSpec(path.c_str(), &reply->spec);
    if (made != noErr) return made;
    return inUse(path.c_str()) ? noErr : kErrFileNotFound;
  };
  OSErr status = probe(folder + "/" + base + ext);
  for (int32_t counter = 1; status == noErr; ++counter) {
    status = probe(folder + "/" + base.substr(0, size_t(kept)) + std::to_string(counter) + ext);
  }
  if (status != kErrFileNotFound) return status;
  reply->good = 1;
  return noErr;
}

}  // namespace

void StripMixSuffix(StringPtr name) {
  Str255 mixFile;
  TbStringListGet(mixFile, kNameStrings, kMixFileName);
  const int32_t suffix = FindExtensionDot(mixFile);
  if (suffix == 0 || suffix > name[0]) return;
  if (std::memcmp(name + 1 + name[0] - suffix, mixFile + 1, size_t(suffix)) == 0) name[0] = uint8_t(name[0] - suffix);
}

int32_t ReplaceInvalidNameChars(char* characters, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (characters[i] != '\0' && std::strchr(kInvalidNameChars, characters[i]) != nullptr) characters[i] = '_';
  return count;
}

OSErr TestFolderWritable(const FileSpec* spec) {
  std::string folder;
  OSErr status = FolderPathOf(spec, &folder);
  if (status == noErr) status = TbPathToFileSpec(folder.c_str(), &gMediaFolderSpec);
  if (status == noErr && !IsFolder(folder)) status = kErrFileNotFound;
  if (status != noErr) return status;
  status = ProbeWritable(folder);
  if (status != noErr) ForgetDerivedSpecs();
  return status;
}

OSErr UseSettingsMediaFolder() {
  if (HoldsPath(gMediaFolderSpec)) return noErr;
  char path[kMaxNativePath];
  OSErr status = GetFolderPathWithSubfolder(path, sizeof path, kCsidlCommonAppData, kCompanyFolder, kMediaFolderName);
  if (status == noErr) status = CreateDirectoryWithFullControl(path);
  FileSpec spec;
  if (status == noErr) status = TbPathToFileSpec(path, &spec);
  return status == noErr ? TestFolderWritable(&spec) : status;
}

uint8_t MakeDerivedFileSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source, bool strip) {
  reply->good = 0;
  if (BuildDerivedSpec(reply, extension, source, strip, nullptr, nullptr) == kErrNewMediaFolder)
    BuildDerivedSpec(reply, extension, source, strip, nullptr, nullptr);
  return reply->good;
}

uint8_t MakeReplacingFileSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source,
                              bool (*inUse)(const char* path), RefusedFolder* refused) {
  reply->good = 0;
  *refused = RefusedFolder{};
  if (BuildDerivedSpec(reply, extension, source, false, inUse, refused) == kErrNewMediaFolder)
    BuildDerivedSpec(reply, extension, source, false, inUse, refused);
  return reply->good;
}
