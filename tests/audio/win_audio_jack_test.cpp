// The Windows audio driver against a private JACK server on the dummy
// driver (48 kHz, 256 frames, 2 in and 2 out): the stored "system" device
// found and probed, its rate and bit-depth lists, channel names and checks,
// a stream started and stopped, a stop that waits for a callback still
// inside, the server stopped under a running stream, and a machine with no
// server at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "platform/memory.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"
#include "platform/time.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/wait_until.h"

namespace {

class WinAudioJack : public WinAudioJackFixture {};

TEST_F(WinAudioJack, InitFindsTheStoredDeviceAndTakesTheRateItProbes) {
  ASSERT_EQ(InitSystem(), noErr);
  // The rate asked for is refused, and the first rate the device takes
  // becomes the program's rate.
  EXPECT_EQ(PortAudio().IsFormatSupported(nullptr, &gWinAudio.output, 44100.0), paInvalidSampleRate);
  EXPECT_EQ(gWinAudio.openRate, kJackServerRate);
  EXPECT_EQ(gWinAudioDriver.sampleRate, kJackServerRate);
  EXPECT_EQ(gAudioSampleRate, kJackServerRate);
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
  EXPECT_STREQ(gWinAudio.openInputName, "system");
  EXPECT_EQ(gWinAudio.outputChannels, 2);
  EXPECT_EQ(gWinAudio.inputChannels, 2);
  EXPECT_EQ(gWinAudioDriver.flags, kDriverHasOutputs | kDriverHasInputs);
  EXPECT_EQ(gWinAudioDriver.deviceType, kDeviceTypeWinAudio);
  EXPECT_EQ(gWinAudioSettings.hostApiType, kPaHostApiJack);
  // The 32-bit output path, and inputs always taken as floats.
  EXPECT_EQ(gWinAudio.output.sampleFormat, paFloat32);
  EXPECT_EQ(gWinAudioDriver.sampleBits, 32);
  EXPECT_EQ(gWinAudio.input.sampleFormat, paFloat32);
  EXPECT_EQ(gWinAudioDriver.GetOutputPairCount(), 1);
  EXPECT_EQ(gWinAudioDriver.GetInputChannelCount(), 2);
  EXPECT_EQ(gWinAudioDriver.GetBlockFrames(), 256);
  Str255 name;
  WinAudioDeviceName(name);
  EXPECT_EQ(Text(name), "system");
  EXPECT_EQ(FindOutputDeviceByOrdinal(0), FindPaDevice("system", kPaFindOutput, kPaHostApiJack));
  AudioInputRecord input{};
  input.inputLatency = 7;
  // The record's own offset, then the latencies of the stream opened with
  // the device, as PortAudio reports them.
  ASSERT_NE(gWinAudio.streams[0], nullptr);
  const PaStreamInfo* info = PortAudio().GetStreamInfo(gWinAudio.streams[0]);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(gWinAudioDriver.GetInputLatency(&input),
            7 + int32_t(info->sampleRate * info->inputLatency) + int32_t(info->sampleRate * info->outputLatency));

  SampleRateList rates{};
  gWinAudioDriver.GetSampleRates(&rates);
  ASSERT_EQ(rates.count, 1);
  EXPECT_EQ(static_cast<const float*>(TbHandleDeref(rates.rates))[0], kJackServerRate);
  TbHandleDispose(rates.rates);

  BitDepthList depths{};
  gWinAudioDriver.GetBitDepths(&depths);
  ASSERT_EQ(depths.count, 3);
  const auto* bits = static_cast<const int16_t*>(TbHandleDeref(depths.depths));
  EXPECT_EQ(bits[0], 16);
  EXPECT_EQ(bits[1], 24);
  EXPECT_EQ(bits[2], 32);
  TbHandleDispose(depths.depths);
}

TEST_F(WinAudioJack, SixteenBitOutputPathAndEightBitsStored) {
  // With the 32-bit path off, 16 bits open as paInt16 and so do 8 bits:
  // the mixer writes 16-bit samples whatever the stored depth.
  for (int16_t stored : {int16_t(16), int16_t(8)}) {
    SCOPED_TRACE(stored);
    StoreJackSettings("system", "", stored, 0);
    ASSERT_EQ(InitSystem(), noErr);
    EXPECT_EQ(gWinAudio.output.sampleFormat, paInt16);
    EXPECT_EQ(gWinAudioDriver.sampleBits, 16);
    CloseWinAudio(false);
  }
}

TEST_F(WinAudioJack, InputChoices) {
  const struct {
    const char* what;
    const char* output;
    const char* input;
    uint8_t inputOff;
    OSErr init;
    const char* openInput;
    int32_t inputChannels;
    uint8_t flags;
  } cases[] = {
      {"the output device's own inputs", "system", "system", 0, noErr, "system", 2,
       kDriverHasOutputs | kDriverHasInputs},
      {"\"None\" takes the output device's inputs", "system", "None", 0, noErr, "None", 2,
       kDriverHasOutputs | kDriverHasInputs},
      {"inputs switched off", "system", "system", 1, noErr, "None", 0, kDriverHasOutputs},
      {"an input device that is not there", "system", "elsewhere", 0, noErr, "None", 0, kDriverHasOutputs},
      {"no stored output name leaves the device closed", "", "system", 0, kErrDriverDeviceNotOpen, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreJackSettings(c.output, c.input, 16, 1, c.inputOff);
    EXPECT_EQ(InitSystem(), c.init);
    EXPECT_STREQ(gWinAudio.openInputName, c.openInput);
    EXPECT_EQ(gWinAudio.inputChannels, c.inputChannels);
    EXPECT_EQ(gWinAudioDriver.flags, c.flags);
    CloseWinAudio(false);
  }
}

TEST_F(WinAudioJack, ChannelNamesAndChecks) {
  ASSERT_EQ(InitSystem(), noErr);
  Str255 name;
  const struct {
    int32_t channel, form;
    const char* input;
  } inputs[] = {{0, 0, "system1"}, {1, 0, "system2"}, {0, 1, "system1+2"}, {1, 2, "system"}, {7, 0, "[system8]"}};
  for (const auto& c : inputs) {
    gWinAudioDriver.GetInputChannelName(c.channel, c.form, name);
    EXPECT_EQ(Text(name), c.input);
  }
  gWinAudioDriver.GetOutputChannelName(0, name);
  EXPECT_EQ(Text(name), "system 0+1");
  gWinAudioDriver.GetOutputChannelName(5, name);
  EXPECT_EQ(Text(name), "[system6]");

  AudioInputRecord input{};
  gRecordLeftChannel = 0;
  gRecordRightChannel = 1;
  const struct {
    int32_t pair;
    bool stereo;
    uint8_t outputMix;
    OSErr result;
    int16_t channels;
    int32_t left, right;
  } checks[] = {
      {0, false, 0, noErr, 1, 0, 1},
      {0, true, 0, noErr, 2, 0, 1},
      {-1, true, 0, noErr, 2, 0, 1},
      {1, false, 0, kMsgInputOutOfRange, 1, 2, 3},
      {1, true, 0, kMsgInputOutOfRange, 2, 2, 3},
      {1, true, 1, noErr, 2, 2, 3},  // the output mix needs no device input
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(testing::Message() << "pair " << c.pair << " stereo " << c.stereo);
    input.recordsOutputMix = c.outputMix;
    EXPECT_EQ(gWinAudioDriver.CheckInputChannel(&input, c.pair, c.stereo), c.result);
    EXPECT_EQ(input.channels, c.channels);
    EXPECT_EQ(input.leftChannel, c.left);
    EXPECT_EQ(input.rightChannel, c.right);
  }
  CloseWinAudio(false);
  gWinAudioDriver.GetOutputChannelName(0, name);
  EXPECT_EQ(Text(name), "[Port Audio1]");
}

TEST_F(WinAudioJack, PeaksSubBlocksAndATemporaryBlockSize) {
  ASSERT_EQ(InitSystem(), noErr);
  AudioInputRecord input{};
  int16_t left = -1, right = -1;
  // Closed: no peaks, and the stored ones go.
  input.peakLeft = 900, input.peakRight = 800, input.clipped = 1;
  gWinAudioDriver.ReadInputPeaks(&input, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(input.peakLeft, 0);
  EXPECT_EQ(input.clipped, 0);
  // Open: the peaks since the last read, then cleared.
  gWinAudioState.store(kWinAudioIdle);
  input.peakLeft = 1200, input.peakRight = 32767;
  gWinAudioDriver.ReadInputPeaks(&input, &left, &right);
  EXPECT_EQ(left, 1200);
  EXPECT_EQ(right, 32767);
  gWinAudioDriver.ReadInputPeaks(&input, &left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);

  EXPECT_EQ(gWinAudioDriver.SetSubBlocks(0x20000), 2);
  EXPECT_EQ(gWinAudioDriver.SetSubBlocks(0x8000), 1);

  // A temporary block size lasts until the streams close.
  gWinAudioDriver.SetBlockFrames(64);
  EXPECT_EQ(gWinAudioDriver.GetBlockFrames(), 64);
  gWinAudioDriver.SetBlockFrames(128);
  EXPECT_EQ(gWinAudioSettings.savedBlockFrames, 256);
  CloseWinAudioStreams();
  EXPECT_EQ(gWinAudioDriver.GetBlockFrames(), 256);
  EXPECT_EQ(gWinAudioSettings.savedBlockFrames, 0);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed);
}

TEST_F(WinAudioJack, StartRunsTheStreamAndStopAndCloseEndIt) {
  ASSERT_EQ(InitSystem(), noErr);
  ASSERT_EQ(gWinAudioDriver.PrepareNodeList(nullptr), noErr);
  gWinAudioDriver.StartDevice();
  EXPECT_EQ(gWinAudio.streams[0] != nullptr, true);
  // The callback takes a started engine on through pre-roll.
  ASSERT_TRUE(WaitUntil([] { return gWinAudioState.load() >= kWinAudioPreroll; }));
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  EXPECT_TRUE(JackPortExists("Kestel:out_1"));
  gWinAudioDriver.StopDevice(0);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioIdle);
  EXPECT_EQ(gWinAudio.inCallback.load(), 0);
  // A start from idle reuses the running stream.
  gWinAudioDriver.StartDevice();
  EXPECT_EQ(gWinAudioState.load() >= kWinAudioStarted, true);
  gWinAudioDriver.CloseDevice();
  EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed);
  EXPECT_EQ(gWinAudio.streams[0], nullptr);
  EXPECT_EQ(gWinAudio.deviceCount, -1);
  EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
  EXPECT_EQ(gEngineError.load(), 0);
}

