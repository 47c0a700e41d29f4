// Typing a position into the Transport counters: each field's number moves
// the song to the tick the tempo map's arithmetic gives, Escape and numbers
// out of range leave it, Tab goes round each counter.
#include "windows/counter_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "midi/clock/midi_clock.h"
#include "midi/playback/playback.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "tests/windows/transport_window_fixture.h"
#include "windows/transport_layout.h"
#include "windows/window_keys.h"

namespace {

// The fixture's song: 4/4, 384 clocks a quarter, 120 BPM, 30 frames a
// second; tick 1 is the start of bar 1 and of the time code's offset.
constexpr int32_t kClocksPerBeat = 384, kBeatsPerBar = 4, kClocksPerBar = kBeatsPerBar * kClocksPerBeat;
constexpr int32_t kTicksPerSecond = 2 * kClocksPerBeat;  // two beats a second
constexpr int32_t kFramesPerSecond = 30;

// Zero-based bar, beat and clock to the song's tick.
constexpr int32_t TickOf(int32_t bar, int32_t beat, int32_t clock) {
  return bar * kClocksPerBar + beat * kClocksPerBeat + clock + 1;
}
// Hours, minutes, seconds and frames of time code from 00:00:00:00 at
// tick 1, to the song's tick.
constexpr int32_t TickAtTimeCode(int32_t h, int32_t m, int32_t s, int32_t f) {
  return ((h * 60 + m) * 60 + s) * kTicksPerSecond + f * kTicksPerSecond / kFramesPerSecond + 1;
}
// Where a typed time code locates: one tick past that tick when it is past
// the song's start.
constexpr int32_t LocatedAtTimeCode(int32_t h, int32_t m, int32_t s, int32_t f) {
  const int32_t tick = TickAtTimeCode(h, m, s, f);
  return tick > 1 ? tick + 1 : tick;
}

class CounterEntryTest : public TransportWindowTest {
 protected:
  void SetUp() override {
    TransportWindowTest::SetUp();
    gSongPosition.tick = TickOf(11, 2, 7);
    gTimecodeOffset = 0;
    gExternalSync.store(0);
    gSyncFlags.store(0);
  }
  void TearDown() override {
    gExternalSync.store(0);
    gSyncFlags.store(0);
    gNextCounterField = nullptr;
    TransportWindowTest::TearDown();
  }
  // The keys the entry will take, waiting in the queue: digits, then
  // "enter", "tab", "escape", "shift" (pressed) or "unshift".
  void Keys(const std::string& digits, std::initializer_list<const char*> ends = {"enter"}) {
    for (char c : digits) PostMessage(window_, WM_KEYDOWN, WPARAM(c), 0);
    for (const std::string end : ends) {
      if (end == "shift" || end == "unshift") {
        PostMessage(window_, end == "shift" ? WM_KEYDOWN : WM_KEYUP, VK_SHIFT, 0);
        continue;
      }
      const WPARAM key = end == "enter" ? VK_RETURN : end == "tab" ? VK_TAB : VK_ESCAPE;
      PostMessage(window_, WM_KEYDOWN, key, 0);
    }
  }
};

TEST_F(CounterEntryTest, EachFieldLocatesWhereTheTempoMapPutsItsNumber) {
  struct Case {
    CounterFieldRoutine field;
    const char* typed;
    int32_t expected;
  } cases[] = {
      {EditBarField, "5", TickOf(4, 2, 7)},
      {EditBarField, "1", TickOf(0, 2, 7)},
      {EditBeatField, "1", TickOf(11, 0, 7)},
      {EditBeatField, "4", TickOf(11, 3, 7)},
      {EditClockField, "0", TickOf(11, 2, 0)},
      {EditClockField, "383", TickOf(11, 2, 383)},
      {EditHoursField, "0", 1},
      {EditMinutesField, "2", LocatedAtTimeCode(0, 2, 0, 0)},
      {EditSecondsField, "10", LocatedAtTimeCode(0, 0, 10, 0)},
      {EditFramesField, "15", LocatedAtTimeCode(0, 0, 0, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const bool position = c.field == EditBarField || c.field == EditBeatField || c.field == EditClockField;
    gSongPosition.tick = position ? TickOf(11, 2, 7) : 1;
    Keys(c.typed);
    c.field();
    EXPECT_EQ(gSongPosition.tick, c.expected);
    EXPECT_EQ(gCounterEntryValue, std::stoi(c.typed));
  }
}

// The keypad's '.' (and the key code that stands for it) shows a hidden
// Transport and takes the bar typed into its counter.
TEST_F(CounterEntryTest, TheKeypadsPointShowsTheTransportAndLocatesToTheBarTyped) {
  ShowWindow(window_, SW_HIDE);
  gSongPosition.tick = TickOf(11, 2, 7);
  Keys("5");
  EXPECT_NE(HandleSpecialKeyCode(kSpecialCounterBar, 0), 0);
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(gSongPosition.tick, TickOf(4, 2, 7));
}

TEST_F(CounterEntryTest, BarFiveInFourFourAtTheDocumentedResolution) {
  gSongPosition.tick = TickOf(11, 0, 0);
  Keys("5");
  EditBarField();
  EXPECT_EQ(gSongPosition.tick, 6145);
}

// The time code keeps its other parts: minutes typed at 00:00:03:15 keep
// the seconds and frames.
TEST_F(CounterEntryTest, TimeCodeFieldKeepsTheOtherParts) {
  gSongPosition.tick = TickAtTimeCode(0, 0, 3, 15);
  Keys("1");
  EditMinutesField();
  EXPECT_EQ(gSongPosition.tick, LocatedAtTimeCode(0, 1, 3, 15));
}

TEST_F(CounterEntryTest, NumbersOutsideTheRangeAreRefusedAndEscapeMovesNothing) {
  const int32_t start = gSongPosition.tick;
  struct Case {
    CounterFieldRoutine field;
    const char* typed;
    std::initializer_list<const char*> ends;
  } cases[] = {
      {EditBeatField, "0", {"enter", "escape"}},   // beat 0 is below the range
      {EditBeatField, "5", {"enter", "escape"}},   // a fifth beat in 4/4
      {EditBarField, "0", {"enter", "escape"}},
      {EditBarField, "5", {"escape"}},
      {EditMinutesField, "60", {"enter", "escape"}},
      {EditFramesField, "30", {"enter", "escape"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Keys(c.typed, c.ends);
    c.field();
    EXPECT_EQ(gSongPosition.tick, start);
  }
  // A refused number starts the typing over; the next one is taken.
  Keys("0", {"enter"});
  Keys("3");
  EditBeatField();
  EXPECT_EQ(gSongPosition.tick, TickOf(11, 2, 7));
  Keys("0", {"enter"});
  Keys("2");
  EditBeatField();
  EXPECT_EQ(gSongPosition.tick, TickOf(11, 1, 7));
}

// A song following an external clock stops following before a typed bar
// moves it; Escape leaves the following on.
TEST_F(CounterEntryTest, BarEntryEndsExternalFollowingUnlessEscaped) {
  gSyncFlags.store(kPlayOptionEndClears);
  gExternalSync.store(1);
  Keys("7", {"escape"});
  EditBarField();
  EXPECT_EQ(gExternalSync.load(), 1);
  EXPECT_EQ(gSongPosition.tick, TickOf(11, 2, 7));
  Keys("7");
  EditBarField();
  EXPECT_EQ(gExternalSync.load(), 0);
  EXPECT_EQ(gSongPosition.tick, TickOf(6, 2, 7));
}

TEST_F(CounterEntryTest, TabGoesRoundEachCounter) {
  struct Case {
    CounterFieldRoutine field;
    bool shift;
    CounterFieldRoutine next;
  } cases[] = {
      {EditBarField, false, EditBeatField},     {EditClockField, false, EditBarField},
      {EditBarField, true, EditClockField},     {EditFramesField, false, EditHoursField},
      {EditHoursField, true, EditFramesField},  {EditSecondsField, false, EditFramesField},
  };
  for (const Case& c : cases) {
    gCounterEntryState = 0;
    gNextCounterField = nullptr;
    if (c.shift) Keys("", {"shift"});
    Keys("1", {"tab"});
    c.field();
    if (c.shift) Keys("", {"unshift"});
    EXPECT_EQ(gNextCounterField, c.next);
    EXPECT_NE(gCounterEntryState & kCounterNextChosen, 0u);
  }
}

// A press on the bar of the counter, "5", Tab, "2", Enter: bar 5, beat 2.
TEST_F(CounterEntryTest, PressThenTabTypesBarAndBeat) {
  const Rect bar = CounterFieldRect(kCounterBar);
  Keys("5", {"tab"});
  Keys("2", {"enter"});
  BeginTransportCounterEntry(0, Point{int16_t((bar.top + bar.bottom) / 2), int16_t(bar.left + 1)});
  EXPECT_EQ(gSongPosition.tick, TickOf(4, 1, 7));
  const Rect seconds = CounterFieldRect(kCounterSeconds);
  gSongPosition.tick = 1;
  Keys("9");
  BeginTransportCounterEntry(1, Point{int16_t((seconds.top + seconds.bottom) / 2), int16_t(seconds.left + 1)});
  EXPECT_EQ(gSongPosition.tick, LocatedAtTimeCode(0, 0, 9, 0));
}

}  // namespace
