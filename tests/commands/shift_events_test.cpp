// Shifting the selected tracks' events on a 4/4 song at 384 clocks per
// quarter: the distance from bars, beats and clocks, events of the range
// moved (never before tick 1) and the range with them, and a run of nudges
// undone at once.
#include "commands/shift_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/time_commands_hooks.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "platform/bytes.h"
#include "model/selection.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"

namespace {

constexpr int32_t kBeat = 384;
constexpr int32_t kBar = 4 * kBeat;

class ShiftEvents : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(2);
    ASSERT_EQ(AllocUndoStore(4), noErr);
    gNudgeTime = 24;
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }
  static void Give(int32_t index, const std::vector<int32_t>& times) {
    std::vector<uint8_t> bytes;
    for (int32_t t : times) {
      const auto note = Note(t, 60, 10);
      bytes.insert(bytes.end(), note.begin(), note.end());
    }
    ASSERT_TRUE(AttachTrackEvents(GetTrackByIndex(index), bytes));
  }
  static std::vector<int32_t> Times(int32_t index) {
    std::vector<int32_t> out;
    const auto* e = static_cast<const NoteEvent*>(TbHandleDeref(GetTrackByIndex(index)->eventList));
    for (; e->time != 0; ++e) out.push_back(int32_t{e->time});
    return out;
  }
  // The rule: events of [from, to) move by d, not before tick 1, in time order.
  static std::vector<int32_t> Shifted(std::vector<int32_t> times, int32_t from, int32_t to, int32_t d) {
    for (int32_t& t : times) {
      if (t >= from && t < to) t = std::max(t + d, 1);
    }
    std::stable_sort(times.begin(), times.end());
    return times;
  }
};

TEST_F(ShiftEvents, TheDistanceIsTheFieldsPositionLessTheFirstTick) {
  struct Case {
    int32_t bars, beats, clocks;
    bool ahead;
    int32_t distance;
  };
  const Case cases[] = {{1, 0, 0, false, kBar},
                        {1, 0, 0, true, -kBar},
                        {0, 2, 0, false, 2 * kBeat},
                        {0, 0, 17, false, 17},
                        {2, 1, 5, true, -(2 * kBar + kBeat + 5)}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftDistanceFromFields(c.bars, c.beats, c.clocks, c.ahead), c.distance)
        << c.bars << "." << c.beats << "." << c.clocks;
  }
}

TEST_F(ShiftEvents, SelectedTracksEventsOfTheRangeMoveWithTheRange) {
  const std::vector<int32_t> given = {10, 500, 800, 1600, 2000, 4000};
  for (int32_t distance : {kBar, -kBar, 2 * kBeat, 17, -700}) {
    Give(0, given);
    Give(1, given);
    SelectTrackRange(0, 0);
    SetRangeTicks(400, 2100);
    RunShift(distance);
    EXPECT_EQ(Times(0), Shifted(given, 400, 2100, distance)) << distance;
    EXPECT_EQ(Times(1), given);
    EXPECT_EQ(gSelectionStartTick, std::max(400 + distance, 1));
    EXPECT_EQ(gSelectionEndTick, 2100 + distance);
    EXPECT_EQ(gFirstShiftedTime, std::max(500 + distance, 1));
    DropUndoRecords(1, false);
    DisposeHandleAndClear(&GetTrackByIndex(0)->eventList);
    DisposeHandleAndClear(&GetTrackByIndex(1)->eventList);
  }
}