// The driver's opening (at start-up, at a re-check) opens the device's
// stream too, without starting it: its ports are there for a user to
// connect before the first play, which then runs that same stream.
TEST_F(WinAudioJack, TheDevicesPortsComeWithItsOpeningBeforeAnyStart) {
  ASSERT_EQ(gWinAudioDriver.InitDriver(P("system").data()), noErr);
  EXPECT_NE(gWinAudio.streams[0], nullptr);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed) << "opened, not started";
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  EXPECT_TRUE(JackPortExists("Kestel:out_1"));
  PaStream* const opened = gWinAudio.streams[0];
  // Monitoring runs on that stream: the ports keep their names.
  const AudioInputRecord saved = MonitorDeviceInputs();
  EXPECT_EQ(gWinAudioState.load(), kWinAudioMonitoring);
  EXPECT_EQ(gWinAudio.streams[0], opened);
  EXPECT_EQ(gWinAudio.streams[1], nullptr);
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  EXPECT_FALSE(JackPortExists("Kestel:out_2"));
  gAudioInputs.inputActive = 0;
  gWinAudioDriver.SetInputMonitoring(&gAudioInputs);
  gAudioInputs = saved;
  EXPECT_EQ(gWinAudioState.load(), kWinAudioIdle);
  ASSERT_EQ(gWinAudioDriver.PrepareNodeList(nullptr), noErr);
  gWinAudioDriver.StartDevice();
  EXPECT_EQ(gWinAudio.streams[0], opened);
  ASSERT_TRUE(WaitUntil([] { return gWinAudioState.load() >= kWinAudioPreroll; }));
  gWinAudioDriver.StopDevice(0);
  gWinAudioDriver.CloseDevice();
  EXPECT_FALSE(JackPortExists("Kestel:out_0"));
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(WinAudioJack, StopWaitsForACallbackStillInside) {
  // The stop's (and the close's) polls run on the virtual clock, so the
  // test sees each one begin while it holds the callback inside.
  const struct {
    const char* what;
    void (*leave)();
    int32_t state;
  } roads[] = {{"stop", [] { StopWinAudio(0); }, kWinAudioIdle},
               {"close", [] { CloseWinAudioStreams(); }, kWinAudioClosed}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    TimeUseVirtualClock(true);
    gWinAudioState.store(kWinAudioRunning);
    gWinAudio.inCallback.store(1);
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
      road.leave();
      returned = true;
    });
    for (int poll = 0; poll < 20; ++poll) {
      const uint64_t begun = TimeVirtualSleepsBegun();
      ASSERT_TRUE(WaitUntil([&] { return TimeVirtualSleepers() > 0 || TimeVirtualSleepsBegun() > begun; }));
      EXPECT_FALSE(returned.load());
      TimeAdvanceVirtual(1000);
    }
    EXPECT_EQ(gWinAudioState.load(), road.state);
    gWinAudio.inCallback.store(0);
    ASSERT_TRUE(WaitUntil([&] {
      TimeAdvanceVirtual(1000);
      return returned.load();
    }));
    stopper.join();
    TimeUseVirtualClock(false);
    gWinAudioState.store(kWinAudioClosed);
  }
}

