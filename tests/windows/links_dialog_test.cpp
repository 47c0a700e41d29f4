// The Links dialog as a user meets it: the list shows each linked file with
// its protection and uses, a selected row shows where the file is, its
// format, size and times; "Change..." takes a file of the same format and
// refuses another with the formats named; "Rename" moves the file to the
// name typed over its row and the entry follows it; "Show" hands the file
// to the file manager. Sizes read as whole megabytes with tenths, whole
// kilobytes or bytes.
#include "windows/links_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/linked_files.h"
#include "core/alias_records.h"
#include "core/standin_user_feedback.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/win/choosers/common_dialogs.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/linked_test_files.h"
#include "tests/support/list_view_cells.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/name_editor_input.h"
#include "tests/support/shown_folders.h"

namespace {

constexpr uint32_t kLinkFrames = 480;
constexpr uint16_t kLinkChannels = 2;
constexpr uint32_t kLinkRate = 44100;
constexpr uint16_t kLinkBits = 16;

class LinksDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    folder_ = MakeTestFolder("links_dialog");
    for (const char* name : {"drums.wav", "bass.wav", "other.wav", "slow.wav", "kick.wav"}) {
      std::remove((folder_ + "/" + name).c_str());
    }
    gDocumentDirty = 0;
    RecordShownFolders();
  }
  void TearDown() override {
    SetDesktopOpener(nullptr);
    WinSetChooserHook(nullptr);
    ClearAudioFileTable();
    gDocumentDirty = 0;
    DialogFixture::TearDown();
  }

  // An entry of the table on a new WAVE file of the folder, checked.
  int32_t AddEntry(const std::string& name, uint32_t useCount, uint32_t rate = kLinkRate) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, WaveBytes(kLinkFrames, kLinkChannels, rate, kLinkBits));
    const int32_t index = LinkCheckedAudioFile(path);
    AudioFileEntryAt(index)->useCount = useCount;
    return index;
  }

  static std::string AliasPath(int32_t index) {
    FileSpec spec{};
    bool moved = false;
    TbAliasResolve(nullptr, AudioFileEntryAt(index)->alias, &spec, &moved);
    return SpecPath(&spec);
  }

  // The text the list shows in a cell, asked as the list view asks.
  static std::string Cell(HWND dialog, int32_t row, int32_t column) {
    return ListViewCellAsked(dialog, kLinksList, row, column);
  }

  static void Select(HWND dialog, int32_t row) {
    LVITEM item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(GetDlgItem(dialog, kLinksList), LVM_SETITEMSTATE, WPARAM(row), LPARAM(&item));
  }

  static void Press(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0); }

  void ChooseFile(const std::string& path) {
    WinSetChooserHook([path](const ChooserRequest& request, ChooserAnswer* answer) {
      EXPECT_EQ(request.kind, ChooserKind::kOpenFile);
      answer->chosen = true;
      answer->path = path;
      return true;
    });
  }

  std::string folder_;
};

TEST(LinkedFileSizes, ReadAsMegabytesWithTenthsKilobytesOrBytes) {
  constexpr int64_t kMegabyte = 1024 * 1024;
  const struct {
    int64_t bytes;
    const char* shown;
  } cases[] = {
      {kMegabyte * 3 / 2, "1.5MB"}, {kMegabyte, "1024KB"},        {900, "900"},
      {1024, "1024"},               {1025, "1KB"},                {kMegabyte * 3, "3MB"},
      {kMegabyte * 2 + kMegabyte / 20, "2MB"},                    {kMegabyte * 2 + kMegabyte * 19 / 20, "2.9MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.shown) << c.bytes;
}

// Every linked file is a row; a broken link says its file is missing; the
// menus count the rows.
TEST_F(LinksDialog, TheListAndTheSelectedRowsDetailsDescribeEachLinkedFile) {
  AddEntry("drums.wav", 3);
  const int32_t bass = AddEntry("bass.wav", 1);
  AudioFileEntryAt(bass)->flags |= kEntryDeletable;
  const int32_t gone = AddEntry("other.wav", 0);
  std::remove((folder_ + "/other.wav").c_str());
  ClearAudioFileEntry(gone);
  ASSERT_EQ(CountLinkedFiles(), 3);

  FileInfo info{};
  const FileSpec drums = SpecOfPath(folder_ + "/drums.wav");
  ASSERT_EQ(TbFileInfoGet(&drums, &info), noErr);
  struct Row {
    std::string lock, file, uses;
  };
  std::vector<Row> rows;
  std::vector<std::string> first, third;
  AnswerLiveDialog(kLinksDialog, [&](HWND dialog) {
    for (int32_t row = 0; row < 3; ++row) {
      rows.push_back({Cell(dialog, row, kLinksLockColumn), Cell(dialog, row, kLinksFileColumn),
                      Cell(dialog, row, kLinksUsesColumn)});
    }
    for (int32_t item : {kLinksWhere, kLinksFormat, kLinksSize, kLinksCreated, kLinksModified}) {
      first.push_back(ItemText(dialog, item));
    }
    Select(dialog, 2);
    for (int32_t item : {kLinksWhere, kLinksFormat, kLinksSize}) third.push_back(ItemText(dialog, item));
    return int32_t(kItemCancel);
  });
  RunLinksDialog(CountLinkedFiles());

  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].lock, "Protected");
  EXPECT_EQ(rows[0].file, folder_ + "/drums.wav");
  EXPECT_EQ(rows[0].uses, "3");
  EXPECT_EQ(rows[1].lock, "Deleteable");
  EXPECT_EQ(rows[1].uses, "1");
  EXPECT_EQ(rows[2].file, folder_ + "/other.wav");
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0], folder_);
  EXPECT_EQ(first[1], std::to_string(kLinkRate) + " Hz, 16 bits,  stereo.");
  EXPECT_EQ(first[2], std::to_string(info.size / 1024) + "KB");
  EXPECT_FALSE(first[4].empty());
  EXPECT_EQ(third, (std::vector<std::string>{" (File is missing)", "", ""}));
  EXPECT_EQ(gDocumentDirty, 0);
}

