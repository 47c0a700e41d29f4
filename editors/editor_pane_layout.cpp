// The panes of the graphic editor: their geometry, their scroll bars and
// the operations that add, close and zoom them.
#include "editors/editor_pane_layout.h"

#include "editors/drum_lanes.h"

#include <algorithm>
#include <cstdlib>

#include "editors/drum_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/lane_value_scale.h"
#include "editors/pitch_grid.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/outputs_table_records.h"
#include "model/time_ruler.h"
#include "model/track_records.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/win_messages.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "platform/draw/region.h"
#include "ui/toolkit/outline_drag.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"

namespace {

// Keeps the stack of panes as an array of slots with a parallel array of scroll bar windows, both
// indexed by pane and always shifted together. A slot stores only its top, so moving one top
// changes the heights on both sides of it. Operations that add, close, zoom, drag or reassign
// panes edit the slots first; LayoutEditorLanes then forces the tops into order and places the
// bars, the bar ranges are recomputed from the new heights, and the editor is invalidated. The
// time origin is shared by all panes and is computed before the layout where both are needed.
bool IsCollapsed(const EditorTrackSlot& slot) { return (slot.flags & kSlotFlagCollapsed) != 0; }

// Whatever is neither a note lane nor a drum lane counts as data, the tempo and master volume
// lanes included.
bool IsDataLane(uint8_t kind) { return kind != kLaneNotes && !IsDrumLaneKind(kind); }

// The slot's own kind goes before its lane kind, so a tempo or master pane sets gLaneKind whatever
// laneKind holds. For kLaneKindApplied gLaneKind stays as it was.
void SetCurrentLaneKindFor(EditorTrackSlot* slot) {
  if (slot->slotKind == kSlotTempo) {
    gLaneKind = kLaneTempo;
  } else if (slot->slotKind == kSlotMaster) {
    gLaneKind = kLaneMasterVolume;
  } else if (slot->laneKind != kLaneKindApplied) {
    gLaneKind = slot->laneKind;
  }
}

// A pane shows its bar when the lane is tall enough and scrolls (data lanes
// have no vertical bar).
bool LaneShowsBar(int16_t lane, const EditorTrackSlot& slot) {
  const Rect area = EditorLaneRect(lane);
  return !IsCollapsed(slot) && area.bottom - area.top > kSmallestLaneWithBar && !IsDataLane(slot.laneKind);
}

// Places one pane's bar beside its lane, shown when the lane has one.
void PlaceLaneBar(int16_t lane) {
  const HWND bar = gEditorLaneWindows[lane];
  const EditorTrackSlot* slot = EditorSlotAt(lane);
  if (bar == 0 || slot == nullptr) return;
  const Rect area = EditorLaneRect(lane);
  const int32_t height = area.bottom - area.top;
  const bool shown = LaneShowsBar(lane, *slot);
  // A hidden bar is not moved; it gets its new place when its lane next qualifies for one.
  if (shown) MoveWindow(bar, EditorLanesRight(), area.top, gScrollBarWidth, height, true);
  ShowWindow(bar, shown ? SW_SHOW : SW_HIDE);
}

// The bar stops one bar width short of the right edge: in a port 800 wide with bars of 16 it is
// 784 wide.
void PlaceHorizontalBar() {
  if (gGraphicEditorWindow == nullptr || gGraphicEditorWindow->control2 == 0) return;
  const Rect port = EditorPortRect();
  MoveWindow(gGraphicEditorWindow->control2, 0, port.bottom - gScrollBarWidth, port.right - gScrollBarWidth,
             gScrollBarWidth, true);
}

void UpdateLaneScrollBar(int16_t lane) {
  const HWND bar = gEditorLaneWindows[lane];
  const EditorTrackSlot* slot = EditorSlotAt(lane);
  if (bar == 0 || slot == nullptr || gGraphicEditorWindow == nullptr) return;
  const Rect area = EditorLaneRect(lane);
  // Drum rows come with drum sets; until a pane has rows it does not scroll.
  const int32_t rows = slot->laneKind == kLaneNotes ? kPitchRowCount : 0;
  // At least one row, so that a lane lower than a row, or a collapsed one, still gives a usable
  // page.
  const int32_t page = std::max<int32_t>(1, PixelsToSemitones(area.bottom - area.top));
  SetScrollBarPage(gGraphicEditorWindow, bar, kAxisVertical, page);
  // The largest value is the one that puts the last row at the bottom of the lane. With 128 rows
  // and a page of 40 it is 88; a lane taller than its rows gets 0 and does not scroll.
  SetScrollBarMax(gGraphicEditorWindow, bar, kAxisVertical, std::max<int32_t>(0, rows - page));
}

// Makes room at index for a new slot: the later ones move down by one, with
// their bars.
void InsertSlotAt(EditorTrackSlot* slots, int16_t index) {
  // The caller must have checked that a slot is free, because the entry at the old count is
  // written. The count itself is left for the caller to raise.
  const int16_t count = EditorPaneCount();
  // Runs from the end towards index, so each entry is copied on before it is overwritten.
  for (int16_t i = count; i > index; --i) {
    slots[i] = slots[i - 1];
    gEditorLaneWindows[i] = gEditorLaneWindows[i - 1];
  }
  slots[index] = EditorTrackSlot{};
  // The old handle now belongs to the next slot; kept here too, it would give two panes the same
  // window.
  gEditorLaneWindows[index] = 0;
}

// The lowest and highest pitch of the track's notes that start in the
// ticks from..to; false when none does.
bool UsedPitchRange(const Track* track, int32_t from, int32_t to, int16_t* low, int16_t* high) {
  // Both ends of the tick range count, and a note that began before it does not, even if it still
  // sounds. The outputs mean something only when the result is true.
  if (track == nullptr || track->eventList == 0) return false;
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return false;
  *low = kHighestMidiPitch;
  *high = 0;
  bool found = false;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end)) {
    const int32_t length = CheckedEventLength(e, block.end);
    // An event without a valid length ends the walk, which could not move on from it.
    if (length <= 0) break;
    if ((e->status & 0xF0) == kEventKindNote && e->time >= from && e->time <= to) {
      const auto* note = reinterpret_cast<const NoteEvent*>(e);
      *low = std::min<int16_t>(*low, note->pitch);
      *high = std::max<int16_t>(*high, note->pitch);
      found = true;
    }
    e = EventAfter(e, length);
  }
  return found;
}

