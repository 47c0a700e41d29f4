// The popup reads the plug-in's programs and the save folder's files each
// time it opens: a preset saved by another rack's button, or copied into
// the folder meanwhile, is there the next time without a list to refresh.
// The plug-in's own folder is scanned once per instance.
#include "windows/effects_presets.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "core/ui_hooks.h"
#include "model/document_header.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/preset_files.h"
#include "plugins/preset_lists.h"
#include "ui/alerts.h"
#include "ui/file_choosers.h"
#include "ui/window_records.h"

namespace {

// Runs the preset popup of one plug-in, saves presets and banks, and loads preset files.
// RunPresetPopup gives each kind of entry its own id range and, from the id chosen, saves, loads a
// file, or makes a list entry current and applies it. A save goes through the file chooser, which
// calls WriteChosenPreset; that routine is not handed the instance, so SavePluginPresetAs leaves
// it in gPendingSave before the chooser opens and clears it afterwards. Preset numbers run through
// the program list and on into the additional list.
constexpr int16_t kPresetLabels = 154;
constexpr int16_t kPresetLabelSave = 4, kPresetLabelSaveBank = 24, kPresetLabelFactory = 25,
                  kPresetLabelAdditional = 26;
// The entry of the program's miscellaneous texts that names the presets
// folder ("Presets").
constexpr int16_t kPresetsFolderEntry = 96;
constexpr const char kPluginPresetsSuffix[] = " Presets";
// The file types the save chooser offers: a preset, or a bank.
constexpr OSType kPresetFileType = FourCC("FXP "), kBankFileType = FourCC("FXB ");

// Entries count from 1 here and from 0 in AppendIndexedString. The text starts as an empty Pascal
// string because that call adds to what is there.
std::string LabelText(int16_t entry) {
  uint8_t text[256] = {};
  AppendIndexedString(kPresetLabels, int16_t(entry - 1), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PluginName(PluginInstance* instance) {
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  ConstStringPtr name = entry != nullptr ? PluginListEntryName(entry) : nullptr;
  std::string text = name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
  // A name is one folder: a slash in it would make another.
  std::replace(text.begin(), text.end(), '/', '-');
  // Plug-ins without a name, or without a list entry, share this one, and so one presets folder.
  return text.empty() ? std::string("Plug-in") : text;
}

// What the save chooser's routine needs of the save in progress.
struct PendingSave {
  PluginInstance* instance = nullptr;
  bool bank = false;
};
PendingSave gPendingSave;

// The saved preset joins the additional list under its name and becomes
// the current preset, as if it had been chosen.
void StoreSavedPreset(PluginInstance* instance, const PresetFileContents& contents, const std::string& path) {
  const auto uniqueId = uint32_t(contents.uniqueId);
  // The values come from the first program captured. Chunk contents carry no values here; their
  // bytes go into the entry's data below.
  PresetItem item = MakePresetItem(uniqueId, std::filesystem::path(path).filename().string(),
                                   contents.chunk || contents.programs.empty() ? std::vector<float>()
                                                                              : contents.programs.front().parameters);
  if (contents.bank) {
    // A bank is entered as its file, read again when it is chosen.
    item.entry.flags = kPresetChunk | kPresetBankChunk | kPresetFileNotLoaded;
    // The size takes in the closing zero, so that the path reads back as a C string.
    TbHandleFromBytes(path.c_str(), &item.entry.data, int32_t(path.size() + 1));
  } else if (contents.chunk) {
    item.entry.flags = kPresetChunk;
    TbHandleFromBytes(contents.chunkBytes.data(), &item.entry.data, int32_t(contents.chunkBytes.size()));
  }
  // Flags are set only for a bank or a chunk, whose contents live in the data handle; without the
  // handle the entry is not stored.
  if (item.entry.flags != 0 && item.entry.data == 0) return;
  const int32_t index = StorePresetByName(&instance->secondPresetList, item);
  // With 16 programs, an entry stored at place 3 of the additional list becomes preset 19. A bank
  // is entered but does not become current, since it stands for many programs.
  if (index >= 0 && !contents.bank) SetCurrentPreset(instance, PresetListCount(instance->presetList) + index);
}

OSErr WriteChosenPreset(FileReply* reply, uint8_t*) {
  const std::string path = SpecPath(&reply->spec);
  PresetFileContents contents;
  // Each step runs only when the one before it succeeded: a failed capture writes no file, and a
  // file that was not written gets no entry in the list.
  OSErr status = CapturePluginPreset(gPendingSave.instance, gPendingSave.bank, PresetNameFromPath(path), &contents);
  if (status == noErr) status = WritePresetFile(path, contents);
  if (status == noErr) StoreSavedPreset(gPendingSave.instance, contents, path);
  return status;
}

}  // namespace

OSErr MakePresetFolderSpec(FileSpec* out, ConstStringPtr subfolder) {
  Str255 presets;
  GetMiscString(kPresetsFolderEntry, presets);
  std::string name(reinterpret_cast<const char*>(presets + 1), presets[0]);
  if (subfolder != nullptr) name += "/" + std::string(reinterpret_cast<const char*>(subfolder + 1), subfolder[0]) + "/";
  return GetCompanyFolderSpec(out, name.c_str(), kCsidlCommonDocuments) == noErr ? noErr : kErrFileNotFound;
}

std::string PluginPresetFolder(PluginInstance* instance) {
  Str255 subfolder;
  PascalFromString(PluginName(instance) + kPluginPresetsSuffix, subfolder);
  FileSpec spec{};
  if (MakePresetFolderSpec(&spec, subfolder) != noErr) return "";
  // Closing slashes are dropped so that a caller can add "/" and a file name; a lone "/" stays.
  std::string folder = SpecPath(&spec);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  // The form with an error code does not throw for a folder that cannot be made.
  std::filesystem::create_directories(folder, error);
  return folder;
}

std::string PluginLibraryFolder(PluginInstance* instance) {
  FileSpec spec{};
  if (instance == nullptr || !ResolvePluginEntryFile(PluginEntryAt(instance->listIndex), &spec)) return std::string();
  return std::filesystem::path(SpecPath(&spec)).parent_path().string();
}

OSErr LoadPluginPresetFile(PluginInstance* instance, const std::string& path) {
  if (instance == nullptr) return kErrParam;
  std::string problem;
  const OSErr status = LoadPresetFromFile(instance, path, &problem);
  if (status != noErr) {
    ShowErrorString(problem);
    return status;
  }
  gDocumentDirty = 1;
  return noErr;
}

OSErr SavePluginPresetAs(PluginInstance* instance, bool bank) {
  if (instance == nullptr) return kErrParam;
  char program[kParameterTextSize];
  GetCurrentProgramName(instance, program);
  FileSpec start{};
  TbPathToFileSpec((PluginPresetFolder(instance) + "/" + program).c_str(), &start);
  gPendingSave = PendingSave{instance, bank};
  const OSType type = bank ? kBankFileType : kPresetFileType;
  FileReply reply{};
  uint8_t context[4] = {};
  const std::string proposed = std::string(program) + (bank ? ".fxb" : ".fxp");
  const OSErr status = gUserInterface.ChooseFileToSave(&type, 1, 0, CStringToPascal(proposed.c_str()), &reply, &start,
                                                       kPresetFolderSlot, WriteChosenPreset, context);
  gPendingSave = {};
  // Cancelling goes back to the caller as a status but brings up no alert.
  if (status != noErr && status != kErrUserCanceled) ShowErrorAlert(status);
  return status;
}

bool RunPresetPopup(PluginInstance* instance, int32_t screenX, int32_t screenY) {
  if (instance == nullptr) return false;
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return false;
  AppendMenu(menu, MF_STRING, kPresetSaveItem, LabelText(kPresetLabelSave).c_str());
  // A bank needs more than one program; otherwise its item is shown greyed.
  AppendMenu(menu, instance->programs > 1 ? MF_STRING : MF_GRAYED, kPresetSaveBankItem,
             LabelText(kPresetLabelSaveBank).c_str());
  // Headings are greyed items with id 0, which is also what the popup returns when nothing is
  // chosen; no test below matches 0.
  AppendMenu(menu, MF_GRAYED, 0, LabelText(kPresetLabelFactory).c_str());
  if (instance->presetList == 0 || instance->secondPresetList == 0)
    BuildPresetList(instance, false, PluginLibraryFolder(instance), false);
  const int32_t current = instance->currentProgram;
  // The limit keeps the id ranges apart: 1024 programs end below 0x500, and the files start at
  // 0x4000.
  const int32_t programs = std::min(PresetListCount(instance->presetList), kPresetMenuLimit);
  PresetItem item;
  for (int32_t p = 0; p < programs && GetPresetEntry(instance->presetList, p, &item); ++p)
    AppendMenu(menu, p == current ? MF_CHECKED : MF_STRING, kPresetProgramItems + uint32_t(p), item.Name().c_str());
  const std::vector<std::string> files = ListPluginPresetFiles(PluginPresetFolder(instance));
  // The first file id serves as the limit as well: 0x4000 files from 0x4000 end at 0x7FFF, just
  // below the additional entries.
  const size_t listed = std::min<size_t>(files.size(), kPresetFileItems);
  if (listed > 0) AppendMenu(menu, MF_GRAYED, 0, LabelText(kPresetLabelAdditional).c_str());
  std::vector<std::string> fileNames;
  for (size_t f = 0; f < listed; ++f) {
    fileNames.push_back(std::filesystem::path(files[f]).filename().string());
    AppendMenu(menu, MF_STRING, kPresetFileItems + uint32_t(f), fileNames.back().c_str());
  }
  // A saved preset is both a file and an entry: it shows once, as its file.
  const int32_t additional = std::min(PresetListCount(instance->secondPresetList), kPresetMenuLimit);
  // The files and the additional entries share one heading. It goes in here only when no file
  // brought it and an entry is really listed.
  bool headed = listed > 0;
  for (int32_t a = 0; a < additional && GetPresetEntry(instance->secondPresetList, a, &item); ++a) {
    if (std::find(fileNames.begin(), fileNames.end(), item.Name()) != fileNames.end()) continue;
    if (!headed) AppendMenu(menu, MF_GRAYED, 0, LabelText(kPresetLabelAdditional).c_str());
    headed = true;
    const int32_t index = PresetListCount(instance->presetList) + a;
    AppendMenu(menu, index == current ? MF_CHECKED : MF_STRING, kPresetAdditionalItems + uint32_t(a), item.Name().c_str());
  }
  const auto chosen = uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD, screenX, screenY, 0,
                                              gEfxWindow != nullptr ? gEfxWindow->window : 0, nullptr));
  DestroyMenu(menu);
  // Saving writes out what the plug-in already holds, so the popup reports no change of the
  // plug-in.
  if (chosen == kPresetSaveItem || chosen == kPresetSaveBankItem) {
    SavePluginPresetAs(instance, chosen == kPresetSaveBankItem);
    return false;
  }
  // Every range is bounded by the number listed as well. An additional id such as 0x8002 is above
  // the first file id too, but lies 0x4002 from it, more than the files can reach, and so goes on
  // to the next test.
  if (chosen >= kPresetFileItems && chosen - kPresetFileItems < listed)
    return LoadPluginPresetFile(instance, files[chosen - kPresetFileItems]) == noErr;
  if (chosen >= kPresetAdditionalItems && int32_t(chosen - kPresetAdditionalItems) < additional) {
    SetCurrentPreset(instance, PresetListCount(instance->presetList) + int32_t(chosen - kPresetAdditionalItems));
    if (ApplyPresetEntry(instance, false) != noErr) return false;
    gDocumentDirty = 1;
    return true;
  }
  if (chosen >= kPresetProgramItems && int32_t(chosen - kPresetProgramItems) < programs) {
    instance->currentProgram = int32_t(chosen - kPresetProgramItems);
    if (ApplyPresetEntry(instance, true) != noErr) return false;
    gDocumentDirty = 1;
    return true;
  }
  return false;
}

void ApplyNewPluginDefaults(PluginInstance* instance, const PluginInstanceSettings* settings) {
  if (instance == nullptr || settings == nullptr) return;
  // The settings go in first; a negative program then leaves the current preset alone.
  RestorePluginSettings(instance, settings);
  // The preset at the program names it, as a preset chosen from the popup.
  if (settings->program >= 0) SetCurrentPreset(instance, settings->program);
}
