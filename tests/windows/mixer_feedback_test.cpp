// The Mixer's feedback pass over engine nodes made here: each strip's meter
// against the rule computed in the test (the nodes' peaks since the last
// pass summed per strip up to full scale, a fall of at most 1536 a pass),
// the master summing the strips, clip lights held for 240 ticks, and the
// nodes' peaks taken for the mixer alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "tests/windows/song_window_fixture.h"
#include "windows/mixer_feedback.h"

namespace {

constexpr int32_t kFeedbackMains = 3, kFeedbackBusses = 2, kFeedbackMaster = kFeedbackMains + kFeedbackBusses;
constexpr int32_t kFeedbackFullScale = 0x7FFF;
constexpr int32_t kNoFeedbackPeak = -1;

class MixerFeedback : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("mixer_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(2));
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(kFeedbackMains, kFeedbackBusses));
    savedTrackNodeCount_ = gTrackNodeCount;
    std::copy(std::begin(gTrackNodes), std::end(gTrackNodes), savedTrackNodes_.begin());
    std::copy(std::begin(gChannelNodes), std::end(gChannelNodes), savedChannelNodes_.begin());
    std::fill(std::begin(gChannelNodes), std::end(gChannelNodes), nullptr);
    gTrackNodeCount = 0;
  }
  void TearDown() override {
    std::copy(savedTrackNodes_.begin(), savedTrackNodes_.end(), std::begin(gTrackNodes));
    std::copy(savedChannelNodes_.begin(), savedChannelNodes_.end(), std::begin(gChannelNodes));
    gTrackNodeCount = savedTrackNodeCount_;
    SongWindowFixture::TearDown();
  }

  // A track's node playing through main output `output`.
  AudioChannelNode* AddTrackNode(int32_t output) {
    nodes_.push_back(std::make_unique<AudioChannelNode>());
    AudioChannelNode* node = nodes_.back().get();
    node->outputIndex = int16_t(output);
    node->mixerPeakLeft.store(kNoFeedbackPeak);
    node->mixerPeakRight.store(kNoFeedbackPeak);
    gTrackNodes[gTrackNodeCount++] = node;
    return node;
  }
  // Aux bus d's node.
  AudioChannelNode* AddBusNode(int32_t d) {
    nodes_.push_back(std::make_unique<AudioChannelNode>());
    AudioChannelNode* node = nodes_.back().get();
    node->busNumberPlus1 = uint8_t(d + 1);
    node->outputIndex = int16_t(kFeedbackMains + d);
    node->mixerPeakLeft.store(kNoFeedbackPeak);
    node->mixerPeakRight.store(kNoFeedbackPeak);
    gChannelNodes[d] = node;
    return node;
  }

  std::vector<std::unique_ptr<AudioChannelNode>> nodes_;
  int32_t savedTrackNodeCount_ = 0;
  std::array<AudioChannelNode*, kTrackNodeLimit> savedTrackNodes_{};
  std::array<AudioChannelNode*, kChannelNodeCount> savedChannelNodes_{};
};

