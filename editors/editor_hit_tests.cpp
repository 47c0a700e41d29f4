// Hit testing in the graphic editor. A lane's events are walked backwards
// from the last one that starts at the mouse, so that of overlapping notes
// the one drawn last (on top) is found first.
#include "editors/editor_hit_tests.h"

#include <algorithm>

#include "editors/drum_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/event_dialog_hooks.h"
#include "editors/lane_kinds.h"
#include "editors/loop_brackets.h"
#include "editors/note_lanes.h"
#include "editors/pitch_grid.h"
#include "editors/slot_header.h"
#include "editors/subsection_blocks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/section.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/windows_hooks.h"
#include "platform/draw/rect.h"
#include "ui/colour_schemes.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

// The walk starts at the time a little right of the mouse: a note whose
// velocity stalk reaches left to the pointer still counts.
constexpr int16_t kWalkStartPixels = kVelocityStalkWidth / 2;
// A note's bar is not drawn further left than this beyond the origin.
constexpr int16_t kNoteLeftOverhang = 2;

bool CustomScrollBars() { return (GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars) != 0; }

// The note's answer at the point: on its bar, on its velocity stalk, or
// nothing.
int16_t HitNote(const NoteLaneView& view, const NoteEvent* note, const uint8_t* blockEnd, Point where,
              uint16_t mask) {
  Rect bar = NoteRect(view, note, NoteDuration(note, blockEnd));
  bar.left = std::max<int16_t>(bar.left, int16_t(gEditorTimeOrigin - kNoteLeftOverhang));
  const int16_t noteLeft = bar.left;
  // The bar as it is drawn: a pixel more at the left, one (two with the
  // custom scroll bars) more at the bottom; the test leaves out that pixel
  // at the left and one at the bottom.
  bar.left = int16_t(bar.left - 1);
  bar.bottom = int16_t(bar.bottom + (CustomScrollBars() ? 2 : 1));
  const Rect tested{bar.top, int16_t(bar.left + 1), int16_t(bar.bottom - 1), bar.right};
  if (TbPointInRect(where, &tested)) return kLaneHitNote;
  if ((mask & kHitVelocityStalks) == 0) return kLaneHitNothing;
  const Rect stalk{int16_t(bar.top - kVelocityStalkHeight), int16_t(noteLeft - kVelocityStalkWidth / 2), bar.top,
                   int16_t(noteLeft + kVelocityStalkWidth / 2)};
  return TbPointInRect(where, &stalk) ? kLaneHitVelocityStalk : kLaneHitNothing;
}

bool IsPassedOver(uint8_t kind) {
  return kind == kEventKindController || kind == kEventKindProgram || kind == kEventKindChannelPressure ||
         kind == kEventKindPitchBend || kind == kEventKindPolyPressure;
}

// A pressed SysEx mark opens the event's editor; what it changed shows in
// every view of the track.
void OpenSysExMarkEditor(const EventBlock& block, TrackEvent* event) {
  gCurrentEvent = event;
  if (gEventDialogs.RunSysExEditDialog == nullptr) return;
  gEventDialogs.RunSysExEditDialog(int32_t(reinterpret_cast<uint8_t*>(event) - block.start));
  ForgetFirstVisibleEvents();
  gEditors.InvalidateGraphicEditor();
  gWindows.InvalidateTracksWindow();
}

}  // namespace

