// An instance's preset lists with real plug-ins: the click instrument the
// program ships (its state is its program's name), tp_gain (programs kept
// as chunks) and, where installed, Debian's ZamComp (parameters). A preset
// saved and read back gives the plug-in its state again, from the file and
// from the list; the factory slots are the plug-in's programs; a scanned
// bank waits as one entry until chosen; a damaged file is reported by name
// and changes nothing.
#include "plugins/preset_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/audio_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/preset_files.h"
#include "plugins/vst2.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

constexpr float kListRate = 48000.0f;
constexpr int32_t kListBlock = 256;
const char* const kListZamComp = "/usr/lib/vst/ZamComp-vst.so";

std::vector<std::string> gReports;

class PresetLists : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    savedFeedback_ = gUserFeedback;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kListRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kListBlock; };
    gReports.clear();
    gUserFeedback.Report = [](const ErrorReport& report) {
      gReports.push_back(report.text != nullptr ? std::string(reinterpret_cast<const char*>(report.text + 1),
                                                              report.text[0])
                                                : std::to_string(report.status));
    };
    folder_ = MakeTestFolder("preset_lists");
  }
  void TearDown() override {
    ReleasePluginChains(&heads_);
    gAudioEngine = savedEngine_;
    gUserFeedback = savedFeedback_;
  }

  PluginInstance* Make(const std::string& path) {
    heads_.push_back(nullptr);
    PluginInstance** head = &heads_.back();
    if (InstantiatePlugin(nullptr, AddPluginEntry(path), kListRate, kListBlock, head, kInstantiateSilent) != noErr)
      return nullptr;
    return *head;
  }

  // What a preset restores: every parameter, the program's name and, for
  // a plug-in keeping chunks, its program chunk.
  struct State {
    std::vector<float> parameters;
    std::string programName;
    std::vector<uint8_t> chunk;
    bool operator==(const State& o) const {
      return parameters == o.parameters && programName == o.programName && chunk == o.chunk;
    }
  };
  static State StateOf(PluginInstance* instance) {
    State state;
    for (int32_t i = 0; i < instance->parameters; ++i) state.parameters.push_back(GetParameterValue(instance, i));
    char name[kParameterTextSize] = {};
    GetCurrentProgramName(instance, name);
    state.programName = name;
    if ((instance->hostFlags & kHostProgramChunks) != 0) {
      void* data = nullptr;
      const int32_t size = GetPluginState(instance, &data, false);
      if (size > 0) state.chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
    return state;
  }
  // Every parameter moved to a value of the seed's own, and the program
  // renamed.
  static void Change(PluginInstance* instance, float seed, const char* programName) {
    for (int32_t i = 0; i < instance->parameters; ++i)
      SetPluginParameter(instance, i, std::fmod(seed + 0.29f * float(i), 1.0f), ParameterSource::kScript);
    SetProgramName(instance, programName);
  }

  static std::string ListBytes(Handle list) {
    int32_t size = 0;
    const auto* bytes = list != 0 ? static_cast<const char*>(TbHandleDerefSized(list, &size)) : nullptr;
    return bytes != nullptr ? std::string(bytes, size_t(size)) : std::string();
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::vector<PluginInstance*> heads_;
  AudioEngineHooks savedEngine_{};
  UserFeedbackHooks savedFeedback_{};
  std::string folder_;
};

// A preset saved under a name and read back, from its file and from the
// entry the list keeps, gives the plug-in the state it was saved with; a
// fresh instance loading the file gets the same state.
TEST_F(PresetLists, APresetStoredByNameAndReadBackRestoresThePlugInsState) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"the click instrument", TestBinaryDir() + "/Metronome.so"},
      {"tp_gain, keeping chunks", TestPluginPath("tp_gain")},
      {"ZamComp, keeping parameters", kListZamComp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::filesystem::exists(c.path)) continue;
    PluginInstance* instance = Make(c.path);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(BuildPresetList(instance, true, std::string(), false), noErr);
    const int32_t factory = PresetListCount(instance->presetList);
    Change(instance, 0.37f, "Mine");
    const State saved = StateOf(instance);
    const std::string file = Path(std::string("Mine ") + std::to_string(instance->effect->uniqueID) + ".fxp");
    PresetFileContents contents;
    ASSERT_EQ(CapturePluginPreset(instance, false, PresetNameFromPath(file), &contents), noErr);
    ASSERT_EQ(WritePresetFile(file, contents), noErr);

    Change(instance, 0.81f, "Other");
    ASSERT_FALSE(StateOf(instance) == saved);
    ASSERT_EQ(LoadPresetFromFile(instance, file), noErr);
    EXPECT_TRUE(gReports.empty());
    const State loaded = StateOf(instance);
    EXPECT_EQ(loaded.parameters, saved.parameters);
    EXPECT_EQ(loaded.chunk, saved.chunk);
    // The file's program name is its file name without the extension.
    EXPECT_EQ(loaded.programName, PresetNameFromPath(file));
    ASSERT_EQ(PresetListCount(instance->secondPresetList), 1);
    EXPECT_EQ(instance->currentProgram, factory) << "the loaded preset is the current one";
    EXPECT_EQ(std::string(instance->programName), PresetNameFromPath(file));

    // The same preset from the list, without the file.
    std::filesystem::remove(file);
    Change(instance, 0.55f, "Third");
    ASSERT_EQ(ApplyPresetEntry(instance, false), noErr);
    EXPECT_EQ(StateOf(instance), loaded);

    // Loaded twice, the preset keeps one entry.
    ASSERT_EQ(WritePresetFile(file, contents), noErr);
    ASSERT_EQ(LoadPresetFromFile(instance, file), noErr);
    EXPECT_EQ(PresetListCount(instance->secondPresetList), 1);

    PluginInstance* fresh = Make(c.path);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(LoadPresetFromFile(fresh, file), noErr);
    EXPECT_EQ(StateOf(fresh), loaded);
  }
}

