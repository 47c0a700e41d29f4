// The jukebox's time display over a list of known lengths, while nothing
// plays: the totals and the remaining time as its modes show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_time_display.h"
#include "platform/files.h"

namespace {

// Each test starts from the same three entries in the global list and reads the display's texts
// back. The tests steer the display through globals such as gJukeboxPosition, gJukeboxOrder and
// gJukeboxTimeMode, so SetUp clears the list and resets gJukebox before it fills the list. No file
// exists at the listed paths: the lengths come from kLengths.
class JukeboxTimeDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJukeboxList();
    gJukebox = JukeboxRecord{};
    gJukebox.outputIndex = -1;
    for (size_t i = 0; i < kLengths.size(); ++i) {
      FileSpec spec{};
      const std::string path = "/nonexistent/song" + std::to_string(i) + ".wav";
      ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
      ASSERT_EQ(AddJukeboxEntry(&spec, FourCC("WAVE"), kLengths[i], false, nullptr, 0, -1, nullptr), noErr);
    }
  }
  void TearDown() override { ClearJukeboxList(); }

  // The lengths differ, so that a sum over the wrong entries shows: 395 s in all, 330 s from
  // position 1, 200 s from position 2.
  const std::vector<int32_t> kLengths = {65, 130, 200};
};

// "h:mm:ss" of whole seconds, as the reference.
std::string Hms(int32_t seconds) {
  // 395 s gives 395 / 3600 = 0, 395 / 60 % 60 = 6 and 395 % 60 = 35, so "0:06:35".
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

TEST_F(JukeboxTimeDisplay, TotalsAndRemainingTimeByPosition) {
  const int32_t total = kLengths[0] + kLengths[1] + kLengths[2];
  struct Case {
    int32_t position;
    int32_t mode;
    std::string text;
  };
  // The half seconds are added up first and then cut to whole seconds by integer division: 395 + 3
  // / 2 = 396 is "0:06:36", 330 + 2 / 2 = 331 is "0:05:31", and 200 + 1 / 2 stays 200, "0:03:20".
  const Case cases[] = {
      {kJukeboxNoPosition, kJukeboxTimeTotal, Hms(total)},
      {1, kJukeboxTimeTotal, Hms(total)},
      // Every entry from the position on, half a second between each.
      {kJukeboxNoPosition, kJukeboxTimeRemaining, Hms(total + 3 / 2)},
      {1, kJukeboxTimeRemaining, Hms(kLengths[1] + kLengths[2] + 2 / 2)},
      {2, kJukeboxTimeRemaining, Hms(kLengths[2] + 1 / 2)},
      // Nothing played: no output rate, no elapsed time.
      {1, kJukeboxTimeElapsed, "0:00"},
      {1, kJukeboxTimeTotalElapsed, Hms(0)},
  };
  for (const Case& c : cases) {
    gJukeboxPosition = c.position;
    EXPECT_EQ(GetJukeboxTimeText(c.mode), c.text) << "position " << c.position << ", mode " << c.mode;
  }
}

TEST_F(JukeboxTimeDisplay, ARemoteDisplayGetsTheTitlePositionOrTimeOfAPositionOrTheCurrentOne) {
  // The play order reversed, so that a position and its entry differ.
  std::reverse(gJukeboxOrder.begin(), gJukeboxOrder.begin() + gJukeboxVisibleCount);
  // GetJukeboxDisplayText takes no mode, so the total expected for the time kind rests on this
  // global.
  gJukeboxTimeMode = kJukeboxTimeTotal;
  gJukeboxPosition = 1;
  const std::string total = Hms(kLengths[0] + kLengths[1] + kLengths[2]);
  struct Case {
    int32_t kind, position;
    bool shown;
    std::string text;
  };
  // The order is now 2, 1, 0: position 0 shows song2.wav, and -1 stands for the current position
  // 1. Positions count from 0 but are shown from 1. Position 3 lies past the end, and kind 3 is
  // refused even at a valid position.
  const Case cases[] = {
      {kJukeboxDisplayTitle, 0, true, "song2.wav"},
      {kJukeboxDisplayTitle, -1, true, "song1.wav"},
      {kJukeboxDisplayPosition, 2, true, "3 of 3"},
      {kJukeboxDisplayPosition, -1, true, "2 of 3"},
      {kJukeboxDisplayTime, -1, true, total},
      {kJukeboxDisplayTitle, 3, false, ""},
      {kJukeboxDisplayTime, 3, false, ""},
      {3, 0, false, ""},
  };
  for (const Case& c : cases) {
    // The old text proves that a refused call empties the string instead of leaving it untouched.
    std::string text = "left over";
    EXPECT_EQ(GetJukeboxDisplayText(c.kind, c.position, &text), c.shown) << c.kind << " at " << c.position;
    EXPECT_EQ(text, c.text) << c.kind << " at " << c.position;
  }
  // Without a current position, -1 has no entry to stand for.
  gJukeboxPosition = kJukeboxNoPosition;
  std::string text;
  EXPECT_FALSE(GetJukeboxDisplayText(kJukeboxDisplayTitle, -1, &text));
}

TEST_F(JukeboxTimeDisplay, AHiddenEntryCountsNowhere) {
  SearchJukeboxList("song1");
  ASSERT_EQ(gJukeboxVisibleCount, 1);
  gJukeboxPosition = kJukeboxNoPosition;
  // Just entry 1 is visible: 130 s, and its single half second is cut away, so both modes give
  // "0:02:10".
  EXPECT_EQ(GetJukeboxTimeText(kJukeboxTimeTotal), Hms(kLengths[1]));
  EXPECT_EQ(GetJukeboxTimeText(kJukeboxTimeRemaining), Hms(kLengths[1]));
}

}  // namespace