// A replacement of another format is refused with both formats named and
// changes nothing; one of the same format takes the entry's place.
TEST_F(LinksDialog, ChangeTakesOnlyAFileOfTheSameFormat) {
  const int32_t index = AddEntry("drums.wav", 1);
  AddEntry("slow.wav", 0, kLinkRate / 2);
  AddEntry("kick.wav", 0);
  ClearKeptFeedback();
  AnswerLiveDialog(kLinksDialog, [&](HWND dialog) {
    ChooseFile(folder_ + "/slow.wav");
    Press(dialog, kLinksChange);
    return int32_t(kItemOk);
  });
  RunLinksDialog(CountLinkedFiles());
  // The refusal is asked as alert 520 with the text in its first place.
  const KeptQuestion& asked = LastKeptQuestion();
  ASSERT_EQ(asked.count, 1u);
  EXPECT_EQ(asked.alertId, 520);
  const std::string refusal(reinterpret_cast<const char*>(asked.params[0] + 1), asked.params[0][0]);
  EXPECT_NE(refusal.find("Original rate = 44100.000000"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("New rate = 22050.000000"), std::string::npos) << refusal;
  EXPECT_EQ(AliasPath(index), folder_ + "/drums.wav");
  EXPECT_EQ(AudioFileEntryAt(index)->flags & kEntryLinkChanged, 0);
  EXPECT_EQ(gDocumentDirty, 0);

  std::string where;
  AnswerLiveDialog(kLinksDialog, [&](HWND dialog) {
    ChooseFile(folder_ + "/kick.wav");
    Press(dialog, kLinksChange);
    where = Cell(dialog, 0, kLinksFileColumn);
    return int32_t(kItemOk);
  });
  RunLinksDialog(CountLinkedFiles());
  EXPECT_EQ(where, folder_ + "/kick.wav");
  EXPECT_EQ(AliasPath(index), folder_ + "/kick.wav");
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  EXPECT_NE(entry->file, kNoNativeFile);
  EXPECT_EQ(entry->flags & kEntryLinkChanged, kEntryLinkChanged);
  EXPECT_EQ(gDocumentDirty, 1);
}

// The name typed over the row moves the file in its folder and the entry
// follows; a name taken by another file moves nothing.
TEST_F(LinksDialog, RenameMovesTheFileToTheNameTypedAndShowHandsItOn) {
  const int32_t index = AddEntry("drums.wav", 1);
  AddEntry("bass.wav", 1);
  AnswerLiveDialog(kLinksDialog, [&](HWND dialog) {
    UserInput().Type("kick.wav").Key(VK_RETURN);
    Press(dialog, kLinksRename);
    return int32_t(kItemOk);
  });
  RunLinksDialog(CountLinkedFiles());
  EXPECT_EQ(AliasPath(index), folder_ + "/kick.wav");
  EXPECT_EQ(NativeFileExists((folder_ + "/kick.wav").c_str()), noErr);
  EXPECT_NE(NativeFileExists((folder_ + "/drums.wav").c_str()), noErr);
  EXPECT_NE(AudioFileEntryAt(index)->file, kNoNativeFile);
  EXPECT_EQ(gDocumentDirty, 1);

  // bass.wav is taken: the file stays where it is, the entry on it, and the
  // song is not changed.
  gDocumentDirty = 0;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kLinksDialog) return int32_t(kItemOk);
    UserInput().Type("bass.wav").Key(VK_RETURN);
    Press(dialog, kLinksRename);
    return int32_t(kItemCancel);
  });
  RunLinksDialog(CountLinkedFiles());
  EXPECT_EQ(AliasPath(index), folder_ + "/kick.wav");
  EXPECT_EQ(NativeFileExists((folder_ + "/kick.wav").c_str()), noErr);
  EXPECT_EQ(ReadFileBytes(folder_ + "/bass.wav"), WaveBytes(kLinkFrames, kLinkChannels, kLinkRate, kLinkBits));
  EXPECT_NE(AudioFileEntryAt(index)->file, kNoNativeFile);
  EXPECT_EQ(gDocumentDirty, 0);

  // Show hands the selected row's file on.
  AnswerLiveDialog(kLinksDialog, [&](HWND dialog) {
    Select(dialog, 1);
    Press(dialog, kLinksShow);
    return int32_t(kItemCancel);
  });
  RunLinksDialog(CountLinkedFiles());
  EXPECT_EQ(PathsShownInExplorer(), std::vector<std::string>{folder_}) << "the folder holding the file";
}

}  // namespace
