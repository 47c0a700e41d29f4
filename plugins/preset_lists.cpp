// The lists are relocatable blocks that a plug-in's answers and preset
// files fill: every count is bounded by the bytes the block holds, and an
// entry's parameters are bounded by the plug-in's before they reach it.
#include "plugins/preset_lists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "midi/files/program_names.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/preset_files.h"
#include "plugins/vst2.h"

namespace {

// Keeps presets in flat blocks: a header that begins with the entry count, then each entry's
// 64-byte head followed directly by its floats. EntryOffsets finds the entries by walking from the
// front, and the count, lookup, append and replace functions all rest on that walk. Programs asked
// of the plug-in fill the factory list and files fill the additional one; CombinedEntry joins the
// two under one index, and ApplyPresetEntry sends the entry at the instance's current index to the
// plug-in.
constexpr int32_t kListHeaderSize = int32_t(sizeof(PresetList));
constexpr int32_t kEntrySize = int32_t(sizeof(PresetEntry));
// Files directly in the scanned folder are at depth 0, so a/b/c/d/e/x.fxp, at depth 5, is the
// deepest found.
constexpr int32_t kPresetWalkDepth = 5;
// The plug-in's first and last programs compared with the list.
constexpr int32_t kProgramsCompared = 4;

// An entry with 3 parameters takes 64 + 12 = 76 bytes. EntryOffsets bounds a stored count before
// passing it here, so the product cannot overflow there.
int32_t EntryBytes(int32_t parameterCount) { return kEntrySize + int32_t(sizeof(float)) * parameterCount; }

// Offset of each whole entry of the block, in order.
std::vector<int32_t> EntryOffsets(Handle list) {
  // An absent or too short block gives no offsets, so callers see a list of 0 as an empty one.
  std::vector<int32_t> offsets;
  int32_t size = 0;
  const auto* bytes = list != 0 ? static_cast<const uint8_t*>(TbHandleDerefSized(list, &size)) : nullptr;
  if (bytes == nullptr || size < kListHeaderSize) return offsets;
  int32_t count = 0;
  std::memcpy(&count, bytes, sizeof count);
  int32_t at = kListHeaderSize;
  // The walk ends at the stated count or where no whole entry head is left, whichever comes first;
  // a count larger than the block holds does no harm.
  for (int32_t i = 0; i < count && size - at >= kEntrySize; ++i) {
    PresetEntry entry{};
    std::memcpy(&entry, bytes + at, sizeof entry);
    // The division avoids multiplying an unchecked count: with 100 bytes left, (100 - 64) / 4
    // allows 9 floats. The walk stops at a bad count instead of skipping the entry, because the
    // next entry's place depends on this one's length.
    if (entry.parameterCount < 0 || entry.parameterCount > (size - at - kEntrySize) / int32_t(sizeof(float))) break;
    offsets.push_back(at);
    at += EntryBytes(entry.parameterCount);
  }
  return offsets;
}

// The field is one length byte and 31 characters: a 40-character name is stored as length 31 and
// its first 31 characters. Clearing the field first leaves no bytes of an earlier name behind a
// shorter one.
void PutName(uint8_t* field, const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), kPresetEntryNameLimit);
  std::memset(field, 0, sizeof(PresetEntry::name));
  field[0] = uint8_t(length);
  std::memcpy(field + 1, name.data(), length);
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A program name with a letter in it names the preset; "001" does not.
std::string EntryName(const std::string& programName, const std::string& path) {
  const bool letter = std::any_of(programName.begin(), programName.end(), [](char c) { return c >= 'A' && c <= 'z'; });
  return letter ? programName : FileName(path);
}

// Failure comes back as 0, which ReadPresetFile below takes as out of memory for an entry whose
// flags say it needs data.
Handle BytesHandle(const void* bytes, size_t size) {
  Handle data = 0;
  if (TbHandleFromBytes(bytes, &data, int32_t(size)) != noErr) return 0;
  return data;
}

