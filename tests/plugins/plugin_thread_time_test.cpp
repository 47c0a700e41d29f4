// A plug-in's own thread asks its host for the time while the user-interface
// thread edits the song: the answer comes from what the engine or the
// user-interface thread last worked out, never from the song itself, and
// the caller is found through the effect map, never by walking the song.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/memory_helpers.h"
#include "core/thread_roles.h"
#include "midi/clock/audio_clock.h"
#include "model/audio_hooks.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_service.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/song_support.h"

namespace {

constexpr double kRate = 48000;
constexpr int32_t kQuarter = 384;

class PluginThreadTime : public ::testing::Test {
 protected:
  void SetUp() override {
    role_ = std::make_unique<ThreadRoleScope>(ThreadRole::kUserInterface);
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return kRate; };
    section_ = MakeTempoSong();
    ASSERT_NE(section_, 0u);
    gPlayChainStart.store(gCurrentSection);
  }
  void TearDown() override {
    gPlayChainStart.store(nullptr);
    gAudioClock.samplePosition.store(0);
    FreeTempoSong(section_);
    gAudioEngine = savedEngine_;
    role_.reset();
  }
  std::unique_ptr<ThreadRoleScope> role_;
  AudioEngineHooks savedEngine_{};
  Handle section_ = 0;
};

// The answer on a thread of the plug-in's own: the time the service pass
// worked out (3 s at 120 BPM: quarter 6), in a block of that thread's own.
TEST_F(PluginThreadTime, APluginsOwnThreadIsAnsweredTheLastTimeWorkedOut) {
  gAudioClock.samplePosition.store(int64_t(3 * kRate));
  ServicePluginsOnMainThread();
  const VstTimeInfo* answer = nullptr;
  VstTimeInfo seen = {};
  intptr_t tempoAt = 0;
  std::thread own([&] {
    answer = reinterpret_cast<const VstTimeInfo*>(
        HostCallbackVst2(nullptr, audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid, nullptr, 0));
    seen = *answer;
    tempoAt = HostCallbackVst2(nullptr, audioMasterTempoAt, 0, 0, nullptr, 0);
  });
  own.join();
  EXPECT_EQ(tempoAt, 120 * 10000);
  EXPECT_NE(answer, &gSharedTimeInfo);
  EXPECT_EQ(seen.sampleRate, kRate);
  EXPECT_EQ(seen.samplePos, 3 * kRate);
  EXPECT_NEAR(seen.ppqPos, 3.0 * 2.0, 1.0 / kQuarter);
  EXPECT_DOUBLE_EQ(seen.tempo, 120.0);
  EXPECT_EQ(seen.timeSigNumerator, 4);
}

// tp_thread asks for the time from its own thread over and over while this
// thread edits the tempo map and the track's events and runs service
// passes: no data race (the file runs under ThreadSanitizer too).
TEST_F(PluginThreadTime, APluginThreadAsksForTheTimeWhileTheSongIsEdited) {
  const std::string path = TestPluginPath("tp_thread");
  LibraryHold hold(path);
  const int32_t index = AddPluginEntry(path);
  PluginInstance* head = nullptr;
  ASSERT_EQ(InstantiatePlugin(nullptr, index, float(kRate), 256, &head, 1 << 2), noErr);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  const auto calls = reinterpret_cast<TpThreadCallsProc>(dlsym(module, kTpThreadCallsSymbol));
  ASSERT_NE(calls, nullptr);
  const int64_t start = calls();
  int32_t edit = 0;
  // Until the plug-in's thread has asked many times during the edits.
  while (calls() < start + 200) {
    ASSERT_EQ(SetTempoAt(1 + (edit % 16) * kQuarter, 600 + edit % 600), noErr);
    Track* track = SectionFirstTrack(gCurrentSection);
    DisposeHandleAndClear(&track->eventList);
    track->eventList = TbHandleNewZeroed(64);
    gAudioClock.samplePosition.store(int64_t(edit) * 256);
    ServicePluginsOnMainThread();
    ++edit;
    std::this_thread::yield();
  }
  EXPECT_EQ(ReleasePluginInstance(head), 1);
  dlclose(module);
}

}  // namespace
