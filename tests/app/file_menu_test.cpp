// The File menu on a real document: Save As writes the song where the
// chooser says, Revert reads it back after asking (and keeps the changes
// when the answer is no), New leaves an untitled document, Open reads the
// file the chooser gives through the program's opener, and Save writes
// over the document's own file; Open's chooser lists the files of each of
// its types by their real names. A recent list's submenu shows its entries.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/file_opening.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_states.h"
#include "core/message_journal.h"
#include "docs/companion_files.h"
#include "docs/document_save_state.h"
#include "docs/recent_files.h"
#include "midi/playback/section_view_hooks.h"
#include "midi/playback/song_position.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/choosers/common_dialogs.h"
#include "tests/docs/document_test_song.h"
#include "tests/support/feedback_answers.h"
#include "ui/file_choosers.h"
#include "ui/modal_dialogs.h"
#include "ui/wiring.h"

namespace {

// The File menu's command ids.
constexpr UINT kNew = 1000, kOpen = 1001, kSave = 1005, kSaveAs = 1006, kRevert = 1009;
constexpr int32_t kRevertAlert = 535, kRevertYes = 2, kRevertNo = 1;

OSErr Choose(UINT id) {
  const MenuCommandRow* row = FindMenuCommandRow(id);
  return row != nullptr ? RunMenuCommand(*row) : kErrNotHandled;
}

class FileMenu : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    std::memcpy(savedAppName_, gAppName, sizeof savedAppName_);
    std::strcpy(gAppName, "Kestel");
    savedUserInterface_ = gUserInterface;
    savedSectionView_ = gSectionView;
    savedOpener_ = gProgram.OpenOrDeferFile;
    WireUi();
    gProgram.OpenOrDeferFile = OpenOrDeferFile;
    folder_ = MakeTestFolder("file_menu");
    path_ = folder_ + "/Song.bysq";
    gSaveReply = FileReply{};
    gDocumentSpec = FileSpec{};
    gModalActive = 0;
    WinSetModalHook([this](const ModalRequest& request, intptr_t* answer) {
      *answer = request.templateId == kRevertAlert ? revertAnswer_ : kItemOk;
      return true;
    });
    WinSetChooserHook([this](const ChooserRequest&, ChooserAnswer* answer) {
      ++choosersShown_;
      answer->chosen = true;
      answer->path = path_;
      return true;
    });
    BuildSong();
    gDocumentDirty = 1;
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    gUserInterface = savedUserInterface_;
    gSectionView = savedSectionView_;
    gProgram.OpenOrDeferFile = savedOpener_;
    std::memcpy(gAppName, savedAppName_, sizeof savedAppName_);
    DocumentSong::TearDown();
  }
  // The last part of the save target's path.
  static std::string SaveName() {
    const std::string path(reinterpret_cast<const char*>(gSaveSpec.name + 1), gSaveSpec.name[0]);
    return path.substr(path.find_last_of('/') + 1);
  }

  char savedAppName_[32];
  UserInterfaceHooks savedUserInterface_{};
  SectionViewHooks savedSectionView_{};
  decltype(gProgram.OpenOrDeferFile) savedOpener_ = nullptr;
  std::string folder_, path_;
  int32_t revertAnswer_ = kRevertYes;
  int32_t choosersShown_ = 0;
};

TEST_F(FileMenu, SaveAsRevertNewOpenAndSaveWorkOnTheDocumentsFile) {
  // Save As: the file the chooser names, written whole; the document is clean.
  ASSERT_EQ(Choose(kSaveAs), noErr);
  EXPECT_EQ(choosersShown_, 1);
  EXPECT_EQ(SaveName(), "Song.bysq");
  EXPECT_EQ(gDocumentDirty, 0);
  const std::vector<uint8_t> written = FileBytes(path_);
  ASSERT_FALSE(written.empty());
  // The song as a revert leaves it: read back with its start section active.
  Choose(kRevert);
  const std::string song = Dump();

  // Revert answered no keeps the change; answered yes reads the file back.
  gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize + 1);
  gDocumentDirty = 1;
  const std::string changed = Dump();
  ASSERT_NE(changed, song);
  revertAnswer_ = kRevertNo;
  Choose(kRevert);
  EXPECT_EQ(Dump(), changed);
  revertAnswer_ = kRevertYes;
  Choose(kRevert);
  EXPECT_EQ(Dump(), song);
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_EQ(SaveName(), "Song.bysq");

  // New: an untitled document, which Revert leaves alone.
  Choose(kNew);
  EXPECT_EQ(gSaveSpec.name[0], 0);
  EXPECT_EQ(gDocumentDirty, 0);

  // Open: the chooser's file, read as the document reader reads it, with
  // its start section activated.
  gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize + 1);
  const std::string beforeOpen = Dump();
  // Revert's questions went through the real alert, which journals them.
  EXPECT_EQ(Messages(), std::vector<std::string>(3, "Are you sure you want to discard changes to \"Song.bysq\"?"));
  MessageJournalClear();
  choosersShown_ = 0;
  Choose(kOpen);
  EXPECT_EQ(choosersShown_, 1);
  EXPECT_EQ(gPendingOpen.status, noErr);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(SaveName(), "Song.bysq");
  const std::string opened = Dump();
  EXPECT_NE(opened, beforeOpen);
  ReadFrom(path_);
  ActivateStartSection(true);
  EXPECT_EQ(opened, Dump());

  // Save: over the document's own file, without asking for one.
  gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize + 1);
  gDocumentDirty = 1;
  const std::string saved = Dump();
  choosersShown_ = 0;
  Choose(kSave);
  EXPECT_EQ(choosersShown_, 0);
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_NE(FileBytes(path_), written);
  ReadFrom(path_);
  EXPECT_EQ(Dump(), saved);
}

