// Pictures of the Transport window, stopped and playing, in each factory
// scheme applied as the program applies it, written as PNG files; shown
// through the SDL2 backend under a private Xvfb the window gives the same
// bytes as on the headless desktop. KESTEL_PICTURES_DIR names a folder to
// keep them in (the README's pictures in screenshots/ are made so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/locators.h"
#include "platform/time.h"
#include "platform/win/backend/backend.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/app/scheme_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/sdl_on_xvfb.h"
#include "tests/support/song_support.h"
#include "tests/support/xvfb_server.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/window_records.h"
#include "windows/transport_counters.h"
#include "windows/transport_painting.h"
#include "windows/wiring.h"

namespace {

constexpr int32_t kWidth = 485, kHeight = 71;
constexpr int16_t kSchemes[] = {kSchemeLowTech, kSchemeTweed, kSchemeGolden};

// A song of 20 bars in D major, 4/4 at 120.0 BPM: stopped at the start,
// playing in bar 9.
constexpr int32_t kSongBars = 20;
constexpr uint8_t kDMajor = 0x02;

void MakeSong(Handle* song) {
  *song = MakeTempoSong();
  ASSERT_NE(*song, 0u);
  gCurrentSection->defaultBeatsPerBar = 4;
  gCurrentSection->defaultClocksPerBeat = uint16_t(gClocksPerWhole / 4);
  GetMeterAtTime(1);
  gConductorState.key = kDMajor;
  ASSERT_EQ(SetKeySignatureAt(1), noErr);
  gCurrentSection->sectionLength = BarBeatClockToTicks(kSongBars, 0, 0);
}

class TransportPictures : public ProgramSchemeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSchemes("transport_pictures"));
    gScreenDepth = 32;
    // A scheme applied renders the backdrop through the Transport's own
    // routines, as start-up gives them.
    WireWindows();
    ASSERT_NO_FATAL_FAILURE(MakeSong(&song_));
  }
  void TearDown() override {
    gSongPosition.tick = 0;
    FreeTempoSong(song_);
    gTransportRequest = 0;
    WinBackendStop();
  }

  // Both looks of the window in every factory scheme, into the folder.
  static void WritePictures(const std::string& folder) {
    TimeUseVirtualClock(false);
    TimeUseVirtualClock(true);
    const HWND window =
        CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 40, kWidth, kHeight, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    WindowRecord record;
    record.window = window;
    record.port = TbPortCreateForWindow(window, nullptr, 0);
    gTransportWindow = &record;
    for (int16_t scheme : kSchemes) {
      ASSERT_TRUE(ApplyColorSchemeResource(scheme, false, false, false)) << scheme;
      // The tempo readout's figures must show on its ground.
      EXPECT_NE(SchemeColorRef(44), SchemeColorRef(53)) << scheme;
      for (const bool playing : {false, true}) {
        gSongPosition.tick = playing ? BarBeatClockToTicks(8, 2, 192) : BarBeatClockToTicks(0, 0, 0);
        gTransportRequest = playing ? kTransportPlay : 0;
        gLocatorMask = playing ? 0x02 : 0;
        gEngineEvents = playing ? kEngineLoopRecording : 0;
        // What the window layer paints first (the new window's background)
        // comes before the window's own painting.
        MSG message;
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
        PaintTransportWindow();
        WinSurfaceChanged(window, nullptr);
        const std::string name = "/transport-" + std::to_string(scheme) + (playing ? "-playing" : "-stopped") + ".png";
        EXPECT_TRUE(WinWritePng(window, (folder + name).c_str())) << name;
      }
    }
    gLocatorMask = 0;
    gEngineEvents = 0;
    gTransportWindow = nullptr;
    TbPortCurrentSet(nullptr);
    DestroyWindow(window);
  }

  Handle song_ = 0;
};

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (int16_t scheme : kSchemes)
    for (const char* state : {"-stopped", "-playing"})
      names.push_back("/transport-" + std::to_string(scheme) + state + ".png");
  return names;
}

TEST_F(TransportPictures, StoppedAndPlayingInEveryFactorySchemeLookTheSameHeadlessAndOnScreen) {
  const std::string headless = MakeTestFolder("transport_headless");
  ASSERT_NO_FATAL_FAILURE(WritePictures(headless));
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  for (const std::string& name : PictureNames()) {
    const std::string bytes = ReadFileBytes(headless + name);
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << name;
    if (keep != nullptr) WriteFileBytes(std::string(keep) + name, bytes);
  }
  // Stopped and playing differ in every scheme.
  for (size_t i = 0; i < PictureNames().size(); i += 2)
    EXPECT_NE(ReadFileBytes(headless + PictureNames()[i]), ReadFileBytes(headless + PictureNames()[i + 1]));

  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(StartSdlOnPrivateXServer());
  const std::string shown = MakeTestFolder("transport_sdl");
  ASSERT_NO_FATAL_FAILURE(WritePictures(shown));
  for (const std::string& name : PictureNames()) {
    const std::string bytes = ReadFileBytes(shown + name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == ReadFileBytes(headless + name)) << name;
  }
}

}  // namespace