// The entry at the index of the two lists shown as one.
bool CombinedEntry(const PluginInstance* instance, int32_t index, PresetItem* out) {
  // With 16 factory entries, index 18 is entry 2 of the additional list. A negative index goes to
  // the factory list, where GetPresetEntry refuses it.
  const int32_t factory = PresetListCount(instance->presetList);
  return index < factory ? GetPresetEntry(instance->presetList, index, out)
                         : GetPresetEntry(instance->secondPresetList, index - factory, out);
}

// A program's name from the plug-in; when it cannot name a program by its
// index, the program is chosen and its current name read.
std::string ProgramName(PluginInstance* instance, int32_t program) {
  // The fallback leaves the plug-in on the program asked about, so a caller must select the
  // earlier program again, as BuildPresetList does after its loop. An empty answer counts as no
  // answer.
  char name[kParameterTextSize] = {};
  if (GetProgramNameIndexed(instance, name, program) != noErr || name[0] == 0) {
    SetProgram(instance, program);
    GetCurrentProgramName(instance, name);
  }
  return name;
}

bool UsesChunks(const PluginInstance* instance) { return (instance->hostFlags & kHostProgramChunks) != 0; }

// Reads whichever program is selected at the moment; the caller selects the wanted one first.
std::vector<float> CurrentParameters(PluginInstance* instance) {
  std::vector<float> values;
  for (int32_t i = 0; i < instance->parameters; ++i) values.push_back(GetParameterValue(instance, i));
  return values;
}

// The caller bounds the number of values by the plug-in's parameters. With fewer values than that,
// the remaining parameters are not touched.
void SetParameters(PluginInstance* instance, const std::vector<float>& values) {
  for (size_t i = 0; i < values.size(); ++i)
    SetPluginParameter(instance, int32_t(i), values[i], ParameterSource::kWindow);
}

// The caller that shows its own alert takes the text; else it is reported.
void ReportPresetProblem(OSErr status, const std::string& problem, std::string* problemOut) {
  // A Pascal string's length byte counts to 255, hence the cut for the reported text; a caller
  // that takes the text gets it whole.
  if (problemOut != nullptr) *problemOut = problem;
  else ReportErrorText(status, CStringToPascal(problem.substr(0, 255).c_str()));
}

}  // namespace

// Counts what the walk reaches, which can be less than the count stored in the header. Each call
// walks the block again.
int32_t PresetListCount(Handle list) { return int32_t(EntryOffsets(list).size()); }

// Gives a copy of the entry, but its data handle is still the list's own: the caller must not
// dispose it. On false, *out is unchanged, so a loop that ends on false still holds the last entry
// read.
bool GetPresetEntry(Handle list, int32_t index, PresetItem* out) {
  const std::vector<int32_t> offsets = EntryOffsets(list);
  if (index < 0 || index >= int32_t(offsets.size())) return false;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(list)) + offsets[size_t(index)];
  std::memcpy(&out->entry, bytes, sizeof out->entry);
  // EntryOffsets has already checked this count against the block, so the resize and the copy stay
  // within it.
  out->parameters.resize(size_t(out->entry.parameterCount));
  if (!out->parameters.empty())
    std::memcpy(out->parameters.data(), bytes + kEntrySize, sizeof(float) * out->parameters.size());
  return true;
}

