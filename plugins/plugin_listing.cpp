// Listing a plug-in file: its display name (with a vendor part taken from
// the folders it sits in), its match in the cache, and what the cache or a
// probe of the library tells about it without loading it here. A library a
// walk found is probed only when the cache knows nothing current about it,
// so an unchanged library is never loaded again at a later scan.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "core/version_info.h"
#include "core/win32_helpers.h"
#include "docs/file_layer.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/vst2.h"

namespace {

constexpr size_t kMaxEntryName = sizeof(PluginListEntry::name) - 1;
// A folder name this long is no vendor's name.
constexpr size_t kMaxVendorComponent = 55;
constexpr char kMetronomeWord[] = "Metronome";
constexpr auto kUtilityCategory = PStringLiteral("Utility");

// The name without its extension: cut at the last '.' among the final five
// characters (never the first).
std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 5 < name.size()) return name;
  return name.substr(0, dot);
}

bool EqualsNoCaseOver(const std::string& a, const std::string& b, size_t count) {
  return strncasecmp(a.c_str(), b.c_str(), count) == 0;
}

// The vendor part the folders give a library's path: the nearest folder at
// most one level below the first "VST" of the path (any folder when the
// path holds none) that is not named after the plug-in; a folder whose name
// holds "Vst" gives none.
std::string VendorFromFolders(const std::string& path, const std::string& fileName) {
  const char* vst = FindSubstringNoCase(path.c_str(), "VST");
  int32_t depth = 0;
  if (vst != nullptr) depth = int32_t(std::count(path.begin() + (vst - path.c_str()), path.end(), '/'));
  const std::string stem = WithoutExtension(fileName);
  bool own = true;
  for (size_t end = path.size(); end > 0;) {
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) break;
    --depth;
    const std::string component = path.substr(slash + 1, end - slash - 1);
    end = slash;
    if (component.size() >= kMaxVendorComponent + (own ? 1 : 0)) return {};
    // The library itself, and a folder named after it, are no vendor.
    if (own || component.empty() || EqualsNoCaseOver(component, stem, std::max(component.size(), stem.size()))) {
      own = false;
      continue;
    }
    if (depth > 1) continue;
    if (FindSubstringNoCase(component.c_str(), "Vst") != nullptr) return {};
    return component;
  }
  return {};
}

// A record's file time: a file time of 0 is kept as 1.0, so that the
// record reads as checked.
double RecordFileTime(double fileTime) { return fileTime == 0.0 ? 1.0 : fileTime; }

// The libraries of this scan whose probe gave no answer, in the order met.
std::vector<std::string> gUnansweredProbes;

// Whether a probe's status tells something about the library itself: an
// answer, or a helper the library took down. A probe that ran out of time
// (a busy machine, a cold disk) or could not be started says nothing of it.
bool ProbeGaveVerdict(OSErr status) { return status == noErr || status == kErrProbeCrashed; }

// A library a walk found, which the cache does not know as it is now:
// probed in a child process, its answers taken into the entry and into the
// record that will be stored. A library the system cannot load at all
// keeps the kind its name gave it: loading it is what takes it to the
// bridge, as for a plug-in built for another system. False when the probe
// gave no verdict: the entry is unusable for this run, and nothing of it
// may be stored, so that the next scan probes it again.
bool ProbeListedLibrary(const char* path, PluginListEntry* entry, PluginInfo* record) {
  PluginProbeResult result = {};
  const OSErr status = ProbePluginLibrary(path, &result);
  if (!ProbeGaveVerdict(status)) {
    entry->kind = kPluginKindInvalid;
    gUnansweredProbes.emplace_back(path);
    return false;
  }
  if (status != noErr || result.kind > kPluginKindShellMember) result.kind = kPluginKindInvalid;
  if (result.unloadable != 0) result.kind = entry->kind;
  entry->kind = result.kind;
  record->kindPlusOne = uint8_t(result.kind + 1);
  if (result.kind == kPluginKindInvalid) return true;
  constexpr uint8_t kProbedStates = kPluginStateInstrument | kPluginStateHasEditor | kPluginStateSendsMidi;
  entry->stateFlags = uint8_t((entry->stateFlags & ~kProbedStates) | (result.stateFlags & kProbedStates));
  record->uniqueId = result.uniqueId;
  record->inputCount = std::max<int16_t>(result.inputCount, 0);
  record->outputCount = std::max<int16_t>(result.outputCount, 0);
  if ((result.stateFlags & kPluginStateInstrument) != 0) record->optionFlags |= kPluginOptionInstrument;
  else record->optionFlags &= ~kPluginOptionInstrument;
  if (result.kind == kPluginKindClap) MatchCategoryFromFeatures(entry, result.features);
  else entry->category = CategoryOfVstCategory(result.category);
  return true;
}

