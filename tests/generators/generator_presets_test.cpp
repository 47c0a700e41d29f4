// Generator presets: the working settings written as a preset file and read
// back, older shorter presets read by their version, damaged presets
// refused with the settings left as they were, and a loaded preset keeping
// what belongs to the song; the presets popup listing the presets folder
// and loading the one chosen.
#include "generators/generator_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "docs/file_layer.h"
#include "ui/file_choosers.h"
#include "ui/toolkit/menu_helpers.h"
#include "generators/generator_block.h"
#include "generators/generator_patterns.h"
#include "generators/generator_settings.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "tests/generators/generator_test_record.h"
#include "tests/support/journal_texts.h"
#include "tests/support/save_chooser.h"
#include "tests/support/test_env.h"

namespace {

std::vector<uint8_t> PresetHandleBytes(Handle h) {
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}
Handle PresetLeadData() { return LoadField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset); }

class GeneratorPresets : public testing::Test {
 protected:
  void SetUp() override {
    gGeneratorSettings = GeneratorSettings{};
    savedTrack_ = gCurrentTrack;
    gCurrentTrack = &track_;
    track_.generatorKind = kTrackTypeKeyboard;
    folder_ = MakeTestFolder("generator_presets");
    MessageJournalClear();
  }
  void TearDown() override {
    ReleaseGeneratorTestRecord();
    gCurrentTrack = savedTrack_;
    InjectFileWriteFault(0, noErr);
  }
  // The shared record with the fields a loaded preset keeps set.
  static void Fill() {
    FillGeneratorTestRecord();
    gGeneratorSettings.linkFlag = 1;
    gGeneratorSettings.flags29 = 1;
    reinterpret_cast<uint8_t*>(&gGeneratorSettings)[65] = 4;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    const std::string text = ReadFileBytes(path);
    return {text.begin(), text.end()};
  }
  // A preset record of `size` bytes in file order: the version, the density
  // from at 2 and the old allowed lengths at 14, big-endian.
  static std::vector<uint8_t> OldRecord(uint16_t version, int32_t size) {
    std::vector<uint8_t> record(size_t(size), 0);
    WriteBE16(record.data(), version);
    WriteBE16(record.data() + 2, 77);
    WriteBE16(record.data() + 14, 0x0155);
    return record;
  }

  Track track_{};
  Track* savedTrack_ = nullptr;
  std::string folder_;
};

// The file: the record big-endian at the current version, the lead data
// and the music code each with its length (an empty one for none); read
// into an emptied working record every field comes back, and written again
// the file is the same.
TEST_F(GeneratorPresets, APresetWrittenReadsBackAndWritesTheSameBytes) {
  Fill();
  Handle lead = 0;
  const uint8_t leadBytes[] = {1, 2, 3};
  ASSERT_EQ(TbHandleFromBytes(leadBytes, &lead, 3), noErr);
  StoreField<Handle>(&gGeneratorSettings, kGeneratorLeadDataOffset, lead);
  const GeneratorSettings written = gGeneratorSettings;
  const FileSpec spec = SpecOfPath(folder_ + "/Funk.kca");
  const std::string path = StringFromPascal(spec.name);
  ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  const std::vector<uint8_t> bytes = Read(path);
  ASSERT_EQ(bytes.size(), size_t(kGeneratorSettingsSize + 4 + 3 + 4));
  EXPECT_EQ(ReadBE16(bytes.data()), kGeneratorSettingsVersion);
  EXPECT_EQ(ReadBE16(bytes.data() + 2), 40);
  EXPECT_EQ(ReadBE16(bytes.data() + 4), 120);
  EXPECT_EQ(ReadBE32(bytes.data() + 10), 0x0001F00Fu);
  EXPECT_EQ(ReadBE32(bytes.data() + 22), 0x1F0Fu);
  EXPECT_EQ(ReadBE32(bytes.data() + 210), 0x00012345u);
  EXPECT_EQ(ReadBE16(bytes.data() + 208), 0x0104);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kGeneratorSettingsSize, bytes.end()),
            (std::vector<uint8_t>{0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0}));

  ReleaseGeneratorTestRecord();
  ASSERT_EQ(ReadGeneratorPresetFile(path), noErr);
  EXPECT_EQ(PresetHandleBytes(PresetLeadData()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Handle(gGeneratorSettings.musicCode), Handle(0));
  GeneratorSettings read = gGeneratorSettings;
  GeneratorSettings expected = written;
  StoreField<Handle>(&read, kGeneratorLeadDataOffset, Handle(0));
  StoreField<Handle>(&expected, kGeneratorLeadDataOffset, Handle(0));
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
  ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  EXPECT_EQ(Read(path), bytes);
}

