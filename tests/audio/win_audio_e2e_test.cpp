// The audio engine's fixture song played end to end through the Windows
// audio driver on a private JACK server (48 kHz, 256 frames, 2 in and
// 2 out): started through the transport request as the Transport window
// starts it, its output recorded from Kestel:out_0/1 by a JACK client of
// the test, and the recording compared with what the rules give from the
// song's first sounding frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "core/win32_helpers.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/wait_until.h"

namespace {

// Track C (the float sine, centred) is the one track that sounds, on the
// device's only pair; the recording holds it and nothing else.
constexpr EngineTrack kPlayed = kTrackC;
// A little of the song is enough to show every sample lands exactly, and
// keeps the test to about a second of real time per case.
constexpr int64_t kComparedFrames = 48000;
// The private server's period: one callback's frames.
constexpr int64_t kJackPeriod = 256;

double ReferenceC(int64_t frame, int32_t channel) {
  const auto [left, right] = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
  return double(TrackCSample(frame)) * (channel == 0 ? left : right) / 32768.0;
}

class WinAudioE2E : public EngineSong {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start("kestel-e2e-"));
    StartFromEmptyPreferences();
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    SoundOnlyTrack(kPlayed);
  }
  void TearDown() override {
    recorder_.Close();
    CloseWinAudio(false);
    EngineSong::TearDown();
    server_.Stop();
    ClosePreferencesResources();
  }

  // Opens the stored "system" device with the stream running, records its
  // outputs from before the song starts, plays the song and returns the
  // first difference from the reference beyond `tolerance` ("" when none).
  // With n sub-blocks each engine block is squeezed into 1/n of the device
  // frames: the recording holds every n-th frame of the reference.
  std::string PlayAndCompare(uint8_t outputPath32, double tolerance, int32_t blockFrames = 256,
                             int32_t subBlocks = 1, uint8_t multiCore = 0) {
    StoreJackSettings("system", "system", 16, outputPath32);
    if (blockFrames != 256 || multiCore != 0) {
      const Handle stored = LoadBmidRecord(kWinAudioSettingsId);
      if (stored == 0) return "no stored settings";
      WinAudioSettings settings{};
      std::memcpy(&settings, TbHandleDeref(stored), sizeof settings);
      TbHandleDispose(stored);
      settings.blockFrames = blockFrames;
      settings.multiCore = multiCore;
      if (SaveBmidRecord(kWinAudioSettingsId, &settings, sizeof settings, nullptr) != noErr) return "not stored";
    }
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gEngineError.store(0);
    if (InitWinAudioDriver(P("system").data()) != noErr) return "the device did not open";
    if (gWinAudioDriver.GetBlockFrames() != blockFrames) {
      return "blocks of " + std::to_string(gWinAudioDriver.GetBlockFrames()) + " frames";
    }
    if (!installed_) InstallTestAudioDriver(&gWinAudioDriver);
    installed_ = true;
    if (const std::string failed = RunStreamUntilOutputPorts(); !failed.empty()) return failed;
    // Set while the stream runs idle: the callback reads the count only
    // once the start has moved it on from the idle state.
    if (gWinAudioDriver.SetSubBlocks(subBlocks << 16) != subBlocks) return "sub-blocks not taken";
    const int64_t capacity = kSongFrames + 4 * 48000;
    if (!recorder_.Open("kestel-e2e-recorder", capacity)) return "the recorder did not open";
    if (!recorder_.Connect("Kestel:out_0", "Kestel:out_1")) return "the recorder did not connect";
    PlayFromStart();
    if (gEngineError.load() != 0) return "engine error " + std::to_string(gEngineError.load()) + " at the start";
    // The first sounding frame, then enough after it.
    int64_t first = -1;
    const bool sounded = WaitUntil([&] {
      const int64_t n = recorder_.recorded();
      for (int64_t f = 0; f < n && first < 0; ++f) {
        if (recorder_.channel(0)[f] != 0.0f || recorder_.channel(1)[f] != 0.0f) first = f;
      }
      return first >= 0;
    });
    if (!sounded) return "the song never sounded (engine error " + std::to_string(gEngineError.load()) + ")";
    // With n sub-blocks the primed first buffer carries one engine block
    // squeezed into its first 1/n and silence after it; from the next
    // buffer on every buffer carries n blocks. `played` maps the k-th
    // sounding frame to the recording, across that silence.
    const int64_t primed = first - first % kJackPeriod;
    const int64_t primedShare = kJackPeriod / subBlocks;
    const auto played = [&](int64_t k) {
      const int64_t j = first - primed + k;
      return subBlocks == 1 || j < primedShare ? primed + j : primed + kJackPeriod + (j - primedShare);
    };
    if (!WaitUntil([&] { return recorder_.recorded() > played(kComparedFrames - 1); }))
      return "the recording stopped short";
    const int32_t state = gWinAudioState.load();
    if (state != (multiCore != 0 ? kWinAudioRunningCores : kWinAudioRunning))
      return "played in state " + std::to_string(state);
    for (int64_t f = primed + primedShare; subBlocks > 1 && f < primed + kJackPeriod; ++f) {
      if (recorder_.channel(0)[f] != 0.0f || recorder_.channel(1)[f] != 0.0f)
        return "the primed buffer sounds past its share at " + std::to_string(f - primed);
    }
    int64_t songFirst = [] {
      for (int64_t f = 0;; ++f) {
        if (ReferenceC(f, 0) != 0.0 || ReferenceC(f, 1) != 0.0) return f;
      }
    }();
    const auto expected = [&](int64_t songFrame, int32_t c) {
      return tolerance == 0.0 ? double(float(ReferenceC(songFrame, c))) : ReferenceC(songFrame, c);
    };
    // Which of the song's first n sounding frames a squeezed block plays
    // first depends on where the engine's blocks begin: the one that sounds
    // first. Every later frame then has to follow n frames on.
    for (int32_t skip = 1; skip < subBlocks; ++skip) {
      if (std::fabs(recorder_.channel(0)[first] - expected(songFirst, 0)) <= tolerance) break;
      ++songFirst;
    }
    StopPlaying();
    if (gEngineError.load() != 0) return "engine error " + std::to_string(gEngineError.load()) + " while playing";
    for (int64_t k = 0; k < kComparedFrames; ++k) {
      for (int32_t c = 0; c < 2; ++c) {
        const double got = recorder_.channel(c)[played(k)];
        const double want = expected(songFirst + k * subBlocks, c);
        if (std::fabs(got - want) > tolerance) {
          return "frame " + std::to_string(k) + (c == 0 ? " left " : " right ") + std::to_string(got) + " wanted " +
                 std::to_string(want);
        }
      }
    }
    return "";
  }

  PrivateJackServer server_;
  JackRecorder recorder_;
};

