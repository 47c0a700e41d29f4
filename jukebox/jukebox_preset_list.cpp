// The Preset Menu's presets and recent folders. The recent folders are the
// program's recent-item list of jukebox folders, kept between runs with the
// other recent lists; their menu commands follow the presets' items.
#include "jukebox/jukebox_preset_list.h"

#include <algorithm>
#include <cstring>

#include "core/alias_records.h"
#include "core/stored_records.h"
#include "docs/file_layer.h"
#include "docs/folder_walk.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_folders.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_presets.h"
#include "midi/files/error_texts.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "ui/file_choosers.h"
#include "ui/preference_settings.h"

// What the current list came from: a preset's file or, after UseJukeboxFolder replaces the list,
// the folder itself. JukeboxNamedPresetCurrent tells the two apart.
FileSpec gJukeboxPresetFile = {};
bool gJukeboxPresetUnsaved = false;
std::vector<FileSpec> gJukeboxPresets;

// The first recent folder's command counted from the first preset item, so that preset and recent
// commands share one index range.
const int32_t kJukeboxRecentFolderIndex =
    int32_t(RecentEntryCommandId(kRecentJukebox, 0)) - kJukeboxFirstPresetItem;
// One index is kept free between the groups. If the recent folders began at 10, at most 9 presets
// would be listed, at 0 to 8, with 9 between them.
const int32_t kJukeboxMaxListedPresets = kJukeboxRecentFolderIndex - 1;

namespace {

// Points at ListJukeboxPresets' local list during its walk only, and is null otherwise;
// CollectFileOfType uses it unchecked.
std::vector<FileSpec>* gPresetWalkFound = nullptr;
// Set when the remembered folder has been located but not yet read; ScanRememberedJukeboxFolder
// clears it.
bool gJukeboxFolderToScan = false;
constexpr auto kJukeboxFolderRecordName = PStringLiteral("JB");

// Keeps an alias of the folder for the next start.
void RememberJukeboxFolder(const FileSpec* folder) {
  Handle alias = 0;
  if (OpenFileWithShortPathRetry(folder, &alias) != noErr || alias == 0) return;
  SaveBmidRecord(kStoredJukeboxFolder, TbHandleDeref(alias), TbHandleSize(alias), kJukeboxFolderRecordName.bytes);
  TbHandleDispose(alias);
}

// The walk's routine: each file of the presets' type joins the list.
OSErr CollectFileOfType(ScanContext* context) {
  // Files past the limit are skipped while the walk goes on. The limit applies before sorting, so
  // the walk's order decides which presets are kept.
  if (context->fileInfo->type == kJukeboxPresetFileType &&
      gPresetWalkFound->size() < size_t(kJukeboxMaxListedPresets))
    gPresetWalkFound->push_back(*context->fileSpec);
  return noErr;
}

// A folder walk reports the system's results as they are; the alert reads
// the program's own codes.
OSErr FolderWalkStatus(OSErr status) {
  switch (status) {
    case kWin32PathNotFound: return kErrFileNotFound;
    case kWin32AccessDenied: return kErrPermission;
    default: return status;
  }
}

// A folder's path without its closing '/', as the recent folders and the
// current source keep it.
OSErr FolderRecord(const FileSpec* folder, FileSpec* record) {
  // "/Music/Jazz//" becomes "/Music/Jazz"; the size test keeps a lone "/" from becoming empty.
  std::string path = SpecPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return TbPathToFileSpec(path.c_str(), record);
}

}  // namespace

OSErr JukeboxPresetFolderSpec(FileSpec* spec) {
  return gPresetFolders.MakePresetFolderSpec(spec, kJukeboxPresetFolder);
}

void ListJukeboxPresets() {
  std::vector<FileSpec> found;
  FileSpec folder = {};
  // When the folder can't be determined the list still gets replaced, by an empty one.
  if (JukeboxPresetFolderSpec(&folder) == noErr) {
    gPresetWalkFound = &found;
    ScanContext context = {};
    WalkFolderTreeWith(SpecPath(&folder).c_str(), CollectFileOfType, &context, 0, kJukeboxPresetWalkDepth, nullptr, 0);
    gPresetWalkFound = nullptr;
  }
  // Stable, so presets with equal menu names keep the order in which the walk found them.
  std::stable_sort(found.begin(), found.end(), [](const FileSpec& a, const FileSpec& b) {
    return JukeboxPresetMenuName(a) < JukeboxPresetMenuName(b);
  });
  gJukeboxPresets = std::move(found);
}

int32_t JukeboxPresetCount() { return int32_t(gJukeboxPresets.size()); }

std::string JukeboxPresetMenuName(const FileSpec& preset) {
  Str255 name;
  GetFileSpecPathPString(&preset, name, sizeof name, 1);
  return StringFromPascal(name);
}

bool JukeboxNamedPresetCurrent() {
  if (gJukeboxPresetUnsaved || gJukeboxPresetFile.name[0] == 0) return false;
  FileInfo info = {};
  // A file whose information can't be read still counts as a named preset; only a source known to
  // be a folder doesn't.
  return TbFileInfoGet(&gJukeboxPresetFile, &info) != noErr || !info.folder;
}

