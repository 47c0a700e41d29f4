/*
 * Turns two heights in a drum pane into a range of rows, and that range into selected notes, a
 * vertical span and a highlight. The range lives in the shared gDrumRowRangeFirst and
 * gDrumRowRangeLast, so it must be set before the note test or the span can give a useful answer.
 * The note test looks at gCurrentEvent and gCurrentTrack instead of taking arguments; the
 * selecting loop therefore points gCurrentEvent at one note after another and puts the old event
 * back at the end.
 */
#include "editors/drum_row_selection.h"

#include <algorithm>

#include "core/ui_hooks.h"
#include "editors/drum_lanes.h"
#include "editors/editor_clicks.h"
#include "editors/drum_rows.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "core/win32_helpers.h"
#include "editors/lane_kinds.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "ui/colours.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"

namespace {

const DrumSet* TrackDrums(const Track* track) {
  return track == nullptr || track->drumSet == 0 ? nullptr : static_cast<const DrumSet*>(TbHandleDeref(track->drumSet));
}

// A first row of 0 means that no rows are selected.
bool HasDrumRowRange() { return gDrumRowRangeFirst > 0 && gDrumRowRangeLast >= gDrumRowRangeFirst; }

}  // namespace

bool SelectDrumRowsBetween(int16_t slot, int32_t y1, int32_t y2) {
  int32_t first = 0, last = 0;
  DrumRowLayout layout{};
  // Both heights are resolved before a global is written, so a failure leaves the previous range
  // whole.
  if (!DrumRowAtPaneY(slot, y1, &first, &layout) || !DrumRowAtPaneY(slot, y2, &last, &layout)) return false;
  if (first > last) std::swap(first, last);
  gDrumRowRangeFirst = int16_t(first);
  gDrumRowRangeLast = int16_t(last);
  // Consumers of a pitch range see the span of the rows' drums.
  const uint8_t* pitches = layout.set->rowToPitch;
  // Rows need not be in pitch order, so the whole range is searched and not just its ends: rows
  // with pitches 42, 36 and 38 give 36 to 42.
  gNoteRangeLow = *std::min_element(pitches + first, pitches + last + 1);
  gNoteRangeHigh = *std::max_element(pitches + first, pitches + last + 1);
  return true;
}

bool IsNoteInSelectedRows() {
  if (gCurrentEvent == nullptr || (gCurrentEvent->status & 0xF0) != kEventKindNote) return false;
  const DrumSet* set = TrackDrums(gCurrentTrack);
  if (set == nullptr) return false;
  return IsPitchInSelectedDrumRows(*set, AsNote(gCurrentEvent)->pitch, gDrumRowRangeFirst, gDrumRowRangeLast);
}

bool IsNoteFilterActive() {
  if (!IsGraphicEditorFront() || !IsNoteLikeLaneKind(gLaneKind)) return false;
  if (IsDrumLaneKind(gLaneKind)) {
    const DrumSet* set = TrackDrums(gCurrentTrack);
    if (set != nullptr && (set->flags & kDrumSetRowSelectionMode) != 0) return true;
  }
  if (gNoteFilterMode == kToolForceps || gNoteFilterMode == kToolVelocity) return true;
  // The arrow filters as soon as either end of the pitch range has been narrowed.
  return gNoteFilterMode == kToolArrow && (gNoteRangeLow > kNoPitchRangeLow || gNoteRangeHigh < kNoPitchRangeHigh);
}

void SelectNotesOfDrumRows() {
  if (gCurrentTrack == nullptr || TrackDrums(gCurrentTrack) == nullptr) return;
  const EventBlock block = EventBlockOf(gCurrentTrack->eventList);
  int32_t endOffset = 0;
  // The list is checked first because the loop steps by the lengths stored in it; the check also
  // gives the offset where the loop ends.
  if (block.start == nullptr || CheckEventList(block.start, block.end, &endOffset) != noErr) return;
  TrackEvent* const saved = gCurrentEvent;
  for (uint8_t* at = block.start; at < block.start + endOffset;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    // Advanced before the tests, so that a skipped event still moves the loop on. The range
    // includes its start tick but not its end tick.
    at += GetEventLength(e);
    if ((e->status & 0xF0) != kEventKindNote || e->time < gSelectionStartTick || e->time >= gSelectionEndTick) continue;
    gCurrentEvent = e;
    e->flags = IsNoteInSelectedRows() ? uint8_t(e->flags | kEventSelected) : uint8_t(e->flags & ~kEventSelected);
  }
  gCurrentEvent = saved;
}

bool SelectedDrumRowsSpan(int16_t slot, int16_t* top, int16_t* bottom) {
  if (!HasDrumRowRange()) return false;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (!IsDrumLaneKind(entry.laneKind) || entry.slotKind != kSlotTrack) return false;
  const DrumRowLayout layout = DrumLaneLayout(GetTrackByNumber(entry.trackNumber), entry.laneKind);
  if (layout.set == nullptr || layout.rowHeight <= 0) return false;
  const Rect lane = EditorLaneRect(slot);
  const int32_t rows = std::min<int32_t>(layout.set->rowCount, kMaxDrumRows);
  // The range may have more rows than this pane's set. With 5 rows, a range of 3 to 9 is cut to 3
  // to 5, and one starting at 6 has no span.
  if (gDrumRowRangeFirst > rows) return false;
  *top = DrumRowRect(layout, gDrumRowRangeFirst, lane.top, lane.left, lane.right).top;
  *bottom = DrumRowRect(layout, std::min<int32_t>(gDrumRowRangeLast, rows), lane.top, lane.left, lane.right).bottom;
  return true;
}

void HiliteSelectedDrumRows() {
  int16_t top = 0, bottom = 0;
  if (!SelectedDrumRowsSpan(gCurrentEditorTrackSlot, &top, &bottom)) return;
  // The scratch rectangle is shared, so its old value is put back after painting.
  const Rect kept = gScratchRect;
  gScratchRect = Rect{top, 0, bottom, EditorLaneRect(gCurrentEditorTrackSlot).left};
  PaintSelectionHilite();
  gScratchRect = kept;
}
