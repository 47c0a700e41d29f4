// The graphic editor's marker strip: one label per marker in view that the
// filter lets through, each reaching to the next such marker.
#include "editors/marker_strip.h"

#include "core/win32_helpers.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/scheme_drawing.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/time_ruler.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "ui/colour_schemes.h"
#include "ui/marker_flags.h"
#include "ui/window_panes.h"

uint8_t gMarkerFilter = kMarkerFilterAll;

namespace {

constexpr int16_t kStripFrameColor = 19;
constexpr int16_t kStripBackColor = 66;
constexpr int16_t kStripTextColor = 67;
// Plain marks carry a flag beside their label.
constexpr int16_t kFlagMarkWidth = 8;
constexpr int16_t kPlainText = 0;
// The last time a marker may have and still be drawn.
constexpr int32_t kLastDrawnTime = kMarkerEndTime - 1;

int16_t TickToX(int32_t tick) { return int16_t(ClocksToEditorX(tick, gViewStartTick)); }

// The last tick the panes show.
int32_t ViewEndTick() { return EditorXToClocks(EditorLanesRight(), false); }

bool InView(const Marker* marker) {
  return marker->time >= gViewStartTick && marker->time <= ViewEndTick() && marker->time <= kLastDrawnTime;
}

// The index of the next marker after index that passes the filter, or the
// marker count.
int32_t NextPassing(int32_t index, int32_t count) {
  for (int32_t i = index + 1; i < count; ++i)
    if (MarkerPassesFilter(GetMarker(i))) return i;
  return count;
}

// The short form has no flags: its byte 5 is its name's length.
bool IsHilited(const Marker* marker) {
  return marker->kind != kMarkerKindShort && (marker->flags & kMarkerHilited) != 0;
}

bool IsPlainMark(const Marker* marker) {
  return marker->kind == kMarkerKindShort || marker->kind == kMarkerKindMarker;
}

}  // namespace

bool MarkerPassesFilter(const Marker* marker) {
  switch (gMarkerFilter) {
    case kMarkerFilterSelectedTrackLeads:
      return marker->kind == kMarkerKindLeadTrack && marker->forTrack != 0 &&
             IsSelectionBitSet(&gTrackSelection, marker->forTrack - 1);
    case kMarkerFilterLyrics: return marker->kind == kMarkerKindLyric;
    case kMarkerFilterCopyrights: return marker->kind == kMarkerKindCopyright;
    default: return true;
  }
}

void DrawMarkerLabels(int16_t mode) {
  const Rect strip = MarkerStripRect();
  const int16_t right = EditorLanesRight();
  const int32_t count = GetMarkerCount();
  for (int32_t i = NextPassing(-1, count); i < count; i = NextPassing(i, count)) {
    const Marker* marker = GetMarker(i);
    if (!InView(marker)) continue;
    if (mode >= 0 && IsHilited(marker) != (mode != 0)) continue;
    const int32_t next = NextPassing(i, count);
    Rect label{strip.top, TickToX(marker->time), strip.bottom, right};
    if (mode < 0 && next < count && GetMarker(next)->time <= kLastDrawnTime) label.right = TickToX(GetMarker(next)->time);
    DrawMarkerFlag(&label, marker, i);
  }
}

void DrawMarkerStrip(int16_t highlight) {
  if (gCurrentSection == nullptr || gCurrentSection->markerList == 0) return;
  const Rect strip = MarkerStripRect();
  if (TbRectIsEmpty(&strip) || !IsRectVisible(&strip)) return;
  TbClipRectSet(&strip);
  gScratchRect = strip;
  if ((gDrawFlags & kDrawFlagAltLayout) == 0) {
    gTracksPane.DrawCellFrame(kStripFrameColor, 0);
  } else {
    SetSchemeBackColor(kStripBackColor);
    TbRectErase(&strip);
    TbRectFrame(&strip);
  }
  SetSchemeForeColor(kStripTextColor);
  DrawMarkerLabels(highlight < 0 ? -1 : highlight);
  // The highlighted labels again over the others, in bold and opaque.
  TbTextStyleSet(kTbStyleBold);
  TbTextModeSet(kTbModeSrcCopy);
  DrawMarkerLabels(1);
  TbTextStyleSet(kPlainText);
}

void HighlightMarker(int32_t index) {
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    Marker* marker = GetMarker(i);
    if (marker->kind == kMarkerKindShort) continue;
    marker->flags = uint8_t(i == index ? marker->flags | kMarkerHilited : marker->flags & ~kMarkerHilited);
  }
  gEditors.InvalidateGraphicEditor();
}

bool MarkerUnderMouse(int16_t x, int32_t* index) {
  for (int32_t i = GetMarkerCount() - 1; i >= 0; --i) {
    const Marker* marker = GetMarker(i);
    if (!MarkerPassesFilter(marker) || !InView(marker)) continue;
    const int16_t left = TickToX(marker->time);
    int16_t width = TbTextWidth(GetMarkerLabel(i, marker));
    if (IsPlainMark(marker)) width = int16_t(width + kFlagMarkWidth);
    if (x < left || x >= left + width) continue;
    gScratchRect.left = left;
    gScratchRect.right = int16_t(left + width);
    *index = i;
    return true;
  }
  return false;
}
