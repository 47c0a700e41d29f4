/*
 * Runs a selection drag as one blocking loop, from the press until the button is released. Each
 * pass reads the pointer, scrolls when SelectionScrollPacer says a step is due, turns the pointer
 * into a new edit range and redraws the rubber band. The range, the pitch range, the drum rows and
 * the selected panes are shared globals that change while the drag runs, so the values Command
 * needs for merging are saved before the first change. Events are selected, and the song position
 * and transport range set, only after the loop.
 */
#include "editors/selection_drag.h"

#include <algorithm>

#include "editors/drum_row_selection.h"
#include "editors/editor_clicks.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_scrolling.h"
#include "editors/editor_selection.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/pane_header_clicks.h"
#include "editors/pitch_grid.h"
#include "editors/ruler_selection.h"
#include "editors/selection_audition.h"
#include "midi/playback/song_position.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr int32_t kScrollLeft = -1, kScrollRight = 1;

bool SelectsPitches() { return gNoteFilterMode == kToolForceps || gNoteFilterMode == kToolVelocity; }

// The pointer's pane joins the selected panes (its track the selected
// tracks); the current pane stays current.
void AddCrossedPane() {
  int16_t slot = 0;
  // A pane already in the mask is left alone, so crossing back over it does not pass it to
  // SelectPaneRow again.
  if (HitTestEditorTracks(&slot) == kPaneNone || (gTrackRowMask & (1u << slot)) != 0) return;
  const int16_t kept = gCurrentEditorTrackSlot;
  SelectPaneRow(slot, kModifierShift);
  SelectEditorTrackSlot(kept);
}

// The rubber band drawn afresh after the whole editor was drawn again.
void RestartRubberBand() {
  RedrawEditor();
  EraseSelectionForSlots();
  BeginRubberBand();
  UpdateRubberBand();
}

}  // namespace

// Keeps the timing of one drag's scrolling. With a first wait of 20, a pointer held in the zone
// scrolls at ticks 0, 20, 30, 35, 37 and 38 if it is polled every tick, and from then on at each
// call, the wait having reached 0.
bool SelectionScrollPacer::Step(uint32_t now, bool zone) {
  if (!zone) {
    inZone = false;
    return false;
  }
  if (!inZone) {
    inZone = true;
    wait = kFirstSelectionScrollWait;
    dueAt = now + wait;
    return true;
  }
  // The signed difference keeps the comparison right when the tick counter wraps past its 32-bit
  // limit.
  if (int32_t(now - dueAt) < 0) return false;
  wait /= 2;
  dueAt = now + wait;
  return true;
}

namespace {

// The notes of the pane's track: those on the selected drum rows selected.
void SelectNotesOfPaneDrumRows(int16_t slot) {
  // SelectNotesOfDrumRows is given no track, so the pane's track is made current for the call and
  // the former one restored.
  const int32_t kept = gCurrentTrackNumber;
  SelectTrackNumber(EditorSlotEntry(slot).trackNumber);
  SelectNotesOfDrumRows();
  SelectTrackNumber(kept);
}

}  // namespace

