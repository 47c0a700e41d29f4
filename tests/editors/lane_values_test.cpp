// Data lanes of the graphic editor drawn with scripted mouse input on the
// virtual clock: a controller lane drawn freehand and as a straight line,
// and a pitch-bend lane, become events of the lane's kind, one per column
// whose value changes, at the times of their columns; the track's other
// events stay; each drawing is one undo step.
#include "editors/lane_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "editors/lane_kinds.h"
#include "model/audio_records.h"
#include "model/outputs_table_records.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"

namespace {

constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int16_t kControllerPane = 0, kBendPane = 1;
constexpr uint8_t kDrawnController = 7, kOtherController = 10, kTrackChannel = 3;
constexpr uint32_t kMoveMs = 50;
constexpr int32_t kMainOutputs = 2, kAuxBusses = 1;
constexpr int16_t kAuxPane = 2;

struct Event {
  int32_t time;
  uint8_t status, data1, data2;
  bool operator==(const Event& other) const {
    return time == other.time && status == other.status && data1 == other.data1 && data2 == other.data2;
  }
};
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{" << e.time << ", " << int(e.status) << ", " << int(e.data1) << ", " << int(e.data2) << "}";
}

class LaneDrawing : public TrackSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    MakeOutputs(kMainOutputs, kAuxBusses);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    TimeUseVirtualClock(true);
    WinInputReset();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[kControllerPane].laneKind = kLaneController;
    slots[kControllerPane].parameter = kDrawnController;
    slots[kBendPane].laneKind = kLanePitchBend;
    RestoreEditorTrackSlots(state);
    TrackAt(0)->channel = kTrackChannel;
    TrackAt(1)->channel = kTrackChannel;
  }
  void TearDown() override {
    CloseEditor();
    for (int32_t i = 0; i < kMainOutputs + kAuxBusses + 1; ++i) {
      OutputChannel* output = GetOutputRecord(i);
      if (output == nullptr || output->audioData == 0) continue;
      const Handle list = AudioChannelDataOf(output->audioData)->automation;
      if (list != 0) TbHandleDispose(list);
      DisposeHandleAndClear(&output->audioData);
    }
    WinInputReset();
    TimeUseVirtualClock(false);
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  // Track 0 holds a note, a value of the drawn controller and one of
  // another controller inside the range drawn, and one of the drawn
  // controller after it.
  void GiveEvents(int32_t inside, int32_t after) {
    std::vector<uint8_t> bytes;
    auto append = [&](const void* record, size_t size) {
      const auto* b = static_cast<const uint8_t*>(record);
      bytes.insert(bytes.end(), b, b + size);
    };
    const NoteEvent note{inside - 10, 0, kEventKindNote, 60, 100, 64, 0, 0, kEventLongMarker, 96};
    append(&note, sizeof note);
    const ShortEvent replaced{inside, 0, kEventKindController, kDrawnController, 5};
    const ShortEvent other{inside, 0, kEventKindController, kOtherController, 6};
    const ShortEvent later{after, 0, kEventKindController, kDrawnController, 7};
    for (const ShortEvent* e : {&replaced, &other, &later}) append(e, kShortEventSize);
    ASSERT_TRUE(AttachTrackEvents(TrackAt(0), bytes));
  }

  // Press at the path's first point, moves through the others, release at
  // the last; the press is taken and the lane's click runs.
  void Draw(int16_t slot, const std::vector<Point>& path, bool straight) {
    uint32_t at = TimeMilliseconds() + 10;
    auto screen = [&](Point p) {
      POINT s{p.h, p.v};
      ClientToScreen(editor_.window, &s);
      return s;
    };
    POINT s = screen(path.front());
    WinScriptMouseMove(at, s.x, s.y);
    WinScriptButton(at, WinButton::kLeft, true);
    // The drawing loop reads the button, then the pointer, each reading
    // taking the next scripted input: the pointer rests at each point for
    // both readings.
    for (size_t i = 1; i < path.size(); ++i) {
      at += kMoveMs;
      s = screen(path[i]);
      WinScriptMouseMove(at, s.x, s.y);
      WinScriptMouseMove(at + 1, s.x, s.y);
    }
    WinScriptButton(at + kMoveMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    TbPortCurrentSet(editor_.port);
    LaneToolClick(slot, path.front(), straight);
  }

  // The value of a row: the scale runs from 4 rows above the pane's bottom
  // (0) up to 4 rows below the lane's top (the lane's maximum less one).
  static int32_t RowValue(int16_t slot, int32_t y, int32_t maximum) {
    const int32_t bottom = PaneTop(int16_t(slot + 1)) - 4;
    const int32_t top = LaneTop(slot) + 4;
    const double value = double(bottom - y) * double(maximum - 1) / double(bottom - top);
    return int32_t(std::clamp(value, 0.0, double(maximum - 1)));
  }
  static int32_t TickOf(int32_t x) { return ((x - kOrigin) << kZoomLevel) + gViewStartTick; }

  std::vector<Event> EventsOf(int32_t track, uint8_t kind) {
    std::vector<Event> events;
    const Handle list = TrackAt(track)->eventList;
    if (list == 0) return events;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(list));
    const uint8_t* end = at + TbHandleSize(list);
    while (at < end) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      if (e->time == 0) break;
      const int32_t length = CheckedEventLength(e, end);
      if (length <= 0) break;
      if ((e->status & 0xF0) == kind) {
        const auto* s = reinterpret_cast<const ShortEvent*>(e);
        events.push_back(Event{s->time, s->status, s->data1, s->data2});
      }
      at += length;
    }
    return events;
  }
};