// Takes over item.entry.data only on success; after a failure the caller still has to free it.
OSErr AppendPresetEntry(Handle* list, const PresetItem& item) {
  if (*list == 0) {
    *list = TbHandleNewZeroed(kListHeaderSize);
    if (*list == 0) return kErrMemFull;
  }
  // Entries after a damaged one are unreachable: the new one goes after the
  // last whole entry, where the walk will find it.
  const std::vector<int32_t> offsets = EntryOffsets(*list);
  int32_t end = kListHeaderSize;
  if (!offsets.empty()) {
    PresetEntry last{};
    std::memcpy(&last, static_cast<const uint8_t*>(TbHandleDeref(*list)) + offsets.back(), sizeof last);
    end = offsets.back() + EntryBytes(last.parameterCount);
  }
  // The stored count comes from the vector, not from the item's head, so the head always agrees
  // with the floats written behind it.
  PresetEntry entry = item.entry;
  entry.parameterCount = int32_t(item.parameters.size());
  // The new size is measured from the last whole entry, so the new entry overwrites any damaged
  // bytes behind it.
  TbHandleResize(*list, end + EntryBytes(entry.parameterCount));
  if (TbMemoryLastError() != noErr) return kErrMemFull;
  // The resize may have moved the block, so its address is taken again only now.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(*list));
  std::memcpy(bytes + end, &entry, sizeof entry);
  if (!item.parameters.empty())
    std::memcpy(bytes + end + kEntrySize, item.parameters.data(), sizeof(float) * item.parameters.size());
  // The count is made from the entries the walk found: a header stating 10 with 3 whole entries
  // becomes 4. Adding 1 to the stated number would keep the error.
  const auto count = int32_t(offsets.size() + 1);
  std::memcpy(bytes, &count, sizeof count);
  return noErr;
}

// Flags and data stay 0, which marks an entry of plain parameter values; callers with a chunk or a
// path set both afterwards.
PresetItem MakePresetItem(uint32_t uniqueId, const std::string& name, std::vector<float> parameters) {
  PresetItem item;
  item.entry.uniqueId = uniqueId;
  item.entry.parameterCount = int32_t(parameters.size());
  PutName(item.entry.name, name);
  item.parameters = std::move(parameters);
  return item;
}

Handle CombinePresetLists(Handle factory, Handle additional) {
  Handle combined = TbHandleNewZeroed(kListHeaderSize);
  if (combined == 0) return 0;
  // A list of 0 yields no entry and is passed over. On failure only the block is disposed, since
  // the data handles in it still belong to the source lists.
  for (Handle list : {factory, additional}) {
    PresetItem item;
    for (int32_t i = 0; GetPresetEntry(list, i, &item); ++i) {
      if (AppendPresetEntry(&combined, item) != noErr) {
        TbHandleDispose(combined);
        return 0;
      }
    }
  }
  return combined;
}

// Takes over item.entry.data whatever the outcome: it ends up in the list or is freed.
int32_t StorePresetByName(Handle* list, const PresetItem& item) {
  PresetItem old;
  for (int32_t i = 0; GetPresetEntry(*list, i, &old); ++i) {
    // An entry is replaced only if its name and its parameter count both agree, because other
    // lengths would not fit in its place; otherwise the item is appended. Names are compared as
    // stored, case included.
    if (old.Name() != item.Name() || old.entry.parameterCount != int32_t(item.parameters.size())) continue;
    // The same length: the entry is rewritten in its place.
    const int32_t at = EntryOffsets(*list)[size_t(i)];
    // The list held this handle, which the copy below overwrites. The new item must not carry the
    // same handle, or it would point at freed data.
    if (old.entry.data != 0) TbHandleDispose(old.entry.data);
    auto* bytes = static_cast<uint8_t*>(TbHandleDeref(*list)) + at;
    // The head is written as given, so its parameterCount must equal the vector's size, as
    // MakePresetItem and GetPresetEntry leave it.
    std::memcpy(bytes, &item.entry, sizeof item.entry);
    if (!item.parameters.empty()) std::memcpy(bytes + kEntrySize, item.parameters.data(), sizeof(float) * item.parameters.size());
    return i;
  }
  if (AppendPresetEntry(list, item) != noErr) {
    if (item.entry.data != 0) TbHandleDispose(item.entry.data);
    return -1;
  }
  return PresetListCount(*list) - 1;
}

bool PresetFileTypeMatches(OSType type, OSType wanted) {
  // Shifts 0, 8 and 16 reach the three low bytes; the top byte, the type's first character, is not
  // compared.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = std::tolower(int((type >> shift) & 0xFF)), b = std::tolower(int((wanted >> shift) & 0xFF));
    if (a != b) return false;
  }
  return true;
}

