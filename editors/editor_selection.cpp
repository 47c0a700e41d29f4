// The selection rectangles of the graphic editor's panes and their
// highlight. The highlight is the Tracks window's selection highlight, a
// swap of two colours, so the rubber band of a drag and the taking away of
// a selection both come down to drawing the same rectangle again.
#include "editors/editor_selection.h"

#include <algorithm>

#include "core/win32_helpers.h"
#include "editors/drum_row_selection.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/pitch_grid.h"
#include "editors/scheme_drawing.h"
#include "editors/slot_cursors.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"

namespace {

constexpr int16_t kSelectionBackColor = 27;
constexpr int16_t kKeyRowBackColor = 65;
// One bound away from its no-range value is enough to count as a range.
bool HasPitchRange() { return gNoteRangeLow != kNoPitchRangeLow || gNoteRangeHigh != kNoPitchRangeHigh; }

int16_t TimeToEditorX(int32_t tick, int64_t sample) {
  // Only one of the two positions is used, chosen by the axis. Both conversions keep x within
  // 16385 either side of zero, so it fits 16 bits.
  return int16_t(EditorAxisCountsSamples() ? MsToEditorX(sample) : ClocksToEditorX(tick, gViewStartTick));
}

uint8_t CurrentPaneLaneKind() {
  uint8_t state = 0;
  const EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  // The kind is copied out before the lock state is restored, as the slot pointer is not used
  // after that. Without slots the pane counts as a note lane.
  const uint8_t kind = slots != nullptr ? slots[gCurrentEditorTrackSlot].laneKind : kLaneNotes;
  RestoreEditorTrackSlots(state);
  return kind;
}

// The y of the pitch axis's top in the current pane.
int32_t CurrentPitchAxisTop() {
  const int16_t slot = gCurrentEditorTrackSlot;
  return PitchAxisTop(EditorLaneRect(slot).top, NotePaneFirstRow(slot));
}

// The rows of black keys inside gScratchRect highlighted once more, in the
// key-row colour over the key-row background.
void HiliteBlackKeyRows() {
  // Kept because gScratchRect is reused below as the rectangle of each row; it is put back at the
  // end for the caller.
  const Rect area = gScratchRect;
  const int16_t rowHeight = int16_t(gOctaveHeight / kPitchClasses);
  if (rowHeight <= 0) return;
  TbRGBColor back;
  TbColorBackGet(&back);
  TbRGBColor keptHilite;
  TbHiliteColorGet(&keptHilite);
  TbRGBColor keyRow;
  Rgb8ToRgb16(&gEditorHighlightColour, &keyRow);
  TbHiliteColorSet(&keyRow);
  SetSchemeBackColor(kKeyRowBackColor);
  const int32_t axisTop = CurrentPitchAxisTop();
  // Starts at the topmost row that can show and walks down in pitch, which is down the screen,
  // until a row begins below the area.
  int16_t pitch = std::min<int16_t>({PitchAtY(axisTop, area.top), gNoteRangeHigh, kTopPitchRow});
  for (; pitch >= 0; --pitch) {
    const int16_t top = int16_t(PitchToY(axisTop, pitch));
    if (top >= area.bottom) break;
    if (!IsBlackKey(pitch)) continue;
    // Rows cut by the area's edge are trimmed, so no pixel outside the selection is swapped.
    gScratchRect = Rect{std::max(top, area.top), area.left, std::min<int16_t>(int16_t(top + rowHeight), area.bottom),
                        area.right};
    if (!TbRectIsEmpty(&gScratchRect)) PaintScratchRectHiliteMode();
  }
  gScratchRect = area;
  TbHiliteColorSet(&keptHilite);
  TbColorBackSet(&back);
}

// Runs fn with each selected pane made current in turn.
void ForEachSelectedPane(void (*fn)()) {
  // The callbacks take no argument and read gCurrentEditorTrackSlot, so it is switched for each
  // call and restored afterwards. Bit n of gTrackRowMask selects slot n: a mask of 5 runs fn for
  // slots 0 and 2, if both are within the count.
  const int16_t kept = gCurrentEditorTrackSlot;
  const int16_t count = std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount);
  for (int16_t slot = 0; slot < count; ++slot) {
    if ((gTrackRowMask & (1u << slot)) == 0) continue;
    gCurrentEditorTrackSlot = slot;
    fn();
  }
  gCurrentEditorTrackSlot = kept;
}

// The rectangles the band last highlighted, one per selected pane.
struct BandRect {
  Rect rect;
  int16_t slot;
};
// Copies, not recomputed rectangles: by the time the old band must be taken off, the selection has
// already changed.
BandRect gBand[kEditorTrackSlotCount];
int16_t gBandCount = 0;

void HiliteBand() {
  const int16_t kept = gCurrentEditorTrackSlot;
  for (int16_t i = 0; i < gBandCount; ++i) {
    // HiliteSelectionRect looks up the lane kind of the current pane, so the slot must be the one
    // the rectangle came from.
    gCurrentEditorTrackSlot = gBand[i].slot;
    gScratchRect = gBand[i].rect;
    HiliteSelectionRect();
  }
  gCurrentEditorTrackSlot = kept;
}

void FillEmptySelectionOfPane() {
  GetSlotSelectionRect();
  if (!TbRectIsEmpty(&gScratchRect)) TbRectPaint(&gScratchRect);
}

}  // namespace

