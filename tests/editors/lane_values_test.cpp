// Data lanes of the graphic editor drawn with scripted mouse input on the
// virtual clock: a controller lane drawn freehand, as a straight line and
// as either curve, and a pitch-bend lane, become events of the lane's kind,
// one per column whose value changes, at the times of their columns; the
// track's other events stay; the velocity lane sets the velocities of the
// notes under the drawing; the tempo and master-volume lanes write the
// conductor's events; an EFX lane its effect automation; each drawing is
// one undo step.
#include "editors/lane_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "editors/editor_window_hooks.h"
#include "editors/lane_kinds.h"
#include "editors/position_readout.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
#include "model/conductor_list.h"
#include "model/editors_hooks.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/outputs_table_records.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "commands/clipboard_copy.h"
#include "commands/clipboard_editor_hooks.h"
#include "commands/edit_commands.h"
#include "commands/edit_focus_hooks.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/editors/editor_panes_window.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"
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
    SetPaneLane(kControllerPane, kSlotTrack, kLaneController, kDrawnController);
    SetPaneLane(kBendPane, kSlotTrack, kLanePitchBend);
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
    gDataLaneTool = kDataToolPencil;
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

  // The aux pane shows the first aux bus's volume (aux busses are counted
  // from 1 past kSlotFirstOutput).
  static void ShowAuxVolumeLane() {
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    slots[kAuxPane].slotKind = kSlotFirstOutput + 1;
    slots[kAuxPane].laneKind = kLaneAudioVolume;
    RestoreEditorTrackSlots(state);
  }

  void Draw(int16_t slot, const std::vector<Point>& path, bool straight) {
    DrawWith(straight ? kDataToolLine : kDataToolPencil, slot, path);
  }
  // Press at the path's first point, moves through the others, release at
  // the last; the press is taken and the lane's click runs with the tool.
  void DrawWith(int16_t tool, int16_t slot, const std::vector<Point>& path) {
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
    gDataLaneTool = tool;
    EXPECT_TRUE(LaneToolClick(slot, path.front(), 0));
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

// The arrow on a program change's point opens the Program dialog on that
// event; a press beside the point opens nothing. The point stands at the
// event's x and its value's row: (bottom - 4) - ((bottom - 4 - top) x v +
// m / 2) / m with m = 128, top 4 rows below the lane's top.
TEST_F(LaneDrawing, TheArrowOnAProgramChangesPointOpensTheProgramDialog) {
  SetPaneLane(kControllerPane, kSlotTrack, kLaneProgramChange);
  constexpr int32_t kTime = 1 + 4 * 384, kProgram = 40, kMaximum = 128;
  const ShortEvent program{kTime, 0, uint8_t(kEventKindProgram | kTrackChannel), kProgram, 0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&program);
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), std::vector<uint8_t>(bytes, bytes + kShortEventSize)));
  static int32_t opened;
  static int32_t openedAt;
  const auto kept = gEditorWindows.OpenProgramEditDialog;
  gEditorWindows.OpenProgramEditDialog = [] {
    ++opened;
    openedAt = gCurrentEvent != nullptr ? gCurrentEvent->time : -1;
    return int32_t(kItemCancel);
  };
  const int32_t top = LaneTop(kControllerPane) + 4, bottom = PaneTop(kControllerPane + 1) - 4;
  const Point point{int16_t(bottom - ((bottom - top) * kProgram + kMaximum / 2) / kMaximum),
                    int16_t(kOrigin + ((kTime - gViewStartTick) >> kZoomLevel))};
  struct Case {
    int16_t dx, dy;
    bool opens;
  };
  for (const Case& c : {Case{0, 0, true}, Case{3, -3, true}, Case{5, 0, false}, Case{0, -6, false}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    opened = 0;
    openedAt = -1;
    const Point at{int16_t(point.v + c.dy), int16_t(point.h + c.dx)};
    gDataLaneTool = kDataToolArrow;
    EXPECT_EQ(HitProgramChangePoint(kControllerPane, at), c.opens);
    EXPECT_EQ(LaneToolClick(kControllerPane, at, 0), c.opens);
    EXPECT_EQ(opened, c.opens ? 1 : 0);
    if (c.opens) EXPECT_EQ(openedAt, kTime);
  }
  gEditorWindows.OpenProgramEditDialog = kept;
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

// While a lane is drawn the readout shows the value under the pointer as
// the lane means it and the time under the pointer: a pitch bend in whole
// cents (range x 100 x (2 x value / 16384) - range x 100) at bar:beat:clock, an
// aux bus's volume as its gain (32768 is unity) in milliseconds from the
// song's start (120 BPM at 384 clocks a quarter: 768 clocks a second).
TEST_F(LaneDrawing, TheReadoutShowsTheDrawnValueAsTheLaneMeansItAndAnAudioLanesTimeInMilliseconds) {
  ShowAuxVolumeLane();
  auto fixed = [](const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };

  gCurrentEditorTrackSlot = kBendPane;
  // A track that plays to its own port bends by its own range.
  constexpr int32_t kRange = 12;
  const uint8_t keptRange = TrackAt(1)->bendRange;
  TrackAt(1)->bendRange = kRange;
  const int16_t x0 = kOrigin + 30, x1 = kOrigin + 44;
  const int16_t y = int16_t(PaneTop(kBendPane + 1) - 12);
  Draw(kBendPane, {{y, x0}, {y, x1}}, false);
  TrackAt(1)->bendRange = keptRange;
  ASSERT_EQ(TrackPitchBendRange(TrackAt(1)), keptRange);
  const double range = kRange;
  const double cents = range * 100.0 * (2.0 * RowValue(kBendPane, y, 16384) / 16384.0) - range * 100.0;
  EXPECT_EQ(gEditorReadout.message, fixed("%.0f", std::round(cents) + 0.0) + " ct");
  const int32_t tick = TickOf(x1);
  // 4/4: 1536 clocks a bar; from bar 1, beat 1, clock 0.
  char position[32];
  std::snprintf(position, sizeof position, "%d:%02d:%03d", (tick - 1) / 1536 + 1, (tick - 1) % 1536 / 384 + 1,
                (tick - 1) % 384);
  EXPECT_EQ(gEditorReadout.time, position);

  gCurrentEditorTrackSlot = kAuxPane;
  const int16_t a0 = kOrigin + 48, a1 = kOrigin + 60;
  const int16_t ay = LaneMiddle(kAuxPane);
  Draw(kAuxPane, {{ay, a0}, {ay, a1}}, false);
  EXPECT_EQ(gEditorReadout.message, fixed("%.2f", RowValue(kAuxPane, ay, 32769) / 32768.0));
  const double ms = double(TickOf(a1) - 1) / 768.0 * 1000.0;
  EXPECT_EQ(gEditorReadout.time, fixed("%.0f", std::floor(ms + 0.5)) + " ms");
}

TEST_F(LaneDrawing, AnAuxBussVolumeDrawnIsItsAutomationInOneUndoStep) {
  ShowAuxVolumeLane();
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

// A curve is the quarter of an ellipse with its axes along the lane
// through the press point and the pointer, taken at every whole degree and
// joined by straight strokes (a column two strokes cross keeps the later
// one's value, a stroke within one column its end's). The steep curve's quarter is centred level with the press
// point (degrees 90 to 180 dragged rightwards, 270 to 360 leftwards) and
// leaves it upright; the flat one's is centred level with the pointer
// (degrees 270 to 360 rightwards, 90 to 180 leftwards) and leaves the press
// point level.
TEST_F(LaneDrawing, TheCurvesFollowAQuarterEllipseSteepOrFlatAtThePressPoint) {
  constexpr int32_t kMaximum = 128;
  constexpr double kPi = 3.14159265358979323846;
  const int16_t n = 24;
  const int16_t low = int16_t(PaneTop(kControllerPane + 1) - 10), high = int16_t(LaneTop(kControllerPane) + 8);
  const uint8_t status = kEventKindController | kTrackChannel;
  struct Case {
    int16_t tool;
    bool rightwards;
  } const cases[] = {{kDataToolCurveSteep, true}, {kDataToolCurveFlat, true},
                     {kDataToolCurveSteep, false}, {kDataToolCurveFlat, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << (c.rightwards ? " rightwards" : " leftwards"));
    const bool flat = c.tool == kDataToolCurveFlat;
    // Rightwards from a low row up to a high one, leftwards from high to low.
    const int16_t pressX = int16_t(c.rightwards ? kOrigin + 40 : kOrigin + 40 + n);
    const int16_t endX = int16_t(c.rightwards ? pressX + n : pressX - n);
    const int16_t pressY = c.rightwards ? low : high, endY = c.rightwards ? high : low;
    DrawWith(c.tool, kControllerPane, {{pressY, pressX}, {endY, endX}});
    const int32_t from = RowValue(kControllerPane, pressY, kMaximum), to = RowValue(kControllerPane, endY, kMaximum);
    const int32_t startDegrees = c.rightwards ? (flat ? 270 : 90) : (flat ? 90 : 270);
    const double cx = flat ? pressX : endX, cv = flat ? to : from;
    const double rx = n, rv = c.rightwards ? to - from : from - to;
    std::vector<int32_t> columns(size_t(kWidth), -1);  // a value per x
    int32_t lastX = 0, lastV = 0;
    for (int32_t d = startDegrees; d <= startDegrees + 90; ++d) {
      const int32_t x = int32_t(cx + std::lround(rx * std::cos(d * kPi / 180)));
      const int32_t v = int32_t(cv + std::lround(rv * std::sin(d * kPi / 180)));
      if (d == startDegrees || x == lastX) {
        columns[size_t(x)] = v;
      } else {
        const int32_t steps = std::abs(x - lastX), dir = x >= lastX ? 1 : -1;
        for (int32_t i = 0; i <= steps; ++i) columns[size_t(lastX + i * dir)] = lastV + (v - lastV) * i / std::max(steps, 1);
      }
      lastX = x;
      lastV = v;
    }
    EXPECT_EQ(columns[size_t(pressX)], from);
    EXPECT_EQ(columns[size_t(endX)], to);
    std::vector<Event> expected;
    int32_t previous = -1;
    for (int32_t x = std::min(pressX, endX); x <= std::max(pressX, endX); ++x) {
      if (columns[size_t(x)] != previous) expected.push_back({TickOf(x), status, kDrawnController, uint8_t(columns[size_t(x)])});
      previous = columns[size_t(x)];
    }
    EXPECT_EQ(EventsOf(0, kEventKindController), expected);
    // Leaving the press point: a steep curve has gone most of the way up by
    // the second column, a flat one hardly at all.
    const int32_t second = columns[size_t(pressX + (c.rightwards ? 2 : -2))];
    if (flat) {
      EXPECT_LT(std::abs(second - from), std::abs(to - from) / 10);
    } else {
      EXPECT_GT(std::abs(second - from), std::abs(to - from) / 3);
    }
    UndoLastStep();
    EXPECT_TRUE(EventsOf(0, kEventKindController).empty());
  }
}

TEST_F(LaneDrawing, TheVelocityLaneSetsTheNotesDrawnOverAndNeverMakesOneSilent) {
  constexpr int32_t kMaximum = 128;
  SetPaneLane(kControllerPane, kSlotTrack, kLaneAverageVelocity);
  const int16_t x0 = kOrigin + 30;
  struct Placed {
    int32_t time;
    uint8_t velocity;
  };
  const std::vector<Placed> notes = {{TickOf(x0 + 2), 40}, {TickOf(x0 + 2), 80}, {TickOf(x0 + 10), 100},
                                     {TickOf(x0 + 40), 20}};
  std::vector<uint8_t> bytes;
  for (const Placed& p : notes) {
    const NoteEvent note{p.time, 0, kEventKindNote, 60, p.velocity, 64, 0, 0, kEventLongMarker, 48};
    const auto* b = reinterpret_cast<const uint8_t*>(&note);
    bytes.insert(bytes.end(), b, b + sizeof note);
  }
  ASSERT_TRUE(AttachTrackEvents(TrackAt(0), bytes));
  auto velocities = [&] {
    std::vector<int32_t> out;
    const EventBlock block = EventBlockOf(TrackAt(0)->eventList);
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
      if ((e->status & 0xF0) == kEventKindNote) out.push_back(reinterpret_cast<NoteEvent*>(e)->velocity);
      const int32_t length = CheckedEventLength(e, block.end);
      if (length <= 0) break;
      e = EventAfter(e, length);
    }
    return out;
  };

  // Notes that start in one column show their average there; columns
  // without a note show nothing.
  TbPortCurrentSet(editor_.port);
  CollectLaneValues(kControllerPane);
  EXPECT_EQ(gLaneValues.values[size_t(x0 + 2 - kOrigin)], (40 + 80) / 2);
  EXPECT_EQ(gLaneValues.values[size_t(x0 + 10 - kOrigin)], 100);
  EXPECT_EQ(gLaneValues.values[size_t(x0 + 3 - kOrigin)], kLaneNoValue);

  const int16_t y = int16_t(LaneTop(kControllerPane) + 20);
  const int32_t drawn = RowValue(kControllerPane, y, kMaximum);
  Draw(kControllerPane, {{y, x0}, {y, int16_t(x0 + 20)}}, false);
  EXPECT_EQ(velocities(), (std::vector<int32_t>{drawn, drawn, drawn, 20}));
  // Drawn at the lane's bottom, a note keeps the least velocity that sounds.
  const int16_t bottom = int16_t(PaneTop(kControllerPane + 1) - 2);
  ASSERT_EQ(RowValue(kControllerPane, bottom, kMaximum), 0);
  Draw(kControllerPane, {{bottom, int16_t(x0 + 8)}, {bottom, int16_t(x0 + 12)}}, false);
  EXPECT_EQ(velocities(), (std::vector<int32_t>{drawn, drawn, 1, 20}));

  UndoLastStep();
  EXPECT_EQ(velocities(), (std::vector<int32_t>{drawn, drawn, drawn, 20}));
  UndoLastStep();
  EXPECT_EQ(velocities(), (std::vector<int32_t>{40, 80, 100, 20}));
}

TEST_F(LaneDrawing, TheConductorLanesWriteTemposAndMasterVolumes) {
  constexpr int16_t kConductorPane = kAuxPane;
  struct Tempo {
    int32_t time;
    uint16_t value;
    bool operator==(const Tempo& other) const { return time == other.time && value == other.value; }
  };
  auto listed = [](uint8_t type) {
    std::vector<Tempo> out;
    for (const ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
      if (e->type == type) out.push_back({e->time, e->value});
    }
    return out;
  };
  const int16_t yA = int16_t(LaneTop(kConductorPane) + 10), yB = int16_t(LaneMiddle(kConductorPane));

  // The tempo lane from the section's first tick: the first value is the
  // section's own tempo; a tempo inside the drawing goes, one after it stays.
  SetPaneLane(kConductorPane, kSlotTempo, kLaneTempo);
  constexpr int32_t kTempoMaximum = 2400;
  const int32_t a = RowValue(kConductorPane, yA, kTempoMaximum), b = RowValue(kConductorPane, yB, kTempoMaximum);
  ASSERT_GT(b, kMinTempo);
  ASSERT_NE(a, b);
  const int32_t inside = TickOf(kOrigin + 5), later = TickOf(kOrigin + 100);
  ASSERT_EQ(SetTempoAt(inside, 900), noErr);
  ASSERT_EQ(SetTempoAt(later, 700), noErr);
  Draw(kConductorPane, {{yA, kOrigin}, {yA, int16_t(kOrigin + 10)}, {yB, int16_t(kOrigin + 20)}}, false);
  EXPECT_EQ(gCurrentSection->defaultTempo, a);
  EXPECT_EQ(listed(kConductorTempo), (std::vector<Tempo>{{TickOf(kOrigin + 11), uint16_t(b)}, {later, 700}}));
  // The song now plays by them: a clock lasts 60 / (BPM x 384) seconds.
  constexpr double kRate = 48000.0;
  const int32_t change = TickOf(kOrigin + 11), probe = TickOf(kOrigin + 60);
  const double seconds = (change - 1) * 600.0 / (a * 384.0) + (probe - change) * 600.0 / (b * 384.0);
  EXPECT_NEAR(double(ClocksToMs(probe, gCurrentSection, kRate)), seconds * kRate, 2.0);
  UndoLastStep();
  EXPECT_EQ(gCurrentSection->defaultTempo, 1200);
  EXPECT_EQ(listed(kConductorTempo), (std::vector<Tempo>{{inside, 900}, {later, 700}}));

  // The master pane's volume: one event where the drawing starts.
  SetPaneLane(kConductorPane, kSlotMaster, kLaneMasterVolume);
  constexpr int32_t kVolumeMaximum = 128;
  const int16_t x0 = kOrigin + 50;
  Draw(kConductorPane, {{yB, x0}, {yB, int16_t(x0 + 30)}}, false);
  EXPECT_EQ(listed(kConductorMasterVolume),
            (std::vector<Tempo>{{TickOf(x0), uint16_t(RowValue(kConductorPane, yB, kVolumeMaximum))}}));
  UndoLastStep();
  EXPECT_TRUE(listed(kConductorMasterVolume).empty());
}

TEST_F(LaneDrawing, AnEffectParameterDrawnAtTheTopIsWrittenAsItsFullValue) {
  constexpr int16_t kParameter = 5;
  constexpr int32_t kMaximum = 16384;
  SetPaneLane(kControllerPane, kSlotTrack, kLaneEffect, kParameter);
  const int16_t x0 = kOrigin + 48;
  const int16_t top = int16_t(LaneTop(kControllerPane) + 1), y = LaneMiddle(kControllerPane);
  Draw(kControllerPane, {{top, x0}, {top, int16_t(x0 + 4)}, {y, int16_t(x0 + 12)}}, false);

  const Handle owner = TrackAt(0)->audioData;
  ASSERT_NE(owner, Handle(0));
  AudioChannelData* record = AudioChannelDataOf(owner);
  const Handle list = record->automation;
  ASSERT_NE(list, Handle(0));
  ASSERT_EQ(TbHandleSize(list), 3 * kAutomationEventSize);
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
  auto frame = [&](int32_t x) { return uint32_t(std::floor(double(TickOf(x) - 1) / 768.0 * record->sampleRate + 0.5)); };
  // The EFX lane's scale reaches its maximum, one unit above the others'.
  const int32_t bottom = PaneTop(kControllerPane + 1) - 4, scaleTop = LaneTop(kControllerPane) + 4;
  const int32_t middle = int32_t(double(bottom - y) * kMaximum / double(bottom - scaleTop));
  EXPECT_EQ(events[0].time, frame(x0));
  EXPECT_EQ(events[0].value, 1.0f);
  EXPECT_EQ(events[1].time, frame(x0 + 5));
  EXPECT_EQ(events[1].value, float(double(middle) / kMaximum));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i].kind, kAutomationEffect);
    EXPECT_EQ(events[i].index, kParameter);
    EXPECT_EQ(AutomationEffectPosition(events[i]), 0u);
  }
  EXPECT_EQ(events[2].time, kAutomationEnd);
  record->automation = 0;
  TbHandleDispose(list);
}

