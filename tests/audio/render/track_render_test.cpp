// A node's block through its rack: what passes unchanged, the render modes'
// arithmetic against the rules written out here, the chain's inputs, and an
// unsupported mode reported as an engine error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_buffers.h"
#include "audio/render/track_render.h"
#include "midi/clock/transport_state.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "model/audio_hooks.h"
#include "plugins/plugin_instance.h"
#include "tests/plugins/fake_effect.h"

namespace {

class TrackRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMaxBlockFrames = 64;
    node_.channels = 1;
    node_.sampleBits = 16;
    node_.levelFactor = 1.0f;
    node_.gainFactor = 1.0f;
    node_.framesPerBlock = 8;
  }
  void TearDown() override {
    FreeScratchBuffers(-1);
    gEngineError.store(0);
    ClearTransportRequestBits(kTransportStop);
  }
  AudioChannelNode node_{};
  NodeRack rack_{};
};

TEST_F(TrackRenderTest, WithoutWorkTheOwnAudioPassesUnchanged) {
  std::vector<int16_t> own(16, 5);
  std::vector<int16_t> out(16, 0);
  // No rack; a rack without chain or ReWire source; no scratch row.
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), own.data());
  node_.rack = &rack_;
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 1, 0), 0);
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), own.data());
  // A chain that gives no output channels (what every chain reports while
  // no plug-in host exists) leaves the node's own audio and its scale alone.
  rack_.chainHead = reinterpret_cast<PluginInstance*>(uintptr_t(0x1000));
  node_.gainFactor = 0.25f;
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), own.data());
  EXPECT_EQ(node_.gainFactor, 0.25f);
  rack_.chainHead = nullptr;
  rack_.flags = kRackRewireInputs;
  rack_.outputChannels = 2;
  node_.core = 5;  // no row for that core
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), own.data());
  EXPECT_EQ(out[0], 0);
}

TEST_F(TrackRenderTest, RenderModesFollowTheirRules) {
  const int32_t n = 4;
  std::vector<float> left = {1.5f, 0.25f, -0.5f, -2.0f};
  std::vector<float> right = {0.125f, -0.25f, 1.0f, 0.0f};
  float* chain[2] = {left.data(), right.data()};
  const std::vector<int16_t> mono = {0, 100, -100, 32767};
  const std::vector<int16_t> stereo = {0, 10, 100, -100, -100, 300, 32767, -32768};
  auto sat16 = [](double v) { return int32_t(std::clamp(v, -32768.0, 32767.0)); };
  struct Case {
    int32_t mode, channels;
    float wet;
    int32_t dry;
  } cases[] = {{0, 1, 32768.0f, 256}, {0, 1, 32768.0f, 128}, {1, 1, 0.005f, 256}, {1, 1, 20000.0f, 0},
               {1, 1, 20000.0f, 200}, {3, 2, 1000.0f, 256},  {5, 2, 30000.0f, 256}, {2, 2, 100.0f, 256},
               {4, 1, 100.0f, 64}};
  for (const Case& c : cases) {
    node_.channels = c.channels;
    node_.clipped = 0;
    rack_.renderMode = c.mode;
    node_.rack = &rack_;
    const std::vector<int16_t>& own = c.channels == 1 ? mono : stereo;
    std::vector<int16_t> out(2 * n, 0x5555);
    ASSERT_EQ(ConvertRackOutput(&node_, chain, 2, own.data(), out.data(), n, c.wet, c.dry), 0) << c.mode;
    bool clipped = false;
    for (int32_t f = 0; f < n; ++f) {
      auto dry = [&](int ch) { return (int32_t(own[f * c.channels + ch]) * c.dry) >> 8; };
      const double wl = std::trunc(double(left[f] * c.wet)), wr = std::trunc(double(right[f] * c.wet));
      std::vector<double> want;
      switch (c.mode) {
        case 0: case 4: want = {wl + dry(0)}; break;
        case 1:
          if (c.dry != 0 && c.wet <= 0.01f) want = {double(dry(0)), double(dry(0))};
          else want = {wl + dry(0), wr + dry(0)};
          break;
        case 2: want = {double((dry(0) + dry(1)) / 2) + wl}; break;
        case 3: want = {wl + dry(0), wr + dry(1)}; break;
        case 5: want = {double(int64_t(wl) >> 1) + dry(0), double(int64_t(wl) >> 1) + dry(1)}; break;
      }
      for (size_t k = 0; k < want.size(); ++k) {
        clipped |= sat16(want[k]) != want[k];
        EXPECT_EQ(out[f * want.size() + k], sat16(want[k])) << "mode " << c.mode << " frame " << f;
      }
    }
    EXPECT_EQ(node_.clipped != 0, clipped) << "mode " << c.mode;
  }
}