TEST_F(WinAudioJack, NoServerStartsQuietlyWithNoDevice) {
  server_.Stop();
  testing::internal::CaptureStderr();
  const OSErr status = InitSystem();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kErrDriverDeviceNotOpen);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(gWinAudio.openOutputName[0], '\0');
  EXPECT_EQ(FindPaDevice("system", kPaFindOutput, kPaHostApiJack), -1);
}

// Without the device's own full-duplex stream (closed, or opened without
// its inputs), monitoring opens a stream for each half.
TEST_F(WinAudioJack, InputMonitoringOpensTwoHalfStreams) {
  ASSERT_EQ(InitSystem(), noErr);
  CloseWinAudioStreams();
  const AudioInputRecord saved = MonitorDeviceInputs();
  EXPECT_EQ(gWinAudioState.load(), kWinAudioMonitoring);
  EXPECT_NE(gWinAudio.streams[0], nullptr);  // input only
  EXPECT_NE(gWinAudio.streams[1], nullptr);  // output only
  EXPECT_EQ(gWinAudio.recordingInput.load(), &gAudioInputs);
  // PortAudio numbers a stream's ports on from those of the streams before
  // it: these follow the closed stream's two of each kind.
  EXPECT_TRUE(WaitUntil([] { return JackPortExists("Kestel:in_2") && JackPortExists("Kestel:out_2"); }));
  EXPECT_FALSE(CheckWinAudioDeviceLost());

  gAudioInputs.inputActive = 0;
  gWinAudioDriver.SetInputMonitoring(&gAudioInputs);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioIdle);
  EXPECT_EQ(gWinAudio.recordingInput.load(), nullptr);
  CloseWinAudio(false);
  EXPECT_EQ(gWinAudio.streams[0], nullptr);
  EXPECT_EQ(gWinAudio.streams[1], nullptr);
  gAudioInputs = saved;
}

