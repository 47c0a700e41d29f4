// A track's automation rides the Edit menu's clipboard from the Tracks
// window: Copy takes the points of the copied range, Paste puts them at the
// paste point (at the same distance in frames from it as from the range's
// start) in place of the destination's points of the pasted span, Merge
// Data beside them, Cut takes them out of the source; a destination
// without a channel record gets one. Each change is one undo step that
// gives every list back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/edit_commands.h"
#include "model/lane_kinds.h"
#include "commands/edit_focus_hooks.h"
#include "commands/clipboard_editor_hooks.h"
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
#include "model/editors_hooks.h"
#include "model/selection.h"
#include "model/track_outputs_audio.h"
#include "commands/clipboard_copy.h"
#include "platform/memory.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/commands/command_song_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kCut = 4, kCopy = 5, kPaste = 7, kMerge = 17;
constexpr int32_t S = 1001, E = 1801, kAt = 1501;
constexpr float kRate = 48000.0f;

// 120 BPM at 384 clocks a quarter: 768 clocks a second, tick 1 at frame 0.
int64_t FrameOf(int32_t tick) { return int64_t(double(tick - 1) / 768.0 * kRate + 0.5); }

// A point named by its level (unique in the test), of a volume or a send.
struct Point {
  int64_t frame;
  uint8_t kind;
  uint16_t id;
};
Point At(int32_t tick, uint8_t kind, uint16_t id) { return {FrameOf(tick), kind, id}; }

class ClipboardAutomation : public CommandSong {
 protected:
  void SetUp() override {
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
    gKeyModifiers = 0;
    MakeCommandSong(4);
    if (HasFatalFailure()) return;
    Give(0, {NoteEv(1100, 60, 90, 100)});
    Give(2, {NoteEv(3500, 50, 90, 100)});
  }
  void TearDown() override {
    ClearClipboardSection(0);
    gClipboardValid = 0;
    gUserInterface.GetFrontWindowKind = savedFront_;
    CommandSong::TearDown();
  }
  static Handle Record(const std::vector<Point>& points) {
    Handle data = TbHandleNewZeroed(kAudioDataSize);
    EXPECT_NE(data, Handle(0));
    StoreField<float>(TbHandleDeref(data), kAudioDataSampleRate, kRate);
    Handle list = 0;
    for (const Point& p : points) {
      EXPECT_EQ(AddAutomationPoint(&list, p.id, p.frame, 64, p.kind, p.kind == kAutomationSendVolume ? 1 : 0), noErr);
    }
    StoreField<Handle>(TbHandleDeref(data), kAudioDataAutomation, list);
    return data;
  }
  std::vector<Point> PointsOf(int32_t track) {
    std::vector<Point> out;
    const Handle data = TrackAt(track)->audioData;
    if (data == 0) return out;
    const Handle list = LoadField<Handle>(TbHandleDeref(data), kAudioDataAutomation);
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
    for (int32_t i = 0; e != nullptr && i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i) {
      out.push_back({int64_t(e[i].time), e[i].kind, e[i].volume});
    }
    return out;
  }
  std::vector<std::vector<uint8_t>> AllLists() {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t i = 0; i < 4; ++i) {
      const Handle data = TrackAt(i)->audioData;
      const Handle list = data != 0 ? LoadField<Handle>(TbHandleDeref(data), kAudioDataAutomation) : Handle(0);
      const auto* p = list != 0 ? static_cast<const uint8_t*>(TbHandleDeref(list)) : nullptr;
      out.push_back(p != nullptr ? std::vector<uint8_t>(p, p + TbHandleSize(list)) : std::vector<uint8_t>{});
    }
    return out;
  }
  void Select(int32_t track, int32_t start, int32_t end) {
    gTrackSelection = TrackSelection{};
    SelectTrackRange(track, track);
    SelectRange(start, end);
  }

  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};

void ExpectPoints(const std::vector<Point>& got, const std::vector<Point>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, expected[i].id) << i;
    EXPECT_EQ(got[i].kind, expected[i].kind) << i;
    // The tempo table keeps milliseconds per tick in 16.16 fixed point: a
    // frame either way for each of the two positions a pasted point adds.
    EXPECT_NEAR(double(got[i].frame), double(expected[i].frame), 2.0) << i;
  }
}