void MarkJukeboxListChanged(bool changed) {
  if (changed) {
    gJukeboxFlags[0] |= kJukeboxListChanged;
  } else {
    gJukeboxFlags[0] &= uint8_t(~kJukeboxListChanged);
  }
}

bool JukeboxListChanged() { return (gJukeboxFlags[0] & kJukeboxListChanged) != 0; }

OSErr UseJukeboxFolder(const FileSpec* folder, JukeboxFolderUse use, JukeboxWalk* walk) {
  FileSpec record = {};
  if (OSErr status = FolderRecord(folder, &record); status != noErr) return status;
  const bool replace = use == JukeboxFolderUse::kReplace;
  uint64_t newerThan = 0;
  // The newest modification time already in the list becomes the walk's threshold; it stays 0 for
  // an empty list and for the other uses.
  if (use == JukeboxFolderUse::kAddNewer)
    for (const JukeboxEntry& entry : gJukeboxEntries) newerThan = std::max(newerThan, JukeboxEntryModified(entry));
  if (replace) {
    // Both players are released before the walk replaces the entries they were prepared from.
    StopJukeboxPlayers(kJukeboxAllPlayers);
    // Saving a list that came from a folder asks for a name.
    gJukeboxPresetUnsaved = true;
  }
  // Adding continues from the present list's length, while replacing counts from zero.
  walk->totalSeconds = replace ? 0 : JukeboxTotalSeconds();
  const OSErr status = FolderWalkStatus(AddJukeboxFolder(SpecPath(&record).c_str(), replace, newerThan, walk));
  // A failed walk leaves the recent folders, the current source and the remembered folder as they
  // were.
  if (status != noErr) return status;
  AddRecentFile(kRecentJukebox, &record, 0);
  if (replace) {
    gJukeboxPresetFile = record;
    MarkJukeboxListChanged(false);
    RememberJukeboxFolder(&record);
  } else {
    MarkJukeboxListChanged(true);
  }
  return noErr;
}

bool RememberedJukeboxFolderToScan() { return gJukeboxFolderToScan; }

// Only locates the folder and makes it the current source; its files are read later, by
// ScanRememberedJukeboxFolder.
bool FindRememberedJukeboxFolder() {
  gJukeboxFolderToScan = false;
  const Handle alias = LoadBmidRecord(kStoredJukeboxFolder);
  if (alias == 0) return false;
  FileSpec folder = {};
  bool changed = false;
  const OSErr status = LocateFileCheckingDrive(alias, &folder, &changed, false);
  TbHandleDispose(alias);
  if (status != noErr) return false;
  gJukeboxPresetFile = folder;
  gJukeboxPresetUnsaved = true;
  gJukeboxFolderToScan = true;
  return true;
}

OSErr ScanRememberedJukeboxFolder(std::string* message) {
  if (!gJukeboxFolderToScan) return noErr;
  // Cleared before the scan, so a folder that fails is not tried again by a later call.
  gJukeboxFolderToScan = false;
  const FileSpec folder = gJukeboxPresetFile;
  JukeboxWalk walk{};
  walk.insertPosition = -1;
  const OSErr status = UseJukeboxFolder(&folder, JukeboxFolderUse::kReplace, &walk);
  if (status != noErr && message != nullptr) *message = FileErrorText(&folder, status);
  return status;
}

OSErr LoadJukeboxPresetMenuItem(int32_t index, std::string* message) {
  if (index < 0) return kErrParam;
  // A paused position is dropped here, but a playing item is not stopped at this point.
  if (gJukeboxPlayState != kJukeboxPlaying) StopJukeboxPlayers(kJukeboxPlayerMain);
  if (index < JukeboxPresetCount()) {
    // A copy, because rebuilding gJukeboxPresets would invalidate a reference into it.
    const FileSpec preset = gJukeboxPresets[size_t(index)];
    return LoadJukeboxPreset(&preset, message, true);
  }
  // Accepts a recent folder's fixed command index, or its place right after the listed presets and
  // one item between. With 3 presets, index 4 is recent folder 0; with a full list both forms
  // agree.
  const int32_t recent =
      index >= kJukeboxRecentFolderIndex ? index - kJukeboxRecentFolderIndex : index - JukeboxPresetCount() - 1;
  RecentEntry* entry = GetRecentEntry(kRecentJukebox, recent);
  OSErr status = entry == nullptr ? kErrParam : noErr;
  // A missing path counts as a failure even when the status reports none.
  if (status == noErr && GetRecentEntryPath(entry, &status, nullptr, false) == nullptr && status == noErr)
    status = kErrFileNotFound;
  if (status != noErr) {
    if (entry != nullptr) RemoveRecentEntry(kRecentJukebox, recent);
    if (message != nullptr) *message = "The folder is no longer there.";
    return status;
  }
  // Copied because the error text below still needs the folder after its entry is removed.
  const FileSpec folder = entry->spec;
  JukeboxWalk walk{};
  walk.insertPosition = -1;
  status = UseJukeboxFolder(&folder, JukeboxFolderUse::kReplace, &walk);
  // Canceling keeps the entry. On failure UseJukeboxFolder returns before adding to the recent
  // list, so the index still means the same folder.
  if (status != noErr && status != kErrUserCanceled) {
    RemoveRecentEntry(kRecentJukebox, recent);
    if (message != nullptr) *message = FileErrorText(&folder, status);
  }
  return status;
}
