// The Jukebox window's commands, keys, cell texts and drops on a list of
// real files, without a window: the selection and the order live in the
// list, which every step is checked against.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "platform/files.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/test_env.h"
#include "ui/preference_settings.h"
#include "windows/jukebox_commands.h"
#include "windows/jukebox_window.h"

namespace {

constexpr uint32_t kJukeboxFileRate = 8000;

class JukeboxCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJukeboxList();
    savedFlags_[0] = gJukeboxFlags[0];
    savedFlags_[1] = gJukeboxFlags[1];
    gJukeboxFlags[0] = 0;
    gJukeboxFlags[1] = 0;
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
    folder_ = MakeTestFolder("jukebox_commands");
    SetJukeboxInsertionMark(-2);
  }
  void TearDown() override {
    StopJukeboxPlayers(kJukeboxAllPlayers);
    ClearJukeboxList();
    gJukeboxFlags[0] = savedFlags_[0];
    gJukeboxFlags[1] = savedFlags_[1];
    gJukeboxShuffle = false;
    gJukeboxSortColumn = kJukeboxColumnNone;
  }

  // A WAVE file of that many seconds of silence; its name is its title.
  std::string MakeFile(const std::string& name, uint32_t seconds) {
    const std::string path = folder_ + "/" + name + ".wav";
    std::ofstream(path, std::ios::binary) << WaveBytes(seconds * kJukeboxFileRate, 1, kJukeboxFileRate, 16);
    return path;
  }

  // Drops the files, in this order, at the mark (or the end).
  void Drop(const std::vector<std::string>& paths, bool fromJukebox = false) {
    for (const std::string& path : paths) {
      FileSpec spec{};
      ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr) << path;
      ASSERT_EQ(AddDroppedJukeboxFile(&spec, FourCC("WAVE"), fromJukebox), noErr) << path;
    }
  }

  // The list's titles in play order (an untagged file's title is its
  // name; the extension is left out here).
  static std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int32_t p = 0; p < gJukeboxVisibleCount; ++p) {
      std::string text = GetJukeboxCellText(p, kJukeboxColumnTitle);
      text.erase(0, text.find_first_not_of(' '));
      titles.push_back(text.substr(0, text.size() - std::string(".wav ").size()));
    }
    return titles;
  }
  static std::vector<int32_t> SelectedPositions() {
    std::vector<int32_t> selected;
    for (int32_t p = 0; p < gJukeboxVisibleCount; ++p)
      if (gJukeboxEntries[size_t(JukeboxOrderToEntry(p))].flags & kJukeboxEntrySelected) selected.push_back(p);
    return selected;
  }

  uint8_t savedFlags_[2] = {};
  std::string folder_;
};

TEST_F(JukeboxCommands, DropsGoToTheInsertionMarkInTheirOrderAndOwnEntriesMove) {
  const std::string a = MakeFile("alpha", 1), b = MakeFile("bravo", 2), c = MakeFile("charlie", 3),
                    d = MakeFile("delta", 4);
  Drop({a, b});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"alpha", "bravo"}));
  // A mark between them: both new files land there, in the dropped order.
  SetJukeboxInsertionMark(1);
  Drop({c, d});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"alpha", "charlie", "delta", "bravo"}));
  // The jukebox's own entry dragged to the top moves; nothing is added.
  SetJukeboxInsertionMark(0);
  Drop({b}, true);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"bravo", "alpha", "charlie", "delta"}));
  EXPECT_EQ(JukeboxEntryCount(), 4);
  // The drag left: the mark goes, and a drop adds at the end.
  SetJukeboxInsertionMark(-2);
  Drop({a});
  EXPECT_EQ(JukeboxEntryCount(), 5);
  EXPECT_EQ(Titles().back(), "alpha");
}

TEST_F(JukeboxCommands, ColumnClicksSortAndASecondClickReverses) {
  Drop({MakeFile("bravo", 3), MakeFile("alpha", 1), MakeFile("charlie", 2)});
  struct Case {
    int32_t command;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {kJukeboxCommandNumberColumn + kJukeboxColumnTitle, {"alpha", "bravo", "charlie"}},
      {kJukeboxCommandNumberColumn + kJukeboxColumnTitle, {"charlie", "bravo", "alpha"}},
      {kJukeboxCommandNumberColumn + kJukeboxColumnLength, {"bravo", "charlie", "alpha"}},
      {kJukeboxCommandNumberColumn + kJukeboxColumnLength, {"alpha", "charlie", "bravo"}},
  };
  for (const Case& c : cases) {
    HandleJukeboxCommand(c.command, 0);
    EXPECT_EQ(Titles(), c.titles) << "command " << c.command;
    EXPECT_FALSE(gJukeboxShuffle);
  }
}