TEST_F(ClipboardAutomation, CopyCutPasteAndMergeDataCarryTheRangesPoints) {
  const std::vector<Point> source = {At(500, kAutomationVolume, 11), At(1100, kAutomationVolume, 12),
                                     At(1300, kAutomationSendVolume, 13), At(1700, kAutomationVolume, 14),
                                     At(2000, kAutomationVolume, 15)};
  const std::vector<Point> target = {At(1650, kAutomationVolume, 21), At(2000, kAutomationSendVolume, 22),
                                     At(3500, kAutomationVolume, 23)};
  // The clip: the points of [S, E), at their distance from S.
  std::vector<Point> clip;
  for (const Point& p : source) {
    if (p.frame >= FrameOf(S) && p.frame < FrameOf(E)) clip.push_back({p.frame - FrameOf(S), p.kind, p.id});
  }
  ASSERT_EQ(clip.size(), 3u);
  auto placed = [&](const std::vector<Point>& kept) {
    std::vector<Point> out = kept;
    for (const Point& p : clip) out.push_back({FrameOf(kAt) + p.frame, p.kind, p.id});
    std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.frame < b.frame; });
    return out;
  };
  auto outsideSpan = [](const std::vector<Point>& points, int32_t start, int32_t end) {
    std::vector<Point> out;
    for (const Point& p : points) {
      if (p.frame < FrameOf(start) || p.frame >= FrameOf(end)) out.push_back(p);
    }
    return out;
  };
  struct Case {
    const char* name;
    bool cut;
    int16_t pasteItem;
    int32_t destination;  // track 3 has no channel record
  };
  for (const Case& c : {Case{"copy and paste", false, kPaste, 2}, Case{"copy and merge data", false, kMerge, 2},
                        Case{"cut and paste", true, kPaste, 2}, Case{"paste into a track without a record", false,
                                                                     kPaste, 3}}) {
    SCOPED_TRACE(c.name);
    TrackAt(0)->audioData = Record(source);
    TrackAt(2)->audioData = Record(target);
    const auto original = AllLists();
    Select(0, S, E);
    DoEditMenuCommand(c.cut ? kCut : kCopy);
    const std::vector<Point> sourceAfter = c.cut ? outsideSpan(source, S, E) : source;
    ExpectPoints(PointsOf(0), sourceAfter);
    const auto afterCopy = AllLists();

    Select(c.destination, kAt, kAt + 10);
    DoEditMenuCommand(c.pasteItem);
    const std::vector<Point> before = c.destination == 2 ? target : std::vector<Point>{};
    const std::vector<Point> kept = c.pasteItem == kPaste ? outsideSpan(before, kAt, kAt + (E - S)) : before;
    ExpectPoints(PointsOf(c.destination), placed(kept));
    ExpectPoints(PointsOf(0), sourceAfter);

    UndoLastStep();
    EXPECT_EQ(AllLists(), afterCopy) << "one undo takes the paste back";
    if (c.cut) {
      UndoLastStep();
      EXPECT_EQ(AllLists(), original) << "a second undo takes the cut back";
    }
    for (int32_t i = 0; i < 4; ++i) {
      if (TrackAt(i)->audioData != 0) ReleaseAudioData(&TrackAt(i)->audioData);
    }
  }
}

// A copy of a track without automation carries none: the destination's
// points stay whatever Paste does.
TEST_F(ClipboardAutomation, ACopyWithoutAutomationLeavesTheDestinationsPoints) {
  const std::vector<Point> target = {At(1600, kAutomationVolume, 21), At(3500, kAutomationVolume, 23)};
  TrackAt(2)->audioData = Record(target);
  Select(0, S, E);
  DoEditMenuCommand(kCopy);
  Select(2, kAt, kAt + 10);
  DoEditMenuCommand(kPaste);
  ExpectPoints(PointsOf(2), target);
  ReleaseAudioData(&TrackAt(2)->audioData);
}

