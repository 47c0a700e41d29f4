// The JACK server stopped under the Windows audio device, end to end on a
// private server on the dummy driver: under the engine's fixture song played
// through the transport request, and under open input-monitoring streams.
// Nothing crashes; the run stops with "Hardware input or output is not
// present or is not available."; the device re-check falls due 480 ticks
// after the loss and runs at that tick of the virtual clock; once the server
// is back, that re-check or "Rescan Devices" opens the device again (through
// a fresh PortAudio) and it plays, as long as the run has fresh copies of
// PortAudio left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/devices/device_notification.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "midi/clock/audio_clock.h"
#include "platform/debug_output.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/time.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/journal_texts.h"
#include "tests/support/wait_until.h"

namespace {

constexpr char kHardwareMissing[] =
    "Hardware input or output is not present or is not available. Choose a device in Setup \u25B8 Digital Audio.";

class WinAudioServerStop : public EngineSong {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  static void TearDownTestSuite() { server_.Stop(); }
  // The server a test started again after stopping it serves the next
  // test: each test closes the device and leaves nothing on it.
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    if (!server_.running()) ASSERT_TRUE(server_.Start("kestel-stop-"));
    StartFromEmptyPreferences();
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    StoreJackSettings("system", "system");
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gEngineError.store(0);
    gDeviceRecheckDeadline.store(0);
    ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
    // The device the re-check opens again.
    TbStringCopyCToPascal("system", gAudioDeviceName);
    InstallTestAudioDriver(&gWinAudioDriver);
    installed_ = true;
  }
  void TearDown() override {
    TimeUseVirtualClock(false);
    CloseWinAudio(false);
    EngineSong::TearDown();
    ClosePreferencesResources();
  }

  void PlaySong() {
    PlayFromStart();
    ASSERT_EQ(gEngineError.load(), 0);
    ASSERT_TRUE(WaitUntil([] { return gWinAudioState.load() == kWinAudioRunning; }));
  }

  // Stops the server (or kills it, telling its clients nothing) and runs
  // the service pass's re-check until it finds the device gone: the
  // engine's error, the streams closed, and the re-check due 480 ticks
  // after the loss. The tick it is due.
  uint32_t StopServerUnderTheDevice(bool killed = false) {
    const uint32_t before = TbTicks();
    if (killed) {
      server_.Kill();
    } else {
      server_.Stop();
    }
    EXPECT_TRUE(WaitUntil([] {
      CheckAudioDeviceChange(0);
      return gDeviceRecheckDeadline.load() != 0;
    }));
    const uint32_t after = TbTicks();
    EXPECT_EQ(gEngineError.load(), kMsgAudioHardwareMissing);
    EXPECT_TRUE(TransportRequestHas(kTransportStop));
    EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed);
    EXPECT_EQ(gWinAudio.streams[0], nullptr);
    EXPECT_EQ(gWinAudio.streams[1], nullptr);
    EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
    const uint32_t due = gDeviceRecheckDeadline.load();
    EXPECT_GE(due, before + kDeviceRecheckDelayTicks);
    EXPECT_LE(due, after + kDeviceRecheckDelayTicks);
    return due;
  }

  // On the virtual clock (which starts at 0, before any tick the real one
  // gave): nothing at the tick before `due`, the re-check at `due`, quietly.
  static void RunRecheckAtItsTick(uint32_t due) {
    TimeUseVirtualClock(true);
    // To the first microsecond at which TbTicks reads `tick`.
    auto advanceTo = [](uint32_t tick) {
      TimeAdvanceVirtual((uint64_t(tick) * 1000000u + 59u) / 60u - TimeMicroseconds());
    };
    advanceTo(due - 1);
    ASSERT_EQ(TbTicks(), due - 1);
    CheckAudioDeviceChange(0);
    EXPECT_EQ(gDeviceRecheckDeadline.load(), due);
    EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
    advanceTo(due);
    ASSERT_EQ(TbTicks(), due);
    testing::internal::CaptureStderr();
    CheckAudioDeviceChange(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gDeviceRecheckDeadline.load(), 0u);
    TimeUseVirtualClock(false);
  }

  static size_t Reports(const char* text) {
    const std::vector<std::string> texts = JournalTexts();
    return size_t(std::count(texts.begin(), texts.end(), text));
  }
  static bool Reported(const char* text) { return Reports(text) != 0; }

  static inline PrivateJackServer server_;
};