// Edit > Clear in an EFX lane takes the events of the lane's parameter of
// its effect in the range; with Alt, those of every parameter of that
// effect. Another effect's events, the volume's and those outside the range
// stay. One undo step gives the list back.
TEST_F(LaneDrawing, ClearInAnEfxLaneTakesItsParameterOrWithAltEveryParameterOfItsEffect) {
  constexpr int16_t kParameter = 5, kOtherParameter = 2;
  constexpr float kRate = 48000.0f;
  SetPaneLane(kControllerPane, kSlotTrack, kLaneEffect, kParameter);
  gCurrentEditorTrackSlot = kControllerPane;
  // The pane's track is the one selected, as the editor shows it.
  gTrackSelection = TrackSelection{};
  SelectTrackRange(0, 0);
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  const EditFocusHooks savedHooks = gEditFocusHooks;
  gUserInterface.GetFrontWindowKind = [] { return kKindGraphicEditor; };
  gEditFocusHooks.LaneValueIndex = [] { return GetLaneValueIndex(gLaneKind); };
  gEditFocusHooks.CutLaneAutomationTicks = CutLaneAutomationTicks;
  gLaneKind = kLaneEffect;
  // 120 BPM at 384 clocks a quarter: 768 clocks a second.
  auto frame = [&](int32_t tick) { return uint32_t(std::floor(double(tick - 1) / 768.0 * kRate + 0.5)); };
  struct Point {
    int32_t tick;
    uint8_t kind;
    uint32_t effect;
    uint16_t index;
  };
  const std::vector<Point> points = {
      {1200, kAutomationEffect, 0, kParameter},      {1300, kAutomationEffect, 0, kOtherParameter},
      {1400, kAutomationEffect, 1, kParameter},      {1500, kAutomationVolume, 0, 0},
      {2500, kAutomationEffect, 0, kParameter},
  };
  Handle owner = 0;
  ASSERT_EQ(NewAudioChannelData(&owner, kRate), noErr);
  TrackAt(0)->audioData = owner;
  Handle list = 0;
  for (const Point& p : points) {
    AutomationEvent e{};
    e.time = frame(p.tick);
    e.kind = p.kind;
    e.index = p.index;
    if (p.kind == kAutomationEffect) SetAutomationEffectPosition(&e, p.effect);
    ASSERT_EQ(InsertAutomationEvent(&list, e, kAutomationOverwrite), noErr);
  }
  AudioChannelDataOf(owner)->automation = list;
  auto ticksLeft = [&] {
    std::vector<int32_t> out;
    const Handle now = AudioChannelDataOf(TrackAt(0)->audioData)->automation;
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(now, &size));
    for (int32_t i = 0; i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i) {
      for (const Point& p : points) {
        if (frame(p.tick) == e[i].time) out.push_back(p.tick);
      }
    }
    return out;
  };
  struct Case {
    const char* name;
    uint16_t modifiers;
    std::vector<int32_t> left;
  };
  for (const Case& c : {Case{"the lane's parameter", 0, {1300, 1400, 1500, 2500}},
                        Case{"with Alt every parameter of the effect", kModifierOption, {1400, 1500, 2500}}}) {
    SCOPED_TRACE(c.name);
    gSelectionStartTick = 1001;
    gSelectionEndTick = 2001;
    gKeyModifiers = c.modifiers;
    DoEditMenuCommand(8);  // Clear
    gKeyModifiers = 0;
    EXPECT_EQ(ticksLeft(), c.left);
    UndoLastStep();
    EXPECT_EQ(ticksLeft(), (std::vector<int32_t>{1200, 1300, 1400, 1500, 2500}));
  }
  gUserInterface.GetFrontWindowKind = savedFront;
  gEditFocusHooks = savedHooks;
  const Handle last = AudioChannelDataOf(TrackAt(0)->audioData)->automation;
  AudioChannelDataOf(TrackAt(0)->audioData)->automation = 0;
  if (last != 0) TbHandleDispose(last);
}

