// Continuous audio data on a track's volume lane at 48 kHz, 120 BPM and
// 384 clocks a quarter (62.5 frames a clock): the selection's automation
// set, added to, scaled and ramped by the rules computed here, the pan
// events of the same list untouched, values kept within the lane, one undo
// step each; the master volume's lane changing the conductor's
// master-volume events; and the dialog answered like a user.
#include "editors/automation_data_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "commands/continuous_data.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "editors/continuous_audio_data_dialog.h"
#include "editors/lane_kinds.h"
#include "model/audio_records.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr double kAutomationRate = 48000.0;
// 120 x 384 / 60 = 768 ticks a second, which makes 48000 / 768 = 62.5 frames a tick.
constexpr double kAutomationTicksPerSecond = 120.0 * 384.0 / 60.0;
// Ticks count from 1 and frames from 0, hence the tick - 1: tick 769 gives 768 x 62.5 = 48000 and
// tick 1537 gives 96000.
int64_t AutomationFramesAt(int32_t tick) { return int64_t(std::llround((tick - 1) * kAutomationRate / kAutomationTicksPerSecond)); }

constexpr int32_t kAutomationStartTick = 1 + 768, kAutomationEndTick = 1 + 1536;  // one second to two

// The part of an automation event the tests compare; one level field serves both kinds, so kind
// has to be compared along with it.
struct AutomationPoint {
  uint32_t time;
  uint8_t kind;
  uint16_t level;  // the volume, or the pan of a pan event
  bool operator==(const AutomationPoint& o) const { return time == o.time && kind == o.kind && level == o.level; }
};
// Lets gtest print the points of a failed comparison; kind is cast because a uint8_t would be
// written as a character.
std::ostream& operator<<(std::ostream& out, const AutomationPoint& p) {
  return out << "{" << p.time << " " << int(p.kind) << " " << p.level << "}";
}
// Two volume events lie in the range (60000 and 72000) with a pan event between them that must
// survive; the event at 24000 supplies the value in effect at the start, and the one at 120000
// shows that nothing past the end is touched.
const std::vector<AutomationPoint> kGivenAutomation = {{24000, kAutomationVolume, 1000}, {60000, kAutomationVolume, 2000},
                                   {66000, kAutomationPan, 30},      {72000, kAutomationVolume, 3000},
                                   {120000, kAutomationVolume, 4000}};

// The song, made beside the dialogs' fixture.
struct AutomationSong : TrackSong {
  using TrackSong::MakeSong;
  using TrackSong::TearDown;
  using TrackSong::TrackAt;
  // TestBody is pure virtual in testing::Test, so without a body here the song could not be a
  // plain member of another fixture.
  void TestBody() override {}
};