// An entry of the recent documents opens its song as File > Open does: the
// undo history starts empty and the song's start section is active.
TEST_F(FileMenu, ARecentDocumentOpensWithNoUndoHistoryAndItsStartSection) {
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  ASSERT_EQ(Choose(kSaveAs), noErr);
  ASSERT_NE(GetRecentEntry(kRecentDocuments, 0), nullptr);
  const FileSpec& entry = GetRecentEntry(kRecentDocuments, 0)->spec;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]), path_);
  ReadFrom(path_);
  ActivateStartSection(true);
  const std::string song = Dump();
  RunUndoable([] {
    SetUndoKindInsert();
    gDocHeader.listFontSize = uint16_t(gDocHeader.listFontSize + 1);
  });
  ASSERT_TRUE(CanUndo());
  gDocumentDirty = 0;

  ChooseRecentMenuItem(kRecentDocuments, kRecentItemFirstEntry);
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(Dump(), song);
  ForgetRecentFiles(kRecentDocuments);
}

TEST_F(FileMenu, SaveOfAnUntitledDocumentAsksForAFile) {
  ASSERT_EQ(gSaveSpec.name[0], 0);
  Choose(kSave);
  EXPECT_EQ(choosersShown_, 1);
  EXPECT_EQ(SaveName(), "Song.bysq");
  EXPECT_FALSE(FileBytes(path_).empty());
}

}  // namespace

// File ▸ Open's chooser shows, under each of its types, the files of that
// type by the names they carry on Linux (any case), and every file under
// "All Files". The listing is the chooser's own, for the filter it offers.
TEST_F(FileMenu, OpenListsEachTypeByTheExtensionsItsFilesCarryAndAllFiles) {
  std::vector<ChooserFilter> offered;
  WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
    offered = request.filters;
    answer->chosen = false;
    return true;
  });
  gDocumentDirty = 0;  // no question about saving first
  Choose(kOpen);
  const std::string folder = MakeTestFolder("open_types");
  const std::vector<std::string> names = {"a.mid", "B.MID", "c.midi", "D.Midi", "e.kar", "F.KAR", "song.bysq",
                                          "Old.BYSQ", "stationery.ksd", "pack.bndl", "Pack2.BND", "picture.png",
                                          "notes.txt", "no-extension", "mid", "x.mid.txt"};
  for (const std::string& name : names) WriteFileBytes(folder + "/" + name, "x");
  const auto listed = [&](const std::string& patterns) {
    std::set<std::string> shown;
    for (const FolderEntry& entry : ListFolder(folder, false, patterns)) shown.insert(entry.name);
    return shown;
  };
  const std::set<std::string> songs = {"song.bysq", "Old.BYSQ", "stationery.ksd", "pack.bndl", "Pack2.BND"};
  const std::map<std::string, std::set<std::string>> expected = {
      {"Kestel File", songs},
      {"Kestel Stationery File", {"stationery.ksd"}},
      {"Kestel Bundle File", {"pack.bndl", "Pack2.BND"}},
      {"Kestel MIDI File", {"a.mid", "B.MID", "c.midi", "D.Midi", "e.kar", "F.KAR"}},
      {"All Files", std::set<std::string>(names.begin(), names.end())},
  };
  ASSERT_EQ(offered.size(), expected.size());
  for (const ChooserFilter& filter : offered) {
    SCOPED_TRACE(filter.name + " " + filter.patterns);
    const auto wanted = expected.find(filter.name);
    ASSERT_NE(wanted, expected.end());
    EXPECT_EQ(listed(filter.patterns), wanted->second);
  }
}

// A recent list's submenu: one item per entry after the fixed items, with
// the command ids the list's base id gives and the entries' paths, and no
// entry left once the list is cleared (only when the answer is Yes).
TEST(RecentMenu, ShowsTheEntriesAndEmptiesWhenTheListIsCleared) {
  const std::string folder = MakeTestFolder("recent_menu");
  std::vector<std::string> paths;
  for (int32_t n = 2; n >= 0; --n) {
    const std::string path = folder + "/song" + std::to_string(n) + ".ksd";
    WriteFileBytes(path, "x");
    const FileSpec spec = SpecOfPath(path);
    AddRecentFile(kRecentAudioFiles, &spec, 0);
    paths.insert(paths.begin(), path);
  }
  const HMENU menu = CreatePopupMenu();
  for (const char* fixed : {"Open...", "-", "Clear", "-"}) AppendMenu(menu, MF_STRING, 1, fixed);
  BuildRecentMenu(kRecentAudioFiles, menu, kRecentMenuFirstEntryPosition, true);
  ASSERT_EQ(GetMenuItemCount(menu), 7);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(GetMenuItemID(menu, 4 + i), UINT(6100 + 4 + i));
    char text[300];
    GetMenuString(menu, UINT(4 + i), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), paths[size_t(i)]);
  }

  AnswerQuestionsWith(1);
  ChooseRecentMenuItem(kRecentAudioFiles, kRecentItemClear);
  EXPECT_EQ(GetMenuItemCount(menu), 7);
  AnswerQuestionsWith(2);
  ChooseRecentMenuItem(kRecentAudioFiles, kRecentItemClear);
  StopAnsweringQuestions();
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  ForgetRecentFiles(kRecentAudioFiles);
  DestroyMenu(menu);
}
