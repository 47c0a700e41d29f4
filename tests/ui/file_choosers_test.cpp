// The choosers with their remembered folders: the title and start folder of
// each purpose, where a choice is remembered, the preset folders of a run's
// first choice, folders with their trailing separator, what a cancel leaves,
// and the stored record across a restart. The chooser hook answers in place
// of the user.
#include "ui/file_choosers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "midi/files/preferences_file.h"
#include "platform/resources.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/dialog_fixture.h"

namespace fs = std::filesystem;

namespace {

class FileChoosers : public DialogFixture {
 protected:
  // The preferences' interlock is machine-wide: this process keeps its own.
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    const std::string locks = MakeTestFolder("file_chooser_locks");
    setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  }
  void SetUp() override {
    DialogFixture::SetUp();
    folder_ = MakeTestFolder("file_choosers");
    for (auto& slot : gRememberedFolders) slot.reset();
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    for (auto& slot : gRememberedFolders) slot.reset();
    DialogFixture::TearDown();
  }
  // Answers every chooser with the path (empty: cancel), keeping the request.
  void Answer(const std::string& path, uint32_t filterIndex = 0) {
    WinSetChooserHook([this, path, filterIndex](const ChooserRequest& request, ChooserAnswer* answer) {
      asked_.push_back(request);
      EXPECT_EQ(gModalActive, 1);
      answer->chosen = !path.empty();
      answer->path = path;
      answer->filterIndex = filterIndex;
      return true;
    });
  }
  std::string Slot(int16_t slot) const {
    return gRememberedFolders[size_t(slot)] ? Text(gRememberedFolders[size_t(slot)]->name) : "(empty)";
  }
  std::string Make(const std::string& name) {
    fs::create_directories(folder_ + "/" + name);
    return folder_ + "/" + name;
  }
  std::string folder_;
  std::vector<ChooserRequest> asked_;
};

const OSType kAnyFile[] = {FourCC("****")};

OSErr Remember(const std::string& path, int16_t slot) {
  const FileSpec spec = SpecOfPath(path);
  return SetRememberedFolder(&spec, slot);
}

TEST_F(FileChoosers, EachPurposeHasItsTitleAndStartsWhereItsLastChoiceWas) {
  struct Case {
    int16_t slot;
    const char* file;
    const char* title;
    int16_t remembered;  // the slot that keeps the choice
  };
  const Case cases[] = {
      {4, "a/Take.wav", "Import Audio", 4},
      {5, "b/Tune.mid", "Import MIDI File", 5},
      {2, "c/lame_enc.so", "Find LAME Encoding DLL", 2},
      {0, "d/Any.txt", "Open", 0},  // no title of ours: the system's own
      {1, "e/Song.bysq", "Open", 1},
      {1, "f/Tune.mid", "Open", 5},    // a MIDI file chosen to open: its folder is the MIDI files'
      {1, "g/Pack.bndl", "Open", 12},  // a bundle: the bundles'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder_ + "/" + c.file;
    Make(fs::path(c.file).parent_path());
    WriteFileBytes(path, "x");
    const std::string before = Slot(c.slot);
    asked_.clear();
    Answer(path);
    FileReply reply{};
    ASSERT_EQ(ChooseFileToOpen(kAnyFile, 1, &reply, c.slot), noErr);
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(Text(reply.spec.name), path);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].kind, ChooserKind::kOpenFile);
    EXPECT_EQ(asked_[0].title, c.title);
    EXPECT_EQ(Slot(c.remembered), path);
    if (c.remembered != c.slot) EXPECT_EQ(Slot(c.slot), before);

    // The next choice for the same purpose starts in that folder.
    asked_.clear();
    Answer("");
    ChooseFileToOpen(kAnyFile, 1, &reply, c.remembered);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].initialFolder, fs::path(path).parent_path().string());
  }
}

