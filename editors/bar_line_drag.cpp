#include "editors/bar_line_drag.h"

#include <algorithm>
#include <cmath>

#include "commands/scale_time.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/undo_wrappers.h"
#include "platform/draw/region.h"
#include "ui/toolkit/outline_drag.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

// A press this close to a bar line grabs it: a quarter of a sixteenth.
constexpr int32_t kBarLineReachPerQuarter = 16;

// The clocks a move of dh pixels from x covers: at the bar's scale, or,
// while the axis counts sample frames, through the frames' times.
int32_t ClocksOfMove(int32_t x, int16_t dh) {
  if (!EditorAxisCountsSamples()) {
    return gEditorPixelsPerClock > 0.0 ? int32_t(std::lround(dh / gEditorPixelsPerClock)) : 0;
  }
  return EditorXToClocks(x + dh, false) - EditorXToClocks(x, false);
}

// The scaling as one undo step over every track, from the previous bar
// line to the section's end.
struct BarStretch {
  int32_t grown, length;
};
BarStretch gBarStretch;

void StretchBar() {
  ScaleTimeKeepingDuration(gBarStretch.grown, gBarStretch.length, kScaleTimeSwapRatio | kScaleTimeKeepDuration);
}

}  // namespace

bool ClickBarLine() {
  const int32_t t = EditorXToClocks(gMousePoint.h, true);
  int32_t bars = 0, remainder = 0;
  TicksToBarsAndRemainder(t, &bars, &remainder);
  const int32_t reach = std::max(gDocClocksPerQuarter / kBarLineReachPerQuarter, 1);
  int32_t bar = -1;
  if (t - BarToTicks(bars) < reach) {
    bar = bars;
  } else if (BarToTicks(bars + 1) - t <= reach) {
    bar = bars + 1;
  }
  if (bar < 1) return false;
  DragBarLine(bar);
  return true;
}

void DragBarLine(int32_t bar) {
  if (bar < 1 || gCurrentSection == nullptr) return;
  const int32_t tick = BarToTicks(bar), previous = BarToTicks(bar - 1), next = BarToTicks(bar + 1);
  const int32_t length = tick - previous;
  if (length <= 0 || previous >= gCurrentSection->sectionLength) return;
  const int32_t x = ClocksToEditorX(tick, gViewStartTick);
  const int32_t left = std::max<int32_t>(ClocksToEditorX(previous, gViewStartTick) + 1, gEditorTimeOrigin);
  const int32_t right = std::min<int32_t>(ClocksToEditorX(next, gViewStartTick), EditorLanesRight());
  const Rect port = EditorPortRect();
  const int16_t top = EditorPanesTop();
  // The line as a one-pixel outline over the panes, kept between its
  // neighbours.
  const Rect line{top, int16_t(x), port.bottom, int16_t(x + 1)};
  const Rect limit{top, int16_t(left), port.bottom, int16_t(right)};
  TbRegion* outline = TbRegionNew();
  if (outline == nullptr) return;
  TbRegionSetRect(outline, &line);
  int16_t dh = 0, dv = 0;
  TrackMouseDrag(outline, &limit, gMousePoint, kOutlineDragAcross, nullptr, &dh, &dv, 1);
  TbRegionDispose(outline);
  if (dh == 0 || dh == kOutlineDragCancelled) return;
  const int32_t moved = ClocksOfMove(x, dh);
  if (moved == 0 || length + moved <= 0) return;

  const TrackSelection keptSelection = gTrackSelection;
  PositionRecord keptStart{}, keptEnd{};
  GetSelectionLocators(&keptStart, &keptEnd);
  SelectAllTracks();
  SetRangeTicks(previous, gCurrentSection->sectionLength);
  gBarStretch = BarStretch{length + moved, length};
  if (RunUndoable(SetUndoKindScaleTime) != 0) StretchBar();
  gTrackSelection = keptSelection;
  SetSelectionLocators(&keptStart, &keptEnd);
  StoreSelectionInSection();
  RedrawEditor();
}