OSType PresetFileTypeOfPath(const std::string& path) {
  // The extension comes with its dot and is lowered before comparing, so "Lead.FXP" gives
  // kPresetType.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".fxp") return kPresetType;
  if (extension == ".fxb") return kBankType;
  return 0;
}

OSErr ReadPresetFile(PresetReadContext* context, bool scanning) {
  PresetFileContents contents;
  std::string problem;
  // An expected id of 0 accepts any plug-in's file here; the id is compared below, so that a
  // mismatch gets its own message and, in a scan, none.
  context->status = ReadPresetFile(context->path, 0, &contents, &problem);
  const auto refuse = [&](OSErr status, const std::string& why) {
    context->status = status;
    context->problem = scanning ? std::string() : "The preset file \"" + context->path + "\" cannot be read: " + why + ".";
    return status;
  };
  if (context->status != noErr) {
    context->problem = scanning ? std::string() : problem;
    return context->status;
  }
  if (uint32_t(contents.uniqueId) != context->uniqueId) return refuse(kErrParam, "it belongs to another plug-in");
  // Files with fewer parameters than the plug-in pass; only more are refused. A chunk file holds
  // no programs here and is not affected.
  for (const PresetProgram& program : contents.programs) {
    if (int64_t(program.parameters.size()) > context->parameterCount)
      return refuse(kErrParam, "it holds " + std::to_string(program.parameters.size()) +
                                   " parameters; the plug-in has " + std::to_string(context->parameterCount));
  }
  std::vector<PresetItem> items;
  // The whole bank has been read and checked, but only its path is kept, so a scan does not hold
  // every bank's data in memory.
  if (contents.bank && !context->loadAllPrograms) {
    PresetItem reference = MakePresetItem(context->uniqueId, FileName(context->path), {});
    reference.entry.flags = kPresetChunk | kPresetBankChunk | kPresetFileNotLoaded;
    // The terminating zero is stored with the path; ApplyPresetEntry refuses a reference whose
    // data does not end in one.
    reference.entry.data = BytesHandle(context->path.c_str(), context->path.size() + 1);
    items.push_back(reference);
  } else if (contents.chunk) {
    PresetItem chunk = MakePresetItem(context->uniqueId, EntryName(contents.chunkName, context->path), {});
    chunk.entry.flags = kPresetChunk | (contents.bank ? kPresetBankChunk : 0);
    chunk.entry.data = BytesHandle(contents.chunkBytes.data(), contents.chunkBytes.size());
    items.push_back(chunk);
  } else {
    for (PresetProgram& program : contents.programs)
      items.push_back(MakePresetItem(context->uniqueId, EntryName(program.name, context->path), std::move(program.parameters)));
  }
  for (const PresetItem& item : items) {
    // An entry with flags but no data means that its handle could not be made. The data passes to
    // the list only when the append succeeds, so it is freed here. Chunks and references come as a
    // single item, so no later item is left holding data.
    if ((item.entry.flags != 0 && item.entry.data == 0) || AppendPresetEntry(context->list, item) != noErr) {
      if (item.entry.data != 0) TbHandleDispose(item.entry.data);
      return refuse(kErrMemFull, "there is not enough memory");
    }
  }
  context->status = noErr;
  return noErr;
}

std::vector<std::string> ListPluginPresetFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
  // The increment sets the error afresh before it is tested, so a file whose type cannot be read
  // is skipped without ending the walk. A folder that cannot be opened gives an empty result.
  for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
    if (walk.depth() >= kPresetWalkDepth) walk.disable_recursion_pending();
    if (walk->is_regular_file(error) && PresetFileTypeOfPath(walk->path().string()) != 0)
      files.push_back(walk->path().string());
  }
  // The directory walk has no fixed order; sorting gives the same files the same places in the
  // list on each scan.
  std::sort(files.begin(), files.end());
  return files;
}