void DragEditorSelection(uint16_t modifiers, bool inRuler) {
  const bool shift = (modifiers & kModifierShift) != 0, command = (modifiers & kModifierCommand) != 0;
  // Saved before anything below moves them; the Command merge after the loop needs the values from
  // before the press.
  const int32_t oldStart = gSelectionStartTick, oldEnd = gSelectionEndTick;
  const int16_t oldLow = gNoteRangeLow, oldHigh = gNoteRangeHigh;
  const int16_t oldFirstRow = gDrumRowRangeFirst, oldLastRow = gDrumRowRangeLast;
  const bool pitches = SelectsPitches() && !inRuler;
  const int16_t startPitch = pitches ? GetPitchAtEditorY(gMousePoint.v) : int16_t(0);

  // The selection as drawn now goes; the band shows the dragged one.
  EraseSelectionForSlots();
  BeginRubberBand();
  if (!shift) SelectPaneRow(gCurrentEditorTrackSlot, 0);
  int32_t anchor = 0;
  if (inRuler) {
    anchor = RulerClickSelect(EditorMouseXToClocks(), shift);
  } else {
    anchor = EditorMouseXToClocks();
    SetRangeTicks(anchor, anchor);
    // The pitch range starts as the single pitch pressed and later spans from it to the pointer's
    // pitch, in either direction. Without a pitch-selecting tool, or in the ruler, the former
    // range stays.
    if (pitches) gNoteRangeLow = gNoteRangeHigh = startPitch;
    gDrumRowRangeFirst = gDrumRowRangeLast = 0;
  }
  // In the sample axis the range is kept in frames of the axis, the
  // pointer's own positions.
  const bool samples = EditorAxisCountsSamples();
  // When Shift extends the range in the ruler, the fixed end is the tick RulerClickSelect
  // returned, not the pointer, so it is converted to frames. Otherwise the frame comes from the
  // pointer, held at or right of the time origin.
  const int64_t anchorSample = inRuler && shift ? ClocksToMs(anchor, gCurrentSection, EditorAxisSampleRate())
                                                : EditorXToMs(std::max(gMousePoint.h, gEditorTimeOrigin));
  const int32_t startY = gMousePoint.v;
  // On a drum pane the forceps select rows.
  const bool rows = pitches && SelectDrumRowsBetween(gCurrentEditorTrackSlot, startY, startY);
  UpdateRubberBand();

  const HWND window = CurrentPortWindow();
  // With the capture set, the window keeps receiving the mouse while the pointer is outside it.
  if (window != 0) SetCapture(window);
  SelectionScrollPacer pacer;
  Point last = gMousePoint;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const Point pointer = gMousePoint;
    const int16_t lanesRight = EditorLanesRight();
    const int32_t direction = pointer.h < gEditorTimeOrigin ? kScrollLeft : pointer.h >= lanesRight ? kScrollRight : 0;
    bool moved = pointer.h != last.h || pointer.v != last.v;
    // A scroll puts another time under a pointer that has not moved, so the pass must go on to
    // recompute the range.
    if (pacer.Step(TbTicks(), direction != 0)) {
      ScrollEditorByStep(direction);
      RestartRubberBand();
      moved = true;
    }
    if (!moved) {
      // An idle pass waits a tick here instead of spinning, and the drag ends if the wait reports
      // the button released.
      if (!HoldButtonForTicks(1)) break;
      continue;
    }
    last = pointer;
    // The range reaches the lanes' edge while the pointer is beyond it.
    gMousePoint.h = std::clamp<int16_t>(pointer.h, gEditorTimeOrigin, int16_t(lanesRight - 1));
    // Taken before the range changes, so that the audition can tell newly covered time from time
    // the band already held.
    const int32_t shownStart = gSelectionStartTick, shownEnd = gSelectionEndTick;
    if (samples) {
      SelectSamplesFromDrag(anchorSample, EditorXToMs(gMousePoint.h), inRuler && shift);
    } else {
      SelectFromRulerDrag(anchor, EditorMouseXToClocks(), inRuler, inRuler && shift);
    }
    // The clamped position served the range only; the pitch, drum row and pane tests below use the
    // pointer's real place.
    gMousePoint = pointer;
    if (gAuditionOnSelect) AuditionNotesInRange(shownStart, shownEnd, gSelectionStartTick, gSelectionEndTick);
    if (rows) {
      SelectDrumRowsBetween(gCurrentEditorTrackSlot, startY, gMousePoint.v);
    } else if (pitches) {
      const int16_t pitch = GetPitchAtEditorY(gMousePoint.v);
      gNoteRangeLow = std::min(startPitch, pitch);
      gNoteRangeHigh = std::max(startPitch, pitch);
    }
    if (!inRuler) AddCrossedPane();
    UpdateRubberBand();
  }
  // The capture is released only if this window still holds it, as another window may have taken
  // it during the drag.
  if (window != 0 && GetCapture() == window) ReleaseCapture();

  if (command) {
    // The merge takes the outer ends, so a gap between the ranges is included: 0..480 with a
    // dragged 960..1440 gives 0..1440.
    SetRangeTicks(std::min(oldStart, gSelectionStartTick), std::max(oldEnd, gSelectionEndTick));
    gNoteRangeLow = std::min(oldLow, gNoteRangeLow);
    gNoteRangeHigh = std::max(oldHigh, gNoteRangeHigh);
    // A first row of 0 means no rows; taking the minimum with it would lose the rows of the other
    // range.
    if (oldFirstRow > 0 && gDrumRowRangeFirst > 0) {
      gDrumRowRangeFirst = std::min(oldFirstRow, gDrumRowRangeFirst);
      gDrumRowRangeLast = std::max(oldLastRow, gDrumRowRangeLast);
    }
  } else {
    ReselectEventsOfSelectedTracks();
    if (rows) SelectNotesOfPaneDrumRows(gCurrentEditorTrackSlot);
  }
  RedrawEditor();
  gWindows.InvalidateTracksWindow();
  RedrawTrackViews(false);
  LocateSongPosition(gSelectionStartTick);
  PositionRecord start{}, end{};
  GetSelectionLocators(&start, &end);
  SetCurrentRange(&start, &end);
}
