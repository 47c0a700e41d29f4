// A new tempo through the Tempo command on a song of 384 clocks per quarter
// at 120 BPM and 44.1 kHz: with "Regions Tie To Tempo" on, audio regions
// start again on the tick they started on (plus the frames they lay past
// it) and the automation after them moves along; with it off they keep
// their frames. A routed track without audio keeps its automation on its
// ticks either way. Frame positions are worked out here from the tempos:
// a quarter lasts 60 / BPM seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audiofiles/wiring.h"
#include "commands/tempo_changes.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/audiofiles_hooks.h"
#include "model/menu_switches.h"
#include "model/region_table.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/model/tempo_fixture.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int32_t kQuarter = 384;

// The frame at which a tick starts when every quarter lasts 60 / bpm
// seconds, rounded to the nearest frame.
int64_t FrameAt(int32_t tick, double bpm) {
  return int64_t(std::floor(double(tick - 1) / kQuarter * 60.0 / bpm * kRate + 0.5));
}

struct Placed {
  bool gap;
  uint64_t frames;
  uint32_t byteOffset;
  bool operator==(const Placed& o) const { return gap == o.gap && frames == o.frames && (gap || byteOffset == o.byteOffset); }
};
std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << (p.gap ? "gap " : "region ") << p.frames << "@" << p.byteOffset;
}

std::vector<Placed> Records(Handle audio) {
  const Handle table = AudioChannelDataOf(audio)->regions;
  EXPECT_EQ(CheckRegionTable(table, gAudioFileCount, RegionTableUse::kEdited), RegionFault::kNone);
  std::vector<Placed> out;
  for (int32_t i = 0; i < RegionCount(table); ++i) {
    const AudioRegion& r = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    out.push_back({(r.flags & kRegionGap) != 0, r.length, r.byteOffset});
  }
  return out;
}

std::vector<uint32_t> AutomationTimes(Handle audio) {
  std::vector<uint32_t> times;
  const Handle list = AudioChannelDataOf(audio)->automation;
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  for (int32_t i = 0; i < TbHandleSize(list) / kAutomationEventSize; ++i) {
    if (events[i].time < kAutomationScanLimit) times.push_back(events[i].time);
  }
  return times;
}

class TempoRegionAnchors : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = 16 * 4 * kQuarter + 1;
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    savedTie_ = gSettingsBlock[kSettingTempoTie];
  }
  void TearDown() override {
    if (gCurrentTrack->audioData != 0) {
      AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
      if (channel->regions != 0) TbHandleDispose(channel->regions);
      if (channel->automation != 0) TbHandleDispose(channel->automation);
      TbHandleDispose(gCurrentTrack->audioData);
      gCurrentTrack->audioData = 0;
    }
    ReleaseTestAudioFiles();
    gSettingsBlock[kSettingTempoTie] = savedTie_;
    gAudioFilesHooks = savedHooks_;
    TempoSong::TearDown();
  }

  // The whole song set to one tempo (tenths of BPM), as the Tempo dialog's
  // "To" does.
  static void ChangeWholeSongTempo(int32_t tempo) {
    ApplyTempoChange(TempoChange{1, gCurrentSection->sectionLength, false, tempo, tempo});
  }

  void Tie(bool on) { gSettingsBlock[kSettingTempoTie] = uint8_t(on ? 0x01 : 0x00); }

  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
  uint8_t savedTie_ = 0;
};

// Region A starts on beat 3 exactly; B ten frames after the tick of beat 4
// plus 128 clocks, so its anchor carries an offset. Both of a 16-bit mono
// file of 40,000 frames.
constexpr int32_t kTickA = 1 + 2 * kQuarter;
constexpr int32_t kTickB = 1 + 3 * kQuarter + 128;
constexpr int64_t kOffsetB = 10;
constexpr uint64_t kFramesA = 10000;
constexpr uint64_t kFramesB = 5000;
constexpr uint32_t kByteOffsetB = 40000;

Handle SongAudio(uint16_t file) {
  const int64_t startA = FrameAt(kTickA, 120.0);
  const int64_t startB = FrameAt(kTickB, 120.0) + kOffsetB;
  const Handle table = NewTestRegionTable({{0, 0, uint64_t(startA), true},
                                           {file, 0, kFramesA, false},
                                           {0, 0, uint64_t(startB - startA - int64_t(kFramesA)), true},
                                           {file, kByteOffsetB, kFramesB, false}},
                                          1, 16, kRate);
  return NewTestAudioData(table, FourCC("twos"), 1, 16, kRate);
}

uint16_t FileOfFrames(uint32_t frames) {
  const uint16_t file = EnterTestAudioEntry(kNoNativeFile);
  AudioFileEntryAt(file)->frames = frames;
  AudioFileEntryAt(file)->rate = kRate;
  return file;
}

