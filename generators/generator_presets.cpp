// Reading and writing generator presets. A preset is checked whole before
// the working settings change, so a damaged file loses nothing.
#include "generators/generator_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/random.h"
#include "core/ui_hooks.h"
#include "docs/callback_files.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "generators/generator_block.h"
#include "generators/generator_patterns.h"
#include "generators/generator_settings.h"
#include "generators/preset_file_bytes.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/dialogs/string_table.h"
#include "ui/alerts.h"
#include "ui/file_choosers.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_creation.h"

namespace {

// A record and its lead data stay far below this.
constexpr uint64_t kPresetFileLimit = uint64_t(1) << 24;
// The first bytes every preset holds, enough for its version.
constexpr int32_t kPresetHeadBytes = 20;
// Its record is just the 20 head bytes; the steps below tell how far later records reach.
constexpr uint16_t kOldestPresetVersion = 256;
// Versions from which the record grew.
constexpr uint16_t kPresetDurationsFrom = 257;
constexpr uint16_t kPresetLeadTableFrom = 279;
constexpr uint16_t kPresetFullRecordFrom = 289;
constexpr int32_t kPresetRecordDurations = 222;
constexpr int32_t kPresetRecordLeadTable = 278;
// The oldest presets had no articulation and kept the allowed lengths at +14.
constexpr uint16_t kOldestArticulation = 50;
// The key of the lead's scale ("Use scale:"), 0 for none.
constexpr int32_t kLeadScaleKeyAt = 65;

struct InsertRange {
  uint8_t low, high;
};
constexpr InsertRange kKeyboardRange{48, 127}, kGuitarRange{40, 76}, kDrumsRange{48, 116};
constexpr InsertRange kBassRanges[2] = {{28, 64}, {40, 76}};

// Shows the reason and hands the status back unchanged, so a reader can refuse and return in one
// statement.
OSErr RefuseGeneratorPreset(const std::string& path, OSErr status, const char* why) {
  ShowErrorString("The generator preset \"" + path + "\" cannot be read: " + why + ".");
  return status;
}

std::string gSelectedPreset;
// The preset files the popup lists, in its order.
std::vector<std::string> gListedPresets;

// Saved presets carry their type; one copied in from elsewhere may carry
// only its extension.
bool IsGeneratorPresetFile(const std::string& path) {
  FileSpec spec{};
  if (TbPathToFileSpec(path.c_str(), &spec) != noErr) return false;
  FileInfo info{};
  // When the file's info cannot be read, the extension below decides alone.
  if (TbFileInfoGet(&spec, &info) == noErr && info.type == kGeneratorPresetFileType) return true;
  return GetExtensionType(&spec, nullptr) == kGeneratorPresetFileType;
}

// Errors go into `error` instead of being thrown: a missing folder gives an empty list, and a
// failed step ends the walk with the files found so far.
std::vector<std::string> GeneratorPresetFiles() {
  std::vector<std::string> files;
  FileSpec folder{};
  if (gPresetFolders.MakePresetFolderSpec(&folder, kGeneratorPresetFolder) != noErr) return files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(StringFromPascal(folder.name), error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file(error) && IsGeneratorPresetFile(it->path().string())) files.push_back(it->path().string());
  // The directory gives its entries in no set order. The comparison is by character code, so
  // "Zither" comes before "alto".
  std::sort(files.begin(), files.end());
  return files;
}

// Only the last extension is cut: "Slow.v2.kca" becomes "Slow.v2".
void SelectPresetOfPath(const std::string& path) { gSelectedPreset = std::filesystem::path(path).stem().string(); }

OSErr SaveChosenGeneratorPreset(FileReply* reply, uint8_t*) {
  const OSErr status = WriteGeneratorPresetFile(&reply->spec);
  // A failed save leaves the former selection in place.
  if (status == noErr) SelectPresetOfPath(StringFromPascal(reply->spec.name));
  return status;
}

void WritePresetBytes(void* bytes) {
  const auto* out = static_cast<const std::vector<uint8_t>*>(bytes);
  WriteCurrentFile(out->data(), int32_t(out->size()));
}

}  // namespace

