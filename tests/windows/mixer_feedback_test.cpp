// The Mixer's feedback pass over engine nodes made here: each strip's meter
// against the rule computed in the test (the nodes' peaks since the last
// pass summed per strip up to full scale, a fall of at most 1536 a pass),
// the master summing the strips, clip lights held for 240 ticks, and the
// nodes' peaks taken for the mixer alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/mixer_mailbox.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/note_output.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "platform/memory.h"
#include "tests/support/track_lists.h"
#include "tests/windows/song_window_fixture.h"
#include "windows/mixer_feedback.h"
#include "windows/mixer_values.h"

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

// The fader law as the rule states it: entry v is trunc(v * v * 2.03162)
// in single precision, at most unity; a gain's fader position is the
// smallest whose entry is not below it.
int32_t FeedbackLawEntry(int32_t v) { return std::min(int32_t(float(v) * float(v) * 2.03162f), 32768); }
int32_t FeedbackFaderPosition(int32_t gain) {
  int32_t v = 0;
  while (v < 127 && FeedbackLawEntry(v) < gain) ++v;
  return v;
}

// What the engine's automation played comes back into the strips: the
// fader at the gain's position by the law, the pan as played, the strips'
// gains by the law. A silenced strip and a node whose output is off keep
// their values; a value the pass has taken is not taken twice.
TEST_F(MixerFeedback, FadersAndKnobsFollowWhatAutomationPlayed) {
  AudioChannelNode* nodes[] = {AddTrackNode(0), AddTrackNode(1), AddTrackNode(2), AddBusNode(1)};
  const int32_t strips[] = {0, 1, 2, kFeedbackMains + 1};
  for (int32_t index = 0; index <= kFeedbackMaster; ++index) {
    OutputChannel* strip = GetOutputRecord(index);
    strip->flags |= kOutputMadeByInit;
    SetChannelVolume(strip, 100);
    strip->pan = 64;
  }
  GetOutputRecord(1)->flags &= uint8_t(~kOutputMadeByInit);  // silenced
  StoreNodePlayFlags(nodes[2], uint8_t(kStageOutputOff));
  const struct {
    int32_t gain, pan;
  } played[] = {{FeedbackLawEntry(77), 20}, {FeedbackLawEntry(30) + 1, 100}, {0, 0}, {32768, 127}};
  for (int32_t n = 0; n < 4; ++n) {
    nodes[n]->level = played[n].gain;
    nodes[n]->pan = int16_t(played[n].pan);
    PublishPlayedLevel(nodes[n]);
  }
  RunMixerFeedbackPass(1000);
  for (int32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(testing::Message() << "strip " << strips[n]);
    const OutputChannel* strip = GetOutputRecord(strips[n]);
    const bool follows = n == 0 || n == 3;
    const int32_t level = follows ? FeedbackFaderPosition(played[n].gain) : 100;
    EXPECT_EQ(strip->volume, level);
    EXPECT_EQ(strip->gain, uint32_t(FeedbackLawEntry(level)));
    EXPECT_EQ(strip->pan, follows ? played[n].pan : 64);
  }
  EXPECT_EQ(GetOutputRecord(0)->volume, 77);
  // Taken once: a strip moved since keeps its move.
  SetChannelVolume(GetOutputRecord(0), 10);
  RunMixerFeedbackPass(1001);
  EXPECT_EQ(GetOutputRecord(0)->volume, 10);
}

// A volume or pan controller MIDI playback sent through an output is left
// in its record marked pending: the pass takes it, the gain by the law,
// and the group's members marked to follow take the same level while the
// others keep theirs.
TEST_F(MixerFeedback, MidiPlaybacksVolumeAndPanMoveTheStripAndItsFollowers) {
  for (int32_t index = 0; index < kFeedbackMains; ++index) SetChannelVolume(GetOutputRecord(index), 50);
  // Strips 0, 1 and 2 grouped in that order; 2 follows the others' level.
  GetOutputRecord(0)->groupNext = 2;
  GetOutputRecord(1)->groupPrevious = 1;
  GetOutputRecord(1)->groupNext = 3;
  GetOutputRecord(2)->groupPrevious = 2;
  GetOutputRecord(2)->options |= kOutputInGroup;
  // As MIDI playback leaves them: the volume stored with its mark, the pan
  // with its pending bit.
  OutputChannel* played = GetOutputRecord(0);
  played->volume = 90;
  played->options |= kOutputVolumeFromController;
  played->playedVolume = uint8_t(kOutputPlayedPending | 90);
  played->panReceived = uint8_t(kOutputPlayedPending | 30);
  RunMixerFeedbackPass(1000);
  EXPECT_EQ(played->gain, uint32_t(FeedbackLawEntry(90)));
  EXPECT_EQ(played->pan, 30);
  EXPECT_EQ(played->playedVolume, 90) << "the pending bit alone is taken";
  EXPECT_EQ(played->panReceived, 30) << "the pending bit alone is taken";
  EXPECT_EQ(GetOutputRecord(1)->volume, 50) << "a member that moves by the change";
  EXPECT_EQ(GetOutputRecord(2)->volume, 90) << "a member that follows";
  EXPECT_EQ(GetOutputRecord(2)->gain, uint32_t(FeedbackLawEntry(90)));
  // Nothing pending: a level and a pan stored since stay.
  played->pan = 64;
  SetChannelVolume(played, 20);
  RunMixerFeedbackPass(1001);
  EXPECT_EQ(played->pan, 64);
  EXPECT_EQ(played->volume, 20);
}