// Older presets hold as many record bytes as their version says; the
// oldest keeps its allowed lengths at +14 and gets articulation 50. Each is
// brought to the current version, and a range the working record lacks is
// the one of the track's type.
TEST_F(GeneratorPresets, AnOlderPresetIsReadByItsVersionsLength) {
  struct Case {
    uint16_t version;
    int32_t recordBytes;
    bool blocks;
  };
  for (const Case& c : {Case{256, 20, false}, Case{256, 20, true}, Case{258, 222, true}, Case{280, 278, true},
                        Case{289, 328, true}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << (c.blocks ? " with blocks" : ""));
    ReleaseGeneratorTestRecord();
    std::vector<uint8_t> bytes = OldRecord(c.version, c.recordBytes);
    if (c.blocks) bytes.insert(bytes.end(), {0, 0, 0, 2, 8, 9, 0, 0, 0, 0});
    ASSERT_EQ(ReadGeneratorPresetFile(Write("old.kca", bytes)), noErr);
    EXPECT_EQ(gGeneratorSettings.version, kGeneratorSettingsVersion);
    EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 77);
    if (c.version == 256) {
      EXPECT_EQ(uint32_t(gGeneratorSettings.allowedLengths), 0x0155u);
      EXPECT_EQ(int32_t(gGeneratorSettings.articulation), 50);
    }
    EXPECT_EQ(int32_t(gGeneratorSettings.insertLow), 48);
    EXPECT_EQ(int32_t(gGeneratorSettings.insertHigh), 127);
    if (c.blocks) {
      EXPECT_EQ(PresetHandleBytes(PresetLeadData()), (std::vector<uint8_t>{8, 9}));
    } else {
      EXPECT_EQ(PresetLeadData(), Handle(0));
    }
  }
}

// The insert range by track type: Keyboard 48..127, Bass one of 28..64 and
// 40..76, Guitar 40..76, Drums 48..116; a range already held is kept unless
// forced.
TEST_F(GeneratorPresets, TheInsertRangeFollowsTheTrackType) {
  struct Case {
    uint8_t type;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  SeedRandomFromFileTime(1.3e17);
  for (const Case& c : {Case{kTrackTypeKeyboard, {{48, 127}}}, Case{kTrackTypeBass, {{28, 64}, {40, 76}}},
                        Case{kTrackTypeGuitar, {{40, 76}}}, Case{kTrackTypeDrums, {{48, 116}}}}) {
    SCOPED_TRACE(int(c.type));
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int32_t i = 0; i < 64; ++i) {
      gGeneratorSettings.insertLow = 60;
      gGeneratorSettings.insertHigh = 70;
      DeriveInsertRange(c.type, false);
      EXPECT_EQ(int32_t(gGeneratorSettings.insertLow), 60);
      DeriveInsertRange(c.type, true);
      const std::pair<int32_t, int32_t> got{gGeneratorSettings.insertLow, gGeneratorSettings.insertHigh};
      EXPECT_NE(std::find(c.ranges.begin(), c.ranges.end(), got), c.ranges.end()) << got.first << ".." << got.second;
      if (std::find(seen.begin(), seen.end(), got) == seen.end()) seen.push_back(got);
    }
    EXPECT_EQ(seen.size(), c.ranges.size()) << "each range is drawn";
  }
}

// A damaged preset is refused naming the file; the working record, its
// lead data and its music code stay as they were.
TEST_F(GeneratorPresets, ADamagedPresetIsRefusedAndTheSettingsStay) {
  Fill();
  Handle music = 0;
  const uint8_t musicBytes[] = {7, 7};
  ASSERT_EQ(TbHandleFromBytes(musicBytes, &music, 2), noErr);
  gGeneratorSettings.musicCode = music;
  const GeneratorSettings before = gGeneratorSettings;
  std::vector<uint8_t> full = OldRecord(kGeneratorSettingsVersion, kGeneratorSettingsSize);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> leadPastEnd = full;
  leadPastEnd.insert(leadPastEnd.end(), {0, 0, 0, 9, 1, 2});
  std::vector<uint8_t> musicCountCut = full;
  musicCountCut.insert(musicCountCut.end(), {0, 0, 0, 1, 5, 0, 0});
  for (const Case& c : {Case{"shorter than any record", std::vector<uint8_t>(full.begin(), full.begin() + 12)},
                        Case{"a version before the oldest", OldRecord(255, kGeneratorSettingsSize)},
                        Case{"a version after the newest", OldRecord(291, kGeneratorSettingsSize)},
                        Case{"a record cut short", std::vector<uint8_t>(full.begin(), full.begin() + 300)},
                        Case{"the lead data past the end", leadPastEnd},
                        Case{"the music code's count cut", musicCountCut}}) {
    SCOPED_TRACE(c.what);
    MessageJournalClear();
    const std::string path = Write("damaged.kca", c.bytes);
    EXPECT_EQ(ReadGeneratorPresetFile(path), kErrRecordBadSize);
    EXPECT_EQ(std::memcmp(&gGeneratorSettings, &before, sizeof before), 0);
    EXPECT_EQ(PresetHandleBytes(gGeneratorSettings.musicCode), (std::vector<uint8_t>{7, 7}));
    const std::vector<std::string> texts = JournalTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
  }
}