int16_t GetSlotSelectionRect() {
  const int16_t slot = gCurrentEditorTrackSlot;
  // The lane under the pane's header row.
  const Rect area = EditorLaneRect(slot);
  Rect rect = area;
  rect.left = TimeToEditorX(gSelectionStartTick, gSelectionStartSample);
  const bool empty = EditorAxisCountsSamples() ? gSelectionEndSample <= gSelectionStartSample
                                               : gSelectionEndTick <= gSelectionStartTick;
  if (empty) {
    rect.right = int16_t(rect.left + 1);
  } else {
    rect.left = std::max(rect.left, area.left);
    rect.right = TimeToEditorX(gSelectionEndTick, gSelectionEndSample);
    const uint8_t kind = CurrentPaneLaneKind();
    if (kind == kLaneNotes && HasPitchRange()) {
      const int32_t axisTop = CurrentPitchAxisTop();
      // Higher pitches have smaller y: the top comes from the highest pitch, one pixel above its
      // row, and the bottom from the lowest pitch plus a full row.
      rect.top = int16_t(PitchToY(axisTop, gNoteRangeHigh) - 1);
      rect.bottom = int16_t(PitchToY(axisTop, gNoteRangeLow) + NoteRowHeight());
    } else if (int16_t top = 0, bottom = 0;
               IsDrumLaneKind(kind) && SelectedDrumRowsSpan(gCurrentEditorTrackSlot, &top, &bottom)) {
      rect.top = top;
      rect.bottom = bottom;
    }
  }
  rect.top = std::max(rect.top, area.top);
  rect.bottom = std::min<int16_t>(rect.bottom, int16_t(area.bottom + 1));
  rect.right = std::min(rect.right, area.right);
  // A selection wholly right of the lane collapses to no width: with the lane ending at 800 and
  // the selection at 900 to 950, both edges become 800 and callers skip the empty rectangle.
  rect.left = std::min(rect.left, rect.right);
  gScratchRect = rect;
  return rect.right;
}

// Works on the gScratchRect and current slot left by the caller. The black-key and drum rows are
// swapped on top of the plain highlight, so taking it off needs the same style, layout and pitch
// range as putting it on.
void HiliteSelectionRect() {
  SetSchemeBackColor(kSelectionBackColor);
  if (gScratchRect.right <= 0) return;
  PaintSelectionHilite();
  if (!StyleFixesOctaveHeight()) return;
  if (CurrentPaneLaneKind() == kLaneNotes) HiliteBlackKeyRows();
  if (CurrentPaneLaneKind() == kLaneDrumBars && (gDrawFlags & kDrawFlagAltLayout) != 0) HiliteSelectedDrumRows();
}

void HiliteSlotSelection() {
  GetSlotSelectionRect();
  if (TbRectIsEmpty(&gScratchRect)) return;
  HiliteSelectionRect();
}

namespace {
Rect gSelectionBounds;
void AddSlotSelectionToBounds() {
  GetSlotSelectionRect();
  if (TbRectIsEmpty(&gScratchRect)) return;
  if (TbRectIsEmpty(&gSelectionBounds)) {
    // The first rectangle replaces the zero one, which therefore takes no part in a union.
    gSelectionBounds = gScratchRect;
  } else {
    TbRectUnion(&gSelectionBounds, &gScratchRect, &gSelectionBounds);
  }
}
}  // namespace

Rect SelectedPanesSelectionBounds() {
  // Held outside the function because ForEachSelectedPane passes nothing to its callback; it must
  // be cleared before each run.
  gSelectionBounds = Rect{};
  ForEachSelectedPane(AddSlotSelectionToBounds);
  return gSelectionBounds;
}

void DrawSelectionForSlots() {
  SetSchemeBackColor(kSelectionBackColor);
  ForEachSelectedPane(HiliteSlotSelection);
}

// Swaps the same pixels back, so it must run before the selection, view or pane layout changes.
void EraseSelectionForSlots() { ForEachSelectedPane(HiliteSlotSelection); }

void FillEmptySelection() {
  if (gSelectionEndTick > gSelectionStartTick) return;
  TbRGBColor fore;
  TbColorForeGet(&fore);
  SetSchemeForeColor(kEmptySelectionColor);
  // The callback paints in the port's foreground colour, hence the colour set before and restored
  // after.
  ForEachSelectedPane(FillEmptySelectionOfPane);
  TbColorForeSet(&fore);
}

void BeginRubberBand() {
  EraseAllSlotCursors();
  gBandCount = 0;
}

void UpdateRubberBand() {
  // The old band highlighted again goes; pixels in both bands are swapped
  // twice and stay as they are.
  HiliteBand();
  gBandCount = 0;
  const int16_t kept = gCurrentEditorTrackSlot;
  const int16_t count = std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount);
  for (int16_t slot = 0; slot < count; ++slot) {
    if ((gTrackRowMask & (1u << slot)) == 0) continue;
    gCurrentEditorTrackSlot = slot;
    GetSlotSelectionRect();
    if (TbRectIsEmpty(&gScratchRect)) continue;
    // Stored with its slot so that the next update can take off exactly what is drawn here.
    gBand[gBandCount++] = BandRect{gScratchRect, slot};
  }
  gCurrentEditorTrackSlot = kept;
  HiliteBand();
}
