// The Transport window's counters: their texts and where they are drawn,
// a second draw of unchanged counters drawing nothing, positions that a
// packed key would have taken for one another, keys without accidentals,
// the counter font's fallback, and the counters' text formats.
#include "windows/transport_counters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "tests/support/pascal_text.h"
#include "tests/support/song_support.h"
#include "tests/windows/transport_window_fixture.h"
#include "ui/bitmaps.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/counter_text.h"
#include "ui/window_records.h"
#include "windows/transport_layout.h"

namespace {

class TransportCounters : public TransportWindowTest {
 protected:
  void SetUp() override {
    TransportWindowTest::SetUp();
    DrawTextJournalClear();
  }
  void TearDown() override {
    std::memset(gStyle + kStyleCounterFontName, 0, 32);
    TransportWindowTest::TearDown();
  }

  // The texts drawn since the journal was last cleared, in order.
  static std::vector<DrawTextRecord> Drawn() {
    std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    DrawTextJournalClear();
    return drawn;
  }
  static std::vector<std::string> Texts(const std::vector<DrawTextRecord>& drawn) {
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : drawn) texts.push_back(r.text);
    return texts;
  }
  static const DrawTextRecord* Find(const std::vector<DrawTextRecord>& drawn, const std::string& text) {
    for (const DrawTextRecord& r : drawn)
      if (r.text == text) return &r;
    return nullptr;
  }

};

TEST_F(TransportCounters, EachCounterIsDrawnInItsField) {
  DrawTransportCounters(true);
  const std::vector<DrawTextRecord> drawn = Drawn();
  const struct {
    const char* text;
    int16_t item;
    bool rightAligned;
  } fields[] = {{"12:03:007", kTransportItemPositionCounter, true},
                {"01:02:03:04", kTransportItemTimeCounter, true},
                {"120.0", kTransportItemTempoReadout, false}};
  for (const auto& field : fields) {
    const DrawTextRecord* found = Find(drawn, field.text);
    ASSERT_NE(found, nullptr) << field.text;
    const Rect item = GetTransportItemRect(field.item);
    EXPECT_GE(found->rect.left, item.left) << field.text;
    EXPECT_LE(found->rect.right, item.right) << field.text;
    const int32_t middle = (found->rect.top + found->rect.bottom) / 2;
    EXPECT_NEAR(middle, (item.top + item.bottom) / 2, 2) << field.text;
    // The counters end 3 pixels in from their field's right edge.
    if (field.rightAligned) EXPECT_NEAR(found->rect.right, item.right - 3, 1) << field.text;
  }
}

TEST_F(TransportCounters, OnlyWhatChangedIsDrawnAgain) {
  DrawTransportCounters(true);
  Drawn();
  DrawTransportCounters(false);
  EXPECT_TRUE(Drawn().empty());

  // A clock on: the time code moves three subframes with it, which it does
  // not show, so only the position is drawn again.
  const int32_t tick = gSongPosition.tick + 1;
  gSongPosition.tick = tick;
  DrawTransportCounters(false);
  EXPECT_EQ(Texts(Drawn()), std::vector<std::string>{"12:03:008"});
  // Nor do subframes moved any further within the frame draw it again...
  const int32_t drawnTimeCode = TicksToSubframes(tick) + gTimecodeOffset;
  const int32_t subframesIntoFrame = drawnTimeCode % kSubframesPerFrame;
  ASSERT_GE(subframesIntoFrame, 4) << "the test moves the time code back within its frame";
  gTimecodeOffset -= 2;
  DrawTransportCounters(false);
  EXPECT_TRUE(Drawn().empty());
  // ...but the frame before does.
  gTimecodeOffset -= subframesIntoFrame;
  DrawTransportCounters(false);
  EXPECT_EQ(Texts(Drawn()), std::vector<std::string>{"01:02:03:03"});
  // A tempo change from the position on.
  ASSERT_EQ(SetTempoAt(tick, 1201), noErr);
  DrawTransportCounters(false);
  EXPECT_EQ(Texts(Drawn()), std::vector<std::string>{"120.1"});
  // A full draw draws every counter, changed or not.
  DrawTransportCounters(true);
  EXPECT_EQ(Drawn().size(), 3u);
}