TEST_F(WinAudioJack, ServerStoppedUnderARunningStream) {
  ASSERT_EQ(InitSystem(), noErr);
  ASSERT_EQ(gWinAudioDriver.PrepareNodeList(nullptr), noErr);
  gWinAudioDriver.StartDevice();
  ASSERT_TRUE(WaitUntil([] { return gWinAudioState.load() >= kWinAudioPreroll; }));
  EXPECT_FALSE(CheckWinAudioDeviceLost());

  server_.Stop();
  ASSERT_TRUE(WaitUntil([] { return CheckWinAudioDeviceLost(); }));
  EXPECT_EQ(gEngineError.load(), kMsgAudioHardwareMissing);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  const uint32_t due = gDeviceRecheckDeadline.load();
  EXPECT_GE(due, TbTicks() + 470);
  EXPECT_LE(due, TbTicks() + 480);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioClosed);
  EXPECT_EQ(gWinAudio.streams[0], nullptr);
  EXPECT_EQ(gWinAudio.deviceCount, -1);
  EXPECT_EQ(gWinAudioDriver.flags, 0);
  // Stopping and closing what is left is safe and quick.
  gWinAudioDriver.StopDevice(0);
  gWinAudioDriver.CloseDevice();

  // With the server back, the next start opens the device again (through a
  // fresh PortAudio), quietly, and it plays.
  gEngineError.store(0);
  ASSERT_TRUE(server_.Start("kestel-pa-back-"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(gWinAudioDriver.ApplyDeviceSettings(nullptr), noErr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
  EXPECT_EQ(gWinAudioDriver.flags, kDriverHasOutputs | kDriverHasInputs);
  ASSERT_EQ(gWinAudioDriver.PrepareNodeList(nullptr), noErr);
  gWinAudioDriver.StartDevice();
  ASSERT_TRUE(WaitUntil([] { return gWinAudioState.load() >= kWinAudioPreroll; }));
  EXPECT_TRUE(JackPortExists("Kestel:out_0"));
  gWinAudioDriver.StopDevice(0);
  EXPECT_EQ(gEngineError.load(), 0);
}

}  // namespace