TEST_F(LaneDrawing, AControllerDrawnFreehandAndAsALineBecomesItsEventsColumnByColumn) {
  constexpr int32_t kMaximum = 128;
  const int16_t x0 = kOrigin + 40;
  const int16_t yA = int16_t(LaneTop(kControllerPane) + 12), yB = int16_t(PaneTop(kControllerPane + 1) - 15);
  const int32_t inside = TickOf(x0 + 5), after = TickOf(x0 + 200);
  GiveEvents(inside, after);
  const uint8_t status = kEventKindController | kTrackChannel;
  const Event kept{after, kEventKindController, kDrawnController, 7};
  const Event other{inside, kEventKindController, kOtherController, 6};
  auto drawn = [&](std::vector<Event> events) {
    // The other controller, and the drawn one after the range, stay.
    events.push_back(kept);
    events.push_back(other);
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.time != b.time ? a.time < b.time : a.data1 < b.data1;
    });
    return events;
  };
  auto sorted = [](std::vector<Event> events) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.time != b.time ? a.time < b.time : a.data1 < b.data1;
    });
    return events;
  };
  const std::vector<Event> before = EventsOf(0, kEventKindController);

  // Freehand: the value of the press row over the first ten columns, then
  // the new row's value from the column after them up to the pointer.
  Draw(kControllerPane, {{yA, x0}, {yA, int16_t(x0 + 10)}, {yB, int16_t(x0 + 20)}}, false);
  const int32_t a = RowValue(kControllerPane, yA, kMaximum), b = RowValue(kControllerPane, yB, kMaximum);
  ASSERT_NE(a, b);
  const std::vector<Event> freehand = drawn({{TickOf(x0), status, kDrawnController, uint8_t(a)},
                                             {TickOf(x0 + 11), status, kDrawnController, uint8_t(b)}});
  EXPECT_EQ(sorted(EventsOf(0, kEventKindController)), freehand);
  EXPECT_EQ(EventsOf(0, kEventKindNote).size(), 1u);

  // A line from the press to where the button came up (the path between
  // does not count): one event per column whose interpolated value changes.
  const int16_t length = 16;
  Draw(kControllerPane, {{yB, x0}, {int16_t(yA + 3), int16_t(x0 + 5)}, {yA, int16_t(x0 + length)}}, true);
  std::vector<Event> line;
  int32_t previous = -1;
  for (int32_t i = 0; i <= length; ++i) {
    const int32_t v = b + (a - b) * i / length;
    if (v != previous) line.push_back({TickOf(x0 + i), status, kDrawnController, uint8_t(v)});
    previous = v;
  }
  // The freehand drawing's events lie within the line's range: it replaces
  // them.
  EXPECT_EQ(sorted(EventsOf(0, kEventKindController)), drawn(line));

  // Each drawing is one undo step.
  UndoLastStep();
  EXPECT_EQ(sorted(EventsOf(0, kEventKindController)), freehand);
  UndoLastStep();
  EXPECT_EQ(sorted(EventsOf(0, kEventKindController)), sorted(before));
}