TEST_F(WinAudioServerStop, UnderAPlayingSong) {
  PlaySong();
  const uint32_t due = StopServerUnderTheDevice();
  // The transport ends the run and says why.
  SettleTransport();
  EXPECT_EQ(gPlaying, 0);
  EXPECT_TRUE(Reported(kHardwareMissing));
  EXPECT_EQ(gDeviceRecheckDeadline.load(), due) << "the stop leaves the re-check pending";

  ASSERT_TRUE(server_.Start("kestel-stop-back-"));
  RunRecheckAtItsTick(due);
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
  EXPECT_EQ(gWinAudioDriver.flags, kDriverHasOutputs | kDriverHasInputs);
  // The re-check stopped the transport as it closed the drivers; then the
  // song plays again.
  SettleTransport();
  PlaySong();
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  StopPlaying();
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(WinAudioServerStop, UnderOpenMonitoringStreams) {
  const AudioInputRecord saved = MonitorDeviceInputs();
  ASSERT_EQ(gWinAudioState.load(), kWinAudioMonitoring);
  ASSERT_TRUE(WaitUntil([] { return JackPortExists("Kestel:in_0") && JackPortExists("Kestel:out_0"); }));

  const uint32_t due = StopServerUnderTheDevice();
  ASSERT_TRUE(server_.Start("kestel-stop-back-"));
  RunRecheckAtItsTick(due);
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
  // Monitoring opens its two half streams on the new server.
  gEngineError.store(0);
  SettleTransport();
  gWinAudioDriver.SetInputMonitoring(&gAudioInputs);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioMonitoring);
  EXPECT_TRUE(WaitUntil([] { return JackPortExists("Kestel:in_0") && JackPortExists("Kestel:out_0"); }));
  gAudioInputs.inputActive = 0;
  gWinAudioDriver.SetInputMonitoring(&gAudioInputs);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioIdle);
  EXPECT_EQ(gEngineError.load(), 0);
  gAudioInputs = saved;
}

// "Rescan Devices" sets the re-check due now and runs it whatever plays.
void RescanDevices() {
  gDeviceRecheckDeadline.store(TbTicks());
  CheckAudioDeviceChange(1);
}

TEST_F(WinAudioServerStop, RescanDevicesAfterARestartReopensTheDevice) {
  PlaySong();
  StopServerUnderTheDevice();
  // Before the transport has taken the stop: the song counts as playing.
  ASSERT_NE(gPlaying, 0);
  // A rescan while the server is still away finds nothing, quietly, and
  // spoils nothing for the next one.
  testing::internal::CaptureStderr();
  RescanDevices();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
  ASSERT_TRUE(server_.Start("kestel-stop-back-"));
  testing::internal::CaptureStderr();
  RescanDevices();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gDeviceRecheckDeadline.load(), 0u);
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
  SettleTransport();
  EXPECT_EQ(gPlaying, 0);
  EXPECT_TRUE(Reported(kHardwareMissing));
  PlaySong();
  StopPlaying();
  EXPECT_EQ(gEngineError.load(), 0);
}

// The server goes at several points of the song: as the stream starts, at
// its first block, a second in; stopped, or killed without a word to its
// clients. PortAudio and the watcher beside it each hear the end on a
// thread of their own, in either order; whichever is first, the run stops
// with the message and the device comes back with the server. (Each loss
// takes one of the run's fresh copies of PortAudio.)
TEST_F(WinAudioServerStop, AtSeveralPointsOfTheSongTheRunStopsWithTheMessageAndTheDeviceComesBack) {
  struct KillPoint {
    const char* name;
    int64_t framesPlayed;  // -1: before the stream runs
    bool killed;
  };
  const KillPoint points[] = {
      {"killed as the stream starts", -1, true}, {"stopped at the first block", 1, false}, {"killed a second in", 48000, true}};
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    const size_t reportsBefore = Reports(kHardwareMissing);
    PlayFromStart();
    ASSERT_EQ(gEngineError.load(), 0);
    if (point.framesPlayed >= 0)
      ASSERT_TRUE(WaitUntil([&] { return gAudioClock.samplePosition.load() >= point.framesPlayed; }));
    const uint32_t due = StopServerUnderTheDevice(point.killed);
    SettleTransport();
    EXPECT_EQ(gPlaying, 0);
    EXPECT_EQ(Reports(kHardwareMissing), reportsBefore + 1);
    ASSERT_TRUE(server_.Start("kestel-stop-back-"));
    RunRecheckAtItsTick(due);
    ASSERT_STREQ(gWinAudio.openOutputName, "system");
    SettleTransport();
  }
  PlaySong();
  StopPlaying();
  EXPECT_EQ(gEngineError.load(), 0);
}

// The copies of PortAudio a run loads are bounded: once they are used up,
// a device lost with its server stays closed, quietly, and says why in the
// debug output.
TEST_F(WinAudioServerStop, OnceTheFreshCopiesAreUsedUpTheDeviceStaysClosed) {
  // Closed, so that no initialised instance is left behind.
  CloseWinAudio(false);
  int32_t loaded = 0;
  while (loaded <= kPortAudioCopyLimit && PortAudioReplaceStranded()) ++loaded;
  EXPECT_LE(loaded, kPortAudioCopyLimit);
  EXPECT_FALSE(PortAudioReplaceStranded());
  // The last copy serves as any.
  ASSERT_EQ(InitWinAudioDriver(P("system").data()), noErr);
  PlaySong();
  StopServerUnderTheDevice();
  SettleTransport();
  ASSERT_TRUE(server_.Start("kestel-stop-back-"));
  DebugOutputClear();
  testing::internal::CaptureStderr();
  RescanDevices();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
  EXPECT_EQ(gWinAudioDriver.flags, 0);
  EXPECT_NE(DebugOutputText().find("JACK server ended"), std::string::npos);
}

}  // namespace