// A note pane whose track has notes in view scrolls so that the middle of
// their pitches sits in the middle of the lane.
void CentreUsedPitches(int16_t lane) {
  const EditorTrackSlot* slot = EditorSlotAt(lane);
  const HWND bar = gEditorLaneWindows[lane];
  if (slot == nullptr || bar == 0 || slot->slotKind != kSlotTrack || slot->laneKind != kLaneNotes) return;
  int16_t low = 0, high = 0;
  // The tick at the right edge of the lanes; together with gViewStartTick it limits the search to
  // what the window shows.
  const int32_t last = EditorXToClocks(EditorLanesRight(), false);
  if (!UsedPitchRange(GetTrackByNumber(slot->trackNumber), gViewStartTick, last, &low, &high)) return;
  const Rect area = EditorLaneRect(lane);
  const int32_t rows = PixelsToSemitones(area.bottom - area.top);
  // Rows are counted downwards from the highest pitch. Notes from 60 to 71 have the middle 66;
  // with a top row of 127 and 40 rows in the lane the bar goes to 127 - 66 - 20 = 41.
  const int32_t middle = (low + high + 1) / 2;
  // The range has to fit the lane's present height before the value is set.
  UpdateLaneScrollBar(lane);
  SetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical, std::max<int32_t>(0, kTopPitchRow - middle - rows / 2));
}

// While a zoom is on every pane carries the zoomed flag, so the flag alone does not tell which one
// is large; that is the one not collapsed.
int16_t ZoomedSlot() {
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    const EditorTrackSlot* slot = EditorSlotAt(i);
    if (slot != nullptr && (slot->flags & kSlotFlagZoomed) != 0 && !IsCollapsed(*slot)) return i;
  }
  return -1;
}