TEST_F(TrackRenderTest, ModeZeroClampsAndSetsTheClipFlag) {
  rack_.renderMode = 0;
  node_.rack = &rack_;
  float one = 1.5f;
  float* chain[1] = {&one};
  const int16_t own = 0;
  int16_t out = 0;
  ASSERT_EQ(ConvertRackOutput(&node_, chain, 1, &own, &out, 1, 32768.0f, 256), 0);
  EXPECT_EQ(out, 32767);
  EXPECT_EQ(node_.clipped, 1);
}

TEST_F(TrackRenderTest, FloatAndTwentyFourBitModes) {
  node_.sampleBits = 24;
  node_.channels = 2;
  node_.levelFactor = 0.5f;
  node_.rack = &rack_;
  std::vector<float> left = {0.5f, -1.0f};
  std::vector<float> right = {0.25f, 2.0f};
  float* chain[2] = {left.data(), right.data()};
  const std::vector<float> own = {1000.0f, -2000.0f, 8388607.0f, 4.0f};
  const float wet = 16384.0f;
  const int32_t dry = 128;
  const float l = wet / 32768.0f, v = 0.5f * dry / 256.0f;

  rack_.renderMode = 9;
  std::vector<float> out(4);
  ASSERT_EQ(ConvertRackOutput(&node_, chain, 2, own.data(), out.data(), 2, wet, dry), 0);
  for (int f = 0; f < 2; ++f) {
    EXPECT_FLOAT_EQ(out[2 * f], left[f] * l + own[2 * f] * v);
    EXPECT_FLOAT_EQ(out[2 * f + 1], right[f] * l + own[2 * f + 1] * v);
  }

  rack_.renderMode = 21;
  std::vector<int32_t> packed(4);
  node_.clipped = 0;
  ASSERT_EQ(ConvertRackOutput(&node_, chain, 2, own.data(), packed.data(), 2, 32768.0f, 256), 0);
  auto sat24 = [](double x) { return int32_t(std::clamp(x, -8388608.0, 8388607.0)); };
  EXPECT_EQ(packed[0], sat24(0.5 * 32768 * 256 + 1000));
  EXPECT_EQ(packed[1], sat24(0.25 * 32768 * 256 - 2000));
  EXPECT_EQ(packed[2], sat24(-1.0 * 32768 * 256 + 8388607));
  EXPECT_EQ(packed[3], 8388607);  // 2.0 x 2^23 clamps
  EXPECT_EQ(node_.clipped, 1);

  rack_.renderMode = 18;
  node_.channels = 1;
  const std::vector<float> monoOwn = {256.0f, -256.0f};
  std::vector<uint8_t> bytes(6);
  ASSERT_EQ(ConvertRackOutput(&node_, chain, 2, monoOwn.data(), bytes.data(), 2, 1.0f, 256), 0);
  const int32_t first = int32_t(0.5 * 256) + 256, second = int32_t(-1.0 * 256) - 256;
  EXPECT_EQ(bytes[0], uint8_t(first >> 16));
  EXPECT_EQ(bytes[1], uint8_t(first >> 8));
  EXPECT_EQ(bytes[2], uint8_t(first));
  EXPECT_EQ(bytes[3], uint8_t(second >> 16));
  EXPECT_EQ(bytes[5], uint8_t(second));
}

