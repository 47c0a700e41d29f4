// The graphic editor's zoom steps.
#include "editors/editor_zoom.h"

#include <algorithm>
#include <cmath>

#include "editors/editor_pane_layout.h"
#include "editors/editor_follow.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "midi/playback/section_activation.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "ui/layout_sizes.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

// The frame timer's passes per second at the close levels (up to the
// last slow one) and at the others.
constexpr int16_t kLastSlowRefreshLevel = 2;
constexpr uint8_t kSlowRefreshRate = 16, kFastRefreshRate = 32;

void ZoomRows(bool out) {
  gEditorRowZoom = std::clamp<int16_t>(int16_t(gEditorRowZoom + (out ? -1 : 1)), kEditorLowestRowZoom,
                                       kEditorHighestRowZoom);
  ApplyZoomStep(gEditorRowZoom);
  ComputeEditorTimeOrigin();
  LayoutEditorLanes();
  UpdateAllLaneScrollBars();
}

bool IsXInLanes(int32_t x) { return x >= gEditorTimeOrigin && x < EditorLanesRight(); }

void StoreZoomInSection() {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  section->editorScroll = gEditors.GetEditorScrollValue();
  section->zoomExponent = uint8_t(gEditorZoomLevel);
  section->editorZoom = float(gEditorPixelsPerClock);
  section->zoomStep = uint8_t(gEditorRowZoom);
  // New sections start from the zoom last set.
  gProgramZoomExponent = section->zoomExponent;
  gProgramEditorZoom = section->editorZoom;
  gProgramZoomStep = section->zoomStep;
}

}  // namespace

void TakeEditorZoomFromSection() {
  const Section* section = gCurrentSection;
  if (section == nullptr) return;
  // The bytes hold signed levels and steps.
  gEditorRowZoom = std::clamp<int16_t>(int8_t(section->zoomStep), kEditorLowestRowZoom, kEditorHighestRowZoom);
  // Older sections keep only the scale: a clock level follows from it.
  const int16_t stored = int8_t(section->zoomExponent);
  const double scale = section->editorZoom;
  SetEditorZoom(stored < 0 || !(scale > 0.0) ? stored : EditorLevelOfScale(scale, false), scale);
}

int16_t EditorLevelOfScale(double scale, bool samples) {
  if (!(scale > 0.0)) return 0;
  const double octaves = std::clamp(std::floor(std::log2(1.0 / scale)), -64.0, 64.0);
  return int16_t(int32_t(octaves) - (samples ? kSampleLevelOffset : 0));
}

void ZoomEditorToLevel(int16_t level) {
  SetEditorZoom(level, 0.0);
  UpdateTimeRuler();
  StoreZoomInSection();
  gEditors.InvalidateGraphicEditor();
}

void ZoomEditor(bool vertical, bool out, bool fine) {
  if (vertical) {
    ZoomRows(out);
  } else {
    const int32_t start = gSelectionStartTick;
    const int32_t startX = ClocksToEditorX(start, gViewStartTick);
    const bool startVisible = IsXInLanes(startX);
    const int16_t d = out ? 1 : -1;
    if (fine) {
      SetEditorZoom(gEditorZoomLevel, gEditorPixelsPerClock * (1.0 - d * kFineZoomStep));
    } else {
      const bool samples = EditorAxisCountsSamples();
      // The closest level is four pixels a frame, not two: step from it as
      // from the level it stands for.
      const int16_t level = gEditorZoomLevel == kEditorLowestZoomLevel
                                ? kEditorLowestZoomLevel
                                : EditorLevelOfScale(gEditorPixelsPerClock, samples);
      SetEditorZoom(int16_t(level + d), 0.0);
    }
    // Close levels draw more per frame: the frame timer slows down for them.
    gRefreshRateSetting = gEditorZoomLevel <= kLastSlowRefreshLevel ? kSlowRefreshRate : kFastRefreshRate;
    UpdateTimeRuler();
    if (startVisible) {
      // The selection start stays at its x: the view starts where the
      // time that many pixels before its new x lies.
      const int32_t zoomedX = ClocksToEditorX(start, gViewStartTick);
      ScrollViewToTick(EditorXToClocks(zoomedX - (startX - gEditorTimeOrigin), false));
    } else if (!(gPlaying != 0 && (gFollowViewBits & kEditorFollows) != 0)) {
      EnsureSelectionStartVisible();
    }
  }
  StoreZoomInSection();
  gEditors.InvalidateGraphicEditor();
}

void ZoomFrontView(int16_t zoomOut, int16_t vertical, int16_t step) {
  // Only the graphic editor zooms from the menu; the Tracks window has its
  // own buttons.
  if (gGraphicEditorWindow == nullptr || gGraphicEditorWindow->port == nullptr ||
      GetFrontWindowPort(false) != gGraphicEditorWindow->port) {
    return;
  }
  ZoomEditor(vertical != 0, zoomOut != 0, step != 0);
}
