// A song's audio file that moved, asked for as a user meets it: the
// question names the file; a folder chosen with "Set..." and "Keep
// Searching" finds it there and the entry reads the same samples as
// before; "Ignore" and "Unlink" leave the link broken (kept or dropped),
// an answer for all is not asked again, and a file of the same name but
// another length beside the song is not taken for it.
#include "audiofiles/missing_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "core/alias_records.h"
#include "core/user_feedback.h"
#include "docs/document_save_state.h"
#include "model/audio_records.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/win/choosers/common_dialogs.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/linked_test_files.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/missing_file_dialog.h"

namespace {

constexpr uint32_t kTakeFrames = 480;
constexpr uint16_t kTakeChannels = 2;
constexpr uint32_t kTakeRate = 44100;
constexpr uint16_t kTakeBits = 16;
constexpr uint16_t kTakeLinkBroken = kEntryLinkMissing | kEntryNoAliasMatch;

class MissingAudioFiles : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    song_ = MakeTestFolder("missing_song");
    moved_ = MakeTestFolder("missing_moved");
    std::remove((moved_ + "/take.wav").c_str());
    gDocumentSpec = SpecOfPath(song_ + "/song.bysq");
    SetAlternateSearchFolder("");
    WinSetChooserHook([this](const ChooserRequest& request, ChooserAnswer* answer) {
      EXPECT_EQ(request.kind, ChooserKind::kFolder);
      ++chooserRuns_;
      answer->chosen = true;
      answer->path = moved_;
      return true;
    });
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    ClearAudioFileTable();
    gDocumentSpec = FileSpec{};
    SetAlternateSearchFolder("");
    DialogFixture::TearDown();
  }

  // An entry checked against its file, which then moves to the other
  // folder: the stored song as it is read back.
  int32_t AddMovedEntry(const std::string& name) {
    const std::string path = song_ + "/" + name;
    WriteFileBytes(path, WaveBytes(kTakeFrames, kTakeChannels, kTakeRate, kTakeBits));
    const int32_t index = LinkCheckedAudioFile(path);
    EXPECT_EQ(std::rename(path.c_str(), (moved_ + "/" + name).c_str()), 0);
    return index;
  }

  // Every question asked is answered by the routine and its message kept.
  void Answer(std::function<int32_t(HWND)> answer) {
    AnswerLiveDialogs([this, answer](int32_t templateId, HWND dialog) {
      if (templateId != kMissingFileDialog) return int32_t(kItemOk);
      messages_.push_back(ItemText(dialog, kMissingMessage));
      return answer(dialog);
    });
  }

  static std::string AliasPath(int32_t index) {
    FileSpec spec{};
    bool moved = false;
    TbAliasResolve(nullptr, AudioFileEntryAt(index)->alias, &spec, &moved);
    return SpecPath(&spec);
  }

  std::string song_;
  std::string moved_;
  std::vector<std::string> messages_;
  int32_t chooserRuns_ = 0;
};

TEST_F(MissingAudioFiles, TheQuestionNamesTheFileAndSearchingTheChosenFolderFindsIt) {
  const int32_t index = AddMovedEntry("take.wav");
  std::string folderShown;
  Answer([&](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kMissingSetFolder, BN_CLICKED), 0);
    folderShown = ItemText(dialog, kMissingFolderText);
    return int32_t(kMissingKeepSearching);
  });
  bool changed = false;
  uint8_t answers = kMissingAsk;
  EXPECT_EQ(CheckAudioFileEntry(index, &changed, &answers), noErr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Cannot open Audio file '" + song_ + "/take.wav' because it cannot be found.");
  EXPECT_EQ(chooserRuns_, 1);
  EXPECT_NE(folderShown.find("missing_moved"), std::string::npos) << folderShown;

  // The entry reads the moved file: the same format, the same samples.
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  ASSERT_NE(entry->file, kNoNativeFile);
  EXPECT_EQ(entry->flags & kTakeLinkBroken, 0);
  EXPECT_EQ(entry->frames, kTakeFrames);
  EXPECT_EQ(entry->channels, kTakeChannels);
  EXPECT_EQ(entry->rate, float(kTakeRate));
  EXPECT_EQ(AliasPath(index), moved_ + "/take.wav");
  const std::string wave = WaveBytes(kTakeFrames, kTakeChannels, kTakeRate, kTakeBits);
  const size_t sampleBytes = size_t(kTakeFrames) * kTakeChannels * kTakeBits / 8;
  std::string read(sampleBytes, '\0');
  int32_t got = 0;
  ASSERT_EQ(NativeFileReadAt(entry->file, entry->dataOffset, read.data(), int32_t(sampleBytes), &got), noErr);
  EXPECT_EQ(read, wave.substr(wave.size() - sampleBytes));

  // Another song read later finds the file in the chosen folder unasked.
  messages_.clear();
  ClearAudioFileTable();
  const int32_t second = AddMovedEntry("second.wav");
  EXPECT_EQ(CheckAudioFileEntry(second, &changed, &answers), noErr);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(AliasPath(second), moved_ + "/second.wav");
}