TEST_F(TrackRenderTest, UnsupportedModeIsAnEngineErrorWithTheStopBit) {
  // A ReWire rack without chain passes its (silent) inputs to the mode.
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 1, 0), 0);
  rack_.flags = kRackRewireInputs;
  rack_.outputChannels = 2;
  rack_.renderMode = 12;
  node_.rack = &rack_;
  std::vector<int16_t> own(16, 5);
  std::vector<int16_t> out(16, 0);
  gEngineError.store(0);
  ClearTransportRequestBits(kTransportStop);
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), own.data());
  EXPECT_EQ(gEngineError.load(), kErrUnimplemented);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(node_.halfHasSignal[0], 0);

  // The same rack in a rendered mode writes its block.
  rack_.renderMode = 3;
  node_.channels = 2;
  EXPECT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), out.data());
  EXPECT_EQ(node_.halfHasSignal[0], 1);
  EXPECT_EQ(out[0], 0);  // ReWire's inputs are silent, and its dry gain is 0
}

TEST_F(TrackRenderTest, ChainInputsSplitScaleOrSilence) {
  ASSERT_EQ(EnsureScratchBuffers(4, 2, 1, 0), 0);
  ScratchRow* row = gScratchRows->Rows()[0];
  const std::vector<int16_t> stereo = {100, -200, 300, -400};
  node_.channels = 2;
  ConvertToChainInput(&node_, stereo.data(), 0.5f, 2, 2, true, 1, row);
  EXPECT_FLOAT_EQ(row->Inputs()[2][0], 50.0f);
  EXPECT_FLOAT_EQ(row->Inputs()[3][1], -200.0f);

  node_.sampleBits = 24;
  node_.levelFactor = 0.25f;
  const std::vector<float> mono = {8.0f, -16.0f};
  row->Inputs()[1][0] = 7.0f;
  ConvertToChainInput(&node_, mono.data(), 1.0f / 32768.0f, 2, 1, true, 0, row);
  EXPECT_FLOAT_EQ(row->Inputs()[0][0], 8.0f * 0.25f);
  EXPECT_FLOAT_EQ(row->Inputs()[0][1], -16.0f * 0.25f);
  // Mono feeds both inputs of the pair, so that a stereo effect hears it
  // on both sides.
  EXPECT_FLOAT_EQ(row->Inputs()[1][0], 8.0f * 0.25f);
  EXPECT_FLOAT_EQ(row->Inputs()[1][1], -16.0f * 0.25f);

  ConvertToChainInput(&node_, mono.data(), 1.0f, 2, 1, false, 1, row);
  EXPECT_FLOAT_EQ(row->Inputs()[2][0], 0.0f);
  EXPECT_FLOAT_EQ(row->Inputs()[3][1], 0.0f);
  // A pin pair past the row is left alone.
  ConvertToChainInput(&node_, mono.data(), 1.0f, 2, 1, true, 7, row);
}

TEST_F(TrackRenderTest, RackSetUpAndEditorMidiBit) {
  uint32_t mask = 9;
  int32_t outputs = 9;
  SetRackEditorMidi(&node_, 1);  // no rack: nothing
  EXPECT_EQ(SetupNodeRack(&node_, nullptr, &mask, &outputs, 0, 16, 0, nullptr), 0);
  EXPECT_EQ(node_.rack, nullptr);
  EXPECT_EQ(outputs, 0);
  EXPECT_EQ(mask, 0u);

  int rewireSource = 0;
  node_.channels = 2;
  ASSERT_EQ(SetupNodeRack(&node_, nullptr, &mask, &outputs, 0, 16, 0, &rewireSource), 0);
  ASSERT_NE(node_.rack, nullptr);
  EXPECT_EQ(node_.rack->flags & kRackRewireInputs, kRackRewireInputs);
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(mask, 3u);
  EXPECT_EQ(node_.rack->renderMode, 2 + 2 * 2 - 3);
  SetRackEditorMidi(&node_, 1);
  EXPECT_EQ(node_.rack->flags & kRackEditorMidi, kRackEditorMidi);
  SetRackEditorMidi(&node_, 0);
  EXPECT_EQ(node_.rack->flags & kRackEditorMidi, 0);
  // The ReWire device takes the block's MIDI: the node keeps block events.
  EXPECT_NE(node_.synthEvents, nullptr);
  ReleaseNodeRack(&node_);
  EXPECT_EQ(node_.synthEvents, nullptr);
}