TEST_F(TempoRegionAnchors, RegionsKeepTheirBeatWithTheSwitchOnAndTheirFramesWithItOff) {
  struct Case {
    bool tie;
    int32_t tempo;  // tenths of BPM, the whole song
  };
  for (const Case c : {Case{true, 600}, Case{true, 2400}, Case{false, 600}}) {
    SCOPED_TRACE(testing::Message() << "tie " << c.tie << " tempo " << c.tempo);
    const uint16_t file = FileOfFrames(40000);
    gCurrentTrack->kind = kTrackKindAudio;
    gCurrentTrack->audioData = SongAudio(file);
    // One automation event between the regions, one inside B.
    const int64_t startA = FrameAt(kTickA, 120.0);
    const int64_t startB = FrameAt(kTickB, 120.0) + kOffsetB;
    const int64_t inGap = startA + int64_t(kFramesA) + 100;
    const int64_t inB = startB + 2000;
    Handle automation = 0;
    ASSERT_EQ(AddAutomationPoint(&automation, 100, inGap, 64, kAutomationVolume, 0), noErr);
    ASSERT_EQ(AddAutomationPoint(&automation, 100, inB, 64, kAutomationVolume, 0), noErr);
    AudioChannelDataOf(gCurrentTrack->audioData)->automation = automation;
    Tie(c.tie);
    gCurrentSection->defaultTempo = 1200;

    ChangeWholeSongTempo(c.tempo);

    const double bpm = c.tempo / 10.0;
    std::vector<Placed> want;
    std::vector<uint32_t> wantTimes;
    if (c.tie) {
      const int64_t newA = FrameAt(kTickA, bpm);
      const int64_t newB = FrameAt(kTickB, bpm) + kOffsetB;
      want = {{true, uint64_t(newA), 0},
              {false, kFramesA, 0},
              {true, uint64_t(newB - newA - int64_t(kFramesA)), 0},
              {false, kFramesB, kByteOffsetB}};
      // The event after A keeps its distance from A's end unless the gap
      // it lay in shrank past it; the one in B stays where it was in B.
      const int64_t movedGap = newA + int64_t(kFramesA) + 100;
      if (movedGap < newB) wantTimes.push_back(uint32_t(movedGap));
      wantTimes.push_back(uint32_t(newB + (inB - startB)));
    } else {
      want = {{true, uint64_t(startA), 0},
              {false, kFramesA, 0},
              {true, uint64_t(startB - startA - int64_t(kFramesA)), 0},
              {false, kFramesB, kByteOffsetB}};
      wantTimes = {uint32_t(inGap), uint32_t(inB)};
    }
    EXPECT_EQ(Records(gCurrentTrack->audioData), want);
    EXPECT_EQ(AutomationTimes(gCurrentTrack->audioData), wantTimes);
    EXPECT_EQ(AudioChannelDataOf(gCurrentTrack->audioData)->flags & kAudioDataAutomationInTicks, 0);

    // A second tempo change back to 120 BPM puts everything where it began
    // when the regions follow the beat.
    if (c.tie && c.tempo < 1200) {
      ChangeWholeSongTempo(1200);
      EXPECT_EQ(Records(gCurrentTrack->audioData),
                (std::vector<Placed>{{true, uint64_t(startA), 0},
                                     {false, kFramesA, 0},
                                     {true, uint64_t(startB - startA - int64_t(kFramesA)), 0},
                                     {false, kFramesB, kByteOffsetB}}));
      EXPECT_EQ(AutomationTimes(gCurrentTrack->audioData), (std::vector<uint32_t>{uint32_t(inGap), uint32_t(inB)}));
    }
    AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
    TbHandleDispose(channel->regions);
    TbHandleDispose(channel->automation);
    TbHandleDispose(gCurrentTrack->audioData);
    gCurrentTrack->audioData = 0;
    ReleaseTestAudioFiles();
  }
}