// Builds one track with a volume and pan list, shows its volume lane in the only editor slot and
// selects the second from 48000 to 96000. ChangeAutomationData is given neither track nor range,
// so the current slot and the selection set here decide what it changes.
class AutomationDataChange : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    song_.MakeSong(1);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    Track* track = song_.TrackAt(0);
    track->number = 0;
    gTrackNumberMap[0] = 0;
    track->audioData = TbHandleNewZeroed(kAudioDataSize);
    ASSERT_NE(track->audioData, 0u);
    AudioChannelDataOf(track->audioData)->sampleRate = float(kAutomationRate);
    // Passed by address because the list starts as a zero handle that AddAutomationPoint fills in;
    // the record gets the handle only after the last point is in.
    Handle list = 0;
    for (const AutomationPoint& p : kGivenAutomation) {
      // A point's level goes to either the volume or the pan argument, and the other one is 0.
      const bool pan = p.kind == kAutomationPan;
      ASSERT_EQ(AddAutomationPoint(&list, pan ? 0 : p.level, p.time, pan ? p.level : 0, p.kind, 0), noErr);
    }
    AudioChannelDataOf(track->audioData)->automation = list;
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
    gEditorTrackSlotCount = 1;
    uint8_t state = 0;
    // The state filled in here has to go back to RestoreEditorTrackSlots, and the slot pointer is
    // used only between the two calls.
    EditorTrackSlot* slot = LockEditorTrackSlots(&state);
    slot[0].slotKind = kSlotTrack;
    slot[0].trackNumber = 0;
    slot[0].laneKind = kLaneAudioVolume;
    RestoreEditorTrackSlots(state);
    gCurrentEditorTrackSlot = 0;
    SetRangeTicks(kAutomationStartTick, kAutomationEndTick);
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    // The bound is inclusive: there is a slot 0 besides the gUndoLevels numbered ones.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    Track* track = song_.TrackAt(0);
    // Also runs when an ASSERT ended SetUp early, so the record may not exist.
    if (track->audioData != 0) {
      // The list's handle is read from the record, so it must be disposed of before the record
      // goes.
      if (Handle list = AudioChannelDataOf(track->audioData)->automation; list != 0) TbHandleDispose(list);
      DisposeHandleAndClear(&track->audioData);
    }
    DisposeHandleAndClear(&gEditorTrackSlots);
    gEditorTrackSlotCount = 0;
    song_.TearDown();
    DialogFixture::TearDown();
  }

  // Reads slot 0's list back as points, stopping at the end of the handle or at the first time
  // that reaches kAutomationScanLimit, so that a closing entry is not reported as a point.
  static std::vector<AutomationPoint> Points() {
    std::vector<AutomationPoint> out;
    const Handle list = GetAutomationList(0);
    int32_t size = 0;
    const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
    for (int32_t i = 0; i < size / kAutomationEventSize && events[i].time < kAutomationScanLimit; ++i)
      out.push_back({events[i].time, events[i].kind, events[i].kind == kAutomationPan ? events[i].pan : events[i].volume});
    return out;
  }
  // The given events with those of the range that `keep` refuses taken
  // out, the extra ones added, in time order (equal times: given first).
  static std::vector<AutomationPoint> Expected(bool (*keep)(const AutomationPoint&), const std::vector<AutomationPoint>& extra) {
    std::vector<AutomationPoint> out;
    for (const AutomationPoint& p : kGivenAutomation)
      if (keep(p)) out.push_back(p);
    out.insert(out.end(), extra.begin(), extra.end());
    // Ties do occur: a ramp has a point at 48000 + 75 x 240 = 66000, where the given pan event
    // lies, and stability keeps the pan event first.
    std::stable_sort(out.begin(), out.end(), [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
    return out;
  }
  // Half open: an event on the start frame belongs to the range, one on the end frame does not.
  static bool InRange(const AutomationPoint& p) {
    return int64_t(p.time) >= AutomationFramesAt(kAutomationStartTick) && int64_t(p.time) < AutomationFramesAt(kAutomationEndTick);
  }
  // Of the given points this drops only the volume events at 60000 and 72000.
  static bool OutsideOrPan(const AutomationPoint& p) { return !InRange(p) || p.kind != kAutomationVolume; }
  // Each volume event of the range rewritten by the rule.
  static std::vector<AutomationPoint> Rewritten(double (*rule)(double)) {
    // Starts from the whole list, so the number of points and their times must stay as given; only
    // levels may differ.
    std::vector<AutomationPoint> out = kGivenAutomation;
    // The lane's own top is the upper limit, so adding 1e9 turns both 2000 and 3000 into that top.
    const double top = CurrentLaneAutomationMaximum();
    for (AutomationPoint& p : out)
      if (InRange(p) && p.kind == kAutomationVolume)
        p.level = uint16_t(std::lround(std::clamp(rule(p.level), 0.0, top)));
    return out;
  }
  // A ramp: one event every 5 ms from the start to the last frame of the
  // range where the rounded value changes.
  static std::vector<AutomationPoint> Ramp(double from, double to) {
    const int64_t start = AutomationFramesAt(kAutomationStartTick), last = AutomationFramesAt(kAutomationEndTick) - 1;
    // 240 frames at 48 kHz.
    const int64_t step = int64_t(kAutomationRate * 0.005);
    std::vector<AutomationPoint> out;
    // No level is negative, so the first point is written even when the ramp starts at 0.
    long previous = -1;
    for (int64_t p = start;; p += step) {
      // The range is 200 steps long and its end is exclusive, so the 201st point would fall on
      // 96000; it is pulled back to 95999, where the value is exactly `to`.
      const int64_t at = std::min(p, last);
      const long value = std::lround(from + (to - from) * double(at - start) / double(last - start));
      // Repeated values are left out. Both ramps tested move at every step, by about 24 for 0 to
      // 4800 and by about 5 for 1000 to 0, so each gives 201 points.
      if (value != previous) out.push_back({uint32_t(at), kAutomationVolume, uint16_t(value)});
      previous = value;
      if (p >= last) break;
    }
    return out;
  }

  AutomationSong song_;
};

TEST_F(AutomationDataChange, EachWayChangesTheSelectionsVolumeAlone) {
  const double top = CurrentLaneAutomationMaximum();
  // The given levels reach 4000 and must fit below the top, or clamping would blur the expected
  // values.
  ASSERT_GT(top, 4000.0);
  const uint32_t start = uint32_t(AutomationFramesAt(kAutomationStartTick)), end = uint32_t(AutomationFramesAt(kAutomationEndTick));
  // Pins the tick to frame conversion to known numbers before the expected lists rest on it.
  ASSERT_EQ(start, 48000u);
  ASSERT_EQ(end, 96000u);
  // `to` matters to the ramps alone; the other rows leave it at 0.
  struct Case {
    const char* what;
    int16_t mode;
    double from, to;
    std::vector<AutomationPoint> expected;
  };
  const std::vector<Case> cases = {
      // The value in effect at the end (3000) comes back there.
      {"set", kContinuousSet, 500, 0,
       Expected(OutsideOrPan, {{start, kAutomationVolume, 500}, {end, kAutomationVolume, 3000}})},
      {"add", kContinuousAdd, 100, 0, Rewritten([](double v) { return v + 100; })},
      {"add past the top", kContinuousAdd, 1e9, 0, Rewritten([](double v) { return v + 1e9; })},
      {"scale", kContinuousPercent, 150.5, 0, Rewritten([](double v) { return v * 1.505; })},
      {"ramp", kContinuousRamp, 0, 4800, Expected(OutsideOrPan, Ramp(0, 4800))},
      // From the value in effect at the start: the event at 24000.
      {"fade out", kContinuousRamp, kAutomationValueAtStart, 0, Expected(OutsideOrPan, Ramp(1000, 0))},
  };
  ASSERT_EQ(Points(), kGivenAutomation);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChangeAutomationData(c.mode, c.from, c.to), noErr);
    EXPECT_EQ(Points(), c.expected);
    // One undo must restore the given list in full, which also gives the next row the start its
    // expected list was computed from.
    UndoLastStep();
    EXPECT_EQ(Points(), kGivenAutomation);
  }
  // A lane without automation is no lane for it.
  uint8_t state = 0;
  // Only the lane kind changes; track, list and range stay valid, so the refusal comes from the
  // lane.
  LockEditorTrackSlots(&state)[0].laneKind = kLaneController;
  RestoreEditorTrackSlots(state);
  EXPECT_EQ(ChangeAutomationData(kContinuousSet, 1, 0), kErrParam);
  EXPECT_EQ(Points(), kGivenAutomation);
}

