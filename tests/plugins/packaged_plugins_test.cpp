// Plug-ins from Debian's packages (installed by scripts/setup.sh), loaded
// from their installed files as the program loads them: made through the
// entry they export ("main" for those built on one common framework,
// "VSTPluginMain" for another family), switched on, given blocks, switched
// off and released again and again with nothing crashing at unload and
// nothing of ours leaking; a latency reported only once a block has been
// processed reaches the host at its next service pass.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/audio_hooks.h"
#include "platform/debug_output.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_service.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/test_plugin_files.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 4;

struct Packaged {
  const char* path;
  int32_t cycles;
  const char* entry;    // the one entry the library exports
  bool lateLatency;     // reports its latency only after a block
};

class PackagedPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
  }
  void TearDown() override { gAudioEngine = savedEngine_; }

  // Blocks of an impulse and silence through the instance's rack; false when
  // any output sample is not finite.
  static bool ProcessBlocks(PluginInstance* head) {
    const int32_t channels = std::max({head->inputs, head->outputs, 2});
    std::vector<std::vector<float>> in(size_t(channels), std::vector<float>(kBlock, 0.0f));
    std::vector<std::vector<float>> out(size_t(2 * channels), std::vector<float>(kBlock, 0.0f));
    std::vector<float*> inputs, outputs;
    for (auto& buffer : in) inputs.push_back(buffer.data());
    for (auto& buffer : out) outputs.push_back(buffer.data());
    bool finite = true;
    for (int32_t block = 0; block < kBlocks; ++block) {
      for (auto& buffer : in) buffer.assign(kBlock, 0.0f);
      if (block == 0)
        for (auto& buffer : in) buffer[5] = 0.9f;
      uint8_t produced = 0;
      ProcessPluginChain(head, inputs.data(), outputs.data(), kBlock, head->inputs, nullptr, &produced);
      for (const auto& buffer : out)
        for (const float sample : buffer) finite = finite && std::isfinite(sample);
    }
    return finite;
  }

  AudioEngineHooks savedEngine_{};
};

TEST_F(PackagedPlugins, AreMadeThroughTheirEntryPlayedAndReleasedAgainAndAgain) {
  const Packaged cases[] = {
      {"/usr/lib/vst/ZamComp-vst.so", 20, "main", false},
      {"/usr/lib/vst/Kars-vst.so", 10, "main", false},
      {"/usr/lib/vst/Nekobi-vst.so", 10, "main", false},
      {"/usr/lib/vst/MVerb-vst.so", 10, "main", false},
      {"/usr/lib/lxvst/DragonflyRoomReverb-vst.so", 10, "main", false},
      {"/usr/lib/vst/ZynAddSubFX.so", 10, "main", false},
      {"/usr/lib/vst/ZaMaximX2-vst.so", 2, "main", true},
      {"/usr/lib/vst/lsp-plugins/limiter-stereo.so", 2, "VSTPluginMain", true},
  };
  for (const Packaged& c : cases) {
    ASSERT_EQ(access(c.path, R_OK), 0) << c.path << " is not installed: run scripts/setup.sh";
    const int32_t index = AddPluginEntry(c.path);
    for (int32_t cycle = 0; cycle < c.cycles; ++cycle) {
      PluginInstance* head = nullptr;
      ASSERT_EQ(InstantiatePlugin(nullptr, index, kRate, kBlock, &head, 1 << 2), noErr) << c.path;
      ASSERT_NE(head, nullptr);
      const PluginListEntry* entry = PluginEntryAt(index);
      EXPECT_EQ(entry->entryPoint, dlsym(entry->module, c.entry)) << c.path;
      ResumePlugin(head);
      EXPECT_TRUE(ProcessBlocks(head)) << c.path;
      if (c.lateLatency && cycle == 0) {
        // Nothing after creation; the plug-in's own figure once the
        // service pass has read it again.
        EXPECT_EQ(head->latency, 0) << c.path;
        ServicePluginsOnMainThread();
        EXPECT_GT(head->effect->initialDelay, 0) << c.path;
        EXPECT_EQ(head->latency, head->effect->initialDelay) << c.path;
      }
      SuspendPlugin(head);
      ASSERT_EQ(ReleasePluginInstance(head), 1) << c.path;
    }
  }
}

TEST_F(PackagedPlugins, WhatZynAddSubFXPrintsWhileItIsMadeGoesToTheDebugOutputNotTheTerminal) {
  const char* path = "/usr/lib/vst/ZynAddSubFX.so";
  ASSERT_EQ(access(path, R_OK), 0) << path << " is not installed: run scripts/setup.sh";
  const int32_t index = AddPluginEntry(path);
  DebugOutputClear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  PluginInstance* head = nullptr;
  const OSErr status = InstantiatePlugin(nullptr, index, kRate, kBlock, &head, 1 << 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string error = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(out.find("lo server"), std::string::npos) << out;
  EXPECT_EQ(error.find("lo server"), std::string::npos) << error;
  EXPECT_NE(DebugOutputText().find("lo server running on"), std::string::npos) << DebugOutputText();
  ASSERT_EQ(ReleasePluginInstance(head), 1);
}

}  // namespace