// The automation of the range goes with the events, by the range start's
// frames moved through the tempo map, on a track of events and on one of
// automation alone; what lies outside stays, the list stays in time order,
// and one undo gives the lists back.
TEST_F(ShiftEvents, TheRangesAutomationMovesWithItsEvents) {
  constexpr float kRate = 48000.0f;
  constexpr int32_t kTenths = 1200, kClocksPerQuarter = 384;
  // The frame of a tick from the tempo formula (one tempo throughout).
  auto frameOf = [&](int32_t tick) {
    return int64_t((tick - 1) * 600.0 / (kTenths * kClocksPerQuarter) * kRate + 0.5);
  };
  // Ticks whose frames are whole at this tempo and rate: no rounding decides.
  const std::vector<int32_t> ticks = {501, 1201, 2001, 3001};
  auto withAutomation = [&] {
    Handle data = TbHandleNewZeroed(kAudioDataSize);
    EXPECT_NE(data, 0u);
    StoreField<float>(TbHandleDeref(data), kAudioDataSampleRate, kRate);
    Handle list = 0;
    for (int32_t t : ticks) EXPECT_EQ(AddAutomationPoint(&list, 100, frameOf(t), 64, kAutomationVolume, 0), noErr);
    StoreField<Handle>(TbHandleDeref(data), kAudioDataAutomation, list);
    return data;
  };
  auto timesOf = [](int32_t index) {
    std::vector<int64_t> out;
    const Handle list = LoadField<Handle>(TbHandleDeref(GetTrackByIndex(index)->audioData), kAudioDataAutomation);
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
    for (int32_t i = 0; i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i)
      out.push_back(e[i].time);
    return out;
  };
  constexpr int32_t kFrom = 1001, kTo = 2501;
  for (const int32_t distance : {700, -700}) {
    SCOPED_TRACE(distance);
    Give(0, {1201});
    GetTrackByIndex(0)->audioData = withAutomation();
    GetTrackByIndex(1)->audioData = withAutomation();
    SelectTrackRange(0, 1);
    SetRangeTicks(kFrom, kTo);
    const std::vector<int64_t> before = timesOf(0);
    RunShift(distance);
    std::vector<int64_t> expected;
    for (int32_t t : ticks) {
      const int64_t frame = frameOf(t);
      const bool inside = frame >= frameOf(kFrom) && frame < frameOf(kTo);
      expected.push_back(inside ? frame + frameOf(kFrom + distance) - frameOf(kFrom) : frame);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(timesOf(0), expected);
    EXPECT_EQ(timesOf(1), expected) << "a track of automation alone";
    EXPECT_EQ(Times(0), Shifted({1201}, kFrom, kTo, distance));
    UndoLastStep();
    EXPECT_EQ(timesOf(0), before);
    EXPECT_EQ(timesOf(1), before);
    for (int32_t i = 0; i < 2; ++i) {
      Track* track = GetTrackByIndex(i);
      DisposeHandleAndClear(&track->eventList);
      Handle list = LoadField<Handle>(TbHandleDeref(track->audioData), kAudioDataAutomation);
      DisposeHandleAndClear(&list);
      DisposeHandleAndClear(&track->audioData);
    }
    DropUndoRecords(1, false);
  }
}

TEST_F(ShiftEvents, TenNudgesUndoAtOnceAndWithoutARangeOnlyTheCursorMoves) {
  const std::vector<int32_t> given = {100, 500, 900};
  Give(0, given);
  SelectTrackRange(0, 0);
  SetRangeTicks(400, 1000);
  for (int32_t i = 0; i < 10; ++i) NudgeSelection(1);
  EXPECT_EQ(Times(0), Shifted(given, 400, 1000, 10 * 24));
  EXPECT_EQ(gSelectionStartTick, 400 + 240);
  UndoLastStep();
  EXPECT_EQ(Times(0), given);
  EXPECT_FALSE(CanUndo());

  SetRangeTicks(300, 300);
  gNudgeTime = kNudgeByPixel;
  const TimeCommandsHooks kept = gTimeCommandsHooks;
  gTimeCommandsHooks.ClocksPerEditorPixel = [] { return 4; };
  NudgeSelection(0);  // one pixel of 4 clocks, to the left
  gTimeCommandsHooks = kept;
  EXPECT_EQ(gSelectionStartTick, 296);
  EXPECT_EQ(Times(0), given);
}

}  // namespace