// What a pass draws reaches the desktop by the fields it drew: pixels of
// the window drawn without being told to the desktop stay off it when a
// pass changes nothing, and when it draws only the position counter,
// except inside that counter's field, which the desktop then shows as the
// window holds it.
TEST_F(TransportCounters, APassSendsTheDesktopOnlyTheFieldsItDrew) {
  DrawTransportCounters(true);
  Drawn();
  WinDesktopCompose();
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(window_, &origin));
  const auto onDesktop = [&](int16_t h, int16_t v) {
    return DrawSurfacePixel(WinDesktopCompose(), origin.x + h - record_.port->portRect.left,
                            origin.y + v - record_.port->portRect.top) & 0xFFFFFF;
  };
  const auto inWindow = [&](int16_t h, int16_t v) { return DrawSurfacePixel(record_.port->surface, h, v) & 0xFFFFFF; };
  // A mark drawn into the window and not told to the desktop.
  const auto mark = [&](const Rect& field) {
    const Rect dot{field.top, field.left, int16_t(field.top + 2), int16_t(field.left + 2)};
    TbPort* const saved = TbPortCurrentGet();
    TbPortCurrentSet(record_.port);
    const TbRGBColor red{0xFFFF, 0, 0};
    TbColorForeSet(&red);
    TbRectPaint(&dot);
    TbPortCurrentSet(saved);
    return inWindow(dot.left, dot.top);
  };
  const Rect counter = GetTransportItemRect(kTransportItemPositionCounter);
  const Rect button = GetTransportItemRect(kTransportItemPlay);
  const uint32_t counterMark = mark(counter);
  const uint32_t buttonMark = mark(button);
  ASSERT_NE(onDesktop(counter.left, counter.top), counterMark);
  ASSERT_NE(onDesktop(button.left, button.top), buttonMark);
  DrawTransportCounters(false);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_NE(onDesktop(counter.left, counter.top), counterMark) << "a pass that drew nothing sent the counter";
  EXPECT_NE(onDesktop(button.left, button.top), buttonMark) << "a pass that drew nothing sent the window";

  gSongPosition.tick += 1;
  DrawTransportCounters(false);
  EXPECT_EQ(Texts(Drawn()), std::vector<std::string>{"12:03:008"});
  EXPECT_NE(onDesktop(button.left, button.top), buttonMark) << "the position's pass sent the whole window";
  int32_t differing = 0;
  for (int16_t v = counter.top; v < counter.bottom; ++v) {
    for (int16_t h = counter.left; h < counter.right; ++h) differing += onDesktop(h, v) != inWindow(h, v) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0) << "pixels of the position counter the desktop does not show as drawn";
}

TEST_F(TransportCounters, PositionsThatWouldShareAPackedKeyAreBothShown) {
  // Bar, beat and clock packed as ((bar << 12) + beat) << 4 + clock give
  // beat 2 clock 0 and beat 1 clock 16 the same key.
  MoveSongPositionKeepingTimeCode(BarBeatClockToTicks(0, 1, 0));
  DrawTransportCounters(true);
  Drawn();
  MoveSongPositionKeepingTimeCode(BarBeatClockToTicks(0, 0, 16));
  DrawTransportCounters(false);
  EXPECT_EQ(Texts(Drawn()), std::vector<std::string>{"1:01:016"});
}

TEST_F(TransportCounters, KeysWithoutAccidentalsSpaceNone) {
  constexpr int16_t kUntouched = 99;
  const struct {
    const char* key;
    uint8_t keyByte;
    int16_t spacing;
  } keys[] = {{"C major", 0x00, kUntouched}, {"A minor", 0x80, kUntouched}, {"A major", 0x03, 6},
              {"E flat major", 0x40 | 9, 6}};
  for (const auto& k : keys) {
    gAccidentalSpacing = kUntouched;
    gConductorState.key = k.keyByte;
    ASSERT_EQ(SetKeySignatureAt(1), noErr);
    DrawTransportCounters(true);
    EXPECT_EQ(gAccidentalSpacing, k.spacing) << k.key;
  }
}

TEST_F(TransportCounters, WithoutAStyleFaceTheFirstInstalledFallbackIsTaken) {
  DrawTransportCounters(true);
  ASSERT_NE(gCounterFont, 0u);
  // The platform's font table stands a face in for each of the four, so the
  // first is found; the face taken is written back into the style.
  Str255 face;
  for (int i = 0; i < 32; ++i) face[i] = GetStyleByte(uint16_t(kStyleCounterFontName + i));
  EXPECT_EQ(Text(face), "Century Gothic");
  // A scheme change lets the font go; the next draw makes it again.
  ReleaseCounterDrawing();
  EXPECT_EQ(gCounterFont, 0u);
}

TEST_F(TransportCounters, ReadoutTextEndsAtItsRightEdge) {
  TbPortCurrentSet(record_.port);
  TbPenMoveTo(5, 40);
  DrawReadoutText(P("123.4").data(), 200);
  const std::vector<DrawTextRecord> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].rect.right, 200, 1);
  Point pen;
  TbPenLocationGet(&pen);
  EXPECT_EQ(pen.v, 40);
}

TEST(TransportCounterValuesOfTheSong, ThePositionInBarsBeatsAndClocksWithTheMeterAndTempo) {
  FreshDocumentSection();
  gCurrentSection->defaultBeatsPerBar = 3;
  gCurrentSection->defaultClocksPerBeat = uint16_t(gClocksPerWhole / 8);  // 3/8
  gCurrentSection->defaultTempo = 1000;
  gCurrentSection->defaultKey = 0x02;
  gPlaying = 0;
  GetMeterAtTime(1);
  const int32_t tick = BarBeatClockToTicks(2, 1, 17);  // bar 3, beat 2
  gSongPosition.tick = tick;
  TransportCounterValues values;
  ReadTransportCounterValues(&values);
  EXPECT_EQ(values.bar, 3);
  EXPECT_EQ(values.beat, 2);
  EXPECT_EQ(values.clock, 17);
  EXPECT_EQ(values.beatsPerBar, 3);
  EXPECT_EQ(values.beatUnit, 8);
  EXPECT_EQ(values.keyByte, 0x02);
  EXPECT_EQ(values.tempo, 1000);  // the scale at 1.0
  EXPECT_EQ(values.tick, tick);
  EXPECT_EQ(values.sectionLength, gCurrentSection->sectionLength);
  DisposeEverySection();
  gSongPosition.tick = 0;
}