// The kinds a probe gives a library a walk found.
constexpr uint8_t kProbedKinds[] = {kPluginKindVst, kPluginKindClap, kPluginKindInvalid};

// The entry's cache record, from the scan's block or the cache file; its
// index or -1.
int32_t FindListedRecord(PluginListEntry* entry, Handle cacheBlock, PluginInfo* record) {
  Str255 key = {};
  return cacheBlock != 0 ? FindPluginInfoRecord(cacheBlock, entry, record, key)
                         : FindOrStorePluginInfo(entry, kPluginCacheGet, record, 0);
}

void RemoveLastEntry() {
  PluginListEntry* entry = PluginEntryAt(gPluginCount - 1);
  if (entry == nullptr) return;
  DisposeHandleAndClear(&entry->fileReference);
  --gPluginCount;
  TbHandleResize(gPluginList, gPluginCount * int32_t(sizeof(PluginListEntry)));
}

}  // namespace

void SplitPluginName(PluginListEntry* entry, StringPtr vendor, StringPtr name, int32_t kind) {
  const std::string text = StringFromPascal(entry->name);
  if (entry->vendorSplit >= text.size()) entry->vendorSplit = 0;
  size_t separator = std::string::npos;
  if (entry->vendorSplit != 0) {
    separator = entry->vendorSplit - 1;
  } else {
    const bool narrow = IsAudioUnitKind(kind) || kind == kPluginKindShellMember;
    const char* separators = narrow ? ":|" : ":|-";
    for (const char* mark = separators; *mark != '\0' && separator == std::string::npos; ++mark)
      for (size_t at = text.size() >= 2 ? text.size() - 2 : 0; text.size() >= 2; --at) {
        if (text[at] == *mark) {
          separator = at;
          break;
        }
        if (at == 0) break;
      }
  }
  std::string vendorPart, namePart = text;
  if (separator != std::string::npos) {
    vendorPart = text.substr(0, separator);
    size_t start = separator + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    namePart = text.substr(start);
  }
  vendor[0] = uint8_t(vendorPart.size());
  memcpy(vendor + 1, vendorPart.data(), vendorPart.size());
  name[0] = uint8_t(namePart.size());
  memcpy(name + 1, namePart.data(), namePart.size());
}

void ReadPluginFileVersion(const FileSpec* spec, PluginListEntry* entry) {
  uint16_t word = 0;
  uint32_t build = 0;
  uint8_t minor = 0;
  if (spec == nullptr || ReadExeVersionInfo(SpecPath(spec).c_str(), &word, &build, &minor) != noErr) {
    word = 0;
    minor = 0;
  }
  entry->version = word;
  entry->fileVersionMinor = minor;
}

void ReportUnansweredProbes() {
  if (gUnansweredProbes.empty()) return;
  const size_t others = gUnansweredProbes.size() - 1;
  std::string text = "The plug-in \"" + gUnansweredProbes.front() + "\"";
  if (others > 0) text += " and " + std::to_string(others) + (others == 1 ? " other" : " others");
  text += " did not answer in time when checked, and cannot be used in this session; the next start checks " +
          std::string(others > 0 ? "them" : "it") + " again.";
  gUnansweredProbes.clear();
  Str255 message;
  CopyPascalString(CStringToPascal(text.c_str()), message);
  ReportErrorText(kErrProbeTimedOut, message);
}

int32_t FindPluginEntryByFile(const FileSpec* spec) {
  for (int32_t index = 0; index < gPluginCount; ++index) {
    FileSpec entrySpec = {};
    if (ResolvePluginEntryFile(PluginEntryAt(index), &entrySpec) && SameFileSpec(&entrySpec, spec, false)) return index;
  }
  return -1;
}