int32_t ScanPresetFolder(const std::string& folder, uint32_t uniqueId, int32_t parameterCount, Handle* additional,
                         uint32_t startedAt, bool* cancelled) {
  if (cancelled != nullptr) *cancelled = false;
  int32_t entered = 0, seen = 0;
  bool showing = false, asked = false;
  for (const std::string& path : ListPluginPresetFiles(folder)) {
    ++seen;
    // The window is asked for once; if it is declined, the scan goes on without it. The time runs
    // from the caller's start, so slow reading of the plug-in's programs counts too.
    if (!asked && TbTicks() - startedAt > kPresetScanProgressDelay) {
      asked = true;
      showing = gPluginScreen.BeginPresetScanProgress();
    }
    if (showing) {
      Str255 shown;
      PascalFromString(FileName(path), shown);
      // Cancelling keeps the entries already read.
      if (gPluginScreen.StepScanProgress(shown, seen) == kErrUserCanceled) {
        if (cancelled != nullptr) *cancelled = true;
        break;
      }
    }
    PresetReadContext context;
    context.path = path;
    context.uniqueId = uniqueId;
    context.parameterCount = parameterCount;
    context.list = additional;
    // A refused file is passed over, while a lack of memory ends the scan, as later files would
    // need memory too.
    if (ReadPresetFile(&context, true) == noErr) ++entered;
    else if (context.status == kErrMemFull) break;
  }
  // Cancelling and running out of memory only leave the loop, so the window is closed on those
  // ways out as well.
  if (showing) gPluginScreen.EndScanProgress();
  return entered;
}

OSErr BuildPresetList(PluginInstance* instance, bool dropOld, const std::string& scanFolder, bool takeCurrent) {
  if (instance == nullptr || instance->effect == nullptr) return kErrParam;
  // A CLAP plug-in's presets come from its own discovery.
  if (instance->clapPlugin != nullptr) return noErr;
  const uint32_t startedAt = TbTicks();
  if (dropOld) {
    DisposePresetList(&instance->presetList);
    DisposePresetList(&instance->secondPresetList);
  }
  // Naming and reading the programs below may switch the plug-in, so its program is noted first.
  const int32_t program = GetProgram(instance);
  const auto uniqueId = uint32_t(instance->effect->uniqueID);
  OSErr status = noErr;
  // A factory list already there is kept as it is; only a missing one is made.
  if (instance->presetList == 0) {
    for (int32_t p = 0; p < instance->programs && status == noErr; ++p) {
      const std::string name = ProgramName(instance, p);
      // The first name that does not begin with a printable ASCII character ends the list.
      // Stopping, instead of skipping one program, keeps an entry's index equal to its program
      // number.
      if (name.empty() || uint8_t(name[0]) < 32 || uint8_t(name[0]) > 126) break;
      std::vector<float> parameters;
      if (!UsesChunks(instance)) {
        // ProgramName may have answered by index without switching, so the program is selected
        // before its values are read.
        SetProgram(instance, p);
        parameters = CurrentParameters(instance);
      }
      status = AppendPresetEntry(&instance->presetList, MakePresetItem(uniqueId, name, std::move(parameters)));
    }
    if (instance->programs > 0) SetProgram(instance, program);
  }
  PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  const bool scanned = entry == nullptr || (entry->optionFlags & kPluginOptionManagesPresets) == 0;
  if (status == noErr && scanned && !scanFolder.empty() && instance->secondPresetList == 0) {
    bool cancelled = false;
    ScanPresetFolder(scanFolder, uniqueId, instance->parameters, &instance->secondPresetList, startedAt, &cancelled);
    if (cancelled && entry != nullptr) {
      entry->optionFlags |= kPluginOptionManagesPresets;
      FindOrStorePluginInfo(entry, kPluginCacheStore, nullptr, 0);
    }
  }
  // The plug-in's program number can serve as the combined index because factory entries come
  // first, in program order.
  if (takeCurrent) instance->currentProgram = program;
  return status;
}