TEST_F(MixerFeedback, MetersFollowTheNodesPeaksAndFallAtTheirPace) {
  // Two tracks on strip 0, one on strip 1, aux bus 0: each pass gives the
  // peaks the engine raised since the last (-1: none), left and right.
  AudioChannelNode* nodes[] = {AddTrackNode(0), AddTrackNode(0), AddTrackNode(1), AddBusNode(0)};
  const int32_t strips[] = {0, 0, 1, kFeedbackMains};
  struct Pass {
    int32_t left[4], right[4];
  };
  const Pass passes[] = {
      {{1000, 2000, 9000, 500}, {800, kNoFeedbackPeak, 7000, 400}},
      {{kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}, {kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}},
      {{300, kNoFeedbackPeak, 5000, kNoFeedbackPeak}, {kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}},
      {{kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}, {kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}},
      {{kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}, {kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}},
      {{30000, 20000, kNoFeedbackPeak, kNoFeedbackPeak}, {kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak, kNoFeedbackPeak}},
  };
  // The rule: a strip's peak is the sum of its nodes' (none: -1), up to
  // full scale; the master's the sum of the strips'; the meter rises to a
  // peak at once and falls by 1536 at most, never below 0.
  int32_t shown[2][kFeedbackMaster + 1] = {};
  uint32_t now = 1000;
  for (const Pass& pass : passes) {
    SCOPED_TRACE(testing::Message() << "pass at " << now);
    int32_t peak[2][kFeedbackMaster + 1];
    for (auto& side : peak) std::fill(std::begin(side), std::end(side), kNoFeedbackPeak);
    const auto add = [](int32_t* word, int32_t value) {
      if (value >= 0) *word = std::min(*word < 0 ? value : *word + value, kFeedbackFullScale);
    };
    for (int32_t n = 0; n < 4; ++n) {
      nodes[n]->mixerPeakLeft.store(pass.left[n]);
      nodes[n]->mixerPeakRight.store(pass.right[n]);
      nodes[n]->peakLeft.store(123);
      add(&peak[0][strips[n]], pass.left[n]);
      add(&peak[1][strips[n]], pass.right[n]);
    }
    for (int32_t side = 0; side < 2; ++side) {
      for (int32_t s = 0; s < kFeedbackMaster; ++s) add(&peak[side][kFeedbackMaster], peak[side][s]);
      for (int32_t s = 0; s <= kFeedbackMaster; ++s)
        shown[side][s] = std::max({peak[side][s], shown[side][s] - kMixerMeterFall, 0});
    }
    RunMixerFeedbackPass(now);
    for (int32_t s = 0; s <= kFeedbackMaster; ++s) {
      EXPECT_EQ(GetOutputRecord(s)->leftLevel, shown[0][s]) << "strip " << s;
      EXPECT_EQ(GetOutputRecord(s)->rightLevel, shown[1][s]) << "strip " << s;
      EXPECT_EQ(GetOutputRecord(s)->leftPeak, peak[0][s]) << "strip " << s;
    }
    for (AudioChannelNode* node : nodes) {
      EXPECT_EQ(node->mixerPeakLeft.load(), kNoFeedbackPeak) << "taken";
      EXPECT_EQ(node->peakLeft.load(), 123) << "the Tracks window's peaks stay";
    }
    now += MixerFeedbackInterval();
  }
}

TEST_F(MixerFeedback, AFullScalePeakLightsTheClipLightForItsHold) {
  AudioChannelNode* track = AddTrackNode(2);
  AudioChannelNode* quiet = AddTrackNode(1);
  const uint32_t clippedAt = 5000;
  struct Step {
    uint32_t at;
    int32_t peak;  // strip 2's node, left side
    bool lit;
  };
  const Step steps[] = {
      {clippedAt, kFeedbackFullScale, true},
      {clippedAt + 1, 100, true},
      {clippedAt + kMixerClipHoldTicks - 1, kNoFeedbackPeak, true},
      {clippedAt + kMixerClipHoldTicks, kNoFeedbackPeak, false},
      {clippedAt + kMixerClipHoldTicks + 10, kFeedbackFullScale - 200, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "tick " << step.at);
    track->mixerPeakLeft.store(step.peak);
    quiet->mixerPeakLeft.store(100);
    RunMixerFeedbackPass(step.at);
    EXPECT_EQ(GetOutputRecord(2)->clipFlag != 0, step.lit);
    EXPECT_EQ(GetOutputRecord(1)->clipFlag, 0);
    // The master sums the strips: full scale and more clips it too.
    EXPECT_EQ(GetOutputRecord(kFeedbackMaster)->clipFlag != 0, step.lit);
  }
  EXPECT_EQ(GetOutputRecord(2)->meterHoldDeadline, clippedAt + kMixerClipHoldTicks);
}

TEST_F(MixerFeedback, ThePassComesOncePerLongestBlock) {
  EXPECT_EQ(MixerFeedbackInterval(), 1u) << "no nodes";
  const struct {
    int32_t frames;
    float rate;
  } blocks[] = {{256, 48000.0f}, {4096, 44100.0f}, {1024, 22050.0f}};
  uint32_t want = 1;
  for (const auto& b : blocks) {
    AudioChannelNode* node = AddTrackNode(0);
    node->framesPerBlock = uint16_t(b.frames);
    node->sampleRate = b.rate;
    want = std::max(want, uint32_t(double(b.frames) * 60.0 / double(b.rate)));
    EXPECT_EQ(MixerFeedbackInterval(), want) << b.frames << " at " << b.rate;
  }
}

}  // namespace