// Loading keeps the song's own fields: the stored generation range, the
// link flag and the play flags; the lead's scale key is cleared.
TEST_F(GeneratorPresets, LoadingKeepsTheRangeTheLinkAndTheJamBit) {
  std::vector<uint8_t> bytes = OldRecord(kGeneratorSettingsVersion, kGeneratorSettingsSize);
  WriteBE32(bytes.data() + 210, 5000);
  WriteBE32(bytes.data() + 214, 9000);
  bytes[206] = 0;
  bytes[29] = 0;
  bytes[65] = 7;
  bytes.insert(bytes.end(), 8, 0);
  const std::string path = Write("load.kca", bytes);
  Fill();
  ASSERT_EQ(LoadGeneratorPresetFile(path), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 77) << "the preset's";
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 0x00012345);
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeEnd), 0x00054321);
  EXPECT_EQ(int32_t(gGeneratorSettings.linkFlag), 1);
  EXPECT_EQ(int32_t(gGeneratorSettings.flags29), 1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&gGeneratorSettings)[65], 0);
}

// "Save As...": the chooser opens on the generator presets' folder
// proposing the selected preset's name; what it writes is the preset file,
// and the file becomes the selected preset. Cancelled, nothing is written.
TEST_F(GeneratorPresets, SaveAsWritesThePresetChosenAndSelectsIt) {
  Fill();
  const auto saved = InstallSaveChooser();
  EXPECT_EQ(SavePresetAs(), kErrUserCanceled);
  const std::string path = folder_ + "/Chosen.kca";
  EXPECT_TRUE(ReadFileBytes(path).empty()) << "a cancelled chooser writes nothing";
  gSaveChooser.target = path;
  ASSERT_EQ(SavePresetAs(), noErr);
  const FileSpec spec = SpecOfPath(folder_ + "/Direct.kca");
  ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  EXPECT_EQ(Read(path), Read(folder_ + "/Direct.kca"));
  EXPECT_EQ(SelectedGeneratorPreset(), "Chosen");
  ASSERT_EQ(SavePresetAs(), noErr);
  ASSERT_EQ(LoadGeneratorPresetFile(folder_ + "/Direct.kca"), noErr);
  EXPECT_EQ(SelectedGeneratorPreset(), "Direct");
  ASSERT_EQ(SavePresetAs(), noErr);
  EXPECT_EQ(gSaveChooser.slots, (std::vector<int16_t>(4, kArtistPresetSlot)));
  EXPECT_EQ(gSaveChooser.proposed.size(), 4u);
  EXPECT_EQ(gSaveChooser.proposed[1], gSaveChooser.proposed[0]) << "nothing selected yet";
  EXPECT_EQ(gSaveChooser.proposed[2], "Chosen");
  EXPECT_EQ(gSaveChooser.proposed[3], "Direct");
  gUserInterface.ChooseFileToSave = saved;
}

// A write that fails keeps the preset it would have replaced whole.
TEST_F(GeneratorPresets, AFailedWriteKeepsTheOldPreset) {
  Fill();
  const FileSpec spec = SpecOfPath(folder_ + "/Kept.kca");
  const std::string path = StringFromPascal(spec.name);
  ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  const std::vector<uint8_t> old = Read(path);
  gGeneratorSettings.densityFrom = 99;
  InjectFileWriteFault(1, kErrDiskFull);
  EXPECT_EQ(WriteGeneratorPresetFile(&spec), kErrDiskFull);
  EXPECT_EQ(Read(path), old);
}