bool ProgramsMatchPresets(PluginInstance* instance) {
  const int32_t count = PresetListCount(instance->presetList);
  // A shorter list is accepted, since building it may stop early at an unprintable name. An empty
  // list matches.
  if (count > instance->programs) return false;
  PresetItem item;
  for (int32_t i = 0; i < count; ++i) {
    // Of 128 entries, 0 to 3 and 124 to 127 are compared; a list of 8 or fewer is compared whole.
    if (i >= kProgramsCompared && i < count - kProgramsCompared) continue;
    char name[kParameterTextSize] = {};
    if (GetProgramNameIndexed(instance, name, i) != noErr) continue;  // it cannot say without being switched
    if (!GetPresetEntry(instance->presetList, i, &item) || item.Name() != std::string(name).substr(0, kPresetEntryNameLimit))
      return false;
  }
  return true;
}

OSErr LoadPresetFromFile(PluginInstance* instance, const std::string& path, std::string* problemOut) {
  if (instance == nullptr || instance->effect == nullptr) return kErrParam;
  // The file is read into a list of its own, so a refusal leaves the additional list untouched.
  Handle loaded = 0;
  PresetReadContext context;
  context.path = path;
  context.uniqueId = uint32_t(instance->effect->uniqueID);
  context.parameterCount = instance->parameters;
  context.list = &loaded;
  context.loadAllPrograms = true;
  if (ReadPresetFile(&context, false) != noErr) {
    DisposePresetList(&loaded);
    ReportPresetProblem(context.status, context.problem, problemOut);
    return context.status;
  }
  // Checked whole above; the plug-in takes the file now.
  PresetFileContents contents;
  std::string problem;
  // The first reading produced list entries; this one produces the contents in the form
  // ApplyPluginPreset takes. The list is changed only after the plug-in has accepted them.
  OSErr status = ReadPresetFile(path, instance->effect->uniqueID, &contents, &problem);
  if (status == noErr) status = ApplyPluginPreset(instance, contents, &problem);
  if (status != noErr) {
    DisposePresetList(&loaded);
    ReportPresetProblem(status, problem.empty() ? "The preset file \"" + path + "\" cannot be loaded." : problem,
                        problemOut);
    return status;
  }
  PresetItem item;
  int32_t stored = -1;
  for (int32_t i = 0; GetPresetEntry(loaded, i, &item); ++i) {
    // The additional list owns the data from here on.
    stored = StorePresetByName(&instance->secondPresetList, item);
    // The loop goes on after a failure, because each remaining entry's data must still be stored
    // or freed by StorePresetByName.
    if (stored < 0) status = kErrMemFull;
  }
  // Only the block is freed: the data handles copied out of it now belong to the additional list
  // or are already freed.
  TbHandleDispose(loaded);
  // A single preset becomes the current one; a bank leaves the plug-in on
  // its program.
  if (!contents.bank && stored >= 0 && GetPresetEntry(instance->secondPresetList, stored, &item)) {
    // The current index counts through both lists: with 16 factory entries, stored entry 2 becomes
    // index 18.
    SetCurrentPreset(instance, PresetListCount(instance->presetList) + stored);
  }
  return status;
}

void SetCurrentPreset(PluginInstance* instance, int32_t index) {
  PresetItem item;
  if (instance == nullptr || !CombinedEntry(instance, index, &item)) return;
  PluginInstanceSettings settings{};
  // The settings are saved, changed in two fields and given back, so the other settings return
  // with the values they had.
  SavePluginSettings(instance, &settings);
  settings.program = index;
  std::memset(settings.programName, 0, sizeof settings.programName);
  // The copy skips the length byte, and the length, which comes from the block, is held to 31.
  std::memcpy(settings.programName, item.entry.name + 1, std::min<size_t>(item.entry.name[0], kPresetEntryNameLimit));
  RestorePluginSettings(instance, &settings);
}