// The kind a new pane of the track shows: the track's remembered kind,
// unless another pane already shows the track in it.
uint8_t KindForNewPane(int16_t track) {
  // A track without a record starts as notes. If the remembered kind is already shown, notes give
  // way to a controller lane and any other kind to notes; that second choice is not checked
  // against the panes.
  const Track* record = GetTrackByNumber(track);
  const uint8_t remembered = record != nullptr ? record->laneKind : kLaneNotes;
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    const EditorTrackSlot* slot = EditorSlotAt(i);
    if (slot != nullptr && slot->slotKind == kSlotTrack && slot->trackNumber == track && slot->laneKind == remembered) {
      return remembered == kLaneNotes ? kLaneController : kLaneNotes;
    }
  }
  return remembered;
}

}  // namespace

void SelectEditorLane(int16_t lane) {
  // With at least one pane counted, the clamp below has a valid range, and a lane number out of
  // range lands on the nearest pane.
  gEditorTrackSlotCount = std::max<int16_t>(gEditorTrackSlotCount, 1);
  gCurrentEditorTrackSlot = std::clamp<int16_t>(lane, 0, int16_t(EditorPaneCount() - 1));
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot != nullptr) SetCurrentLaneKindFor(slot);
}

void SelectLaneTrack() {
  // Tempo and master panes belong to no track, so selecting one leaves the selected track alone.
  const EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot != nullptr && slot->slotKind == kSlotTrack) SelectTrackNumber(slot->trackNumber);
}

void SelectEditorTrackSlot(int16_t lane) {
  // The order matters: SelectLaneTrack reads the current slot that this call sets.
  SelectEditorLane(lane);
  SelectLaneTrack();
}

HWND CreateLaneWindow(int16_t lane) {
  if (gGraphicEditorWindow == nullptr || gGraphicEditorWindow->port == nullptr) return 0;
  const Rect area = EditorLaneRect(lane);
  // The place is handed over through the shared scratch rectangle, so nothing that changes it may
  // come between this and the creation. The height is at least 1 even for a collapsed lane.
  SetScratchRect(EditorLanesRight(), area.top, gScrollBarWidth, std::max<int16_t>(1, int16_t(area.bottom - area.top)));
  return CreateScrollBarControl(gGraphicEditorWindow->port, 0);
}

void LayoutEditorLanes() {
  const Rect port = EditorPortRect();
  const int16_t first = EditorPanesTop();
  // Never above the first pane's top, however small the window is; the clamp of the tops below
  // relies on it.
  gEditorPanesEnd = std::max<int16_t>(first, int16_t(port.bottom - gScrollBarWidth));
  const int16_t count = EditorPaneCount();
  const int16_t zoomed = ZoomedSlot();
  for (int16_t i = 0; i < count; ++i) {
    EditorTrackSlot* slot = EditorSlotAt(i);
    if (slot == nullptr) return;
    if (zoomed >= 0) {
      // While a pane is zoomed the real tops are overwritten here; ToggleSlotZoom keeps them in
      // savedTop.
      slot->laneTop = i == zoomed ? first : kCollapsedTop;
    } else if (i == 0) {
      slot->laneTop = first;
    } else {
      // Each pane starts within the window and not above the one before.
      const int16_t above = EditorSlotAt(int16_t(i - 1))->laneTop;
      // With the pane above at 100 and the end at 500, a top of 80 becomes 100 and one of 620
      // becomes 500. Going from first to last, each top is checked against one already corrected.
      slot->laneTop = std::clamp<int16_t>(slot->laneTop, above, gEditorPanesEnd);
    }
  }
  for (int16_t i = 0; i < count; ++i) {
    // The editor counts a first pane before any pane is made: without its
    // own bar it could never scroll its rows.
    if (gEditorLaneWindows[i] == 0) gEditorLaneWindows[i] = CreateLaneWindow(i);
    PlaceLaneBar(i);
  }
  PlaceHorizontalBar();
  SaveGraphicEditorRect();
}

void HighlightRowScrollBars(bool active) {
  if (gGraphicEditorWindow == nullptr) return;
  const bool live = active && IsGraphicEditorFront();
  for (int16_t lane = 0; lane < EditorPaneCount(); ++lane) {
    const HWND bar = gEditorLaneWindows[lane];
    const EditorTrackSlot* slot = EditorSlotAt(lane);
    if (bar == 0 || slot == nullptr) continue;
    // The same test as in PlaceLaneBar, so that activating the window does not bring up a bar on a
    // collapsed or data lane.
    const int16_t flags = live && LaneShowsBar(lane, *slot) ? kScrollBarEnable | kScrollBarShow | kScrollBarApplyShow
                                                             : kScrollBarApplyShow;
    EnableScrollBarControl(gGraphicEditorWindow, bar, kAxisVertical, flags);
  }
}