// A 16-bit stereo track through a rack of one effect: the rack gets the
// node's rate and block and is switched on, and the node's output mixes
// the effect's output at the wet gain with the track's audio at the dry
// gain that the rack reports.
TEST_F(TrackRenderTest, ATracksAudioRunsThroughItsEffectRack) {
  struct Case {
    const char* name;
    float gain;
    bool bypassed;
    float factor;  // of the own audio in the output
  };
  for (const Case& c : {Case{"bypassed: the rack passes the audio", 3.0f, true, 1.0f}, Case{"at half gain", 0.5f, false, 0.5f},
                        Case{"at double gain", 2.0f, false, 2.0f}}) {
    SCOPED_TRACE(c.name);
    FakeEffect fake(2, 2);
    fake.gain = c.gain;
    PluginInstance* chain = MakeInstance(fake, 0.0f, 0);
    chain->bypassed = c.bypassed ? 1 : 0;
    node_.channels = 2;
    node_.sampleRate = 48000.0f;
    node_.halfHasSignal[0] = 1;  // the track's stream delivered this half
    uint32_t mask = 0;
    int32_t outputs = 0;
    ASSERT_EQ(SetupNodeRack(&node_, chain, &mask, &outputs, 2, 16, 0, nullptr), noErr);
    EXPECT_EQ(chain->sampleRate, 48000.0f);
    // The block size the node really passes, not the longest there could be.
    EXPECT_EQ(chain->blockSize, node_.framesPerBlock);
    EXPECT_EQ(fake.ValuesOf(effMainsChanged), c.bypassed ? std::vector<intptr_t>{} : std::vector<intptr_t>{1});
    EXPECT_EQ(mask, 3u);
    std::vector<int16_t> own(16), out(16, 0);
    for (size_t i = 0; i < own.size(); ++i) own[i] = int16_t((i % 2 == 0 ? 1 : -1) * int32_t(i * 1000));
    ASSERT_EQ(RenderTrackChannel(&node_, own.data(), out.data(), 8, 0x8000, 0), out.data());
    const ChainGains gains = ReadChainGains(chain);
    for (size_t i = 0; i < own.size(); ++i) {
      const float wet = float(own[i]) * gains.inputScale * c.factor * gains.wet;
      const int32_t dry = int32_t(own[i]) * gains.dry >> 8;
      EXPECT_EQ(out[i], int16_t(std::clamp(int32_t(wet) + dry, -32768, 32767))) << i;
    }
    ReleaseNodeRack(&node_);
    ReleasePluginInstance(chain);
  }
}

// A float node of 24-bit audio holds its samples on the integer scale; its
// gain factor brings to +-1.0 whatever the fader gets: 1 for the rack's
// output, which is on that scale already, and the level factor for its own
// audio whenever that is passed on instead.
TEST_F(TrackRenderTest, TheGainFactorFollowsTheBlockPassedOn) {
  struct Case {
    const char* name;
    int32_t inputs;  // 0: an instrument
    bool bypassed;
    bool renderBuffer;
    bool rackWrites;
  };
  const float level = std::ldexp(1.0f, -23);
  for (const Case& c : {Case{"the rack writes its block", 2, false, true, true},
                        Case{"a bypassed instrument gives nothing", 0, true, true, false},
                        Case{"no render buffer", 2, false, false, false}}) {
    SCOPED_TRACE(c.name);
    FakeEffect fake(c.inputs, 2);
    PluginInstance* chain = MakeInstance(fake, 0.0f, 0);
    chain->bypassed = c.bypassed ? 1 : 0;
    node_.channels = 2;
    node_.sampleBits = 32;
    node_.levelFactor = level;
    node_.gainFactor = level;
    node_.sampleRate = 48000.0f;
    node_.halfHasSignal[0] = 1;
    uint32_t mask = 0;
    int32_t outputs = 0;
    ASSERT_EQ(SetupNodeRack(&node_, chain, &mask, &outputs, 2, 32, 0, nullptr), noErr);
    std::vector<float> own(16, 4194304.0f), out(16, 0.0f);
    void* result = RenderTrackChannel(&node_, own.data(), c.renderBuffer ? out.data() : nullptr, 8, 0x8000, 0);
    EXPECT_EQ(result, c.rackWrites ? static_cast<void*>(out.data()) : static_cast<void*>(own.data()));
    EXPECT_EQ(node_.gainFactor, c.rackWrites ? 1.0f : level);
    if (c.rackWrites) EXPECT_EQ(out[0], 0.5f);  // 4194304 / 2^23
    ReleaseNodeRack(&node_);
    ReleasePluginInstance(chain);
  }
}