// A damaged or hostile file is refused with a message naming it: the
// plug-in keeps its values and name, its lists and current preset stay.
TEST_F(PresetLists, ADamagedPresetFileIsReportedByNameAndChangesNothing) {
  PluginInstance* instance = Make(TestPluginPath("tp_gain"));
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(BuildPresetList(instance, true, std::string(), false), noErr);
  Change(instance, 0.3f, "Kept");
  PresetFileContents good;
  ASSERT_EQ(CapturePluginPreset(instance, false, "Good", &good), noErr);
  ASSERT_EQ(WritePresetFile(Path("Good.fxp"), good), noErr);
  ASSERT_EQ(LoadPresetFromFile(instance, Path("Good.fxp")), noErr);
  Change(instance, 0.6f, "Kept");
  const State before = StateOf(instance);
  const std::string factory = ListBytes(instance->presetList), additional = ListBytes(instance->secondPresetList);
  const int32_t current = instance->currentProgram;

  const std::vector<uint8_t> image = PresetFileBytes(good);
  const auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = image;
    WriteBE32(bytes.data() + at, value);
    return bytes;
  };
  PresetFileContents parameterPreset;
  parameterPreset.uniqueId = instance->effect->uniqueID;
  parameterPreset.programs = {{"Many", std::vector<float>(size_t(instance->parameters) + 3, 0.5f)}};
  PresetFileContents hostileBank;
  hostileBank.bank = true;
  hostileBank.uniqueId = instance->effect->uniqueID;
  hostileBank.programs = {{"One", {0.5f}}};
  std::vector<uint8_t> bankBytes = PresetFileBytes(hostileBank);
  WriteBE32(bankBytes.data() + 24, 0x7FFFFFFF);  // the program count
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"Short.fxp", std::vector<uint8_t>(image.begin(), image.begin() + 20)},
      {"NotAPreset.fxp", with(0, FourCC("RIFF"))},
      {"HugeChunk.fxp", with(56, 0xFFFFFFF0u)},
      {"StatedTooLong.fxp", with(4, 0x7FFFFFFFu)},
      {"OtherPlugIn.fxp", with(16, uint32_t(FourCC("Othr")))},
      {"MoreParameters.fxp", PresetFileBytes(parameterPreset)},
      {"HostileBank.fxb", bankBytes},
      {"Empty.fxp", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Path(c.file);
    WriteFileBytes(path, std::string(c.bytes.begin(), c.bytes.end()));
    gReports.clear();
    EXPECT_NE(LoadPresetFromFile(instance, path), noErr);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(gReports.front().find(c.file), std::string::npos) << gReports.front();
    EXPECT_EQ(StateOf(instance), before);
    EXPECT_EQ(ListBytes(instance->presetList), factory);
    EXPECT_EQ(ListBytes(instance->secondPresetList), additional);
    EXPECT_EQ(instance->currentProgram, current);
  }
  gReports.clear();
  EXPECT_NE(LoadPresetFromFile(instance, Path("Missing.fxp")), noErr);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_NE(gReports.front().find("Missing.fxp"), std::string::npos);
  EXPECT_EQ(StateOf(instance), before);
}