// The presets folder is the windows' to name; here it is a test folder.
std::string gTestPresets;
OSErr TestPresetFolder(FileSpec* out, ConstStringPtr subfolder) {
  std::string path = gTestPresets;
  if (subfolder != nullptr) path += "/" + Text(subfolder) + "/";
  return TbPathToFileSpec(path.c_str(), out);
}

TEST_F(FileChoosers, PresetsStartInTheirPresetFolderOnceARun) {
  const auto savedFolders = gPresetFolders.MakePresetFolderSpec;
  gPresetFolders.MakePresetFolderSpec = TestPresetFolder;
  gTestPresets = MakeTestFolder("file_choosers_presets");
  FileSpec presets{};
  ASSERT_EQ(TestPresetFolder(&presets, nullptr), noErr);
  const std::string arpeggiator = Text(presets.name) + "/Real Time Arp Presets";
  const std::string artist = Text(presets.name) + "/Cadrille Presets";
  fs::create_directories(arpeggiator);
  fs::create_directories(artist);
  const std::string elsewhere = Make("mine");
  WriteFileBytes(elsewhere + "/Fast.krt", "x");
  const OSType arpeggiatorTypes[] = {FourCC("KRT ")};

  Answer(elsewhere + "/Fast.krt");
  FileReply reply{};
  ChooseFileToOpen(arpeggiatorTypes, 1, &reply, kPresetFolderSlot);
  ChooseFileToOpen(arpeggiatorTypes, 1, &reply, kPresetFolderSlot);
  ChooseFileToOpen(kAnyFile, 1, &reply, kPresetFolderSlot);  // other presets: the presets folder itself
  reply.spec.name[0] = 0;
  ChooseFileToOpen(kAnyFile, 1, &reply, kArtistPresetSlot);
  ChooseFileToOpen(kAnyFile, 1, &reply, kArtistPresetSlot);
  ASSERT_EQ(asked_.size(), 5u);
  EXPECT_EQ(asked_[0].initialFolder, arpeggiator);
  EXPECT_EQ(asked_[1].initialFolder, elsewhere);
  EXPECT_EQ(asked_[2].initialFolder, Text(presets.name));
  EXPECT_EQ(asked_[3].initialFolder, artist);
  EXPECT_EQ(asked_[4].initialFolder, elsewhere);
  gPresetFolders.MakePresetFolderSpec = savedFolders;
}

OSErr WriteNothing(FileReply* reply, uint8_t* context) {
  EXPECT_EQ(reply->good, 1);
  return OSErr(40 + context[0]);
}

TEST_F(FileChoosers, SavingRemembersTheFolderAndACancelChangesNothing) {
  const std::string songs = Make("songs");
  const OSType types[] = {FourCC("BYSQ"), FourCC("BSEQ")};
  const auto name = P("Tune.bysq");
  FileReply reply{};
  uint8_t context = 9;

  Answer(songs + "/Tune.ksd", 2);
  EXPECT_EQ(ChooseFileToSave(types, 2, 8, name.data(), &reply, nullptr, 9, WriteNothing, &context), 40);
  EXPECT_EQ(context, 0);  // the stationery filter, not the first type
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].kind, ChooserKind::kSaveFile);
  EXPECT_EQ(asked_[0].title, "Save Kestel Document as:");
  EXPECT_EQ(asked_[0].defaultName, "Tune.bysq");
  EXPECT_EQ(Slot(9), songs + "/Tune.ksd");

  Answer(songs + "/Other.bysq", 1);
  EXPECT_EQ(ChooseFileToSave(types, 2, 8, name.data(), &reply, nullptr, 9, WriteNothing, &context), 41);
  EXPECT_EQ(asked_.back().initialFolder, songs);

  // A start spec wins over the slot; a cancel keeps the slot, the context
  // and the save routine untouched.
  const std::string other = Make("other");
  const FileSpec start = SpecOfPath(other + "/Old.bysq");
  Answer("");
  context = 9;
  gModalActive = 0;
  EXPECT_EQ(ChooseFileToSave(types, 2, 8, name.data(), &reply, &start, 9, WriteNothing, &context), kErrUserCanceled);
  EXPECT_EQ(asked_.back().initialFolder, other);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(context, 9);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_EQ(Slot(9), songs + "/Other.bysq");

  // The document's save chooser goes through the user interface's record.
  EXPECT_EQ(gUserInterface.ChooseFileToSave, &ChooseFileToSave);
  EXPECT_EQ(gUserInterface.ChooseFileToOpen, &ChooseFileToOpen);
  EXPECT_EQ(gUserInterface.ChooseFolderDialog, &ChooseFolderDialog);
}

