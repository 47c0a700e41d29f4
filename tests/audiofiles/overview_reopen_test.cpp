// A song with an audio track saved with its overview file and read back: the
// tempo list reads back as the same events, and the overview read from the
// file is the one drawn, not built again. A new song's tempo list keeps a
// record that stops walks before its end record, which documents do not
// store; the overview's stamp must not depend on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_files.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/waveform_drawing.h"
#include "model/audiofiles_hooks.h"
#include "model/section_stack.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/draw/offscreen.h"
#include "tests/docs/document_test_song.h"

namespace {

using ConductorRecord = std::tuple<uint8_t, uint8_t, int32_t, uint16_t, uint16_t>;

// The events a walk of the current section's tempo list sees.
std::vector<ConductorRecord> WalkedConductorEvents() {
  std::vector<ConductorRecord> events;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; e = NextConductorEvent(e)) {
    // Packed fields are read by value, never bound to a reference.
    events.emplace_back(+e->type, +e->flags, int32_t{e->time}, uint16_t{e->value}, uint16_t{e->clocksPerBar});
  }
  return events;
}

// An overview of one channel of a few runs of differing levels.
Handle SomeMonoOverview() {
  std::vector<OverviewChannel> built(1);
  for (int t = 0; t < 40; ++t) AppendOverviewRun(&built[0], 1 + t % 3, uint8_t(t), uint8_t(t + 60));
  return PackOverviewChannels(built);
}

// The parameter: whether a tempo event is put into the new song's list.
class OverviewReopen : public DocumentSong, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    savedLoad_ = gAudioFilesHooks.LoadOverviewFiles;
    gAudioFilesHooks.LoadOverviewFiles = LoadOverviewFiles;
    const Rect bounds{0, 0, kLaneHeight, kLaneWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
  }
  void TearDown() override {
    if (const Handle data = TrackAt(3)->audioData; data != 0) {
      DropTrackOverview(data);
      AudioChannelData* d = AudioChannelDataOf(data);
      if (d->overviewAlias != 0) TbHandleDispose(d->overviewAlias);
      d->overviewAlias = 0;
    }
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    gAudioFilesHooks.LoadOverviewFiles = savedLoad_;
    DocumentSong::TearDown();
  }

  static WaveformView Lane() {
    WaveformView view;
    view.lane = Rect{0, 0, kLaneHeight, kLaneWidth};
    view.firstTick = 1;
    view.endTick = 100000;
    view.pixelsPerTick = 0.05;
    return view;
  }

  static constexpr int16_t kLaneHeight = 21;
  static constexpr int16_t kLaneWidth = 200;
  void (*savedLoad_)() = nullptr;
  TbPort* port_ = nullptr;
};

TEST_P(OverviewReopen, ASavedOverviewIsReadBackAndDrawnWithoutABuild) {
  constexpr int32_t kChangeTick = 4 * 384;
  constexpr uint16_t kChangedTempo = 1400;
  constexpr uint64_t kFrames = 48000;
  BuildSong();
  SelectSectionByIndex(0);
  RelockCurrentSection();
  TbHandleDispose(gCurrentSection->conductorList);
  ASSERT_EQ(CreateConductorList(), noErr);
  if (GetParam()) {
    const ConductorEvent tempo = {kConductorTempo, 0, kChangeTick, kChangedTempo, 0};
    ASSERT_EQ(PutConductorEvent(kChangeTick, &tempo), noErr);
  }
  const std::vector<ConductorRecord> savedEvents = WalkedConductorEvents();
  GiveMonoRegion(44100.0f, MonoGap(kFrames));
  const Handle savedData = TrackAt(3)->audioData;
  const Handle overview = SomeMonoOverview();
  StampOverview(overview, OverviewFingerprint(savedData, gCurrentSection));
  StoreBuiltOverview(savedData, overview);
  const std::vector<uint8_t> overviewBytes = BytesOf(overview);

  // Saved as a save leaves it: the overview files (named from the document,
  // which must exist for the track to name them), then the document.
  const std::string path = MakeTestFolder("overview_reopen") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  const FileSpec spec = SpecOf(path);
  SaveOverviewFiles(&spec);
  const Handle alias = AudioChannelDataOf(savedData)->overviewAlias;
  ASSERT_NE(alias, 0u) << "no overview file written";
  ASSERT_EQ(WriteTo(path), noErr);
  DropTrackOverview(savedData);

  ReadFrom(path);
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  SelectSectionByIndex(0);
  RelockCurrentSection();
  EXPECT_EQ(WalkedConductorEvents(), savedEvents);
  const Handle data = TrackAt(3)->audioData;
  ASSERT_NE(data, 0u);
  const Handle readBack = AudioChannelDataOf(data)->overview;
  ASSERT_NE(readBack, 0u) << "the overview file was not read";
  EXPECT_EQ(BytesOf(readBack), overviewBytes);

  DrawTrackWaveform(data, Lane());
  const Handle drawn = AudioChannelDataOf(data)->overview;
  EXPECT_EQ(drawn, readBack) << "the overview read was dropped and built again";
  EXPECT_FALSE(IsOverviewJobPending(data)) << "a build was queued";
  DropTrackOverview(data);
}