OSErr ApplyPresetEntry(PluginInstance* instance, bool setProgram) {
  if (instance == nullptr) return kErrParam;
  const int32_t index = instance->currentProgram;
  PresetItem item;
  if (index < 0 || !CombinedEntry(instance, index, &item)) return kErrParam;
  PluginInstanceSettings settings{};
  // The settings are taken before the plug-in is touched and given back after each successful
  // load, with the entry's name in place of the old one.
  SavePluginSettings(instance, &settings);
  std::memset(settings.programName, 0, sizeof settings.programName);
  std::memcpy(settings.programName, item.entry.name + 1, std::min<size_t>(item.entry.name[0], kPresetEntryNameLimit));
  // This comes before the effect check because a CLAP instance is served through clapPlugin and
  // does not need an effect.
  if (instance->clapPlugin != nullptr) {
    LoadClapPreset(instance, &item.entry);
    RestorePluginSettings(instance, &settings);
    return noErr;
  }
  if (instance->effect == nullptr) return kErrParam;
  // Checked before the program is switched or a value set; SetParameters relies on this bound.
  if (item.entry.uniqueId != uint32_t(instance->effect->uniqueID) || item.entry.parameterCount > instance->parameters)
    return kErrParam;
  if (setProgram && index < instance->programs) SetProgram(instance, index);
  const bool chunk = (item.entry.flags & kPresetChunk) != 0;
  if ((item.entry.flags & kPresetFileNotLoaded) != 0) {
    int32_t size = 0;
    const auto* path = static_cast<const char*>(TbHandleDerefSized(item.entry.data, &size));
    if (path == nullptr || size <= 0 || path[size - 1] != 0) return kErrParam;
    // The path is copied into a string first. Loading can free the handle it came from: a chunk
    // bank without a usable name is entered under its file's name and so replaces this very
    // reference.
    const OSErr status = LoadPresetFromFile(instance, std::string(path));
    if (status != noErr) return status;
    RestorePluginSettings(instance, &settings);
    return noErr;
  }
  // The plug-in's program takes the entry's name without the file's
  // extension.
  std::string name = item.Name();
  // Only the letter after the last dot is tested, so an extension cut short by the 31-character
  // limit goes as well. "Lead.fxp" becomes "Lead", while "Bass 1.2" stays.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'f' || name[dot + 1] == 'F'))
    name.resize(dot);
  if (chunk) {
    int32_t size = 0;
    const void* bytes = TbHandleDerefSized(item.entry.data, &size);
    if (bytes == nullptr || size <= 0) return kErrParam;
    // The plug-in may move memory: it reads its own copy.
    const std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    const OSErr status =
        SetPluginState(instance, copy.data(), int32_t(copy.size()), (item.entry.flags & kPresetBankChunk) != 0);
    if (status != noErr) return status;
    // A program's chunk may not hold its name; a bank's programs keep theirs.
    if ((item.entry.flags & kPresetBankChunk) == 0) SetProgramName(instance, name.c_str());
  } else {
    SetProgramName(instance, name.c_str());
    // Factory slots of a plug-in keeping chunks carry no values; a preset
    // file's values are set whichever way the plug-in keeps its programs.
    SetParameters(instance, item.parameters);
    // A preset from a file played in the current program: that program's
    // slot now holds these values.
    const int32_t program = GetProgram(instance);
    const int32_t factory = PresetListCount(instance->presetList);
    if (index >= factory && program >= 0 && program < factory) {
      PresetItem slot;
      GetPresetEntry(instance->presetList, program, &slot);
      // Only a slot of the same length can take the values in place; slots built for a plug-in
      // that keeps chunks have no room for any.
      if (slot.entry.parameterCount == int32_t(item.parameters.size())) {
        const int32_t at = EntryOffsets(instance->presetList)[size_t(program)];
        auto* bytes = static_cast<uint8_t*>(TbHandleDeref(instance->presetList)) + at;
        if (!item.parameters.empty())
          std::memcpy(bytes + kEntrySize, item.parameters.data(), sizeof(float) * item.parameters.size());
      }
    }
  }
  RestorePluginSettings(instance, &settings);
  return noErr;
}

