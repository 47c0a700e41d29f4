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
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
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

}  // namespace