// To be called after the layout, since page and range come from the lane heights.
void UpdateAllLaneScrollBars() {
  for (int16_t i = 0; i < EditorPaneCount(); ++i) UpdateLaneScrollBar(i);
}

int16_t UnusedPaneTrackNumber() {
  bool shown[kMaxTrackNumber + 1] = {};
  int16_t highest = -1;
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    const EditorTrackSlot* slot = EditorSlotAt(i);
    // The check on the number also keeps the index into shown within bounds.
    if (slot == nullptr || slot->slotKind != kSlotTrack || slot->trackNumber > kMaxTrackNumber) continue;
    shown[slot->trackNumber] = true;
    highest = std::max<int16_t>(highest, slot->trackNumber);
  }
  // First the number after the highest one shown, then the lowest gap: panes on tracks 2 and 5
  // give 6, and only when nothing is free above does the search start again at 0. Without track
  // panes the answer is 0.
  for (int16_t n = int16_t(highest + 1); n <= kMaxTrackNumber; ++n)
    if (!shown[n]) return n;
  for (int16_t n = 0; n <= kMaxTrackNumber; ++n)
    if (!shown[n]) return n;
  return -1;
}

bool AddPane(int16_t y, int16_t track, bool keepHeights) {
  if (EditorPaneCount() >= kEditorTrackSlotCount) {
    PlayBeep(kRefusalBeepUnits);
    return false;
  }
  const int16_t zoomed = ZoomedSlot();
  // The zoom ends before y is compared with the panes, because the collapsed ones have no real
  // place. A call refused for its track number below has therefore already ended the zoom.
  if (zoomed >= 0) ToggleSlotZoom(zoomed);
  if (track < 0) track = UnusedPaneTrackNumber();
  if (track < 0 || track > kMaxTrackNumber) {
    PlayBeep(kRefusalBeepUnits);
    return false;
  }
  // The new pane goes below the pane that holds y.
  int16_t index = EditorPaneCount();
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    if (y >= EditorSlotRect(i).top && y < EditorSlotRect(i).bottom) index = int16_t(i + 1);
  }
  // Chosen before the slot is inserted, so that the new pane is not found as one that already
  // shows the track.
  const uint8_t kind = KindForNewPane(track);
  EditorTrackSlot* slots = EditorSlotAt(0);
  if (slots == nullptr) return false;
  InsertSlotAt(slots, index);
  EditorTrackSlot& slot = slots[index];
  slot.trackNumber = uint8_t(track);
  slot.slotKind = kSlotTrack;
  // The pane comes as notes and is switched to its kind below, so that the
  // kind's set-up (a controller lane's controller) runs for it too.
  slot.laneKind = kLaneNotes;
  slot.laneTop = index > 0 ? LaneEnd(int16_t(index - 1)) : EditorPanesTop();
  ++gEditorTrackSlotCount;
  gEditorLaneWindows[index] = CreateLaneWindow(index);
  SelectTrackNumber(track);
  EnsureTrackForNumber();
  if (!keepHeights) DistributePaneHeights();
  // SetGraphicEditorLaneKind is given no slot and works on the current one, so the new pane must
  // be selected first.
  SelectEditorTrackSlot(index);
  SetGraphicEditorLaneKind(kind);
  // The notes kind was only a step on the way, so the pane's previous kind is set to the one it
  // ends up with.
  if (EditorTrackSlot* added = EditorSlotAt(index); added != nullptr) added->previousLaneKind = added->laneKind;
  // One bit for each pane, and only the new one is marked: index 2 gives 4.
  gTrackRowMask = 1u << index;
  UpdateAllLaneScrollBars();
  gEditors.InvalidateGraphicEditor();
  return true;
}