TEST_F(AutomationDataChange, TheDialogNamesTheRangeAndRunsTheWayChosen) {
  // The strings outlive the dialog: the callback fills them while it is open and they are checked
  // after it has closed.
  std::string minimum, maximum;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kContinuousAudioDataDialog) return 0;
    char text[64];
    GetDlgItemText(dialog, kAudioDataMinimumItem, text, int32_t(sizeof text));
    minimum = text;
    GetDlgItemText(dialog, kAudioDataMaximumItem, text, int32_t(sizeof text));
    maximum = text;
    // Only the add field is filled in, so that alone has to select adding. A negative amount is
    // accepted: 2000 becomes 1750 and 3000 becomes 2750.
    SetDlgItemText(dialog, kAudioDataAddField, "-250");
    return kItemOk;
  });
  EXPECT_EQ(RunContinuousAudioDataDialog(), kItemOk);
  EXPECT_EQ(minimum, "0");
  // Compared as a number, so the way the dialog formats the maximum does not matter.
  EXPECT_EQ(std::stod(maximum), CurrentLaneAutomationMaximum());
  EXPECT_EQ(Points(), Rewritten([](double v) { return v - 250; }));
  UndoLastStep();
  EXPECT_EQ(Points(), kGivenAutomation);
  // Cancel changes nothing.
  AnswerLiveDialogs([](int32_t templateId, HWND dialog) {
    if (templateId != kContinuousAudioDataDialog) return 0;
    // Gives Cancel a real entry to discard; an untouched dialog would prove less.
    SetDlgItemText(dialog, kAudioDataSetField, "10");
    return kItemCancel;
  });
  EXPECT_EQ(RunContinuousAudioDataDialog(), kItemCancel);
  EXPECT_EQ(Points(), kGivenAutomation);
}

