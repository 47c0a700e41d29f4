#include "windows/tracks_panes.h"

#include "model/windows_hooks.h"
#include "ui/editor_lane_hooks.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "windows/tracks_window.h"

bool StepTracksZoom(int16_t step) {
  const int32_t level = gTracksZoomShift + step;
  if (level < kTracksZoomFewest || level > kTracksZoomMost) return false;
  gTracksZoomShift = int16_t(level);
  return true;
}

void RecomputeWindowLayoutValues() {
  // The row header is left to the next paint: it may take its height from
  // the list font, which a scheme change sets only after this.
  LoadTracksColumnEdges();
  gWindows.InvalidateTracksWindow();
}

void WireTracksPanes() {
  gEditorLanes.RecomputeWindowLayoutValues = RecomputeWindowLayoutValues;
  gTracksPane.VisibleTrackBars = TracksVisibleBars;
  // The edges follow the section and the window's new right edge.
  gTracksPane.RecomputeTracksView = LoadTracksColumnEdges;
  gTracksPane.DrawCellFrame = DrawCellFrame;
  gTracksPane.StepTracksZoom = StepTracksZoom;
}