void ClosePane() {
  // The last pane cannot be closed.
  if (EditorPaneCount() <= 1) return;
  const int16_t zoomed = ZoomedSlot();
  if (zoomed >= 0) ToggleSlotZoom(zoomed);
  const int16_t closing = std::clamp<int16_t>(gCurrentEditorTrackSlot, 0, int16_t(EditorPaneCount() - 1));
  EditorTrackSlot* slots = EditorSlotAt(0);
  if (slots == nullptr) return;
  // A copy, since the shift below overwrites the entry.
  const EditorTrackSlot gone = slots[closing];
  // When one other pane shows the track, the track remembers that pane's
  // kind and controller.
  if (gone.slotKind == kSlotTrack) {
    int16_t others = 0, other = -1;
    for (int16_t i = 0; i < EditorPaneCount(); ++i) {
      if (i != closing && slots[i].slotKind == kSlotTrack && slots[i].trackNumber == gone.trackNumber) {
        ++others;
        other = i;
      }
    }
    Track* track = GetTrackByNumber(gone.trackNumber);
    // Only a single remaining pane decides; with none or several the track keeps the kind it had.
    // Tempo, master volume and kLaneKindApplied are not kind values to remember for a track.
    if (others == 1 && track != nullptr && slots[other].laneKind != kLaneKindApplied &&
        slots[other].laneKind != kLaneTempo && slots[other].laneKind != kLaneMasterVolume) {
      track->laneKind = slots[other].laneKind;
    }
  }
  // The window is destroyed while its handle is still in the array; the shift then replaces the
  // handle.
  if (gEditorLaneWindows[closing] != 0) DestroyWindow(gEditorLaneWindows[closing]);
  const int16_t count = EditorPaneCount();
  // The closed pane's height goes to the pane above (to the one below for
  // the first pane).
  const int16_t top = slots[closing].laneTop;
  for (int16_t i = closing; i + 1 < count; ++i) {
    slots[i] = slots[i + 1];
    gEditorLaneWindows[i] = gEditorLaneWindows[i + 1];
  }
  slots[count - 1] = EditorTrackSlot{};
  // The last handle has moved down by one. A copy left here would make LayoutEditorLanes believe
  // that a later pane already had its bar.
  gEditorLaneWindows[count - 1] = 0;
  if (closing == 0) slots[0].laneTop = top;
  --gEditorTrackSlotCount;
  // Drops the bits beyond the panes that are left: with three panes the mask is cut to 7.
  gTrackRowMask &= (1u << EditorPaneCount()) - 1;
  // The closed pane may have been the one that needed the widest column, so the origin can move
  // back to the left.
  ComputeEditorTimeOrigin();
  LayoutEditorLanes();
  // The pane that took the closed one's place becomes current, or the new last pane if there is
  // none.
  SelectEditorTrackSlot(std::min<int16_t>(closing, int16_t(EditorPaneCount() - 1)));
  UpdateAllLaneScrollBars();
  gEditors.InvalidateGraphicEditor();
}

void ToggleSlotZoom(int16_t slot) {
  if (slot < 0 || slot >= EditorPaneCount()) return;
  EditorTrackSlot* slots = EditorSlotAt(0);
  if (slots == nullptr) return;
  // Measured before any top changes, for the scroll correction at the end.
  const Rect before = EditorLaneRect(slot);
  if ((slots[slot].flags & kSlotFlagZoomed) == 0 || IsCollapsed(slots[slot])) {
    for (int16_t i = 0; i < EditorPaneCount(); ++i) {
      // Put aside because the layout overwrites laneTop during a zoom; the other branch brings it
      // back.
      slots[i].savedTop = slots[i].laneTop;
      slots[i].flags = uint8_t(i == slot ? (slots[i].flags | kSlotFlagZoomed) & ~kSlotFlagCollapsed
                                         : slots[i].flags | kSlotFlagZoomed | kSlotFlagCollapsed);
      if (i != slot) slots[i].laneTop = kCollapsedTop;
    }
    slots[slot].laneTop = EditorPanesTop();
  } else {
    for (int16_t i = 0; i < EditorPaneCount(); ++i) {
      slots[i].flags = uint8_t(slots[i].flags & ~(kSlotFlagZoomed | kSlotFlagCollapsed));
      slots[i].laneTop = slots[i].savedTop;
    }
  }
  LayoutEditorLanes();
  // The lane's middle stays where it was: a note lane scrolls up by the
  // pitch rows of half the height it gained.
  const Rect after = EditorLaneRect(slot);
  const int32_t change = (after.bottom - after.top) - (before.bottom - before.top);
  const HWND bar = gEditorLaneWindows[slot];
  if (bar != 0 && slots[slot].laneKind == kLaneNotes) {
    // A lane that grows from 200 to 600 pixels gains 200 above its middle. At 10 pixels a row that
    // is 20 rows, so a value of 50 becomes 30. For a shrinking lane the sign is taken off around
    // the conversion, and the value rises.
    const int32_t half = change / 2;
    const int32_t rows = half < 0 ? -PixelsToSemitones(-half) : PixelsToSemitones(half);
    // Read before the range is updated, because a smaller range can pull the bar's value with it.
    const int32_t value = GetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical);
    UpdateLaneScrollBar(slot);
    SetScrollBarValue(gGraphicEditorWindow, bar, kAxisVertical, std::max<int32_t>(0, value - rows));
  }
  gEditors.InvalidateGraphicEditor();
}

