// The parts of the render commands that need no render: how a job marks
// the tracks, how a measured peak scales the faders, and Unfreeze.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/devices/driver_record.h"
#include "audio/render/render_commands.h"
#include "audio/render/render_job.h"
#include "audio/wiring.h"
#include "audiofiles/track_audio_files.h"
#include "model/device_types.h"
#include "model/fader_law.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"
#include "plugins/synth_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/handle_bytes.h"

namespace {

class RenderCommands : public TrackSong {
 protected:
  void SetUp() override { MakeSong(3); }
  void TearDown() override {
    std::free(gRenderJob);
    gRenderJob = nullptr;
    std::free(gRenderTargets);
    gRenderTargets = nullptr;
    TrackSong::TearDown();
  }
  // An audio track with a region table of one region.
  void MakeAudioTrack(int32_t index) {
    SetCurrentTrackIndex(index);
    ASSERT_EQ(AllocAudioChannelData(&gCurrentTrack->audioData), noErr);
    AudioChannelData* data = AudioChannelDataOf(gCurrentTrack->audioData);
    data->regions = TbHandleNewZeroed(kRegionSize);
    gCurrentTrack->deviceType = kDeviceTypeWinAudio;
    UpdateTrackKind();
    ASSERT_EQ(gCurrentTrack->kind, kTrackKindAudio);
  }
  static void Select(std::initializer_list<int32_t> numbers) {
    gTrackSelection = TrackSelection{};
    for (int32_t n : numbers) SetTrackSelectedBit(n);
    RecomputeSelectionBounds(&gTrackSelection, false);
  }
};

TEST_F(RenderCommands, AMixMutesTheUnselectedTracksAndKeepsTheirFlags) {
  for (int32_t i = 0; i < 3; ++i) MakeAudioTrack(i);
  TrackAt(2)->playFlags = kTrackSolo;
  Select({1});
  ASSERT_EQ(PrepareRenderJob(false, false, kRenderMix, kRenderToFile), noErr);
  ASSERT_NE(gRenderJob, nullptr);
  EXPECT_EQ(gRenderJob->mode, kRenderMix);
  EXPECT_EQ(gRenderJob->trackIndex, 1);
  EXPECT_EQ(TrackAt(0)->playFlags, kTrackMute);
  EXPECT_EQ(TrackAt(1)->playFlags, 0);
  EXPECT_EQ(TrackAt(2)->playFlags, kTrackSolo | kTrackMute);
  EXPECT_EQ(gRenderJob->tracks[0].savedFlags, 0);
  EXPECT_EQ(gRenderJob->tracks[2].savedFlags, kTrackSolo);
}

TEST_F(RenderCommands, PerTrackModesMarkTheTracksWithAudio) {
  MakeAudioTrack(0);
  MakeAudioTrack(2);
  Select({0, 1, 2});
  for (bool freeze : {false, true}) {
    ASSERT_EQ(PrepareRenderJob(false, freeze, kRenderTrackFiles, kRenderToFile), noErr);
    EXPECT_EQ(gRenderJob->mode, freeze ? kRenderFreezeTracks : kRenderTrackFiles);
    EXPECT_EQ(gRenderJob->tracks[0].state, kRenderEntryToRender);
    EXPECT_EQ(gRenderJob->tracks[1].state, kRenderEntryIdle);
    EXPECT_EQ(gRenderJob->tracks[2].state, kRenderEntryToRender);
    // Nothing is muted: each file holds its own track.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(TrackAt(i)->playFlags, 0);
  }
}

// A track that plays another track's instrument has no audio of its own:
// a per-track render lends it the owner's, found through the port. A port
// of a main output's instrument names no track, so nothing is lent.
TEST_F(RenderCommands, ATrackOnAnotherTracksInstrumentBorrowsItsOwnersEntry) {
  WireAudioEngine();
  MakeAudioTrack(0);
  // Port 4: track 0's instrument; port 9: a main output's.
  const auto stored = [](uint32_t number, uint16_t track, uint8_t mainOutputPlus1) {
    std::vector<uint8_t> r(kSynthPortRecordSize, 0);
    WriteBE32(&r[32], kSynthPortKind);
    WriteBE32(&r[36], number);
    WriteBE32(&r[40], uint32_t(-1));
    WriteBE16(&r[46], track);
    WriteBE16(&r[60], uint16_t(gCurrentSectionIndex));
    r[63] = mainOutputPlus1;
    return r;
  };
  std::vector<uint8_t> ports = stored(4, 0, 0);
  const std::vector<uint8_t> organ = stored(9, 0, 1);
  ports.insert(ports.end(), organ.begin(), organ.end());
  ASSERT_EQ(ReadSynthPorts(HandleOf(ports), kSynthPortRecordVersion), noErr);
  const struct {
    int32_t track;
    uint8_t port;
    int16_t linked;
  } cases[] = {{1, 4, 0}, {2, 9, -1}};
  for (const auto& c : cases) {
    TrackAt(c.track)->deviceType = kDeviceTypeSoftSynth;
    TrackAt(c.track)->outputPort = c.port;
  }
  Select({0, 1, 2});
  ASSERT_EQ(PrepareRenderJob(false, false, kRenderTrackFiles, kRenderToFile), noErr);
  for (const auto& c : cases) EXPECT_EQ(gRenderJob->tracks[c.track].linkedEntry, c.linked) << "track " << c.track;
  ReadSynthPorts(0, kSynthPortRecordVersion);
}

// The gains of the mix's paths: main outputs 0 and 1, aux bus 2, master 3.
class NormalizeScaling : public RenderCommands {
 protected:
  void SetUp() override {
    RenderCommands::SetUp();
    MakeOutputs(2, 1);
  }
  static uint8_t* Involved(std::initializer_list<int32_t> outputs) {
    static uint8_t set[32];
    std::fill(std::begin(set), std::end(set), 0);
    for (int32_t o : outputs) set[o / 8] = uint8_t(set[o / 8] | (1 << (o % 8)));
    return set;
  }
  static void SetGain(int32_t output, uint32_t gain) {
    OutputChannel* channel = GetOutputRecord(output);
    channel->gain = gain;
    channel->volume = GainToFaderPosition(uint16_t(gain));
  }
};

TEST_F(NormalizeScaling, OneStageAtHalfPeakDoublesTheInvolvedGains) {
  SetGain(0, 0x2000);
  SetGain(1, 0x3000);
  SetGain(2, kUnityGain);
  SetGain(3, kUnityGain);
  const double applied = ScaleFadersForPeak(0.5, Involved({0}));
  EXPECT_DOUBLE_EQ(applied, 2.0);
  EXPECT_EQ(GetOutputRecord(0)->gain, 0x4000u);
  EXPECT_EQ(GetOutputRecord(0)->volume, GainToFaderPosition(0x4000));
  // Not on a path of the rendered tracks: left alone.
  EXPECT_EQ(GetOutputRecord(1)->gain, 0x3000u);
  EXPECT_EQ(GetOutputRecord(2)->gain, uint32_t(kUnityGain));
  EXPECT_EQ(GetOutputRecord(3)->volume, 127);
}

// The example: outputs at 0.3 through a master at 0.3 peak at 0.72.
// Every path grows by 1/p once (the outputs take it), never by 1/p squared.
TEST_F(NormalizeScaling, TwoStagesGrowTheMixOnce) {
  struct Case {
    const char* name;
    uint32_t outputGain[2];
    int16_t masterVolume;
    double peak;
  } cases[] = {
      {"both below the clamp", {9830, 9830}, 69, 0.72},
      {"one output near unity", {30000, 9830}, 69, 0.9},
      {"outputs at unity, master below", {kUnityGain, kUnityGain}, 90, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGain(0, c.outputGain[0]);
    SetGain(1, c.outputGain[1]);
    GetOutputRecord(2)->gain = kUnityGain;
    SetChannelVolume(GetMasterOutput(), c.masterVolume);
    // The master scales every gain by its fader-law entry in 4096ths.
    const auto scaleOf = [](int32_t v) { return double(gFaderLawTable[size_t(v)] * 4096 / kUnityGain); };
    const double masterBefore = scaleOf(c.masterVolume);
    const double applied = ScaleFadersForPeak(c.peak, Involved({0, 1}));
    // The same growth on every path: output gain ratio x master ratio.
    const double masterRatio = scaleOf(GetMasterOutput()->volume) / masterBefore;
    for (int32_t o : {0, 1}) {
      const double growth = double(GetOutputRecord(o)->gain) / c.outputGain[o] * masterRatio;
      EXPECT_LE(growth, 1.0 / c.peak + 1e-12);
      EXPECT_NEAR(growth, applied, applied * 2.0 / c.outputGain[o]);
      EXPECT_LE(GetOutputRecord(o)->gain, uint32_t(kUnityGain));
    }
    EXPECT_LE(applied * c.peak, 1.0 + 1e-12);
    // The aux bus sits behind the outputs' post-fader sends: never scaled.
    EXPECT_EQ(GetOutputRecord(2)->gain, uint32_t(kUnityGain));
  }
}

TEST_F(RenderCommands, UnfreezeGivesTheLiveTrackBack) {
  MakeAudioTrack(0);
  Track* track = TrackAt(0);
  const Handle live = track->audioData;
  ASSERT_EQ(AllocAudioChannelData(&track->audioData2), noErr);
  track->audioFlags |= kTrackAudioSecondSlot;
  SetCurrentTrackIndex(0);
  EXPECT_EQ(GetTrackAudioHandle(), track->audioData2);
  UnfreezeTrack();
  EXPECT_EQ(track->audioData2, 0u);
  EXPECT_EQ(track->audioFlags & kTrackAudioSecondSlot, 0);
  EXPECT_EQ(track->audioData, live);
  EXPECT_EQ(GetTrackAudioHandle(), live);
  EXPECT_EQ(track->kind, kTrackKindAudio);
}

}  // namespace