TEST_F(TrackRenderTest, ARackTakesTheBlocksMidiOnlyWhenAnInstanceWantsIt) {
  for (const bool wants : {true, false}) {
    SCOPED_TRACE(wants);
    FakeEffect fake(0, 2, effFlagsCanReplacing | effFlagsIsSynth);
    PluginInstance* chain = MakeInstance(fake);
    chain->wantsMidi = wants ? 1 : 0;
    uint32_t mask = 0;
    int32_t outputs = 0;
    ASSERT_EQ(SetupNodeRack(&node_, chain, &mask, &outputs, 0, 16, 0, nullptr), noErr);
    EXPECT_EQ(node_.rack->takesMidi, wants ? 1 : 0);
    EXPECT_EQ(node_.rack->midiEventLists[1] != nullptr, wants);
    ReleaseNodeRack(&node_);
    ReleasePluginInstance(chain);
  }
}

// A plug-in that now writes fewer output channels: every node whose rack
// holds it reads no more of its chain's outputs than that; other racks and
// a larger count change nothing.
TEST_F(TrackRenderTest, FewerPluginOutputsLowerTheRacksThatHoldThePlugin) {
  FakeEffect first(2, 6), second(2, 6), other(2, 4);
  PluginInstance* chain = MakeInstance(first);
  chain->next = MakeInstance(second);
  PluginInstance* otherChain = MakeInstance(other);
  AudioChannelNode holding{}, notHolding{};
  NodeRack holdingRack{}, otherRack{};
  holdingRack.chainHead = chain;
  holdingRack.outputChannels = 6;
  otherRack.chainHead = otherChain;
  otherRack.outputChannels = 4;
  holding.rack = &holdingRack;
  notHolding.rack = &otherRack;
  AudioChannelNode* const savedFirst = gTrackNodes[0];
  AudioChannelNode* const savedSecond = gTrackNodes[1];
  const int32_t savedCount = gTrackNodeCount;
  gTrackNodes[0] = &holding;
  gTrackNodes[1] = &notHolding;
  gTrackNodeCount = 2;
  struct Case {
    const char* name;
    PluginInstance* instance;
    int32_t outputs;
    uint16_t wantHolding, wantOther;
  };
  const Case cases[] = {
      {"the second of the chain, to 2", chain->next, 2, 2, 4},
      {"more than the rack uses", chain, 8, 2, 4},
      {"the head, to none", chain, 0, 0, 4},
      {"no instance", nullptr, 0, 0, 4},
  };
  for (const Case& c : cases) {
    LowerRackOutputChannels(c.instance, c.outputs);
    EXPECT_EQ(holdingRack.outputChannels, c.wantHolding) << c.name;
    EXPECT_EQ(otherRack.outputChannels, c.wantOther) << c.name;
  }
  gTrackNodes[0] = savedFirst;
  gTrackNodes[1] = savedSecond;
  gTrackNodeCount = savedCount;
  ReleasePluginInstance(chain->next);
  chain->next = nullptr;
  ReleasePluginInstance(chain);
  ReleasePluginInstance(otherChain);
}

}  // namespace