// A stepped effect parameter (the plug-in says integer or switch) is drawn
// in its steps: each column's value goes to the nearest of the w steps of
// its display range (w its width), and the automation holds that step's
// own value s / w, which the plug-in, rounding to its steps, reads back as
// step s. A parameter that takes any value, or whose range has more steps
// than the lane has values, keeps the value drawn.
struct SteppedParameter {
  uint32_t kind;
  float minimum, maximum;
};
SteppedParameter gSteppedParameter{};
void SteppedParameterInfo(PluginInstance*, int32_t, ParameterInfo* info) {
  info->kind = gSteppedParameter.kind;
  info->minimum = gSteppedParameter.minimum;
  info->maximum = gSteppedParameter.maximum;
}

TEST_F(LaneDrawing, ASteppedEffectParameterIsDrawnInItsSteps) {
  constexpr int16_t kParameter = 0;
  constexpr int32_t kMaximum = 16384;
  Handle data = 0;
  ASSERT_EQ(NewAudioChannelData(&data, 48000.0f), noErr);
  TrackAt(0)->audioData = data;
  PluginFormat format = kNoPluginFormat;
  format.getParameterInfo = SteppedParameterInfo;
  PluginInstance effect{};
  std::strcpy(effect.name, "Switcher");
  effect.format = &format;
  effect.parameters = 1;
  SetChannelRackHead(data, &effect);
  SetPaneLane(kControllerPane, kSlotTrack, kLaneEffect, kParameter);
  EditorSlotAt(kControllerPane)->effectNumber = 0;

  // Three rows: a third, two thirds and nine tenths of the way up.
  const int32_t bottom = PaneTop(kControllerPane + 1) - 4, top = LaneTop(kControllerPane) + 4;
  const int16_t rows[] = {int16_t(bottom - (bottom - top) / 3), int16_t(bottom - 2 * (bottom - top) / 3),
                          int16_t(bottom - 9 * (bottom - top) / 10)};
  struct Case {
    SteppedParameter parameter;
    int32_t steps;  // 0: not stepped
  };
  const Case cases[] = {{{kParameterInteger, 0.0f, 4.0f}, 4},
                        {{kParameterInteger, -3.0f, 4.0f}, 7},
                        {{kParameterBoolean, 0.0f, 1.0f}, 1},
                        {{kParameterFloat, 0.0f, 4.0f}, 0},
                        {{kParameterInteger, 0.0f, 100000.0f}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    gSteppedParameter = c.parameter;
    AudioChannelData* record = AudioChannelDataOf(data);
    if (record->automation != 0) TbHandleDispose(record->automation);
    record->automation = 0;
    const int16_t x0 = kOrigin + 48;
    Draw(kControllerPane, {{rows[0], x0}, {rows[1], int16_t(x0 + 8)}, {rows[2], int16_t(x0 + 16)}}, false);
    std::vector<float> expected;
    for (int16_t y : rows) {
      const double value = RowValue(kControllerPane, y, kMaximum + 1);
      const float written = c.steps == 0 ? float(value / kMaximum)
                                         : float(std::lround(value / kMaximum * c.steps)) / float(c.steps);
      if (expected.empty() || expected.back() != written) expected.push_back(written);
    }
    // The record is packed: its field is read into a local.
    const Handle list = AudioChannelDataOf(data)->automation;
    ASSERT_NE(list, Handle(0));
    const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(list));
    std::vector<float> values;
    for (int32_t i = 0; i < TbHandleSize(list) / kAutomationEventSize; ++i) {
      const uint32_t time = events[i].time;
      if (time == kAutomationEnd) break;
      const float value = events[i].value;
      values.push_back(value);
    }
    // Every column between the rows drawn takes the row's value: the
    // changes are the rows'.
    EXPECT_EQ(values, expected);
    if (c.steps > 0) {
      for (float v : values) EXPECT_FLOAT_EQ(v * float(c.steps), std::round(v * float(c.steps))) << v;
    }
  }
  SetChannelRackHead(data, nullptr);
  AudioChannelData* record = AudioChannelDataOf(data);
  if (record->automation != 0) TbHandleDispose(record->automation);
  record->automation = 0;
}

}  // namespace