void RestorePluginPreset(PluginInstance* instance, bool rebuild) {
  if (instance == nullptr || instance->effect == nullptr || instance->clapPlugin != nullptr) return;
  if (rebuild || !ProgramsMatchPresets(instance)) {
    // Only the factory list is made again: dropOld is false and no folder is given, so the
    // additional list stays. The index is put back because the rebuild switches programs while
    // reading them.
    const int32_t current = instance->currentProgram;
    DisposePresetList(&instance->presetList);
    BuildPresetList(instance, false, std::string(), false);
    instance->currentProgram = current;
  }
  // Only a program other than the one playing is selected: selecting one
  // resets what a plug-in keeps beside it (a chunk just given back).
  if (instance->currentProgram >= 0 && instance->currentProgram < instance->programs &&
      instance->currentProgram != GetProgram(instance))
    SetProgram(instance, instance->currentProgram);
  if ((instance->midiOptions & kMidiOptionProgramToHost) != 0) MapPresetsToProgramNames(instance);
}

int32_t MapPresetsToProgramNames(PluginInstance* instance) {
  if (instance == nullptr) return 0;
  const Handle combined = CombinePresetLists(instance->presetList, instance->secondPresetList);
  if (combined == 0) return 0;
  const int32_t count = PresetListCount(combined);
  const uint8_t port = instance->synthPortId;
  // These globals are shared, so they are set for this port only during the work. The early
  // returns come before this point and the breaks below still reach the lines that restore them.
  const uint8_t savedPort = gProgramDestinationPort, savedType = gProgramDestinationType;
  gProgramDestinationPort = port;
  gProgramDestinationType = kDeviceTypeSoftSynth;
  // The lists made before may have been more: none is left over.
  RemoveSynthEntries(port, kOriginSynthMade);
  // strnlen bounds the read in case the name fills its field without a terminator.
  std::string base(instance->name, strnlen(instance->name, sizeof instance->name));
  if (base.empty()) {
    const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
    ConstStringPtr name = entry != nullptr ? PluginListEntryName(entry) : nullptr;
    if (name != nullptr) base.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  int32_t made = 0;
  // With 300 presets and 128 to a list, three lists are made, holding 128, 128 and 44 names; for a
  // base of "Synth" they are titled "Synth", "Synth 1" and "Synth 2".
  for (int32_t first = 0; first < count; first += kProgramNamesPerList) {
    const int32_t bank = first / kProgramNamesPerList;
    const std::string title = (bank == 0 ? base : base + " " + std::to_string(bank)).substr(0, kPresetEntryNameLimit);
    if (const int32_t old = FindEntryByName(CStringToPascal(title.c_str())); old >= 0)
      FreeProgramNameEntry(ProgramEntries(gProgramNameList) + old);
    // A list of 128 names, each preset's in its place.
    const Handle names = NewProgramNamesList();
    if (names == 0) break;
    PresetItem item;
    for (int32_t p = 0; p < kProgramNamesPerList && GetPresetEntry(combined, first + p, &item); ++p)
      SetPStringListItem(names, p, CStringToPascal(item.Name().c_str()));
    OSErr status = noErr;
    const int32_t index = AddSynthProgramList(names, uint16_t(bank), port, kOriginSynthMade, instance->instanceId, &status);
    if (index < 0) {
      // The list was not taken, so it is freed here; the lists made before it stay and are
      // counted.
      TbHandleDispose(names);
      break;
    }
    SetProgramEntryName(ProgramEntries(gProgramNameList) + index, CStringToPascal(title.c_str()));
    ++made;
  }
  gProgramDestinationPort = savedPort;
  gProgramDestinationType = savedType;
  // The entries' data still belongs to the instance's two lists, so only the combined block is
  // freed.
  TbHandleDispose(combined);
  return made;
}