// A song copied with its overview file to another folder reads the copy
// beside it, not the file its link names (which by then holds another
// song's overview), and a song moved there still finds its own.
TEST_P(OverviewReopen, ASongCopiedOrMovedWithItsOverviewFileReadsTheOneBesideIt) {
  BuildSong();
  SelectSectionByIndex(0);
  RelockCurrentSection();
  GiveMonoRegion(44100.0f, MonoGap(48000));
  const Handle savedData = TrackAt(3)->audioData;
  const uint32_t fingerprint = OverviewFingerprint(savedData, gCurrentSection);
  const Handle overview = SomeMonoOverview();
  StampOverview(overview, fingerprint);
  StoreBuiltOverview(savedData, overview);
  const std::vector<uint8_t> ownBytes = BytesOf(overview);
  const std::string first = MakeTestFolder("overview_copied_from"), second = MakeTestFolder("overview_copied_to");
  ASSERT_EQ(WriteTo(first + "/song.bysq"), noErr);
  const FileSpec spec = SpecOf(first + "/song.bysq");
  SaveOverviewFiles(&spec);
  ASSERT_EQ(WriteTo(first + "/song.bysq"), noErr);
  FileSpec written{};
  bool moved = false;
  ASSERT_EQ(TbAliasResolve(nullptr, AudioChannelDataOf(savedData)->overviewAlias, &written, &moved), noErr);
  const std::string name = SpecFileName(&written);
  DropTrackOverview(savedData);
  for (const std::string& file : {std::string("song.bysq"), name}) PutFile(second + "/" + file, FileBytes(first + "/" + file));
  // The first folder's file now holds another overview of the same audio.
  std::vector<OverviewChannel> other(1);
  AppendOverviewRun(&other[0], 500, 1, 250);
  const Handle another = PackOverviewChannels(other);
  StampOverview(another, fingerprint);
  ASSERT_EQ(WriteOverviewFile(first + "/" + name, another), noErr);
  TbHandleDispose(another);

  for (const bool originalGone : {false, true}) {
    SCOPED_TRACE(originalGone ? "moved" : "copied");
    if (originalGone) {
      ASSERT_EQ(std::remove((first + "/" + name).c_str()), 0);
      ASSERT_EQ(std::remove((first + "/song.bysq").c_str()), 0);
    }
    ReadFrom(second + "/song.bysq");
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    SelectSectionByIndex(0);
    RelockCurrentSection();
    const Handle data = TrackAt(3)->audioData;
    ASSERT_NE(data, 0u);
    const Handle readBack = AudioChannelDataOf(data)->overview;
    ASSERT_NE(readBack, 0u) << "no overview file was read";
    EXPECT_EQ(BytesOf(readBack), ownBytes);
    FileSpec linked{};
    ASSERT_EQ(TbAliasResolve(nullptr, AudioChannelDataOf(data)->overviewAlias, &linked, &moved), noErr);
    EXPECT_EQ(SpecPath(&linked), second + "/" + name);
    DropTrackOverview(data);
  }
}

INSTANTIATE_TEST_SUITE_P(TempoLists, OverviewReopen, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithATempoChange" : "AsANewSongMakesIt");
});

}  // namespace