// Automation copied in a lane and pasted into a MIDI lane becomes the
// lane's data: each point's level as a share of its lane (an effect value,
// a volume of unity gain, a pan of 127) taken to the step (share x 127),
// written as (step x 128) in 14 bits, at the point's distance in ticks
// from the copied range's start; a point giving the value before it again
// writes nothing. One undo step.
TEST_F(ClipboardAutomation, PointsPastedIntoAMidiLaneBecomeItsValues) {
  static int16_t sLane = 10;  // the EFX lane
  const auto savedLane = gEditFocusHooks.LaneValueIndex;
  const auto savedKeep = gClipboardEditorHooks.KeepLaneAutomation;
  const auto savedChannel = gClipboardEditorHooks.LaneMixerChannel;
  const uint8_t savedLaneKind = gLaneKind;
  gEditFocusHooks.LaneValueIndex = [] { return sLane; };
  // The lane shows every point of the track's record.
  gClipboardEditorHooks.KeepLaneAutomation = [](Handle record) {
    AudioChannelData* r = AudioChannelDataOf(record);
    Handle copy = 0;
    const OSErr status = TbHandleDuplicate(r->automation, &copy);
    r->automation = copy;
    return status;
  };
  gClipboardEditorHooks.LaneMixerChannel = [] { return uint8_t(0); };
  gUserInterface.GetFrontWindowKind = [] { return kKindGraphicEditor; };
  gLaneKind = kLaneEffect;
  gLaneController = 10;

  struct Level {
    int32_t tick;
    uint8_t kind;
    float value;
    uint16_t volume, pan;
  };
  const std::vector<Level> levels = {
      {501, kAutomationEffect, 0.9f, 0, 0},         {1101, kAutomationEffect, 0.5f, 0, 0},
      {1201, kAutomationEffect, 0.5f, 0, 0},        {1301, kAutomationEffect, 0.25f, 0, 0},
      {1401, kAutomationVolume, 0.0f, 16384, 0},    {1501, kAutomationPan, 0.0f, 0, 100},
      {1601, kAutomationEffect, 1.0f, 0, 0},        {2001, kAutomationEffect, 0.1f, 0, 0}};
  Handle data = Record({});
  Handle list = 0;
  for (const Level& l : levels) {
    AutomationEvent e{};
    e.time = uint32_t(FrameOf(l.tick));
    e.kind = l.kind;
    e.value = l.value;
    e.volume = l.volume;
    e.pan = l.pan;
    ASSERT_EQ(InsertAutomationEvent(&list, e, 0), noErr);
  }
  StoreField<Handle>(TbHandleDeref(data), kAudioDataAutomation, list);
  TrackAt(0)->audioData = data;
  // (tick offset from S, step) of the points of [S, E) that change it.
  std::vector<std::pair<int32_t, int32_t>> steps;
  for (const Level& l : levels) {
    if (l.tick < S || l.tick >= E) continue;
    const double share = l.kind == kAutomationEffect ? double(l.value)
                         : l.kind == kAutomationPan  ? l.pan / 127.0
                                                     : l.volume / 32768.0;
    const int32_t step = int32_t(share * 127.0);
    if (steps.empty() || steps.back().second != step) steps.emplace_back(l.tick - S, step);
  }
  ASSERT_EQ(steps.size(), 5u);
  Select(0, S, E);
  DoEditMenuCommand(kCopy);

  const std::vector<Ev> given = {NoteEv(1600, 50, 90, 100), ShortEv(1700, 0xB0, 10, 1)};
  for (const int16_t lane : {int16_t(1), int16_t(0)}) {
    SCOPED_TRACE(lane == 1 ? "controller" : "pitch bend");
    sLane = lane;
    Give(2, given);
    const auto before = ListBytes(2);
    Select(2, kAt, kAt);
    DoEditMenuCommand(kPaste);
    std::vector<Ev> got = Read(2);
    std::vector<Ev> written;
    for (const Ev& e : got) {
      if ((e.status & 0xF0) == (lane == 1 ? 0xB0 : 0xE0) && e.time >= kAt) written.push_back(e);
    }
    ASSERT_EQ(written.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      // The tempo table's fixed point: a tick either way.
      EXPECT_NEAR(written[i].time, kAt + steps[i].first, 1) << i;
      const int32_t v = steps[i].second * 128;
      if (lane == 1) {
        EXPECT_EQ(written[i].data1, 10) << i;
        EXPECT_EQ(written[i].data2, v >> 7) << i;
      } else {
        EXPECT_EQ(written[i].data1, v & 127) << i;
        EXPECT_EQ(written[i].data2, v >> 7) << i;
      }
    }
    // The lane's controller of the span gives way; the note stays.
    EXPECT_EQ(got.size(), given.size() + steps.size() - (lane == 1 ? 1 : 0));
    EXPECT_EQ(TrackAt(2)->audioData, Handle(0)) << "no points go into the track";
    UndoLastStep();
    EXPECT_EQ(ListBytes(2), before);
  }
  ReleaseAudioData(&TrackAt(0)->audioData);
  gEditFocusHooks.LaneValueIndex = savedLane;
  gClipboardEditorHooks.KeepLaneAutomation = savedKeep;
  gClipboardEditorHooks.LaneMixerChannel = savedChannel;
  gLaneKind = savedLaneKind;
}

}  // namespace