// The float path: every sample as the engine's reference gives it.
TEST_F(WinAudioE2E, FloatPathPlaysTheReferenceExactly) {
  EXPECT_EQ(PlayAndCompare(1, 0.0), "");
}

// With the 32-bit path off the stream carries 16-bit samples: within one
// step of 16 bits.
TEST_F(WinAudioE2E, SixteenBitPathPlaysTheReferenceWithinOneStep) {
  EXPECT_EQ(PlayAndCompare(0, 1.0 / 32768.0), "");
}

// Blocks of 64 and of 512 frames on the server's periods of 256 give the
// same recording.
TEST_F(WinAudioE2E, OtherBlockSizesPlayTheSameRecording) {
  for (int32_t block : {64, 512}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    EXPECT_EQ(PlayAndCompare(1, 0.0, block), "");
    recorder_.Close();
    CloseWinAudio(false);
  }
}

// "Multi-core processing": the mixing cores render each block one device
// period ahead of the callback, and the device plays what the callback
// alone plays, the reference exactly.
TEST_F(WinAudioE2E, MultiCorePlaysTheReferenceExactly) {
  const uint16_t saved = gProcessorCount;
  gProcessorCount = uint16_t(std::max(CountProcessors(), 2));
  EXPECT_EQ(PlayAndCompare(1, 0.0, 256, 1, 1), "");
  EXPECT_GE(gWinAudioSettings.coresInUse, 1);
  recorder_.Close();
  CloseWinAudio(false);
  gProcessorCount = saved;
  gMixCoreCount = 0;
}

// Two sub-blocks: each device period carries two engine blocks, every
// second frame of each, so the song plays twice as fast and the recording
// holds every second frame of the reference from its first sounding one
// (the primed first buffer holds one block, in its first half).
TEST_F(WinAudioE2E, TwoSubBlocksPlayEverySecondFrameTwiceAsFast) {
  EXPECT_EQ(PlayAndCompare(1, 0.0, 256, 2), "");
}

}  // namespace