// The factory list holds the plug-in's programs by name; a slot chosen
// selects its program; a list the plug-in no longer matches is rebuilt
// when the plug-in is restored, and the recorded program selected again.
TEST_F(PresetLists, TheFactorySlotsAreThePlugInsProgramsAndAChosenSlotSelectsIt) {
  PluginInstance* instance = Make(TestPluginPath("tp_gain"));
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(BuildPresetList(instance, true, std::string(), true), noErr);
  std::vector<std::string> names;
  PresetItem item;
  for (int32_t i = 0; GetPresetEntry(instance->presetList, i, &item); ++i) names.push_back(item.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Unity", "Half", "Silent"}));
  EXPECT_TRUE(ProgramsMatchPresets(instance));
  EXPECT_EQ(instance->currentProgram, 0);

  instance->currentProgram = 1;
  ASSERT_EQ(ApplyPresetEntry(instance, true), noErr);
  EXPECT_EQ(GetProgram(instance), 1);
  EXPECT_FLOAT_EQ(GetParameterValue(instance, 0), 0.5f) << "Half's gain";
  EXPECT_EQ(std::string(instance->programName), "Half");

  SetProgram(instance, 0);
  SetProgramName(instance, "Renamed");
  EXPECT_FALSE(ProgramsMatchPresets(instance));
  instance->currentProgram = 2;
  RestorePluginPreset(instance, false);
  ASSERT_TRUE(GetPresetEntry(instance->presetList, 0, &item));
  EXPECT_EQ(item.Name(), "Renamed");
  EXPECT_TRUE(ProgramsMatchPresets(instance));
  EXPECT_EQ(GetProgram(instance), 2);
  EXPECT_FLOAT_EQ(GetParameterValue(instance, 0), 0.0f) << "Silent's gain";
}

// The scan lists a preset named "001" under its file's name, skips
// another plug-in's file without a word, and enters a bank as one entry
// that loads every program when it is chosen. A preset stored under a
// name already listed replaces that entry.
TEST_F(PresetLists, AScannedBankWaitsAsOneEntryUntilChosen) {
  PluginInstance* instance = Make(TestPluginPath("tp_gain"));
  ASSERT_NE(instance, nullptr);
  const int32_t id = instance->effect->uniqueID;
  PresetFileContents numbered;
  numbered.uniqueId = id;
  numbered.programs = {{"001", {0.75f}}};
  PresetFileContents other = numbered;
  other.uniqueId = int32_t(FourCC("Othr"));
  PresetFileContents bank;
  bank.bank = true;
  bank.uniqueId = id;
  bank.programs = {{"Soft", {0.2f}}, {"Mid", {0.4f}}, {"Loud", {0.9f}}};
  std::filesystem::create_directories(Path("sub/deeper"));
  ASSERT_EQ(WritePresetFile(Path("001.fxp"), numbered), noErr);
  ASSERT_EQ(WritePresetFile(Path("sub/Other.fxp"), other), noErr);
  ASSERT_EQ(WritePresetFile(Path("sub/deeper/Levels.FXB"), bank), noErr);
  WriteFileBytes(Path("Broken.fxp"), "CcnK");

  // Listed without its channel counts, the test plug-in is taken to keep
  // its own presets; here its folder is to be scanned.
  PluginEntryAt(instance->listIndex)->optionFlags &= ~kPluginOptionManagesPresets;
  ASSERT_EQ(BuildPresetList(instance, true, folder_, false), noErr);
  EXPECT_TRUE(gReports.empty()) << "a scan reports nothing";
  const int32_t factory = PresetListCount(instance->presetList);
  ASSERT_EQ(PresetListCount(instance->secondPresetList), 2);
  PresetItem first, second;
  ASSERT_TRUE(GetPresetEntry(instance->secondPresetList, 0, &first));
  ASSERT_TRUE(GetPresetEntry(instance->secondPresetList, 1, &second));
  EXPECT_EQ(first.Name(), "001.fxp");
  EXPECT_EQ(first.parameters, std::vector<float>{0.75f});
  EXPECT_EQ(second.Name(), "Levels.FXB");
  EXPECT_EQ(second.entry.flags, kPresetChunk | kPresetBankChunk | kPresetFileNotLoaded);

  // The combined list: factory slots first.
  const Handle combined = CombinePresetLists(instance->presetList, instance->secondPresetList);
  PresetItem item;
  ASSERT_EQ(PresetListCount(combined), factory + 2);
  ASSERT_TRUE(GetPresetEntry(combined, factory + 1, &item));
  EXPECT_EQ(item.Name(), "Levels.FXB");
  TbHandleDispose(combined);

  instance->currentProgram = factory;
  ASSERT_EQ(ApplyPresetEntry(instance, false), noErr);
  EXPECT_FLOAT_EQ(GetParameterValue(instance, 0), 0.75f);
  char name[kParameterTextSize] = {};
  GetCurrentProgramName(instance, name);
  EXPECT_STREQ(name, "001") << "the extension is cut from the program's name";

  instance->currentProgram = factory + 1;
  ASSERT_EQ(ApplyPresetEntry(instance, false), noErr);
  for (int32_t p = 0; p < 3; ++p) {
    ASSERT_EQ(GetProgramNameIndexed(instance, name, p), noErr);
    EXPECT_EQ(std::string(name), bank.programs[size_t(p)].name);
  }
  std::vector<std::string> names;
  for (int32_t i = 0; GetPresetEntry(instance->secondPresetList, i, &item); ++i) names.push_back(item.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"001.fxp", "Levels.FXB", "Soft", "Mid", "Loud"}));

  PresetItem louder = MakePresetItem(uint32_t(id), "Mid", {0.5f});
  EXPECT_EQ(StorePresetByName(&instance->secondPresetList, louder), 3);
  EXPECT_EQ(PresetListCount(instance->secondPresetList), 5);
  ASSERT_TRUE(GetPresetEntry(instance->secondPresetList, 3, &item));
  EXPECT_EQ(item.parameters, std::vector<float>{0.5f});
  EXPECT_EQ(StorePresetByName(&instance->secondPresetList, MakePresetItem(uint32_t(id), "New", {0.1f})), 5);
}