TEST_F(JukeboxCommands, ShuffleIsAPermutationThatStartsWithTheCurrentEntry) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(MakeFile("song" + std::to_string(10 + i), 1));
  Drop(paths);
  gJukeboxPosition = 5;
  const std::string current = Titles()[5];
  HandleJukeboxCommand(kJukeboxCommandShuffle, 1);
  EXPECT_TRUE(gJukeboxShuffle);
  EXPECT_EQ(gJukeboxPosition, 0);
  EXPECT_EQ(Titles()[0], current);
  const std::vector<std::string> shuffled = Titles();
  EXPECT_EQ(std::set<std::string>(shuffled.begin(), shuffled.end()).size(), paths.size());
  EXPECT_TRUE(ValidateJukeboxPlayOrder());
}

TEST_F(JukeboxCommands, KeysMoveTheSelectionSelectAllAndRemove) {
  Drop({MakeFile("alpha", 1), MakeFile("bravo", 1), MakeFile("charlie", 1)});
  struct Step {
    int32_t key;
    std::vector<int32_t> selected;
  };
  // Without a selection the step starts from the first position; down and
  // up move the selection, wrapping round the list.
  const Step steps[] = {{kJukeboxKeyDown, {1}}, {kJukeboxKeyDown, {2}}, {kJukeboxKeyDown, {0}},
                        {kJukeboxKeyUp, {2}},   {kJukeboxKeyUp, {1}},   {kJukeboxKeyUp, {0}}};
  for (const Step& s : steps) {
    HandleJukeboxKey(s.key, 0);
    EXPECT_EQ(SelectedPositions(), s.selected) << "key " << s.key;
  }
  // Backspace removes the selection; select all and remove empties it.
  HandleJukeboxKey(kJukeboxKeyBackspace, 0);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"bravo", "charlie"}));
  HandleJukeboxCommand(kJukeboxCommandSelectAll, 0);
  EXPECT_EQ(SelectedPositions(), (std::vector<int32_t>{0, 1}));
  HandleJukeboxKey(kJukeboxKeyBackspace, 0);
  EXPECT_EQ(JukeboxEntryCount(), 0);
}

TEST_F(JukeboxCommands, NextAndPreviousMoveTheCurrentEntryPastDisabledOnesWrapping) {
  Drop({MakeFile("alpha", 1), MakeFile("bravo", 1), MakeFile("charlie", 1)});
  gJukeboxEntries[size_t(JukeboxOrderToEntry(1))].flags |= kJukeboxEntryDisabled;
  struct Step {
    int32_t command;
    int32_t position;
  };
  gJukeboxPosition = 0;
  const Step steps[] = {{kJukeboxCommandNext, 2},
                        {kJukeboxCommandNext, 0},
                        {kJukeboxCommandPrevious, 2},
                        {kJukeboxCommandPrevious, 0}};
  for (const Step& s : steps) {
    HandleJukeboxCommand(s.command, 0);
    EXPECT_EQ(gJukeboxPosition, s.position) << "command " << s.command;
    EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  }
}

TEST_F(JukeboxCommands, CellTextsEndInABlankAndMarkTheCurrentRow) {
  Drop({MakeFile("alpha", 65)});
  gJukeboxPosition = -1;
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnNone), "1 ");
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnTitle), "alpha.wav ");
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnLength), "1:05 ");
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnYear), " ");
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnFileType), "WAV  ");
  gJukeboxPosition = 0;
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnNone), "1   ");
  EXPECT_EQ(GetJukeboxCellText(0, kJukeboxColumnTitle), "  alpha.wav ");
  EXPECT_EQ(GetJukeboxCellText(1, kJukeboxColumnTitle), "");
}

TEST_F(JukeboxCommands, TheTimeDisplayCyclesItsFourModes) {
  gJukeboxTimeMode = 0;
  for (int32_t want : {1, 2, 3, 0}) {
    HandleJukeboxCommand(kJukeboxCommandTimeMode, 0);
    EXPECT_EQ(gJukeboxTimeMode, want);
  }
}

}  // namespace
