// Recording part switches and rendering them: a performance that switches
// parts, skips a cycle pass and shifts an octave becomes the track's
// events, pass after pass, each part playing from its switch to the next.
#include "generators/generator_performance.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/event_walk.h"
#include "midi/clock/tick_scheduler.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/generators/hand_made_generation.h"
#include "tests/model/section_fixture.h"
#include "tests/support/track_lists.h"

namespace {

constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;

struct Heard {
  int32_t time, pitch;
  bool operator==(const Heard& o) const { return time == o.time && pitch == o.pitch; }
  bool operator<(const Heard& o) const { return time != o.time ? time < o.time : pitch < o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << "{" << h.time << " p" << h.pitch << "}"; }

std::vector<uint8_t> RecordingNoteBytes(const std::vector<Heard>& notes) {
  std::vector<uint8_t> bytes;
  for (const Heard& n : notes) {
    const NoteEvent e{n.time, 0, kEventKindNote, uint8_t(n.pitch), 90, 64, 0, 0, kEventLongMarker, 100};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    bytes.insert(bytes.end(), b, b + sizeof e);
  }
  bytes.resize(bytes.size() + kEventEndRecordSize, 0);
  return bytes;
}

Handle RecordingListOf(const std::vector<Heard>& notes) {
  const std::vector<uint8_t> bytes = RecordingNoteBytes(notes);
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
  return h;
}

std::vector<Heard> RecordingNotesOf(Handle list) {
  std::vector<Heard> notes;
  if (list == 0) return notes;
  const auto* at = static_cast<const uint8_t*>(TbHandleDeref(list));
  const uint8_t* end = at + TbHandleSize(list);
  while (at + sizeof(TrackEvent) <= end) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    if (e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) notes.push_back({e->time, reinterpret_cast<const NoteEvent*>(e)->pitch});
    at += GetEventLength(e);
  }
  return notes;
}

class PartRecording : public SectionFixture {
 protected:
  // The selection is the second bar; a part p plays a note on each of its
  // quarters at pitch 40 + 5p, the track's own events at 30, with one more
  // own note before the selection.
  static constexpr int32_t kStart = 1 + kBar, kEnd = kStart + kBar;
  static int32_t PartPitch(int32_t p) { return 40 + 5 * p; }
  static constexpr int32_t kSourcePitch = 30, kEarlyPitch = 20;

  void SetUp() override {
    MakeSection(1);
    gCurrentSection->sectionLength = 100000;
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = kQuarter;
    savedClocks_ = gClocksPerQuarter;
    gClocksPerQuarter = kQuarter;
    FillNoteLengths(4 * kQuarter);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    std::vector<Heard> own{{1, kEarlyPitch}};
    for (int32_t k = 0; k < 4; ++k) own.push_back({kStart + k * kQuarter, kSourcePitch});
    std::vector<uint8_t> bytes = RecordingNoteBytes(own);
    bytes.resize(bytes.size() - kEventEndRecordSize);
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
    state_ = HandMadeGeneration(kStart, kEnd, [](int32_t p) {
      std::vector<Heard> notes;
      for (int32_t k = 0; k < 4; ++k) notes.push_back({kStart + k * kQuarter, PartPitch(p)});
      return RecordingListOf(notes);
    });
    ASSERT_NE(state_, nullptr);
    gPlaying = 0;
    gCyclePassCount.store(7);
  }
  void TearDown() override {
    if (gCurrentTrack->generatorState != 0) ResetTrackGenerator(gCurrentTrack->generatorState);
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gClocksPerQuarter = savedClocks_;
    gCyclePassCount.store(0);
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }
  GeneratorState* state_ = nullptr;
  int32_t savedClocks_ = 0;
};

TEST_F(PartRecording, SwitchesSkippedPassesAndAnOctaveShiftRenderPassAfterPass) {
  ASSERT_EQ(StartPartRecording(state_), noErr);
  EXPECT_TRUE(IsRecordingPartSwitches());
  EXPECT_EQ(gCyclePassCount.load(), 0) << "stopped: the passes count from 0";
  // Pass 0: part 0 from the start, part 2 from the third quarter.
  LogPartSwitch(0, 0, kStart);
  LogPartSwitch(2, 0, kStart + 2 * kQuarter);
  // Pass 1 goes by with nothing logged; in pass 2 part 5 from the second
  // quarter, an octave up from the third, the track's own events from the
  // fourth.
  gCyclePassCount.store(2);
  LogPartSwitch(5, 0, kStart + kQuarter);
  TransposeParts(state_, 12);
  LogPartSwitch(5, 12, kStart + 2 * kQuarter);
  LogPartSwitch(-1, 0, kStart + 3 * kQuarter);
  ASSERT_EQ(LoggedPartSwitches().size(), 5u);
  EXPECT_EQ(LoggedPartSwitches()[4].part, kSwitchToSource);

  ASSERT_EQ(StopRecordingRender(state_), noErr);
  EXPECT_FALSE(IsRecordingPartSwitches());
  EXPECT_TRUE(LoggedPartSwitches().empty());
  const int32_t after = kEnd + kBar;  // pass 1, filled with the part playing when it began
  const std::vector<Heard> expected{
      {1, kEarlyPitch},
      // Pass 0.
      {kStart, PartPitch(0)},
      {kStart + kQuarter, PartPitch(0)},
      {kStart + 2 * kQuarter, PartPitch(2)},
      {kStart + 3 * kQuarter, PartPitch(2)},
      // Pass 1: part 2 throughout.
      {kEnd, PartPitch(2)},
      {kEnd + kQuarter, PartPitch(2)},
      {kEnd + 2 * kQuarter, PartPitch(2)},
      {kEnd + 3 * kQuarter, PartPitch(2)},
      // Pass 2: part 2 up to the first switch, then part 5, part 5 an
      // octave up, and the track's own events an octave up.
      {after, PartPitch(2)},
      {after + kQuarter, PartPitch(5)},
      {after + 2 * kQuarter, PartPitch(5) + 12},
      {after + 3 * kQuarter, kSourcePitch + 12},
  };
  EXPECT_EQ(RecordingNotesOf(gCurrentTrack->eventList), expected);
  EXPECT_EQ(state_->source, gCurrentTrack->eventList) << "the rendered list is the state's source";
  EXPECT_EQ(RecordingNotesOf(state_->parts[3]).front().pitch, PartPitch(3) + 12) << "the parts keep the performance's shift";
  EXPECT_GE(state_->trackEnd, after + kBar);
}

// Nothing logged, or no source: nothing is rendered and the track keeps
// its events.
TEST_F(PartRecording, ARecordingWithoutSwitchesChangesNothing) {
  const std::vector<Heard> before = RecordingNotesOf(gCurrentTrack->eventList);
  ASSERT_EQ(StartPartRecording(state_), noErr);
  ASSERT_EQ(StopRecordingRender(state_), noErr);
  EXPECT_EQ(RecordingNotesOf(gCurrentTrack->eventList), before);
  LogPartSwitch(1, 0, kStart);
  EXPECT_TRUE(LoggedPartSwitches().empty()) << "not recording: nothing logged";
}

}  // namespace
