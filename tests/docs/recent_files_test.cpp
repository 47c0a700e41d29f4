// The recent-files lists: newest first with a bounded length, a file added
// again moving to the front, the lists kept in the preferences between runs,
// the entries their submenu shows, and the clear and open choices.
#include "docs/recent_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/standin_ui.h"
#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/test_env.h"

namespace {

std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class RecentFiles : public ::testing::Test {
 protected:
  // The interlock between instances is machine-wide: test processes that
  // run side by side each get their own, as each has its own settings.
  static void SetUpTestSuite() { setenv("XDG_RUNTIME_DIR", MakeTestFolder("recent-locks").c_str(), 1); }

  void SetUp() override {
    folder_ = MakeTestFolder("recent");
    ClosePreferencesResources();
    for (int16_t list = 0; list < kRecentListCount; ++list) ForgetRecentFiles(list);
  }
  void TearDown() override {
    for (int16_t list = 0; list < kRecentListCount; ++list) ForgetRecentFiles(list);
    ClosePreferencesResources();
    StopAnsweringQuestions();
  }

  // A file that exists, named by its number.
  FileSpec File(int32_t n) {
    const std::string path = folder_ + "/song" + std::to_string(n) + ".ksd";
    WriteFileBytes(path, "x");
    return SpecOfPath(path);
  }

  // The paths of the list, newest first.
  static std::vector<std::string> Paths(int16_t list) {
    std::vector<std::string> paths;
    for (int32_t i = 0; RecentEntry* entry = GetRecentEntry(list, i); ++i) {
      OSErr status = noErr;
      if (ConstStringPtr path = GetRecentEntryPath(entry, &status, nullptr, false)) paths.push_back(Text(path));
    }
    return paths;
  }

  std::string PathOf(int32_t n) { return folder_ + "/song" + std::to_string(n) + ".ksd"; }

  std::string folder_;
};

TEST_F(RecentFiles, TheNewestFilesAreKeptNewestFirst) {
  for (int32_t n = 0; n < 76; ++n) {
    const FileSpec spec = File(n);
    AddRecentFile(kRecentDocuments, &spec, 0);
  }
  std::vector<std::string> paths = Paths(kRecentDocuments);
  ASSERT_EQ(paths.size(), 75u);
  EXPECT_EQ(paths.front(), PathOf(75));
  EXPECT_EQ(paths.back(), PathOf(1));  // the oldest went

  // Added again: moved to the front, never twice.
  const FileSpec again = File(40);
  AddRecentFile(kRecentDocuments, &again, 0);
  paths = Paths(kRecentDocuments);
  ASSERT_EQ(paths.size(), 75u);
  EXPECT_EQ(paths[0], PathOf(40));
  EXPECT_EQ(paths[1], PathOf(75));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), PathOf(40)), 1);
  EXPECT_EQ(paths.back(), PathOf(1));

  // The other lists keep their own lengths.
  for (int32_t n = 0; n < 20; ++n) {
    const FileSpec spec = File(n);
    AddRecentFile(kRecentJukebox, &spec, 0);
  }
  EXPECT_EQ(Paths(kRecentJukebox).size(), 15u);
}

TEST_F(RecentFiles, SavedListsReadBackInTheirOrder) {
  for (int32_t n = 9; n >= 0; --n) {
    const FileSpec spec = File(n);
    AddRecentFile(kRecentMidiFiles, &spec, 0);
  }
  const std::vector<std::string> saved = Paths(kRecentMidiFiles);
  ASSERT_EQ(saved.front(), PathOf(0));
  SaveRecentFiles(kRecentMidiFiles);
  ForgetRecentFiles(kRecentMidiFiles);
  ClosePreferencesResources();

  // A file that is gone by the next start drops out of the list.
  NativeFileDelete(PathOf(4).c_str());
  LoadRecentFiles(kRecentMidiFiles);
  std::vector<std::string> expected = saved;
  expected.erase(std::find(expected.begin(), expected.end(), PathOf(4)));
  EXPECT_EQ(Paths(kRecentMidiFiles), expected);
}

TEST_F(RecentFiles, TheSubmenuEntriesFollowTheBaseIdsAndTheChoices) {
  for (int32_t n = 2; n >= 0; --n) {
    const FileSpec spec = File(n);
    AddRecentFile(kRecentAudioFiles, &spec, 0);
  }
  NativeFileDelete(PathOf(1).c_str());
  // The entry whose file is gone is still listed: its spec is known.
  ASSERT_EQ(ResolveRecentEntries(kRecentAudioFiles, true), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(RecentEntryCommandId(kRecentAudioFiles, i), UINT(6100 + 4 + i));
    EXPECT_EQ(Text(GetRecentEntry(kRecentAudioFiles, i)->spec.name), PathOf(i));
  }

  // Choosing the entry whose file is gone drops it with a beep.
  gBeepPending = 0;
  RecentMenuCommand(kRecentAudioFiles, kRecentItemFirstEntry + 1);
  EXPECT_EQ(Paths(kRecentAudioFiles), (std::vector<std::string>{PathOf(0), PathOf(2)}));
  EXPECT_EQ(gBeepPending, 1);
  gBeepPending = 0;

  // Clearing is asked first: No, or no alert at all, changes nothing; Yes
  // empties the list.
  ClearKeptFeedback();
  RecentMenuCommand(kRecentAudioFiles, kRecentItemClear);
  EXPECT_EQ(LastKeptQuestion().alertId, kClearRecentAlert);
  EXPECT_EQ(Paths(kRecentAudioFiles).size(), 2u);
  AnswerQuestionsWith(1);
  RecentMenuCommand(kRecentAudioFiles, kRecentItemClear);
  EXPECT_EQ(Paths(kRecentAudioFiles).size(), 2u);
  AnswerQuestionsWith(2);
  RecentMenuCommand(kRecentAudioFiles, kRecentItemClear);
  StopAnsweringQuestions();
  EXPECT_TRUE(Paths(kRecentAudioFiles).empty());
  EXPECT_EQ(LastKeptQuestion().count, 3u);
}

// Item 1 of a list's submenu runs the File menu's command whose submenu
// shows the list; the lists no File submenu shows run nothing. The list
// itself is left as it is.
TEST_F(RecentFiles, TheFirstItemRunsTheFileCommandOfTheList) {
  static std::vector<int16_t> run;
  const auto saved = gProgram.DoFileMenuCommand;
  gProgram.DoFileMenuCommand = [](int16_t item) { run.push_back(item); };
  const FileSpec spec = File(0);
  AddRecentFile(kRecentDocuments, &spec, 0);
  struct Case {
    int16_t list;
    std::vector<int16_t> fileItems;
  };
  const Case cases[] = {{kRecentDocuments, {2}},
                        {kRecentAudioFiles, {12}},
                        {kRecentMidiFiles, {16}},
                        {kRecentOpenedFiles, {}},
                        {kRecentJukebox, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    run.clear();
    EXPECT_FALSE(RecentMenuCommand(c.list, kRecentItemListCommand));
    EXPECT_EQ(run, c.fileItems);
  }
  EXPECT_EQ(Paths(kRecentDocuments), std::vector<std::string>{PathOf(0)});
  gProgram.DoFileMenuCommand = saved;
}

}  // namespace