// The presets popup over a presets folder of files the program wrote, a
// preset whose name begins with the separator marker, a file that is no
// preset and a damaged one.
class GeneratorPresetsMenu : public GeneratorPresets {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "generator_presets_menu"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    GeneratorPresets::SetUp();
    gPresetRoot = folder_;
    presets_ = folder_ + "/" + StringFromPascal(kGeneratorPresetFolder);
    mkdir(presets_.c_str(), 0755);
    savedFolders_ = gPresetFolders.MakePresetFolderSpec;
    gPresetFolders.MakePresetFolderSpec = PresetFolder;
    menu_ = CreatePopupMenu();
  }
  void TearDown() override {
    DestroyMenu(menu_);
    gPresetFolders.MakePresetFolderSpec = savedFolders_;
    GeneratorPresets::TearDown();
  }
  static OSErr PresetFolder(FileSpec* out, ConstStringPtr subfolder) {
    *out = FileSpec{};
    PascalFromString(gPresetRoot + "/" + StringFromPascal(subfolder) + "/", out->name);
    return noErr;
  }
  // Writes the working settings with the density `density` as a preset.
  void Save(const std::string& name, uint16_t density) const {
    gGeneratorSettings.densityFrom = density;
    const FileSpec spec = SpecOfPath(presets_ + "/" + name);
    ASSERT_EQ(WriteGeneratorPresetFile(&spec), noErr);
  }
  struct Item {
    std::string text;
    bool checked, separator;
    bool operator==(const Item& o) const { return text == o.text && checked == o.checked && separator == o.separator; }
    friend void PrintTo(const Item& item, std::ostream* out) {
      *out << (item.separator ? "separator" : "\"" + item.text + "\"") << (item.checked ? " checked" : "");
    }
  };
  std::vector<Item> Items() const {
    std::vector<Item> items;
    for (int16_t item = 1; item <= GetMenuItemCount(menu_); ++item) {
      Str255 text;
      GetMenuItemPString(menu_, item, text);
      const UINT state = GetMenuState(menu_, UINT(item - 1), MF_BYPOSITION);
      items.push_back({StringFromPascal(text), (state & MF_CHECKED) != 0, (state & MF_SEPARATOR) != 0});
    }
    return items;
  }

  static inline int16_t resources_ = -1;
  static inline std::string gPresetRoot;
  std::string presets_;
  OSErr (*savedFolders_)(FileSpec*, ConstStringPtr) = nullptr;
  HMENU menu_ = 0;
};

// "Save As...", a separator, then the presets by name in name order with
// the selected one checked; a file that is no preset is not listed.
// Choosing one loads its settings (keeping the song's range) and checks it
// when the popup is built again.
TEST_F(GeneratorPresetsMenu, ListsThePresetsAndLoadsTheOneChosen) {
  Fill();
  Save("Bright.kca", 11);
  Save("-Dash.kca", 33);
  Save("Alpha.kca", 22);
  std::ofstream(presets_ + "/notes.txt") << "not a preset";
  const Item saveAs{"Save As...", false, false}, separator{"", false, true};
  EXPECT_EQ(BuildPresetsMenu(menu_, "Bright"), 3);
  EXPECT_EQ(Items(), (std::vector<Item>{saveAs, separator, {"-Dash", false, false}, {"Alpha", false, false},
                                        {"Bright", true, false}}));
  gGeneratorSettings.rangeStart = 480;
  ASSERT_EQ(LoadPreset(1), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 22);
  EXPECT_EQ(int32_t(gGeneratorSettings.rangeStart), 480) << "the song's range stays";
  EXPECT_EQ(SelectedGeneratorPreset(), "Alpha");
  ASSERT_EQ(LoadPreset(0), noErr);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
  EXPECT_EQ(BuildPresetsMenu(menu_, SelectedGeneratorPreset()), 3);
  EXPECT_EQ(Items(), (std::vector<Item>{saveAs, separator, {"-Dash", true, false}, {"Alpha", false, false},
                                        {"Bright", false, false}}));
  EXPECT_EQ(LoadPreset(3), kErrParam);
  EXPECT_EQ(LoadPreset(-1), kErrParam);
  EXPECT_EQ(int32_t(gGeneratorSettings.densityFrom), 33);
}

// A damaged preset in the folder is listed; choosing it, or a preset gone
// since the popup was built, is reported naming the file and changes
// neither the settings nor the selected preset.
TEST_F(GeneratorPresetsMenu, AChosenPresetThatCannotBeReadChangesNothing) {
  Fill();
  Save("Good.kca", 11);
  Save("Gone.kca", 22);
  Write(StringFromPascal(kGeneratorPresetFolder) + "/Damaged.kca", OldRecord(kGeneratorSettingsVersion, 300));
  ASSERT_EQ(BuildPresetsMenu(menu_, ""), 3);
  ASSERT_EQ(LoadPreset(2), noErr);
  ASSERT_EQ(SelectedGeneratorPreset(), "Good");
  std::remove((presets_ + "/Gone.kca").c_str());
  const GeneratorSettings before = gGeneratorSettings;
  for (int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    MessageJournalClear();
    EXPECT_NE(LoadPreset(index), noErr);
    EXPECT_EQ(std::memcmp(&gGeneratorSettings, &before, sizeof before), 0);
    EXPECT_EQ(SelectedGeneratorPreset(), "Good");
    const std::vector<std::string> texts = JournalTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(index == 0 ? "/Damaged.kca" : "/Gone.kca"), std::string::npos) << texts[0];
  }
}

}  // namespace
