// The graphic editor's play cursor while the song plays: moving it by one
// step (the strip under the old cursor copied back from the pane's backing
// bitmap, the strip under the new one saved and painted) beside a whole
// redraw of the pane it moves over (its lane erased, its beat grid and
// keys, a track of 10,000 notes a sixteenth apart painted from its first
// visible note) and a plain fill of that lane. Moving the cursor should
// cost a small fraction of either.
#include <benchmark/benchmark.h>

#include "bench/note_pane_editor.h"
#include "editors/editor_panes.h"
#include "editors/note_lanes.h"
#include "editors/slot_cursors.h"
#include "platform/draw/shapes.h"
#include "ui/colours.h"

namespace {

using note_pane_editor::kOrigin;
using note_pane_editor::kSixteenth;

// A shown graphic editor of one note pane over the whole window, scrolled
// a hundred notes in, with its play cursor's colour.
class EditorPane {
 public:
  EditorPane() {
    gPlayBarColour = Rgb8{250, 0, 250};
    PaintLaneContent(0);
  }
  ~EditorPane() { ReleaseCursorBacking(); }

 private:
  note_pane_editor::NotePaneEditor editor_{"STATIC", 0, 1 + 100 * kSixteenth};
};

void BM_EditorPlayCursorMove(benchmark::State& state) {
  EditorPane pane;
  const int16_t right = EditorLaneRect(0).right;
  int16_t x = kOrigin;
  DrawSlotCursor(0, x);
  for (auto _ : state) {
    EraseSlotCursor(0, x);
    x = int16_t(x + 1 < right - gPlayCursorWidth ? x + 1 : kOrigin);
    DrawSlotCursor(0, x);
  }
  EraseSlotCursor(0, x);
}
BENCHMARK(BM_EditorPlayCursorMove)->Unit(benchmark::kMicrosecond);

void BM_EditorPaneRedraw(benchmark::State& state) {
  EditorPane pane;
  for (auto _ : state) DrawEditorSlot(0);
}
BENCHMARK(BM_EditorPaneRedraw)->Unit(benchmark::kMicrosecond);

void BM_EditorLaneFillBaseline(benchmark::State& state) {
  EditorPane pane;
  const Rect lane = EditorLaneRect(0);
  for (auto _ : state) TbRectPaint(&lane);
}
BENCHMARK(BM_EditorLaneFillBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