// Version 256 gives 20 bytes, 257 to 278 give 222, 279 to 288 give 278, and from 289 up to the
// current version it is the full record. A version newer than the current one gives 0, as one
// below 256 does.
int32_t GeneratorPresetRecordSize(uint16_t version) {
  if (version < kOldestPresetVersion || version > kGeneratorSettingsVersion) return 0;
  if (version < kPresetDurationsFrom) return kPresetHeadBytes;
  if (version < kPresetLeadTableFrom) return kPresetRecordDurations;
  if (version < kPresetFullRecordFrom) return kPresetRecordLeadTable;
  return kGeneratorSettingsSize;
}

// Equal bounds count as no range, so a record with both at 0 gets one even without `force`. Types
// not named here keep the keyboard range, and the random bit is drawn for a bass alone.
void DeriveInsertRange(uint8_t trackType, bool force) {
  GeneratorSettings& s = gGeneratorSettings;
  if (!force && s.insertLow < s.insertHigh) return;
  InsertRange range = kKeyboardRange;
  if (trackType == kTrackTypeBass) range = kBassRanges[NextRandomBit() != 0 ? 1 : 0];
  if (trackType == kTrackTypeGuitar) range = kGuitarRange;
  if (trackType == kTrackTypeDrums) range = kDrumsRange;
  s.insertLow = range.low;
  s.insertHigh = range.high;
}

// Works in two halves. Everything that can be refused is checked first, on local bytes and new
// handles; from the swap onward nothing fails, and the working settings are replaced in one
// assignment. A new check belongs in the first half.
OSErr ReadGeneratorPresetFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  OSErr status = noErr;
  if (const char* why = ReadPresetFileBytes(path, kPresetFileLimit, &bytes, &status)) return RefuseGeneratorPreset(path, status, why);
  // The version may be read only after this check; 20 bytes is also the shortest record there is.
  if (bytes.size() < size_t(kPresetHeadBytes)) return RefuseGeneratorPreset(path, kErrRecordBadSize, "it is too short");
  const uint16_t version = ReadBE16(bytes.data());
  const int32_t recordSize = GeneratorPresetRecordSize(version);
  // Read as it stands, a preset of another version would be upgraded as if
  // it were one: refused instead.
  if (recordSize == 0) return RefuseGeneratorPreset(path, kErrRecordBadSize, "it is of an unknown version");
  const int32_t total = int32_t(bytes.size());
  if (total < recordSize) return RefuseGeneratorPreset(path, kErrRecordBadSize, "its settings are cut short");
  // Both blocks follow the record; a preset ending with its record has none.
  int32_t at = recordSize;
  Handle leadData = 0, musicCode = 0;
  bool ok = true;
  // Each call moves `at` past the block it took. The blocks have no tag, so their order alone
  // tells them apart, and a file ending after the first leaves the music code at 0.
  if (at < total) ok = TakeGeneratorNestedBlock(bytes.data(), total, &at, &leadData);
  if (ok && at < total) ok = TakeGeneratorNestedBlock(bytes.data(), total, &at, &musicCode);
  if (!ok) {
    // The first block may have been taken before the second failed, and nothing else owns it yet.
    if (leadData != 0) TbHandleDispose(leadData);
    if (musicCode != 0) TbHandleDispose(musicCode);
    return RefuseGeneratorPreset(path, kErrRecordBadSize, "a block runs past its end");
  }

  std::vector<uint8_t> stored(bytes.begin(), bytes.begin() + recordSize);
  SwapGeneratorSettings(stored.data(), recordSize, false);
  // Starting from the working record gives a shorter preset its tail: after a 222-byte record, the
  // bytes from +222 on are still the current ones.
  GeneratorSettings record = gGeneratorSettings;
  // Fetched before the copy below, which can overwrite the handle fields and would leave the old
  // blocks with no owner.
  const Handle oldLead = LoadField<Handle>(&record, kGeneratorLeadDataOffset);
  const Handle oldMusic = record.musicCode;
  std::memcpy(&record, stored.data(), size_t(recordSize));
  // In a 256 record the bytes at +14 hold the allowed lengths, though the present layout reads
  // them as exoticWeight, so they are moved to their own field.
  if (version == kOldestPresetVersion) {
    record.allowedLengths = record.exoticWeight;
    record.articulation = kOldestArticulation;
  }
  // Handle values stored in a file mean nothing in this process; the blocks just read take their
  // place.
  StoreField<Handle>(&record, kGeneratorLeadDataOffset, leadData);
  record.musicCode = musicCode;
  // Until the assignment below, the working settings still hold these freed handles, so nothing
  // that uses them may run in between.
  if (oldLead != 0) TbHandleDispose(oldLead);
  if (oldMusic != 0) TbHandleDispose(oldMusic);
  gGeneratorSettings = record;
  const Track* track = gCurrentTrack;
  // Not forced, so a usable range from the preset stays. With no current track the keyboard's
  // range is the fallback.
  DeriveInsertRange(track != nullptr ? track->generatorKind : kTrackTypeKeyboard, false);
  UpgradeGeneratorSettings(version);
  return noErr;
}