TEST_F(FileChoosers, FoldersEndInASeparatorWhenItFitsOnBothSystemPaths) {
  const std::string plugins = Make("plugins");
  const std::string audio = Make("audio");
  // Paths of 254 and 255 bytes: a spec holds 255.
  const std::string deep = folder_ + "/" + std::string(254 - folder_.size(), 'd');
  const std::string almost = deep.substr(0, 254);
  struct Case {
    int16_t osVersion;
    int16_t slot;
    std::string chosen;
    std::string title;
    std::string stored;
  };
  const Case cases[] = {
      {0xA0, kPluginFolderSlot, plugins, "Select VST Plug-ins Path", plugins + "/"},
      {0xA0, kAudioFolderSlot, audio + "/", "Specify default folder for (temporary) audio and video files", audio + "/"},
      {0x51, kAudioFolderSlot, audio, "Specify default folder for (temporary) audio and video files", audio + "/"},
      {0xA0, 16, almost, "Specify location to scan for Jukebox files", almost + "/"},
      {0xA0, 16, deep.substr(0, 255), "Specify location to scan for Jukebox files", deep.substr(0, 255)},
  };
  const int16_t savedVersion = gOsVersion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    gOsVersion = c.osVersion;
    asked_.clear();
    Answer(c.chosen);
    FileReply reply{};
    EXPECT_EQ(ChooseFolderDialog(&reply, c.slot), noErr);
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(Text(reply.spec.name), c.stored);
    EXPECT_EQ(Slot(c.slot), c.stored);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].kind, ChooserKind::kFolder);
    EXPECT_EQ(asked_[0].title, c.title);
    EXPECT_EQ(gModalActive, 0);
  }

  // A folder no spec can hold is refused and not remembered.
  asked_.clear();
  Answer(deep + "e");
  FileReply tooLong{};
  EXPECT_EQ(ChooseFolderDialog(&tooLong, 16), kErrPathTooLong);
  EXPECT_EQ(tooLong.good, 0);
  EXPECT_EQ(Slot(16), deep);

  // Both forms start in the slot's folder; a cancel keeps it, and only the
  // older form reports the cancel.
  for (int16_t version : {int16_t(0xA0), int16_t(0x51)}) {
    gOsVersion = version;
    asked_.clear();
    Answer("");
    FileReply reply{};
    reply.good = 1;
    EXPECT_EQ(ChooseFolderDialog(&reply, kAudioFolderSlot), version == 0x51 ? kErrUnimplemented : noErr);
    EXPECT_EQ(reply.good, 0);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].initialFolder, audio);
    EXPECT_EQ(Slot(kAudioFolderSlot), audio + "/");
  }
  gOsVersion = savedVersion;
}

// Walks into the first folder shown and chooses it, once the chooser is up.
void OpenFirstFolderAndChoose(HWND, UINT, uintptr_t timer, uint32_t) {
  KillTimer(0, timer);
  const HWND dialog = GetActiveWindow();
  ChooserScript script;
  script.ClickRow(dialog, kChooserListId, 0, true);
  script.Key(VK_RETURN);
  script.Key(VK_ESCAPE);  // ends a chooser that failed to
}