// While recording, a new tempo (a recorded one merges while the take runs)
// leaves audio and automation where they are in seconds: nothing is left
// half converted for want of a run after it.
TEST_F(TempoRegionAnchors, WhileRecordingANewTempoMovesNothing) {
  gCurrentTrack->kind = kTrackKindRoutedAudio;
  gCurrentTrack->audioData = NewTestAudioData(0, FourCC("twos"), 1, 16, kRate);
  Handle automation = 0;
  const int64_t at = FrameAt(kTickA, 120.0);
  ASSERT_EQ(AddAutomationPoint(&automation, 100, at, 64, kAutomationPan, 0), noErr);
  AudioChannelDataOf(gCurrentTrack->audioData)->automation = automation;
  Tie(true);
  gCurrentSection->defaultTempo = 1200;
  // The recorded tempos' merge: the range's tempos go, the take's come in.
  gRecording = 1;
  gConductorEditStart = 1;
  gConductorEditEnd = gCurrentSection->sectionLength - 1;
  DeleteTempoEventsInRange();
  gCurrentSection->defaultTempo = 600;
  gRecording = 0;
  EXPECT_EQ(AudioChannelDataOf(gCurrentTrack->audioData)->flags & kAudioDataAutomationInTicks, 0);
  EXPECT_EQ(AutomationTimes(gCurrentTrack->audioData), std::vector<uint32_t>{uint32_t(at)});
  // The next ordinary change takes the event from where it stands (beat 2
  // at 60.0) and keeps it on that beat.
  ChangeWholeSongTempo(1200);
  EXPECT_EQ(AutomationTimes(gCurrentTrack->audioData), std::vector<uint32_t>{uint32_t(FrameAt(1 + kQuarter, 120.0))});
  TbHandleDispose(AudioChannelDataOf(gCurrentTrack->audioData)->automation);
  TbHandleDispose(gCurrentTrack->audioData);
  gCurrentTrack->audioData = 0;
}

// A region whose file ends before the length it had is given back only the
// frames the file holds.
TEST_F(TempoRegionAnchors, ARegionGetsBackItsLengthOnlyAsFarAsItsFileGoes) {
  const uint16_t file = FileOfFrames(40000);
  gCurrentTrack->kind = kTrackKindAudio;
  gCurrentTrack->audioData = SongAudio(file);
  Tie(true);
  gCurrentSection->defaultTempo = 1200;
  // B would be 5,000 frames again, but its file has only 3,000 past its start.
  AudioFileEntryAt(file)->frames = kByteOffsetB / 2 + 3000;
  ChangeWholeSongTempo(600);
  const std::vector<Placed> records = Records(gCurrentTrack->audioData);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3], (Placed{false, 3000, kByteOffsetB}));
  EXPECT_EQ(records[1], (Placed{false, kFramesA, 0}));
}

// The Tempo command is one undo step: undoing it brings back the tempo and
// the regions' places together.
TEST_F(TempoRegionAnchors, UndoingANewTempoPutsTheRegionsBack) {
  MakeCurrentSectionUndoable(4);
  if (HasFatalFailure()) return;
  const uint16_t file = FileOfFrames(40000);
  gCurrentTrack->kind = kTrackKindAudio;
  gCurrentTrack->audioData = SongAudio(file);
  Tie(true);
  gCurrentSection->defaultTempo = 1200;
  const std::vector<Placed> before = Records(gCurrentTrack->audioData);
  RunTempoChange(TempoChange{1, gCurrentSection->sectionLength, false, 600, 600});
  ASSERT_NE(Records(gCurrentTrack->audioData), before);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(gCurrentSection->defaultTempo, 1200);
  EXPECT_EQ(Records(gCurrentTrack->audioData), before);
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

// A track routed like an audio track that holds no audio: its automation
// stays on its ticks across the change, whatever the switch says.
TEST_F(TempoRegionAnchors, AutomationOfATrackWithoutAudioStaysOnItsTicks) {
  for (const bool tie : {true, false}) {
    SCOPED_TRACE(tie);
    gCurrentTrack->kind = kTrackKindRoutedAudio;
    gCurrentTrack->audioData = NewTestAudioData(0, FourCC("twos"), 1, 16, kRate);
    const std::vector<int32_t> ticks = {1, kTickA, kTickB, 1 + 9 * kQuarter};
    Handle automation = 0;
    for (const int32_t tick : ticks) {
      ASSERT_EQ(AddAutomationPoint(&automation, 100, FrameAt(tick, 120.0), 64, kAutomationPan, 0), noErr);
    }
    AudioChannelDataOf(gCurrentTrack->audioData)->automation = automation;
    Tie(tie);
    gCurrentSection->defaultTempo = 1200;
    ChangeWholeSongTempo(900);
    std::vector<uint32_t> want;
    for (const int32_t tick : ticks) want.push_back(uint32_t(FrameAt(tick, 90.0)));
    EXPECT_EQ(AutomationTimes(gCurrentTrack->audioData), want);
    EXPECT_EQ(AudioChannelDataOf(gCurrentTrack->audioData)->flags & kAudioDataAutomationInTicks, 0);
    TbHandleDispose(AudioChannelDataOf(gCurrentTrack->audioData)->automation);
    TbHandleDispose(gCurrentTrack->audioData);
    gCurrentTrack->audioData = 0;
  }
}

}  // namespace