OSErr AddPluginFile(const FileSpec* spec, Handle fileReference, int32_t existingEntry, uint8_t kind,
                    Handle cacheBlock, ConstStringPtr fileName, const char* fullPath, uint32_t shellMemberId,
                    double fileTime) {
  if (kind == kPluginKindAsio) return kErrUnimplemented;
  // A walk hands over the file's FileSpec with its path; a caller
  // that names a library by its path alone has chosen its kind itself.
  const bool fromWalk = spec != nullptr && fullPath != nullptr;
  FileSpec resolved = {};
  if (spec == nullptr && fullPath != nullptr) {
    const OSErr status = TbPathToFileSpec(fullPath, &resolved);
    if (status != noErr) return status;
    spec = &resolved;
  }
  if (spec == nullptr && fileReference != 0) {
    bool changed = false;
    if (ResolveAliasToSpec(fileReference, &resolved, &changed) == noErr) spec = &resolved;
  }
  if (spec == nullptr && fileReference == 0) return kErrParam;
  if (fileReference == 0) {
    const OSErr status = OpenFileWithShortPathRetry(spec, &fileReference);
    if (status != noErr) return status;
  }
  const PluginListEntry* existing = PluginEntryAt(existingEntry);
  const uint32_t existingId = existing != nullptr ? existing->uniqueId : 0;

  if (gPluginList == 0) gPluginList = TbHandleNewZeroed(0);
  PluginListEntry blank = {};
  const OSErr grown = gPluginList != 0 ? TbHandleAppendBytes(&blank, gPluginList, int32_t(sizeof blank)) : kErrMemFull;
  if (grown != noErr) {
    DisposeHandleAndClear(&fileReference);
    return grown;
  }
  const int32_t index = gPluginCount++;
  PluginListEntry* entry = PluginEntryAt(index);
  entry->fileReference = fileReference;
  entry->kind = kind;
  entry->windowSlot = -1;

  // The display name.
  std::string file;
  if (fileName != nullptr && fileName[0] != 0) {
    file = StringFromPascal(fileName);
  } else if (spec != nullptr) {
    Str255 specName = {};
    file = StringFromPascal(GetFileSpecPathPString(spec, specName, sizeof specName, 0));
  }
  std::string vendor;
  if (existing != nullptr) {
    entry->uniqueId = shellMemberId != 0 ? shellMemberId : existingId;
  } else if (fullPath != nullptr && file.find(kMetronomeWord) == std::string::npos) {
    vendor = VendorFromFolders(fullPath, file);
    if (!vendor.empty()) vendor += '-';
  }
  // A member's name is no file name: only a file loses its extension.
  const std::string shown = kind == kPluginKindShellMember && shellMemberId != 0 ? file : WithoutExtension(file);
  if (vendor.size() + shown.size() <= kMaxEntryName) {
    SetPluginEntryName(entry, vendor + shown);
    entry->vendorSplit = uint8_t(vendor.size());
  } else {
    SetPluginEntryName(entry, shown);
  }

  gPluginScreen.ShowListedCount(gPluginCount);
  if (kind != kPluginKindPremiere) entry->stateFlags |= kPluginStateListed;
  const bool member = shellMemberId != 0 || kind == kPluginKindShellMember;
  const bool probed = fromWalk && existing == nullptr && !member && (kind == kPluginKindVst || kind == kPluginKindClap);
  PluginInfo record = {};
  int32_t recordIndex = FindListedRecord(entry, cacheBlock, &record);
  // A walk's kind is a guess from the file's name: the record of an earlier
  // probe may hold another.
  for (const uint8_t known : kProbedKinds) {
    if (recordIndex >= 0 || !probed || known == kind) continue;
    entry->kind = known;
    recordIndex = FindListedRecord(entry, cacheBlock, &record);
    if (recordIndex < 0) entry->kind = kind;
  }
  const bool found = recordIndex >= 0;
  if (!found) record = {};
  entry->cacheIndex = recordIndex + 1;

  if (StringFromPascal(entry->name) == kMetronomeWord) {
    entry->category = FindCategoryIndex(kUtilityCategory);
    return noErr;
  }

  bool store = false;
  bool answered = true;
  if (probed) {
    const bool current = found && record.kindPlusOne != 0 && record.kindPlusOne <= kPluginKindShellMember + 1 &&
                         record.fileTime >= fileTime;
    if (current) {
      entry->kind = uint8_t(record.kindPlusOne - 1);
    } else {
      answered = ProbeListedLibrary(fullPath, entry, &record);
      // A known record's file time moves on with its version below.
      if (!found) record.fileTime = RecordFileTime(fileTime);
      store = true;
    }
    kind = entry->kind;
  }

  // The record's options hold from here on.
  uint32_t options = entry->optionFlags;
  if (found || store) {
    if (record.uniqueId != 0) entry->instantiationCount = record.instantiationCount;
    entry->discoveredTime = record.discoveredTime;
    options = record.optionFlags;
    if ((options & kPluginOptionHide) != 0 && !gPluginScreen.OptionKeyDown()) {
      RemoveLastEntry();
      return noErr;
    }
  }
  if (found && !member && fileTime > record.fileTime) {
    ReadPluginFileVersion(spec, entry);
    options &= ~kPluginOptionVendorVersion;
    record.fileTime = RecordFileTime(fileTime);
    store = true;
  } else if (found) {
    entry->version = record.version;
  }
  entry->optionFlags = options;

  if (!IsVstFamilyKind(kind) && kind != kPluginKindClap && kind != kPluginKindShellMember) {
    if (kind == kPluginKindMusicDevice || kind == kPluginKindMusicDeviceV2 || kind == kPluginKindAuGenerator)
      entry->stateFlags |= kPluginStateInstrument;
  } else {
    if (shellMemberId != 0) entry->uniqueId = shellMemberId;
    if (record.uniqueId != 0) {
      if (entry->version == 0) entry->version = record.version;
      if (kind == kPluginKindClap) {
        // A CLAP plug-in's vendor is its own, never its folder's: the
        // folder's part goes with its split, or the name would no longer
        // be the key its record is found by at the next scan.
        if (entry->vendorSplit != 0 && entry->vendorSplit < entry->name[0])
          SetPluginEntryName(entry, StringFromPascal(entry->name).substr(entry->vendorSplit));
        entry->vendorSplit = 0;
        options |= kPluginOptionVendorFromPlugin;
      }
      const std::string prefix = StringFromPascal(record.vendorPrefix);
      const std::string recordName = StringFromPascal(record.name);
      if (!prefix.empty() && entry->vendorSplit == 0 && (options & kPluginOptionVendorFromPlugin) != 0 &&
          prefix.size() + 1 + recordName.size() <= kMaxEntryName) {
        SetPluginEntryName(entry, prefix + "-" + recordName);
        entry->vendorSplit = uint8_t(prefix.size() + 1);
      } else if (prefix.empty() && entry->vendorSplit != 0) {
        store = true;
      }
    }
    if (entry->uniqueId == 0) entry->uniqueId = record.uniqueId;
    entry->inputCount = record.inputCount;
    entry->outputCount = record.outputCount;
    if ((options & kPluginOptionInstrument) != 0 || (record.inputCount == 0 && record.outputCount > 0))
      entry->stateFlags |= kPluginStateInstrument;
    if (record.inputCount == 0 && record.outputCount == 0)
      options |= kPluginOptionManagesPresets | kPluginOptionCanReplace;
    entry->optionFlags = options;
  }

  if (entry->discoveredTime == 0) {
    entry->discoveredTime = GetFileTimeNow();
    if (IsVstFamilyKind(kind)) entry->optionFlags |= kPluginOptionEditorMustOpen;
    store = true;
  }
  if (store && answered) FindOrStorePluginInfo(entry, kPluginCacheStore, &record, cacheBlock);

  if ((entry->optionFlags & kPluginOptionExposeShell) != 0 && StringFromPascal(record.categoryName) == "Shell" &&
      IsVstFamilyKind(kind) && spec != nullptr)
    return ExposeShellContents(index, spec, cacheBlock);
  return noErr;
}