int16_t HitTestLaneEvents(uint16_t mask, int16_t* value) {
  const int16_t slot = gCurrentEditorTrackSlot;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  const Rect lane = EditorLaneRect(slot);
  const Point where = gMousePoint;
  // The pane's whole width counts: a note's bar may reach left of the
  // origin by a little.
  const Rect area{lane.top, int16_t(gEditorTimeOrigin - kNoteLeftOverhang), lane.bottom, lane.right};
  if (!TbPointInRect(where, &area)) return kLaneHitNothing;
  if (IsDrumLaneKind(entry.laneKind)) mask &= uint16_t(~kHitSubsections);
  const Track* track = entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
  int16_t result = kLaneHitNothing;
  if (track != nullptr && track->eventList != 0 && (mask & kHitNotes) != 0) {
    // A drum pane shows its notes as strikes on their drums' rows.
    if (IsDrumLaneKind(entry.laneKind)) {
      TrackEvent* strike = HitDrumStrike(slot, where);
      if (strike != nullptr) gCurrentEvent = strike;
      return strike != nullptr ? kLaneHitNote : kLaneHitNothing;
    }
    const EventBlock block = EventBlockOf(track->eventList);
    const int32_t tick = EditorXToClocks(where.h + kWalkStartPixels, false) + 1;
    auto* list = reinterpret_cast<TrackEvent*>(block.start);
    TrackEvent* after = list != nullptr ? FindEventAtOrAfter(list, block.end, tick) : nullptr;
    NoteLaneView view;
    view.area = lane;
    view.axisTop = PitchAxisTop(lane.top, NotePaneFirstRow(slot));
    for (TrackEvent* event = after != nullptr ? PreviousEventStart(block.start, reinterpret_cast<uint8_t*>(after))
                                              : nullptr;
         event != nullptr; event = PreviousEventStart(block.start, reinterpret_cast<uint8_t*>(event))) {
      const uint8_t kind = event->status & 0xF0;
      if (kind == kEventKindNote) {
        result = HitNote(view, reinterpret_cast<const NoteEvent*>(event), block.end, where, mask);
        if (result != kLaneHitNothing) {
          gCurrentEvent = event;
          break;
        }
        continue;
      }
      if (kind == kEventKindSubsection && (mask & kHitSubsections) != 0) {
        TrackEvent* kept = gCurrentEvent;
        gCurrentEvent = event;
        const int16_t part = HitSubsectionBlock(where.h, (mask & kHitRunsBlockDrag) != 0);
        if (part != kBlockMissed) {
          if (value != nullptr) *value = part;
          result = kLaneHitSubsection;
          break;
        }
        gCurrentEvent = kept;
        continue;
      }
      if (kind == kEventKindSysex && (mask & kHitSysexMarks) != 0 && SysexMarksShown()) {
        const Rect mark = SysExMarkRect(lane, int16_t(TickX(event->time)));
        if (!TbPointInRect(where, &mark)) continue;
        OpenSysExMarkEditor(block, event);
        result = kLaneHitSysex;
        break;
      }
      if (kind == kEventKindSysex || kind == kEventKindSubsection || IsPassedOver(kind)) continue;
      // A record of no known kind: where the painters start may be stale.
      ForgetFirstVisibleEvents();
      break;
    }
  }
  // A loop bracket, when no event was hit: its loop goes to *value.
  if (result == kLaneHitNothing && (mask & kHitLoopBrackets) != 0) {
    const int32_t loop = HitTrackLoopBracket(slot, where);
    if (loop >= 0) {
      if (value != nullptr) *value = int16_t(loop);
      result = kLaneHitLoopBracket;
    }
  }
  return result;
}

int16_t HitTestEditorTracks(int16_t* slot) {
  // The header's parts in the order they are tried.
  static constexpr int16_t kHeaderParts[] = {kPaneSelectBox,   kPaneCloseBox,    kPaneTrackPopup, kPaneViewPopup,
                                             kPaneOutputPopup, kPaneRecordButton,   kPaneMuteButton,  kPaneSoloButton,
                                             kPaneLoopButton,   kPaneMeasuresBox, kPanePluginBox};
  // The top of a header row belongs to the boundary above it.
  constexpr int16_t kBoundaryRows = 2;
  const Point where = gMousePoint;
  const int16_t count = std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount);
  for (int16_t pane = 0; pane < count; ++pane) {
    const EditorTrackSlot entry = EditorSlotEntry(pane);
    if ((entry.flags & kSlotFlagNoHitTest) != 0) continue;
    const Rect bounds = EditorSlotRect(pane);
    if (where.v < bounds.top || where.v >= bounds.bottom) continue;
    *slot = pane;
    Rect heading = HeaderRowRect(pane);
    heading.top = int16_t(heading.top + kBoundaryRows);
    if (TbPointInRect(where, &heading)) {
      for (const int16_t part : kHeaderParts) {
        Rect box;
        if (GetHeaderPartRect(pane, part, &box) && TbPointInRect(where, &box)) return part;
      }
      return kPaneHeaderStrip;
    }
    const bool onDrumEdge = where.h >= gEditorTimeOrigin - kDrumNameEdgeWidth && where.h < gEditorTimeOrigin;
    return IsDrumLaneKind(entry.laneKind) && onDrumEdge ? kPaneDrumNameEdge : kPaneInside;
  }
  return kPaneNone;
}