void DistributePaneHeights() {
  const int16_t count = EditorPaneCount();
  if (count <= 0) return;
  const Rect port = EditorPortRect();
  const int16_t first = EditorPanesTop();
  // The lower end is worked out here as well, since the heights are shared out before the layout
  // runs.
  gEditorPanesEnd = std::max<int16_t>(first, int16_t(port.bottom - gScrollBarWidth));
  const int32_t height = gEditorPanesEnd - first;
  for (int16_t i = 0; i < count; ++i) {
    EditorTrackSlot* slot = EditorSlotAt(i);
    if (slot == nullptr) return;
    // Rounded to the nearest pixel.
    slot->laneTop = int16_t(first + (height * i + count / 2) / count);
    slot->flags = uint8_t(slot->flags & ~(kSlotFlagZoomed | kSlotFlagCollapsed));
  }
  LayoutEditorLanes();
  // Only after all panes have been laid out, as centring needs the final lane heights.
  for (int16_t i = 0; i < count; ++i) CentreUsedPitches(i);
}

bool DragSlotHeight(int16_t slot) {
  // The first pane has no boundary above it to move, and during a zoom the tops are not the real
  // ones.
  if (slot <= 0 || slot >= EditorPaneCount() || gGraphicEditorWindow == nullptr || ZoomedSlot() >= 0) return false;
  EditorTrackSlot* slots = EditorSlotAt(0);
  if (slots == nullptr) return false;
  const int16_t top = slots[slot].laneTop;
  // Each of the two panes keeps its header row.
  const int16_t highest = int16_t(slots[slot - 1].laneTop + gLaneHeaderRowHeight);
  const int16_t lowest = int16_t(LaneEnd(slot) - gLaneHeaderRowHeight);
  SetPortToWindow(gGraphicEditorWindow);
  TbRegion* outline = TbRegionNew();
  if (outline == nullptr) return false;
  const Rect boundary{top, 0, int16_t(top + 1), EditorLanesRight()};
  TbRegionSetRect(outline, &boundary);
  const Rect port = EditorPortRect();
  // The outline may travel over all the panes; the limits of the two neighbours are applied to the
  // result afterwards.
  const Rect limit{EditorPanesTop(), 0, gEditorPanesEnd, port.right};
  int16_t dh = 0, dv = 0;
  TrackMouseDrag(outline, &limit, gMousePoint, kOutlineDragUpDown, nullptr, &dh, &dv, 1);
  TbRegionDispose(outline);
  // The cancel value is ruled out before dv is used as a distance. Very small moves count as no
  // drag, and two panes without room for both header rows cannot be clamped.
  if (dv == kOutlineDragCancelled || std::abs(dv) < kSmallestPaneDrag || highest > lowest) return false;
  // From a top of 300 a drag of 500 down with lowest at 460 ends at 460.
  const int16_t moved = std::clamp<int16_t>(int16_t(top + dv), highest, lowest);
  if (moved == top) return false;
  slots[slot].laneTop = moved;
  LayoutEditorLanes();
  UpdateAllLaneScrollBars();
  gEditors.InvalidateGraphicEditor();
  return true;
}