// The same call as for a track's lane, but with the slot showing the master it has to edit the
// conductor list, with its events placed by tick instead of by frame.
TEST_F(AutomationDataChange, TheMasterVolumeLaneChangesTheConductorsEvents) {
  struct Volume {
    int32_t tick, value;
    bool operator==(const Volume& o) const { return tick == o.tick && value == o.value; }
  };
  // The range runs from tick 769 up to 1537, so 900 and 1200 are inside while 500 and 2000 must
  // stay as they are.
  const std::vector<Volume> given = {{500, 100}, {900, 60}, {1200, 80}, {2000, 90}};
  for (const Volume& v : given) {
    ConductorEvent e{};
    e.type = kConductorMasterVolume;
    e.value = uint16_t(v.value);
    ASSERT_EQ(PutConductorEvent(v.tick, &e), noErr);
  }
  // Walks the section's conductor list up to its kConductorEnd entry and skips events of other
  // types, which may share the list.
  auto volumes = [] {
    std::vector<Volume> out;
    for (const ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd; ++e)
      if (e->type == kConductorMasterVolume) out.push_back({e->time, e->value});
    return out;
  };
  ASSERT_EQ(volumes(), given);
  uint8_t state = 0;
  EditorTrackSlot* slot = LockEditorTrackSlots(&state);
  // Done after the events are in place; from here on the current slot no longer points at the
  // track's volume lane.
  slot[0].slotKind = kSlotMaster;
  slot[0].laneKind = kLaneMasterVolume;
  RestoreEditorTrackSlots(state);
  EXPECT_EQ(CurrentLaneAutomationMaximum(), 127.0);
  // The rule is a plain function pointer on whole numbers, clamped to 0..127: adding 10 gives 70
  // and 90, adding 100 gives 127 twice, and halving gives 30 and 40.
  auto rewritten = [&](int32_t (*rule)(int32_t)) {
    std::vector<Volume> out = given;
    for (Volume& v : out)
      if (v.tick >= kAutomationStartTick && v.tick < kAutomationEndTick) v.value = std::clamp(rule(v.value), 0, 127);
    return out;
  };
  struct Case {
    const char* what;
    int16_t mode;
    double from;
    std::vector<Volume> expected;
  };
  // Setting replaces both inner events by a single one at the start tick. Unlike the track's lane,
  // no event at the range's end brings back the earlier value, here 80.
  const std::vector<Case> cases = {
      {"add", kContinuousAdd, 10, rewritten([](int32_t v) { return v + 10; })},
      {"add past the top", kContinuousAdd, 100, rewritten([](int32_t v) { return v + 100; })},
      {"scale", kContinuousPercent, 50, rewritten([](int32_t v) { return v / 2; })},
      {"set", kContinuousSet, 50, {{500, 100}, {kAutomationStartTick, 50}, {2000, 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChangeAutomationData(c.mode, c.from, 0), noErr);
    EXPECT_EQ(volumes(), c.expected);
    // The conductor's change must also be a single undo step, and each row relies on getting the
    // given events back.
    UndoLastStep();
    EXPECT_EQ(volumes(), given);
  }
}

}  // namespace
