// A Transport window of the default size on the headless window layer,
// with its port, a scheme colour table of black entries on a deep display,
// and a song whose position, meter, key, tempo and time code the counters show.
#pragma once
#include <gtest/gtest.h>

#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/tempo_map.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/window_records.h"
#include "windows/transport_counters.h"

// The time code the counters show at the fixture's song position,
// 01:02:03:04.05, in subframes (80 to a frame, 30 frames a second).
constexpr int32_t kShownTimeCode = (((1 * 60 + 2) * 60 + 3) * 30 + 4) * 80 + 5;

// Puts the song position at the tick, with the time code offset so that the
// counters show the fixture's time code there.
inline void MoveSongPositionKeepingTimeCode(int32_t tick, int32_t timeCode = kShownTimeCode) {
  gSongPosition.tick = tick;
  gTimecodeOffset = timeCode - TicksToSubframes(tick);
}

class TransportWindowTest : public WinTest {
 public:
  static constexpr int32_t kWidth = 485, kHeight = 71;

 protected:
  void SetUp() override {
    WinTest::SetUp();
    window_ = CreateWindowEx(0, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    record_.window = window_;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    gTransportWindow = &record_;
    Drain();
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    gScreenDepth = 32;
    gOptionBits |= kOptionColorDrawing;
    // The counters show a stopped song in 4/4 at 120.0 BPM in C major, at
    // bar 12, beat 3, clock 7, an empty section.
    song_ = MakeTempoSong();
    ASSERT_NE(song_, 0u);
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = uint16_t(gClocksPerWhole / 4);
    gCurrentSection->sectionLength = 0;
    gPlaying = 0;
    GetMeterAtTime(1);
    MoveSongPositionKeepingTimeCode(BarBeatClockToTicks(11, 2, 7));
    ReleaseCounterDrawing();
  }
  void TearDown() override {
    gSongPosition.tick = 0;
    gTimecodeOffset = 0;
    FreeTempoSong(song_);
    ReleaseCounterDrawing();
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    gTransportWindow = nullptr;
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }

  HWND window_ = 0;
  WindowRecord record_;
  Handle song_ = 0;
};