TEST_F(LaneDrawing, PitchBendValuesAreStoredLowSevenBitsFirst) {
  constexpr int32_t kMaximum = 16384;
  const int16_t x0 = kOrigin + 30;
  const uint8_t status = kEventKindPitchBend | kTrackChannel;
  const int16_t low = int16_t(PaneTop(kBendPane + 1) - 12), high = int16_t(LaneTop(kBendPane) + 6);
  const int32_t lowValue = RowValue(kBendPane, low, kMaximum), highValue = RowValue(kBendPane, high, kMaximum);
  ASSERT_NE(lowValue, highValue);
  // Ten flat columns write one event.
  Draw(kBendPane, {{low, x0}, {low, int16_t(x0 + 10)}}, false);
  auto event = [&](int32_t x, int32_t value) {
    return Event{TickOf(x), status, uint8_t(value & kMidiDataMask), uint8_t(value >> kMidiDataBits)};
  };
  EXPECT_EQ(EventsOf(1, kEventKindPitchBend), (std::vector<Event>{event(x0, lowValue)}));
  // A press and release in one column changes that column alone.
  Draw(kBendPane, {{high, int16_t(x0 + 20)}}, false);
  EXPECT_EQ(EventsOf(1, kEventKindPitchBend), (std::vector<Event>{event(x0, lowValue), event(x0 + 20, highValue)}));
}

TEST_F(LaneDrawing, AnAuxBussVolumeDrawnIsItsAutomationInOneUndoStep) {
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  slots[kAuxPane].slotKind = kSlotFirstOutput;
  slots[kAuxPane].laneKind = kLaneAudioVolume;
  RestoreEditorTrackSlots(state);
  // The column of tick 769: one second into the song.
  const int16_t x0 = kOrigin + 48;
  const int16_t y = LaneMiddle(kAuxPane);
  Draw(kAuxPane, {{y, x0}, {y, int16_t(x0 + 30)}}, false);

  // The bus's record, made at the device's rate, holds one level event at
  // the first column's frame.
  const OutputChannel* bus = GetOutputRecord(kMainOutputs);
  ASSERT_NE(bus->audioData, Handle(0));
  const AudioChannelData* record = AudioChannelDataOf(bus->audioData);
  const float rate = record->sampleRate;
  const Handle list = record->automation;
  ASSERT_NE(list, Handle(0));
  ASSERT_EQ(TbHandleSize(list), 2 * kAutomationEventSize);
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  // The song's 120 BPM at 384 clocks a quarter: 768 clocks a second.
  const double seconds = double(TickOf(x0) - 1) / 768.0;
  ASSERT_EQ(seconds, 1.0);
  EXPECT_EQ(events[0].time, uint32_t(std::floor(seconds * rate + 0.5)));
  EXPECT_EQ(events[0].volume, RowValue(kAuxPane, y, 32769));
  EXPECT_EQ(events[0].pan, 0);
  EXPECT_EQ(events[0].kind, kAutomationVolume);
  EXPECT_EQ(events[1].time, kAutomationEnd);

  UndoLastStep();
  const Handle after = GetOutputRecord(kMainOutputs)->audioData;
  const Handle undone = after != 0 ? AudioChannelDataOf(after)->automation : Handle(0);
  EXPECT_EQ(undone, Handle(0));
}

}  // namespace
