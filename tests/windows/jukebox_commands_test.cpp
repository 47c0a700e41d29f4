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
    SetJukeboxInsertMark(-2);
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
  SetJukeboxInsertMark(1);
  Drop({c, d});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"alpha", "charlie", "delta", "bravo"}));
  // The jukebox's own entry dragged to the top moves; nothing is added.
  SetJukeboxInsertMark(0);
  Drop({b}, true);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"bravo", "alpha", "charlie", "delta"}));
  EXPECT_EQ(JukeboxEntryCount(), 4);
  // The drag left: the mark goes, and a drop adds at the end.
  SetJukeboxInsertMark(-2);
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

// Ticks far from the clock's own, so that no key of another test counts
// as typed just before.
constexpr uint32_t kTypingStart = 1u << 30;

void TypeText(const std::string& text, uint32_t* tick) {
  for (const char c : text) {
    *tick += 10;
    HandleJukeboxKey(c, 0, *tick);
  }
}

TEST_F(JukeboxCommands, TypingSelectsTheFirstAddedVisibleEntryThatBeginsWithIt) {
  Drop({MakeFile("delta", 1), MakeFile("bravo", 1), MakeFile("alpha", 1), MakeFile("alps", 1)});
  // Sorted by title: the play order is not the order they were added in.
  HandleJukeboxCommand(kJukeboxCommandNumberColumn + kJukeboxColumnTitle, 0);
  ASSERT_EQ(Titles(), (std::vector<std::string>{"alpha", "alps", "bravo", "delta"}));
  struct Step {
    std::string typed;
    uint32_t pause;        // ticks before the first key
    std::string selected;  // "" for none
    std::string buffer;
  };
  const Step steps[] = {
      {"a", 0, "alpha", "A"},
      {"l", 0, "alpha", "AL"},
      {"ps", 0, "alps", "ALPS"},
      // More than 75 ticks later the buffer starts afresh.
      {"b", 76, "bravo", "B"},
      // Nothing begins with "BX": the selection stays.
      {"x", 0, "bravo", "BX"},
      {"d", 75 + 10, "delta", "D"},
  };
  uint32_t tick = kTypingStart;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    tick += s.pause;
    TypeText(s.typed, &tick);
    const std::vector<int32_t> selected = SelectedPositions();
    if (s.selected.empty()) {
      EXPECT_TRUE(selected.empty());
    } else {
      ASSERT_EQ(selected.size(), 1u);
      EXPECT_EQ(Titles()[size_t(selected[0])], s.selected);
      EXPECT_EQ(gJukeboxPosition, selected[0]) << "the found entry becomes current";
    }
    EXPECT_EQ(JukeboxTypeAheadText(tick), s.buffer);
  }
  // The buffer holds at most 63 characters; further keys replace the last.
  TypeText(std::string(kJukeboxTypeAheadLength + 5, 'q') + "z", &tick);
  EXPECT_EQ(JukeboxTypeAheadText(tick), "D" + std::string(kJukeboxTypeAheadLength - 2, 'Q') + "Z");
}

TEST_F(JukeboxCommands, TypingFollowsTheSortedColumnAndPassesOverHiddenEntries) {
  Drop({MakeFile("delta", 1), MakeFile("bravo", 1), MakeFile("alpha", 1)});
  const auto setArtist = [](int32_t entry, const std::string& artist) {
    JukeboxTagText& text = gJukeboxEntries[size_t(entry)].artist;
    text[0] = uint8_t(artist.size());
    std::copy(artist.begin(), artist.end(), text + 1);
  };
  setArtist(0, "Zappa");
  setArtist(1, "Abba");
  setArtist(2, "Zorn");
  uint32_t tick = kTypingStart;
  // By title "Z" finds nothing; sorted by artist it finds the first added.
  TypeText("z", &tick);
  EXPECT_TRUE(SelectedPositions().empty());
  HandleJukeboxCommand(kJukeboxCommandNumberColumn + kJukeboxColumnArtist, 0);
  tick += 100;
  TypeText("z", &tick);
  ASSERT_EQ(SelectedPositions().size(), 1u);
  EXPECT_EQ(Titles()[size_t(SelectedPositions()[0])], "delta");
  // A search leaves "alpha" alone in sight: the hidden first entries are
  // passed over, and an entry the list does not show is never selected.
  SearchJukeboxList("alpha");
  ASSERT_EQ(gJukeboxVisibleCount, 1);
  tick += 100;
  TypeText("zo", &tick);
  EXPECT_EQ(SelectedPositions(), std::vector<int32_t>{0});
  for (const JukeboxEntry& entry : gJukeboxEntries)
    if (entry.flags & kJukeboxEntryHidden) EXPECT_EQ(entry.flags & kJukeboxEntrySelected, 0);
  tick += 100;
  TypeText("za", &tick);
  for (const JukeboxEntry& entry : gJukeboxEntries)
    if (entry.flags & kJukeboxEntryHidden) EXPECT_EQ(entry.flags & kJukeboxEntrySelected, 0) << "Zappa is hidden";
}

