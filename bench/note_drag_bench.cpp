// Dragging a selection of 10,000 notes in the graphic editor: the feedback
// of one mouse move (the track's list rebuilt with every selected note
// moved, then the pane painted again through the window's paint) driven by
// scripted pointer moves on the virtual clock, each drag ending outside the
// pane so that the notes go back; a move is counted when the drag followed
// it (the pane was painted). Beside it, in the same run, a plain pass
// that moves the same notes in a copy of the list, and a redraw of the pane
// alone. A move should cost well under a frame at 60 Hz (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/note_pane_editor.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/grid_snapping.h"
#include "editors/note_drags.h"
#include "editors/note_lanes.h"
#include "editors/pitch_grid.h"
#include "model/current_state.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "platform/draw/port.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

using note_pane_editor::kHeight;
using note_pane_editor::kLayerFlags;
using note_pane_editor::kNotes;
using note_pane_editor::kSixteenth;

constexpr int32_t kGrabbedNote = kNotes / 2;
constexpr int32_t kMovesPerDrag = 50;
constexpr uint32_t kMoveMs = 20;
constexpr const char* kPaneClass = "KestelDragBenchPane";

// The window paints the pane, as the editor's window paints its panes, and
// counts its paints.
int64_t gPanePaints = 0;
intptr_t PanePaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  ++gPanePaints;
  PAINTSTRUCT paint{};
  BeginPaint(window, &paint);
  DrawEditorSlot(0);
  EndPaint(window, &paint);
  return 0;
}

// The shown editor's pane over a track of selected notes, painted by its
// window, on the virtual clock, scrolled to the grabbed note.
class DragPane {
 public:
  DragPane() {
    gSnapToGridOn = false;
    DrawEditorSlot(0);
  }
  ~DragPane() {
    WinInputReset();
    TimeUseVirtualClock(false);
  }

  // One drag of the selection: pressed on the grabbed note, moved to and
  // fro kMovesPerDrag times, then out of the pane and released there.
  void Drag() {
    auto* grabbed = reinterpret_cast<NoteEvent*>(static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList)) +
                                                 size_t(kGrabbedNote) * kLongEventSize);
    const Rect lane = EditorLaneRect(0);
    const Point press{int16_t(PitchToY(PitchAxisTop(lane.top, NotePaneFirstRow(0)), grabbed->pitch) + 2),
                      int16_t(ClocksToEditorX(grabbed->time, gViewStartTick) + 1)};
    uint32_t at = TimeMilliseconds() + kMoveMs;
    Script(at, press);
    WinScriptButton(at, WinButton::kLeft, true);
    for (int32_t i = 1; i <= kMovesPerDrag; ++i) {
      Script(at += kMoveMs, Point{int16_t(press.v + (i % 2) * 6), int16_t(press.h + 8 + (i % 2) * 16)});
    }
    const Point outside{int16_t(kHeight - 1), press.h};
    Script(at += kMoveMs, outside);
    WinScriptButton(at + kMoveMs, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    TbPortCurrentSet(editor_.Port());
    gCurrentEvent = reinterpret_cast<TrackEvent*>(grabbed);
    gMousePoint = press;
    DragNotes(false);
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }

 private:
  void Script(uint32_t atMs, Point p) const {
    POINT s{p.h, p.v};
    ClientToScreen(editor_.Window(), &s);
    WinScriptMouseMove(atMs, s.x, s.y);
  }

  // The window class and the virtual clock come first: the editor's window
  // is made of that class.
  static bool Prepared() {
    if (!TbLayerStarted()) TbLayerInit(kLayerFlags);
    TimeUseVirtualClock(true);
    WinInputReset();
    WNDCLASS paneClass{};
    paneClass.lpfnWndProc = PanePaint;
    paneClass.lpszClassName = kPaneClass;
    RegisterClass(&paneClass);
    return true;
  }
  bool prepared_ = Prepared();
  note_pane_editor::NotePaneEditor editor_{kPaneClass, kEventSelected, 1 + (kGrabbedNote - 20) * kSixteenth};
};

void BM_DragSelectionMove(benchmark::State& state) {
  DragPane pane;
  gPanePaints = 0;
  for (auto _ : state) pane.Drag();
  // Items are the moves the drag followed (the input layer hands the loop
  // the latest of the moves that came meanwhile), each painting the pane
  // once: the cost of one move's feedback is 1 / items_per_second, the
  // drag's start and end and its passes without a move counted in.
  state.SetItemsProcessed(gPanePaints);
  state.counters["followed_moves"] =
      benchmark::Counter(double(gPanePaints), benchmark::Counter::kAvgIterations);
  state.counters["notes"] = kNotes;
}
BENCHMARK(BM_DragSelectionMove)->Unit(benchmark::kMillisecond);

// The least a move can cost: the same notes moved in a copy of the list.
void BM_DragMovePlainPassBaseline(benchmark::State& state) {
  DragPane pane;
  const auto* list = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
  const std::vector<uint8_t> original(list, list + TbHandleSize(gCurrentTrack->eventList));
  std::vector<uint8_t> moved(original.size());
  int32_t delta = 16;
  for (auto _ : state) {
    std::memcpy(moved.data(), original.data(), original.size());
    for (int32_t i = 0; i < kNotes; ++i) {
      auto* note = reinterpret_cast<NoteEvent*>(moved.data() + size_t(i) * kLongEventSize);
      if ((note->flags & kEventSelected) != 0) note->time += delta;
    }
    delta = -delta;
    benchmark::DoNotOptimize(moved.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragMovePlainPassBaseline)->Unit(benchmark::kMicrosecond);

// The pane painted again, as every move of the drag paints it.
void BM_DragPaneRedrawBaseline(benchmark::State& state) {
  DragPane pane;
  for (auto _ : state) DrawEditorSlot(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragPaneRedrawBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