// A scan of the plug-in's folder shows its progress only once the work has
// taken longer than a second, then names each file; a cancel there stops
// the scan. A plug-in whose options say it manages its own presets has no
// folder scanned.
std::vector<std::string> gScanSteps;
int32_t gScanBegun = 0, gScanEnded = 0;

TEST_F(PresetLists, ASlowScanShowsItsProgressAndItsCancelLeavesTheFolderUnscannedAfterwards) {
  PluginInstance* instance = Make(TestPluginPath("tp_gain"));
  ASSERT_NE(instance, nullptr);
  const auto id = uint32_t(instance->effect->uniqueID);
  for (const char* name : {"A.fxp", "B.fxp", "C.fxp"}) {
    PresetFileContents preset;
    preset.uniqueId = int32_t(id);
    preset.programs = {{name, {0.5f}}};
    ASSERT_EQ(WritePresetFile(Path(name), preset), noErr);
  }
  const PluginScreenHooks kept = gPluginScreen;
  gScanSteps.clear();
  gScanBegun = gScanEnded = 0;
  gPluginScreen.BeginPresetScanProgress = [] { return ++gScanBegun > 0; };
  gPluginScreen.StepScanProgress = [](ConstStringPtr text, int32_t) -> OSErr {
    gScanSteps.push_back(StringFromPascal(text));
    return gScanSteps.size() == 2 ? OSErr(kErrUserCanceled) : noErr;
  };
  gPluginScreen.EndScanProgress = [] { ++gScanEnded; };
  TimeUseVirtualClock(true);

  Handle list = 0;
  bool cancelled = true;
  EXPECT_EQ(ScanPresetFolder(folder_, id, instance->parameters, &list, TbTicks(), &cancelled), 3);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(gScanBegun, 0) << "a quick scan shows nothing";
  DisposePresetList(&list);

  const uint32_t secondAgo = TbTicks() - kPresetScanProgressDelay - 1;
  EXPECT_EQ(ScanPresetFolder(folder_, id, instance->parameters, &list, secondAgo, &cancelled), 1);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(gScanBegun, 1);
  EXPECT_EQ(gScanEnded, 1);
  EXPECT_EQ(gScanSteps, (std::vector<std::string>{"A.fxp", "B.fxp"}));
  DisposePresetList(&list);

  // A plug-in whose options say it manages its own presets (as a cancel
  // inside a list's build leaves it) has its folder left alone.
  PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  ASSERT_NE(entry, nullptr);
  const uint32_t options = entry->optionFlags;
  entry->optionFlags = options | kPluginOptionManagesPresets;
  ASSERT_EQ(BuildPresetList(instance, true, folder_, false), noErr);
  EXPECT_EQ(PresetListCount(instance->secondPresetList), 0);
  entry->optionFlags = options & ~kPluginOptionManagesPresets;
  ASSERT_EQ(BuildPresetList(instance, true, folder_, false), noErr);
  EXPECT_EQ(PresetListCount(instance->secondPresetList), 3);
  entry->optionFlags = options;
  TimeUseVirtualClock(false);
  gPluginScreen = kept;
}