// What playback leaves pending reaches the strips without a meter pass too:
// at the idle's poll while the Mixer is hidden, and when the master moves
// (before the outputs are given to the engine again), the played strip and
// the group's member that follows take the level; the value is taken once.
TEST_F(MixerFeedback, PendingValuesAreTakenWithTheMixerHiddenAndBeforeAMasterMove) {
  const struct {
    const char* name;
    void (*take)();
  } ways[] = {
      {"the idle's poll", [] { PollMixerFeedback(); }},
      {"a master move",
       [] {
         gCurrentOutputIndex = kFeedbackMaster;
         ChangeStripLevel(100, false);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    for (int32_t index = 0; index < kFeedbackMains; ++index) SetChannelVolume(GetOutputRecord(index), 50);
    GetOutputRecord(0)->groupNext = 3;
    GetOutputRecord(2)->groupPrevious = 1;
    GetOutputRecord(2)->options |= kOutputInGroup;
    OutputChannel* played = GetOutputRecord(0);
    played->volume = 90;
    played->playedVolume = uint8_t(kOutputPlayedPending | 90);
    played->panReceived = uint8_t(kOutputPlayedPending | 30);
    way.take();
    EXPECT_EQ(played->gain, uint32_t(FeedbackLawEntry(90)));
    EXPECT_EQ(played->pan, 30);
    EXPECT_EQ(GetOutputRecord(2)->volume, 90) << "the member that follows";
    EXPECT_EQ(GetOutputRecord(1)->volume, 50) << "an output outside the group";
    played->pan = 64;
    way.take();
    EXPECT_EQ(played->pan, 64) << "taken once";
  }
}

// A program change played through a main output becomes the program its
// strip shows (and sends at the next start), taken once: a program chosen
// since stays. An aux bus takes none.
TEST_F(MixerFeedback, AProgramPlayedThroughAnOutputBecomesItsProgram) {
  OutputChannel* played = GetOutputRecord(1);
  OutputChannel* bus = GetOutputRecord(kFeedbackMains);
  played->startProgram = 4;
  bus->startProgram = kNoProgram;
  ShowOutputProgram(played, 12);
  ShowOutputProgram(bus, 30);
  PollMixerFeedback();
  EXPECT_EQ(played->startProgram, 12);
  EXPECT_EQ(bus->startProgram, kNoProgram);
  played->startProgram = 3;
  PollMixerFeedback();
  EXPECT_EQ(played->startProgram, 3);
}

// While the song plays, a track playing through a MIDI output gives the
// output's meter its latest note's velocity in the peaks' range, by the
// output's volume on controller 7 (otherwise as it is) and the master's
// scale; a note ended more than a sixteenth before the play tick gives
// nothing, and a muted track nothing.
TEST_F(MixerFeedback, MidiMetersShowThePlayingTracksLatestNote) {
  constexpr int32_t kVelocity = 100, kDuration = 480;
  const uint8_t savedPlaying = gPlaying;
  gPlaying = 1;
  struct Case {
    const char* what;
    uint8_t controller;
    int32_t volume, master, playTick;
    bool audible;
  };
  const Case cases[] = {
      {"volume on 7", 7, 90, 127, 240, true},     {"another controller", 11, 90, 127, 240, true},
      {"master at half", 7, 127, 64, 240, true}, {"long after the note", 7, 90, 127, 2000, true},
      {"muted", 7, 90, 127, 240, false},
  };
  const NoteEvent note{0, 0, kEventKindNote, 60, uint8_t(kVelocity), 64, 0, 0, kEventLongMarker, kDuration};
  Track* track = OnOutput(0, 1);
  ASSERT_TRUE(AttachTrackEvents(
      track, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&note), reinterpret_cast<const uint8_t*>(&note + 1))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    track->playFlags = uint8_t(c.audible ? track->playFlags | kTrackAudible : track->playFlags & ~kTrackAudible);
    track->playStartTick = c.playTick;
    StoreRunTimePointer(track->playPointer, static_cast<uint8_t*>(TbHandleDeref(track->eventList)) + sizeof note);
    OutputChannel* strip = GetOutputRecord(1);
    strip->volumeController = c.controller;
    strip->volume = int16_t(c.volume);
    SetMasterVolume(c.master, false);
    const int32_t sixteenth = gClocksPerQuarter / 4;
    const bool sounding = c.audible && c.playTick <= kDuration + sixteenth;
    int32_t want = -1;
    if (sounding) {
      want = c.controller == 7 ? kVelocity * c.volume * 32767 / (127 * 127) : kVelocity * 32767 / 127;
      const int32_t scale = (c.master * 4096 + 63) / 127;
      if (scale < 4096) want = want * scale / 4096;
    }
    RunMixerFeedbackPass(1000);
    EXPECT_EQ(strip->leftPeak, want);
    EXPECT_EQ(strip->leftLevel, std::max(want, 0));
    EXPECT_EQ(GetOutputRecord(0)->leftPeak, -1) << "another output";
    strip->leftLevel = 0;
    StoreRunTimePointer(track->playPointer, nullptr);
  }
  SetMasterVolume(127, false);
  gPlaying = savedPlaying;
}

}  // namespace
