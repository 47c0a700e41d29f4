// The plug-in scan. On Linux a plug-in is a shared library: every ".so" a
// folder walk offers is handed on, and listing finds out by probing whether
// it holds a plug-in at all, so that names need not say "vst".
#include "plugins/plugin_scan.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "docs/plugin_folder_setting.h"
#include "docs/preferences_resources.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_screen_hooks.h"

namespace {

constexpr const char* kVstFilters[] = {"dll", "vst", "so"};
constexpr const char* kClapFilters[] = {"clap"};
// The system's folders stay the system's under KESTEL_HOME, which moves
// only the user's own.
constexpr const char* kSystemVstFolders[] = {"/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst",
                                             "/usr/local/lib/lxvst"};
constexpr const char* kSystemClapFolder = "/usr/lib/clap";

int32_t gScanCounter = 0;
// The scan's progress window opens at the first file it announces: a scan
// of folders that hold no plug-in (most starts) makes and paints none.
bool gScanProgressOpen = false;
bool gUserFolderRead = false;
std::string gUserFolder;

std::string HomeFolder(const char* underKestelHome, const char* otherwise) {
  const char* home = std::getenv("KESTEL_HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + underKestelHome;
  return otherwise;
}

// The folders of a colon-separated list, empty ones left out.
std::vector<std::string> SplitFolderList(const char* text) {
  std::vector<std::string> folders;
  std::string folder;
  for (const char* c = text;; ++c) {
    if (*c == ':' || *c == '\0') {
      if (!folder.empty()) folders.push_back(folder);
      folder.clear();
      if (*c == '\0') break;
    } else {
      folder += *c;
    }
  }
  return folders;
}

// The preferences' folder text: a length byte and the text, no longer than
// the record holds; empty when there is none or the record is damaged.
std::string PreferencesPluginFolder() {
  Handle record = LoadBmidRecord(kVstPluginPathRecordId);
  if (record == 0) return {};
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(record, &size));
  std::string text;
  if (bytes != nullptr && size >= 1 && bytes[0] < size) {
    text.assign(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
    if (text.find('\0') != std::string::npos) text.clear();
  }
  TbHandleDispose(record);
  return text;
}

std::string RegistryPluginFolder() {
  uint8_t text[256] = {};
  if (AccessVstPluginsPathKey(false, text, int32_t(sizeof text)) != noErr) return {};
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool SameFolder(const std::string& a, const std::string& b) {
  char first[PATH_MAX];
  char second[PATH_MAX];
  if (realpath(a.c_str(), first) == nullptr || realpath(b.c_str(), second) == nullptr) return a == b;
  return std::strcmp(first, second) == 0;
}

// Walks a set of folders that stands for one: a member that does not exist
// is no failure, as a package may install into any of them.
OSErr WalkFolderSet(const std::vector<std::string>& folders, const std::string& passedOver, ScanContext* context,
                    const char* const* filters, int32_t filterCount) {
  for (const std::string& folder : folders) {
    if (!passedOver.empty() && SameFolder(folder, passedOver)) continue;
    const OSErr status = WalkFolderTree(folder.c_str(), context, 0, kPluginFolderDepth, filters, int16_t(filterCount));
    if (status != noErr && status != kWin32PathNotFound) return status;
  }
  return noErr;
}

}  // namespace

int32_t ScanFileKind(const ScanFileInfo& file) {
  const size_t length = std::strlen(file.name);
  const char last = length > 0 ? file.name[length - 1] : '\0';
  switch (file.type) {
    case FourCC("aPcs"): return kPluginKindVst;
    case FourCC("AFlt"): return kPluginKindPremiere;
    case FourCC("CLAP"): return kPluginKindClap;
    case FourCC("DLL "):
    case FourCC("dll "):
      return (last == 'L' || last == 'l') && std::strcmp(file.name, "id3lib.dll") != 0 ? kPluginKindVst : -1;
    case FourCC("SO  "):
    case FourCC("so  "): return last == 'o' || last == 'O' ? kPluginKindVst : -1;
    case FourCC("VST "):
    case FourCC("vst "): return kPluginKindVst;
    case FourCC("mCfx"): return kPluginKindCakewalk;
    default: return -1;
  }
}

namespace {

int32_t ListIndexOf(const PluginListEntry* entry) {
  const PluginListEntry* first = PluginEntryAt(0);
  if (entry == nullptr || first == nullptr) return -1;
  return int32_t(entry - first);
}

// Removes every cache record that no list entry refers to and that is not
// hidden, and points the entries at their records' new places.
void DropMissingRecords(Handle cache) {
  int32_t size = 0;
  auto* records = static_cast<PluginInfo*>(TbHandleDerefSized(cache, &size));
  const int32_t count = size / int32_t(sizeof(PluginInfo));
  if (records == nullptr || count == 0) return;
  std::vector<int32_t> newIndex(size_t(count), -1);
  std::vector<bool> referred(size_t(count), false);
  for (int32_t i = 0; i < gPluginCount; ++i) {
    const PluginListEntry* entry = PluginEntryAt(i);
    if (entry != nullptr && entry->cacheIndex >= 1 && entry->cacheIndex <= count) referred[size_t(entry->cacheIndex - 1)] = true;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!referred[size_t(i)] && (records[i].optionFlags & kPluginOptionHide) == 0) continue;
    if (kept != i) std::memmove(&records[kept], &records[i], sizeof(PluginInfo));
    newIndex[size_t(i)] = kept++;
  }
  for (int32_t i = 0; i < gPluginCount; ++i) {
    PluginListEntry* entry = PluginEntryAt(i);
    if (entry != nullptr && entry->cacheIndex >= 1 && entry->cacheIndex <= count)
      entry->cacheIndex = newIndex[size_t(entry->cacheIndex - 1)] + 1;
  }
  TbHandleResize(cache, kept * int32_t(sizeof(PluginInfo)));
}

}  // namespace

const std::string& UserPluginFolder() {
  if (!gUserFolderRead) {
    gUserFolder = PreferencesPluginFolder();
    if (gUserFolder.empty()) gUserFolder = RegistryPluginFolder();
    if (gUserFolder.empty()) {
      const char* home = std::getenv("HOME");
      gUserFolder = HomeFolder("/vst", (std::string(home != nullptr ? home : "") + "/.vst").c_str());
    }
    gUserFolderRead = true;
  }
  return gUserFolder;
}

void ForgetUserPluginFolder() {
  gUserFolderRead = false;
  gUserFolder.clear();
}

std::vector<std::string> SystemPluginFolders() {
  const char* vst = std::getenv("VST_PATH");
  const char* lxvst = std::getenv("LXVST_PATH");
  if (vst != nullptr || lxvst != nullptr) {
    std::vector<std::string> folders = SplitFolderList(vst != nullptr ? vst : "");
    for (std::string& folder : SplitFolderList(lxvst != nullptr ? lxvst : "")) folders.push_back(folder);
    return folders;
  }
  return {std::begin(kSystemVstFolders), std::end(kSystemVstFolders)};
}

std::vector<std::string> ClapPluginFolders() {
  if (const char* clap = std::getenv("CLAP_PATH"); clap != nullptr) return SplitFolderList(clap);
  return {kSystemClapFolder};
}

OSErr ScanProgressStep(ScanContext* context, const char* fileName) {
  if (!gScanProgressOpen) {
    gScanProgressOpen = gPluginScreen.BeginScanProgress();
    if (!gScanProgressOpen) {
      context->showProgress = 0;
      return noErr;
    }
  }
  ++gScanCounter;
  char text[256];
  const int length = std::snprintf(text, sizeof text, "%d.%s", gScanCounter, fileName);
  Str255 shown = {};
  shown[0] = uint8_t(length < 0 ? 0 : length > 255 ? 255 : length);
  std::memcpy(shown + 1, text, shown[0]);
  return gPluginScreen.StepScanProgress(shown, gScanCounter);
}

OSErr ScanFileCallback(ScanContext* context) {
  int32_t kind = 0;
  const char* fileName = nullptr;
  const char* fullPath = nullptr;
  double fileTime = 0;
  if (context->fromWalk != 0 && context->fileInfo != nullptr) {
    const ScanFileInfo& file = *context->fileInfo;
    kind = ScanFileKind(file);
    if (kind < 0) return noErr;
    fileName = file.name;
    fullPath = file.path;
    fileTime = double(file.lastWriteHigh) * 4294967296.0 + double(file.lastWriteLow);
  } else {
    if (context->kind == 0xFF) return noErr;
    kind = context->kind;
  }
  const bool fromWalk = fileName != nullptr;
  if (context->showProgress != 0 && fromWalk) {
    if (const OSErr status = ScanProgressStep(context, fileName); status != noErr) return status;
  }
  Handle reference = 0;
  if (!IsAudioUnitKind(kind) && context->fileSpec != nullptr) {
    if (const OSErr status = OpenFileWithShortPathRetry(context->fileSpec, &reference); status != noErr)
      return fromWalk ? status : noErr;
  }
  Str255 name = {};
  if (fromWalk) {
    const size_t length = std::min<size_t>(std::strlen(fileName), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, fileName, length);
  }
  return AddPluginFile(context->fileSpec, reference, ListIndexOf(context->existingEntry), uint8_t(kind),
                       context->cacheBlock, fromWalk ? name : nullptr, fullPath, 0, fileTime);
}

OSErr ScanDefaultFolders(ScanContext* context, const char* const* filters, int32_t filterCount) {
  const std::string& user = UserPluginFolder();
  // A user's folder that does not exist (~/.vst on a fresh machine) is an
  // empty one: the system's folders are walked all the same.
  OSErr result = WalkFolderSet({user}, {}, context, filters, filterCount);
  if (result == noErr) result = WalkFolderSet(SystemPluginFolders(), user, context, filters, filterCount);
  if (result == kErrUserCanceled) return result;
  const OSErr clap = WalkFolderSet(ClapPluginFolders(), {}, context, kClapFilters, 1);
  return result != noErr ? result : clap;
}

OSErr RescanPlugins(int16_t progressMode, bool, bool dropMissing) {
  gScanCounter = 0;
  OSErr cacheStatus = noErr;
  Handle cache = LoadPluginCache(&cacheStatus, gPluginScreen.OptionKeyDown());
  ScanContext context{};
  context.cacheBlock = cache;
  context.callback = ScanFileCallback;
  context.fromWalk = 1;
  context.showProgress = progressMode == 2 ? 1 : 0;
  gScanProgressOpen = false;
  const OSErr status = ScanDefaultFolders(&context, kVstFilters, int32_t(std::size(kVstFilters)));
  if (gScanProgressOpen) gPluginScreen.EndScanProgress();
  gScanProgressOpen = false;
  EndPluginProbes();
  ReportUnansweredProbes();
  if (cacheStatus == noErr && cache != 0) {
    if (dropMissing) DropMissingRecords(cache);
    WritePluginCache(cache, -1);
  }
  if (cache != 0) TbHandleDispose(cache);
  if (gPluginScreen.PluginsWindowMade()) LoadPluginList(1, false);
  return status;
}

// The start-up scan, over the splash window.
void PreparePluginList(int16_t progressMode) { RescanPlugins(progressMode, false, false); }