// "Map to presets" with 300 presets makes three program-name lists of the
// plug-in's port: 128, 128 and 44 names, named after the plug-in, bank b
// naming presets b * 128 onwards; mapping again after presets are gone
// leaves no list of the first mapping behind.
TEST_F(PresetLists, MappedPresetsBecomeTheProgramNameListsOfThePort) {
  PluginInstance* instance = Make(TestPluginPath("tp_gain"));
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(BuildPresetList(instance, true, std::string(), false), noErr);
  const int32_t factory = PresetListCount(instance->presetList);
  const auto id = uint32_t(instance->effect->uniqueID);
  for (int32_t i = factory; i < 300; ++i)
    ASSERT_GE(StorePresetByName(&instance->secondPresetList, MakePresetItem(id, "Preset " + std::to_string(i), {0.5f})), 0);
  constexpr uint8_t kPort = 7;
  instance->synthPortId = kPort;
  ConstStringPtr listName = PluginListEntryName(PluginEntryAt(instance->listIndex));
  const std::string base(reinterpret_cast<const char*>(listName + 1), listName[0]);
  ASSERT_FALSE(base.empty());
  FreeProgramNameList(&gProgramNameList, true);

  const auto lists = [&] {
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
      const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
      if (entry.names == 0) continue;
      EXPECT_EQ(entry.deviceType, kDeviceTypeSoftSynth);
      EXPECT_EQ(entry.port, kPort);
      EXPECT_EQ(entry.originKind, kOriginSynthMade);
      std::vector<std::string> names;
      for (int32_t p = 0; p < kProgramNamesPerList; ++p) {
        Str255 text{};
        GetPStringListItem(entry.names, text, p);
        if (text[0] != 0) names.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
      }
      found.emplace_back(std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]), names);
    }
    return found;
  };
  EXPECT_EQ(MapPresetsToProgramNames(instance), 3);
  auto made = lists();
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].first, base);
  EXPECT_EQ(made[1].first, base + " 1");
  EXPECT_EQ(made[2].first, base + " 2");
  EXPECT_EQ(made[0].second.size(), 128u);
  EXPECT_EQ(made[1].second.size(), 128u);
  EXPECT_EQ(made[2].second.size(), 44u);
  EXPECT_EQ(made[0].second[0], "Unity");
  EXPECT_EQ(made[1].second[0], "Preset 128");
  EXPECT_EQ(made[2].second[43], "Preset 299");

  DisposePresetList(&instance->secondPresetList);
  EXPECT_EQ(MapPresetsToProgramNames(instance), 1);
  made = lists();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].second, (std::vector<std::string>{"Unity", "Half", "Silent"}));
  FreeProgramNameList(&gProgramNameList, true);
}

// Types compare on their last three characters without regard to case.
TEST_F(PresetLists, FileTypesMatchOnTheirLastThreeCharacters) {
  EXPECT_TRUE(PresetFileTypeMatches(FourCC("AFXP"), FourCC("afxp")));
  EXPECT_TRUE(PresetFileTypeMatches(FourCC("BFxB"), kBankType));
  EXPECT_FALSE(PresetFileTypeMatches(kPresetType, kBankType));
  EXPECT_EQ(PresetFileTypeOfPath("/a/b/Lead.FxP"), kPresetType);
  EXPECT_EQ(PresetFileTypeOfPath("/a/b/All.fxb"), kBankType);
  EXPECT_EQ(PresetFileTypeOfPath("/a/b/notes.txt"), 0u);
}

}  // namespace