int16_t StoredDrumNameWidth() {
  const Section* section = gCurrentSection;
  if (section == nullptr) return kDefaultDrumNameWidth;
  // The width is stored in two bytes, low one first: 44 and 1 make 300. Anything under the
  // smallest width, zero and negative values included, gives the default.
  const int16_t stored = int16_t(section->drumNameWidthLow | (section->drumNameWidthHigh << 8));
  return stored >= kSmallestStoredDrumNameWidth ? stored : kDefaultDrumNameWidth;
}

void ComputeEditorTimeOrigin() {
  // The widest need of the uncollapsed panes wins, and it is never less than the base, so that a
  // tick has the same x in each pane.
  int16_t origin = kBaseTimeOrigin;
  for (int16_t i = 0; i < EditorPaneCount(); ++i) {
    const EditorTrackSlot* slot = EditorSlotAt(i);
    if (slot == nullptr || IsCollapsed(*slot)) continue;
    if (!IsDrumLaneKind(slot->laneKind)) {
      // A data lane's value labels stand left of it.
      origin = std::max(origin, DrawLaneValueScale(i, true));
      continue;
    }
    origin = std::max(origin, slot->laneKind == kLaneDrumPolyrhythms && slot->slotKind == kSlotTrack
                                  ? DrumPolyHeaderWidth(GetTrackByNumber(slot->trackNumber))
                                  : StoredDrumNameWidth());
  }
  // Only the origin is set and a redraw asked for; the lanes are not laid out here, which is left
  // to the caller.
  if (origin != gEditorTimeOrigin) {
    gEditorTimeOrigin = origin;
    gEditors.InvalidateGraphicEditor();
  }
}

void AssignSlotTrack(int16_t track) {
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot == nullptr || track < 0 || track > kMaxTrackNumber) return;
  // The pane already shows this track, so its lane kind is left alone and it is only redrawn.
  if (slot->slotKind == kSlotTrack && slot->trackNumber == track && slot->laneKind != kLaneTempo) {
    gEditors.InvalidateGraphicEditor();
    return;
  }
  // Done before the slot gets its new number, so that the kind goes to the track being left and
  // comes back when that track is next assigned to a pane.
  if (slot->slotKind == kSlotTrack) {
    Track* before = GetTrackByNumber(slot->trackNumber);
    if (before != nullptr && slot->laneKind < kLaneKindCount && slot->laneKind != kLaneTempo &&
        slot->laneKind != kLaneMasterVolume) {
      before->laneKind = slot->laneKind;
    }
  }
  slot->slotKind = kSlotTrack;
  slot->trackNumber = uint8_t(track);
  if (slot->laneKind == kLaneTempo) slot->laneKind = kLaneNotes;
  SelectTrackNumber(track);
  EnsureTrackForNumber();
  // Looked up only after EnsureTrackForNumber has run for the selected number. The pane then takes
  // the kind this track remembers, not that of the track before.
  const Track* chosen = GetTrackByNumber(track);
  SetGraphicEditorLaneKind(chosen != nullptr ? chosen->laneKind : kLaneNotes);
  gTrackRowMask = 1u << gCurrentEditorTrackSlot;
  gEditors.InvalidateGraphicEditor();
}

void OpenEditorOnTrack(int16_t track) {
  if (EditorPaneCount() == 0) {
    AddPane(EditorPanesTop(), track, false);
  } else {
    int16_t shown = -1;
    // Stops at the first pane that shows the track, so with several of them the uppermost is
    // selected.
    for (int16_t i = 0; i < EditorPaneCount() && shown < 0; ++i) {
      const EditorTrackSlot* slot = EditorSlotAt(i);
      if (slot != nullptr && slot->slotKind == kSlotTrack && slot->trackNumber == track) shown = i;
    }
    if (shown >= 0) {
      SelectEditorTrackSlot(shown);
      gTrackRowMask = 1u << shown;
    } else {
      // No pane shows the track, so the current one is turned over to it and the number of panes
      // stays the same.
      AssignSlotTrack(track);
    }
  }
  // The origin comes first and the bar ranges after the layout, since they depend on the heights
  // it sets.
  ComputeEditorTimeOrigin();
  LayoutEditorLanes();
  UpdateAllLaneScrollBars();
  UpdateTimeRuler();
  gEditors.InvalidateGraphicEditor();
}