// A lane of an aux bus's pane: Cut takes the bus's points of the lane (not
// the copied track's, nor the bus's other kinds) into the clip, which names
// the bus; Paste there puts them back at the paste point in place of the
// lane's points of the span; each is one step that undo takes back whole.
// The bus's points go to no track: pasted in the Tracks window they stay
// out of the track.
TEST_F(LaneDrawing, ALaneOfABusPaneCutsAndPastesTheBussPoints) {
  constexpr float kRate = 48000.0f;
  constexpr int32_t S = 1001, E = 2001, kAt = 3001;
  ShowAuxVolumeLane();
  gCurrentEditorTrackSlot = kAuxPane;
  gLaneKind = kLaneAudioVolume;
  gTrackSelection = TrackSelection{};
  SelectTrackRange(0, 0);
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  const EditFocusHooks savedFocusHooks = gEditFocusHooks;
  const ClipboardEditorHooks savedClipboardHooks = gClipboardEditorHooks;
  gUserInterface.GetFrontWindowKind = [] { return kKindGraphicEditor; };
  gEditFocusHooks.LaneValueIndex = [] { return GetLaneValueIndex(gLaneKind); };
  gEditFocusHooks.CutLaneAutomationTicks = CutLaneAutomationTicks;
  gClipboardEditorHooks.KeepLaneAutomation = KeepLaneAutomation;
  gClipboardEditorHooks.LaneMixerChannel = CurrentLaneMixerChannel;
  gClipboardEditorHooks.LaneAutomationOwner = CurrentLaneAutomationOwner;
  // 120 BPM at 384 clocks a quarter: 768 clocks a second.
  auto frame = [&](int32_t tick) { return int64_t(std::floor(double(tick - 1) / 768.0 * kRate + 0.5)); };
  struct Point {
    int64_t frame;
    uint8_t kind;
    uint16_t level;  // names the point
  };
  auto recordOf = [&](const std::vector<Point>& points) {
    Handle owner = 0;
    EXPECT_EQ(NewAudioChannelData(&owner, kRate), noErr);
    Handle list = 0;
    for (const Point& p : points) EXPECT_EQ(AddAutomationPoint(&list, p.level, p.frame, 64, p.kind, 0), noErr);
    AudioChannelDataOf(owner)->automation = list;
    return owner;
  };
  auto pointsOf = [](Handle owner) {
    std::vector<Point> out;
    const AudioChannelData* record = AudioChannelDataOf(owner);
    const Handle list = record != nullptr ? record->automation : Handle(0);
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
    for (int32_t i = 0; e != nullptr && i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i) {
      out.push_back({int64_t(e[i].time), e[i].kind, e[i].volume});
    }
    return out;
  };
  auto expectPoints = [](const std::vector<Point>& got, const std::vector<Point>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].level, expected[i].level) << i;
      EXPECT_EQ(got[i].kind, expected[i].kind) << i;
      // The tempo table's fixed point: a frame either way per position.
      EXPECT_NEAR(double(got[i].frame), double(expected[i].frame), 2.0) << i;
    }
  };
  const std::vector<Point> bus = {{frame(500), kAutomationVolume, 1},  {frame(1100), kAutomationVolume, 2},
                                  {frame(1300), kAutomationPan, 3},     {frame(1700), kAutomationVolume, 4},
                                  {frame(2500), kAutomationVolume, 5},  {frame(3500), kAutomationVolume, 6},
                                  {frame(3600), kAutomationPan, 7}};
  const std::vector<Point> track = {{frame(1200), kAutomationVolume, 21}};
  OutputChannel* output = GetOutputRecord(kMainOutputs);
  output->audioData = recordOf(bus);
  TrackAt(0)->audioData = recordOf(track);
  auto busPoints = [&] { return pointsOf(GetOutputRecord(kMainOutputs)->audioData); };

  // The clip: the bus's volume points of [S, E) at their distance from S.
  std::vector<Point> clip;
  for (const Point& p : bus) {
    if (p.kind == kAutomationVolume && p.frame >= frame(S) && p.frame < frame(E)) {
      clip.push_back({p.frame - frame(S), p.kind, p.level});
    }
  }
  ASSERT_EQ(clip.size(), 2u);
  std::vector<Point> afterCut;
  for (const Point& p : bus) {
    if (p.kind != kAutomationVolume || p.frame < frame(S) || p.frame >= frame(E)) afterCut.push_back(p);
  }

  SetRangeTicks(S, E);
  // The step is the selected tracks' with the channel's: the selection the
  // section keeps (and saves) is not turned into every track.
  auto keptSelection = [] {
    const auto* bytes = reinterpret_cast<const uint8_t*>(gCurrentSection->trackSelection);
    return std::vector<uint8_t>(bytes, bytes + sizeof gCurrentSection->trackSelection);
  };
  const std::vector<uint8_t> selectionBefore = keptSelection();
  DoEditMenuCommand(4);  // Cut
  EXPECT_EQ(keptSelection(), selectionBefore);
  const ClipboardInfo* info = GetClipboardInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->laneChannel, 1);
  const Track* copied = ClipboardTrackOfNumber(0);
  ASSERT_NE(copied, nullptr);
  expectPoints(pointsOf(copied->audioData), clip);
  expectPoints(busPoints(), afterCut);
  expectPoints(pointsOf(TrackAt(0)->audioData), track);
  UndoLastStep();
  expectPoints(busPoints(), bus);

  // Paste at kAt: the lane's points of [kAt, kAt + clip length) give way.
  std::vector<Point> pasted;
  for (const Point& p : bus) {
    if (p.kind != kAutomationVolume || p.frame < frame(kAt) || p.frame >= frame(kAt + (E - S))) pasted.push_back(p);
  }
  for (const Point& p : clip) pasted.push_back({frame(kAt) + p.frame, p.kind, p.level});
  std::stable_sort(pasted.begin(), pasted.end(), [](const Point& a, const Point& b) { return a.frame < b.frame; });
  SetRangeTicks(kAt, kAt);
  DoEditMenuCommand(7);  // Paste
  expectPoints(busPoints(), pasted);
  expectPoints(pointsOf(TrackAt(0)->audioData), track);
  UndoLastStep();
  expectPoints(busPoints(), bus);

  // With no track selected the pane's channel is cut and pasted all the
  // same: a second undo takes the cut back.
  gTrackSelection = TrackSelection{};
  SetRangeTicks(S, E);
  DoEditMenuCommand(4);  // Cut
  ASSERT_NE(GetClipboardInfo(), nullptr);
  ASSERT_NE(ClipboardTrackOfNumber(gCurrentTrackNumber), nullptr);
  expectPoints(pointsOf(ClipboardTrackOfNumber(gCurrentTrackNumber)->audioData), clip);
  expectPoints(busPoints(), afterCut);
  std::vector<Point> pastedAfterCut;
  for (const Point& p : afterCut) {
    if (p.kind != kAutomationVolume || p.frame < frame(kAt) || p.frame >= frame(kAt + (E - S))) pastedAfterCut.push_back(p);
  }
  for (const Point& p : clip) pastedAfterCut.push_back({frame(kAt) + p.frame, p.kind, p.level});
  std::stable_sort(pastedAfterCut.begin(), pastedAfterCut.end(),
                   [](const Point& a, const Point& b) { return a.frame < b.frame; });
  SetRangeTicks(kAt, kAt);
  DoEditMenuCommand(7);  // Paste
  expectPoints(busPoints(), pastedAfterCut);
  expectPoints(pointsOf(TrackAt(0)->audioData), track);
  UndoLastStep();
  expectPoints(busPoints(), afterCut);
  UndoLastStep();
  expectPoints(busPoints(), bus);

  gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
  gTrackSelection = TrackSelection{};
  SelectTrackRange(1, 1);
  SetRangeTicks(kAt, kAt);
  DoEditMenuCommand(7);  // Paste
  EXPECT_TRUE(pointsOf(TrackAt(1)->audioData).empty());
  expectPoints(busPoints(), bus);

  gUserInterface.GetFrontWindowKind = savedFront;
  gEditFocusHooks = savedFocusHooks;
  gClipboardEditorHooks = savedClipboardHooks;
  ClearClipboardSection(0);
  gClipboardValid = 0;
  for (Track* t : {TrackAt(0), TrackAt(1)}) {
    if (t->audioData == 0) continue;
    const Handle list = AudioChannelDataOf(t->audioData)->automation;
    if (list != 0) TbHandleDispose(list);
    DisposeHandleAndClear(&t->audioData);
  }
}