TEST_F(JukeboxCommands, SpaceIsTypedWhileATypeAheadRunsAndPlaysOtherwise) {
  Drop({MakeFile("alpha", 1), MakeFile("big band", 1)});
  uint32_t tick = kTypingStart;
  TypeText("big", &tick);
  tick += 10;
  HandleJukeboxKey(kJukeboxKeySpace, 0, tick);
  EXPECT_EQ(JukeboxTypeAheadText(tick), "BIG ");
  EXPECT_EQ(gJukeboxPlayState, kJukeboxStopped);
  TypeText("b", &tick);
  ASSERT_EQ(SelectedPositions().size(), 1u);
  EXPECT_EQ(Titles()[size_t(SelectedPositions()[0])], "big band");
  // After the pause the buffer is empty: Space is Play again (not typed).
  tick += kJukeboxTypeAheadPause + 1;
  EXPECT_EQ(JukeboxTypeAheadText(tick), "");
}

TEST_F(JukeboxCommands, TheSleepTimerOptionAndOptionClicksOnTheTimeDisplay) {
  gJukeboxFlags[1] |= kJukeboxSleepOff;
  gJukeboxFlags[0] |= kJukeboxOverallLoop;
  const int32_t savedSeconds = gSleepTimerSeconds;
  gJukeboxTimeMode = kJukeboxTimeElapsed;
  HandleJukeboxCommand(kJukeboxCommandOptions, kJukeboxOptionSleepTimer);
  EXPECT_TRUE(JukeboxSleepTimerOn());
  EXPECT_EQ(gJukeboxFlags[0] & kJukeboxOverallLoop, 0);
  EXPECT_EQ(gJukeboxTimeMode, kJukeboxTimeRemaining);
  // With Option the time until sleep steps the countdown: 40, 20, 10 and 5
  // minutes, then the list's end, then 40 minutes again.
  gSleepTimerSeconds = 0;
  for (const int32_t minutes : {40, 20, 10, 5, 0, 40}) {
    HandleJukeboxCommand(kJukeboxCommandTimeMode, 1);
    EXPECT_EQ(gSleepTimerSeconds, minutes * 60);
    EXPECT_EQ(gJukeboxTimeMode, kJukeboxTimeRemaining);
  }
  // A countdown typed in the preferences steps to the next below it.
  gSleepTimerSeconds = 17 * 60;
  HandleJukeboxCommand(kJukeboxCommandTimeMode, 1);
  EXPECT_EQ(gSleepTimerSeconds, 10 * 60);
  // Without Option the click cycles the mode; in another mode Option does
  // too.
  HandleJukeboxCommand(kJukeboxCommandTimeMode, 0);
  EXPECT_EQ(gJukeboxTimeMode, kJukeboxTimeElapsed);
  HandleJukeboxCommand(kJukeboxCommandTimeMode, 1);
  EXPECT_EQ(gJukeboxTimeMode, kJukeboxTimeTotalElapsed);
  EXPECT_EQ(gSleepTimerSeconds, 10 * 60);
  HandleJukeboxCommand(kJukeboxCommandOptions, kJukeboxOptionSleepTimer);
  EXPECT_FALSE(JukeboxSleepTimerOn());
  gSleepTimerSeconds = savedSeconds;
  gJukeboxTimeMode = kJukeboxTimeElapsed;
}

}  // namespace