TEST_F(FileChoosers, TheFolderChooserRunsForRealFromTheRememberedFolder) {
  const std::string audio = Make("audio");
  Make("audio/Takes");
  Remember(audio + "/", kAudioFolderSlot);
  SetTimer(0, 0, 10, OpenFirstFolderAndChoose);
  FileReply reply{};
  EXPECT_EQ(ChooseFolderDialog(&reply, kAudioFolderSlot), noErr);
  EXPECT_EQ(reply.good, 1);
  EXPECT_EQ(Text(reply.spec.name), audio + "/Takes/");
  EXPECT_EQ(Slot(kAudioFolderSlot), audio + "/Takes/");
  EXPECT_EQ(gModalActive, 0);
}

TEST_F(FileChoosers, RememberedFoldersSurviveARestartAndADamagedRecordGivesNone) {
  ASSERT_EQ(Remember(folder_ + "/one/", 1), noErr);
  EXPECT_EQ(Remember(folder_ + "/none/", 23), kErrParam);
  EXPECT_EQ(Remember(folder_ + "/none/", -1), kErrParam);
  Remember(folder_ + "/last/", 22);

  const ResFileRef before = TbResourceFileCurrent();
  ClosePreferencesResources();
  ASSERT_EQ(SaveRememberedFolders(), noErr);  // opens the preferences when needed
  Remember(folder_ + "/changed/", 1);
  ASSERT_EQ(SaveRememberedFolders(), noErr);  // a second save replaces the record
  EXPECT_EQ(TbResourceFileCurrent(), before);

  // The next run: the preferences reader brings the folders back.
  ClosePreferencesResources();
  for (auto& slot : gRememberedFolders) slot.reset();
  uint16_t version = 0;
  ReadPreferences(&version);
  ClosePreferencesResources();
  TbResourceFileUse(before);
  for (int16_t slot = 0; slot < kRememberedFolderCount; ++slot) {
    const std::string expected = slot == 1 ? folder_ + "/changed/" : slot == 22 ? folder_ + "/last/" : "(empty)";
    EXPECT_EQ(Slot(slot), expected) << slot;
  }

  // Records of other sizes: whole entries fill their slots, anything else none.
  struct Case {
    int32_t size;
    int16_t filled;  // slots 0..filled-1 set
  };
  const Case cases[] = {{10 * 262, 10}, {6026, 23}, {6026 + 262, 23}, {1000, 0}, {261, 0}, {0, 0}};
  for (const Case& c : cases) {
    for (auto& slot : gRememberedFolders) slot.reset();
    std::vector<uint8_t> record(size_t(c.size), 0);
    for (int32_t entry = 0; entry + 262 <= c.size; entry += 262) {
      const FileSpec spec = SpecOfPath(folder_ + "/" + std::to_string(entry / 262) + "/");
      std::memcpy(record.data() + entry, &spec, sizeof spec);
    }
    ReadRememberedFoldersRecord(record.data(), c.size);
    for (int16_t slot = 0; slot < kRememberedFolderCount; ++slot)
      EXPECT_EQ(Slot(slot) != "(empty)", slot < c.filled) << c.size << " slot " << slot;
  }

  // The record written holds each slot in place, an empty one all zero.
  for (auto& slot : gRememberedFolders) slot.reset();
  Remember(folder_ + "/two/", 2);
  std::vector<uint8_t> written(kRememberedFoldersSize, 0xEE);
  WriteRememberedFoldersRecord(written.data());
  FileSpec second;
  std::memcpy(&second, written.data() + 2 * 262, sizeof second);
  EXPECT_EQ(Text(second.name), folder_ + "/two/");
  EXPECT_EQ(std::count(written.begin(), written.begin() + 2 * 262, 0), 2 * 262);
  EXPECT_EQ(std::count(written.begin() + 3 * 262, written.end(), 0), kRememberedFoldersSize - 3 * 262);
}

}  // namespace