OSErr WriteGeneratorPresetFile(const FileSpec* spec) {
  // Record, lead data, music code: the reader relies on this order.
  std::vector<uint8_t> bytes = GeneratorRecordBytes(gGeneratorSettings, true);
  AppendGeneratorHandleBlock(&bytes, LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset));
  AppendGeneratorHandleBlock(&bytes, gGeneratorSettings.musicCode);
  return WriteFileWithCallback(spec, kGeneratorPresetFileType, WritePresetBytes, &bytes);
}

OSErr LoadGeneratorPresetFile(const std::string& path) {
  // After a successful read the handles in this copy are those the reader disposed of, so only
  // plain fields may be taken back from it, never the whole record.
  const GeneratorSettings kept = gGeneratorSettings;
  const OSErr status = ReadGeneratorPresetFile(path);
  if (status != noErr) return status;
  gGeneratorSettings.rangeStart = kept.rangeStart;
  gGeneratorSettings.rangeEnd = kept.rangeEnd;
  gGeneratorSettings.linkFlag = kept.linkFlag;
  gGeneratorSettings.flags29 = kept.flags29;
  reinterpret_cast<uint8_t*>(&gGeneratorSettings)[kLeadScaleKeyAt] = 0;
  SelectPresetOfPath(path);
  return noErr;
}

const std::string& SelectedGeneratorPreset() { return gSelectedPreset; }

OSErr SavePresetAs() {
  static const OSType kTypes[] = {kGeneratorPresetFileType};
  Str255 proposed;
  PascalFromString(gSelectedPreset.empty() ? std::string("Untitled") : gSelectedPreset, proposed);
  FileReply reply{};
  // The writing happens in SaveChosenGeneratorPreset, which the chooser is given to call with the
  // chosen file.
  return gUserInterface.ChooseFileToSave(kTypes, 1, 0, proposed, &reply, nullptr, kArtistPresetSlot,
                                         SaveChosenGeneratorPreset, nullptr);
}

int16_t BuildPresetsMenu(HMENU menu, const std::string& selectedFile) {
  DeleteMenuItemsFrom(menu, 0);
  char saveAs[256] = "";
  LoadString(gAppInstance, kSavePresetAsString, saveAs, sizeof saveAs);
  AppendMenu(menu, MF_STRING, gNextMenuCommandId++, saveAs);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // Kept for LoadPreset, whose index counts in this list: menu item 3 is index 0 and item 5 is
  // index 2.
  gListedPresets = GeneratorPresetFiles();
  int16_t item = kPresetsMenuFirstPreset;
  for (const std::string& path : gListedPresets) {
    // Added as a plain text: a file's name may begin with the separator marker.
    const std::string name = std::filesystem::path(path).stem().string();
    AppendMenu(menu, MF_STRING, gNextMenuCommandId++, name.c_str());
    if (name == selectedFile) CheckMenuItemAt(menu, item, true);
    ++item;
  }
  return int16_t(gListedPresets.size());
}

OSErr LoadPreset(int32_t index) {
  // The sign is tested before the cast, which would turn -1 into a huge index. The list is the one
  // from the last menu built, so files added since do not shift the numbers.
  if (index < 0 || size_t(index) >= gListedPresets.size()) return kErrParam;
  return LoadGeneratorPresetFile(gListedPresets[size_t(index)]);
}
