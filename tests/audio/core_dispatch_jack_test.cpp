// The engine's fixture song through the Windows audio driver on a private
// JACK server, once mixed on the callback thread and once with
// "Multi-core processing" on: the mixing cores render each block one
// device period ahead, and what the device plays, from the song's first
// sounding frame on, is the same sample for sample.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/win_audio_driver.h"
#include "audio/worker_threads.h"
#include "core/win32_helpers.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/jack_recorder.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int64_t kComparedFrames = 48000;

class CoreDispatchJack : public EngineSong {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    // The song's MIDI ports are listed before the server runs: no client of
    // the MIDI layer stays on it.
    StartFromEmptyPreferences();
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.Start("kestel-cores-"));
    SoundOnlyTrack(kTrackC);
    savedProcessors_ = gProcessorCount;
    gProcessorCount = uint16_t(std::max(CountProcessors(), 2));
  }
  void TearDown() override {
    recorder_.Close();
    CloseWinAudio(false);
    EngineSong::TearDown();
    server_.Stop();
    ClosePreferencesResources();
    gProcessorCount = savedProcessors_;
    gMixCoreCount = 0;
  }

  // Plays the song with multi-core processing on or off and keeps what the
  // device played from the first sounding frame on; "" or what failed.
  std::string Record(uint8_t multiCore, std::vector<float>* played) {
    StoreJackSettings("system", "system", 16, 1);
    const Handle stored = LoadBmidRecord(kWinAudioSettingsId);
    if (stored == 0) return "no stored settings";
    WinAudioSettings settings{};
    std::memcpy(&settings, TbHandleDeref(stored), sizeof settings);
    TbHandleDispose(stored);
    settings.multiCore = multiCore;
    if (SaveBmidRecord(kWinAudioSettingsId, &settings, sizeof settings, nullptr) != noErr) return "not stored";
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gEngineError.store(0);
    if (InitWinAudioDriver(P("system").data()) != noErr) return "the device did not open";
    if (!installed_) InstallTestAudioDriver(&gWinAudioDriver);
    installed_ = true;
    if (const std::string failed = RunStreamUntilOutputPorts(); !failed.empty()) return failed;
    if (!recorder_.Open("kestel-cores-recorder", kSongFrames + 4 * 48000)) return "the recorder did not open";
    if (!recorder_.Connect("Kestel:out_0", "Kestel:out_1")) return "the recorder did not connect";
    PlayFromStart();
    if (gEngineError.load() != 0) return "engine error " + std::to_string(gEngineError.load()) + " at the start";
    int64_t first = -1;
    const bool sounded = WaitUntil([&] {
      const int64_t n = recorder_.recorded();
      for (int64_t f = 0; f < n && first < 0; ++f) {
        if (recorder_.channel(0)[f] != 0.0f || recorder_.channel(1)[f] != 0.0f) first = f;
      }
      return first >= 0;
    });
    if (!sounded) return "the song never sounded (engine error " + std::to_string(gEngineError.load()) + ")";
    if (!WaitUntil([&] { return recorder_.recorded() > first + kComparedFrames; })) return "the recording stopped short";
    const int32_t state = gWinAudioState.load();
    const int32_t wanted = multiCore != 0 ? kWinAudioRunningCores : kWinAudioRunning;
    const int32_t cores = gWinAudioSettings.coresInUse;
    StopPlaying();
    if (gEngineError.load() != 0) return "engine error " + std::to_string(gEngineError.load()) + " while playing";
    if (state != wanted) return "played in state " + std::to_string(state);
    if ((multiCore != 0) != (cores != 0)) return std::to_string(cores) + " cores in use";
    played->clear();
    for (int64_t k = 0; k < kComparedFrames; ++k) {
      for (int32_t c = 0; c < 2; ++c) played->push_back(recorder_.channel(c)[first + k]);
    }
    recorder_.Close();
    CloseWinAudio(false);
    return "";
  }

  PrivateJackServer server_;
  JackRecorder recorder_;
  uint16_t savedProcessors_ = 0;
};

TEST_F(CoreDispatchJack, MultiCorePlaysWhatOneThreadPlays) {
  std::vector<float> single;
  std::vector<float> shared;
  ASSERT_EQ(Record(0, &single), "");
  ASSERT_EQ(Record(1, &shared), "");
  ASSERT_EQ(shared.size(), single.size());
  for (size_t i = 0; i < single.size(); ++i) {
    ASSERT_EQ(std::memcmp(&shared[i], &single[i], sizeof(float)), 0)
        << "frame " << i / 2 << (i % 2 == 0 ? " left " : " right ") << shared[i] << " wanted " << single[i];
  }
}

}  // namespace