// Skipping keeps the song's link (or drops it when unlinked): the entry
// stays closed and broken, and its regions play silence.
TEST_F(MissingAudioFiles, SkippingLeavesTheLinkBrokenAndAnAnswerForAllIsRemembered) {
  struct Case {
    const char* what;
    int32_t button;
    bool keepsAlias;
    size_t questions;  // for two missing files
  };
  const Case cases[] = {
      {"Ignore", kMissingIgnore, true, 2},
      {"Unlink", kMissingUnlink, false, 2},
      {"Ignore All", kMissingIgnoreAll, true, 1},
      {"Unlink All", kMissingUnlinkAll, false, 1},
      {"Keep Searching where the file is not, the warning closed with OK", kMissingKeepSearching, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearAudioFileTable();
    messages_.clear();
    const int32_t first = AddMovedEntry(std::string("a_") + std::to_string(c.button) + ".wav");
    const int32_t second = AddMovedEntry(std::string("b_") + std::to_string(c.button) + ".wav");
    Answer([&](HWND) { return c.button; });
    uint8_t answers = kMissingAsk;
    for (const int32_t index : {first, second}) {
      bool changed = false;
      EXPECT_EQ(CheckAudioFileEntry(index, &changed, &answers), kErrFileNotFound);
      EXPECT_TRUE(changed);
      const AudioFileEntry* entry = AudioFileEntryAt(index);
      EXPECT_EQ(entry->file, kNoNativeFile);
      EXPECT_EQ(entry->flags & kTakeLinkBroken, kTakeLinkBroken);
      EXPECT_EQ(entry->alias != 0, c.keepsAlias);
    }
    EXPECT_EQ(messages_.size(), c.questions);
    EXPECT_EQ(chooserRuns_, 0);
  }
}

// A file of the moved one's name beside the song but of another length is
// another file: it is not taken, and the user is asked.
TEST_F(MissingAudioFiles, AFileOfTheSameNameButAnotherLengthIsNotTaken) {
  const int32_t index = AddMovedEntry("take.wav");
  SetAlternateSearchFolder(moved_);
  WriteFileBytes(moved_ + "/take.wav", WaveBytes(kTakeFrames * 2, kTakeChannels, kTakeRate, kTakeBits));
  Answer([](HWND) { return int32_t(kMissingIgnore); });
  bool changed = false;
  uint8_t answers = kMissingAsk;
  EXPECT_EQ(CheckAudioFileEntry(index, &changed, &answers), kErrFileNotFound);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(AudioFileEntryAt(index)->file, kNoNativeFile);
}

// A link record that is no link at all (a damaged song) is no file to ask
// for: the song is named as damaged, the link stays broken, nothing is
// asked.
TEST_F(MissingAudioFiles, ADamagedLinkRecordNamesTheSongAndAsksNothing) {
  int32_t index = -1;
  ASSERT_EQ(AppendAudioFileEntry(&index), noErr);
  gAudioFileCount = index + 1;
  const std::string garbage = "\x01\x02 not a link record \xff";
  Handle alias = 0;
  ASSERT_EQ(TbHandleFromBytes(garbage.data(), &alias, int32_t(garbage.size())), noErr);
  AudioFileEntryAt(index)->alias = alias;
  static std::vector<std::pair<OSErr, std::string>> reports;
  reports.clear();
  const auto savedReport = gUserFeedback.Report;
  gUserFeedback.Report = [](const ErrorReport& report) {
    reports.emplace_back(report.status, report.file != nullptr ? SpecPath(report.file) : std::string());
  };
  Answer([](HWND) { return int32_t(kMissingKeepSearching); });
  bool changed = false;
  uint8_t answers = kMissingAsk;
  EXPECT_EQ(CheckAudioFileEntry(index, &changed, &answers), kErrFileNotFound);
  gUserFeedback.Report = savedReport;
  EXPECT_TRUE(changed);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(AudioFileEntryAt(index)->flags & kTakeLinkBroken, kTakeLinkBroken);
  EXPECT_EQ(reports, (std::vector<std::pair<OSErr, std::string>>{{kErrRecordBadSize, song_ + "/song.bysq"}}));
}

}  // namespace