// While the song plays the counters read the tempo in force again only
// when the position leaves the stretch between two conductor events: each
// change the song passes still shows, as does a cycle back to the start,
// an edit of the list, and the section's own tempo changed; the meter the
// clock passed shows too.
TEST(TransportCounterValuesOfTheSong, TempoAndMeterChangesPassedWhilePlayingShow) {
  FreshDocumentSection();
  gCurrentSection->defaultTempo = 1000;
  gCurrentSection->defaultBeatsPerBar = 4;
  gCurrentSection->defaultClocksPerBeat = uint16_t(gClocksPerQuarter);
  const int32_t firstChange = 4 * gClocksPerQuarter + 1, secondChange = 8 * gClocksPerQuarter + 1;
  ASSERT_EQ(SetTempoAt(firstChange, 1300), noErr);
  ASSERT_EQ(SetTempoAt(secondChange, 900), noErr);
  const uint8_t savedSource = gClockSource;
  gClockSource = kClockSourceMultimediaTimer;
  gPlaying = 1;
  // Where the clock stands at a tick, with the meter it applied on its way.
  const auto playAt = [](int32_t tick) {
    GetMeterAtTime(tick);
    int32_t bar = 0, beat = 0, clock = 0;
    TicksToBarBeatClock(tick, &bar, &beat, &clock);
    gBar.store(bar);
    gBeatInBar.store(uint16_t(beat));
    gClockInBeat.store(int16_t(clock));
    TransportCounterValues values;
    ReadTransportCounterValues(&values);
    EXPECT_EQ(values.tick, tick);
    return values;
  };
  const struct {
    int32_t tick;
    int16_t tempo;  // the scale at 1.0
  } steps[] = {{1, 1000},
               {firstChange - 1, 1000},
               {firstChange, 1300},
               {firstChange + 7, 1300},
               {secondChange - 1, 1300},
               {secondChange, 900},
               {secondChange + 100, 900},
               {1, 1000},  // the cycle starts again
               {firstChange + 1, 1300}};
  for (const auto& step : steps) EXPECT_EQ(playAt(step.tick).tempo, step.tempo) << "tick " << step.tick;
  // An edit while the position stays inside one stretch.
  ASSERT_EQ(SetTempoAt(firstChange + 2, 1450), noErr);
  EXPECT_EQ(playAt(firstChange + 2).tempo, 1450);
  EXPECT_EQ(playAt(firstChange + 3).tempo, 1450);
  gCurrentSection->defaultTempo = 1100;
  EXPECT_EQ(playAt(2).tempo, 1100);
  // A meter change from the next bar on, passed.
  GetMeterAtTime(1);
  const int32_t nextBar = BarBeatClockToTicks(3, 0, 0);
  ASSERT_EQ(nextBar, 1 + 3 * 4 * gClocksPerQuarter);
  GetMeterAtTime(nextBar);
  gConductorState.beatsPerBar = 3;
  gConductorState.clocksPerBar = 3 * gConductorState.clocksPerBeat;
  ASSERT_EQ(SetTimeSignatureAt(nextBar), noErr);
  EXPECT_EQ(playAt(nextBar - 1).beatsPerBar, 4);
  EXPECT_EQ(playAt(nextBar).beatsPerBar, 3);
  gPlaying = 0;
  gClockInBeat.store(kClockNotOnBeat);
  gClockSource = savedSource;
  DisposeEverySection();
  gSongPosition.tick = 0;
}

TEST(CounterText, Formats) {
  Str255 out;
  FormatBarBeatClock(out, 12, 3, 7);
  EXPECT_EQ(Text(out), "12:03:007");
  FormatTimeFields(out, 1, 2, 3, 4, 5);
  EXPECT_EQ(Text(out), "01:02:03:04.05");
  FormatTwoDigits(out, 7);
  EXPECT_EQ(Text(out), "07");
  const struct {
    int32_t hours, minutes, seconds, hundredths;
    const char* text;
  } clock[] = {{0, 1, 59, 15, "2:00"},  {0, 1, 59, 14, "1:59"},  {0, 59, 59, 50, "1:00:00"},
               {1, 2, 3, 0, "1:02:03"}, {0, 0, 5, 99, "0:06"}};
  for (const auto& c : clock) {
    FormatHoursMinutesSeconds(out, c.hours, c.minutes, c.seconds, c.hundredths);
    EXPECT_EQ(Text(out), c.text);
  }
}

}  // namespace
