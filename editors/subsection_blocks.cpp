#include "editors/subsection_blocks.h"

#include <algorithm>
#include <cstdint>

#include "audio/graph/graph_builders.h"
#include "audio/streams/subsection_play.h"
#include "editors/editor_clicks.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/event_dialog_hooks.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/note_drags.h"
#include "editors/note_lanes.h"
#include "editors/position_readout.h"
#include "editors/tool_drag.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/event_list_sort.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/subsection_refs.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// What the undoable block changes apply (they take no arguments): the
// block's offset in the list, its new start, length and bar offset.
int32_t gBlockOffset = 0;
int32_t gBlockTime = 0, gBlockLength = 0, gBlockBarOffset = 0;
// The section the block places.
Handle gBlockSubsection = 0;

SubsectionEvent* BlockRecord() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || gBlockOffset < 0 || block.start + gBlockOffset + kLongEventSize > block.end)
    return nullptr;
  return reinterpret_cast<SubsectionEvent*>(block.start + gBlockOffset);
}

bool TakeBlock() {
  if (gCurrentTrack == nullptr || gCurrentEvent == nullptr) return false;
  if ((gCurrentEvent->status & kStatusKindMask) != kEventKindSubsection) return false;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return false;
  gBlockOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  const auto* record = reinterpret_cast<const SubsectionEvent*>(gCurrentEvent);
  gBlockTime = record->time;
  gBlockLength = SubsectionEventLength(gCurrentEvent);
  gBlockBarOffset = SubsectionEventBarOffset(record);
  gBlockSubsection = SubsectionEventHandle(gCurrentTrack, record);
  return BlockRecord() != nullptr;
}

// The block's record takes the new start, length and bar offset; a moved
// start puts it in its place by time.
void ApplyBlockChange() {
  EditCurrentTrackList([] {
    SubsectionEvent* record = BlockRecord();
    if (record == nullptr) return;
    const bool moved = record->time != gBlockTime;
    record->time = gBlockTime;
    record->valueLow = uint8_t(gBlockBarOffset & 0xFF);
    record->valueHigh = uint8_t((gBlockBarOffset >> 8) & 0xFF);
    SetSubsectionEventLength(record, gBlockLength);
    if (moved) {
      SortTrackEvents(gCurrentTrack->eventList);
      ForgetEventListIndex(gCurrentTrack->eventList);
    }
  });
  ForgetFirstVisibleEvents();
  gEditors.MarkEditorSlotsDirty();
}

void ApplyBlockMove() {
  SetCurrentUndoKind(kUndoKindDrag);
  ApplyBlockChange();
}

void ApplyBlockResize() {
  SetCurrentUndoKind(kUndoKindGrow);
  ApplyBlockChange();
}

OSErr CommitBlock(void (*apply)()) {
  if (RunUndoableCurrentTrack(apply) == 0) return kErrMemFull;
  RecalcTrackEndUnderEngineLock();
  // The engine fixed where the subsection's audio plays when it started:
  // a playing one follows its block.
  if (SubsectionLinkedToEngine(gBlockSubsection)) ResyncSubsectionStreams();
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

// Clocks in one bar of the subsection's own meter (the song's when the
// block's subsection is missing).
int32_t SubsectionBarClocks(const SubsectionEvent* record) {
  const Section* own = SubsectionEventSection(gCurrentTrack, record);
  const Section* meter = own != nullptr ? own : gCurrentSection;
  if (meter == nullptr) return 0;
  return int32_t(meter->defaultBeatsPerBar) * int32_t(meter->defaultClocksPerBeat);
}

}  // namespace

int16_t HitSubsectionBlock(int16_t x, bool click) {
  if (gCurrentEvent == nullptr || (gCurrentEvent->status & kStatusKindMask) != kEventKindSubsection)
    return kBlockMissed;
  const Rect lane = EditorLaneRect(gCurrentEditorTrackSlot);
  const int16_t y = gMousePoint.v;
  if (y < lane.top || y >= std::min<int32_t>(lane.top + kSubsectionRowHeight, lane.bottom)) return kBlockMissed;
  const int32_t left = TickX(gCurrentEvent->time);
  const int32_t right = TickX(gCurrentEvent->time + SubsectionEventLength(gCurrentEvent));
  int16_t part = kBlockMissed;
  if (x >= left && x <= left + kBlockStartZone)
    part = kBlockStartEdge;
  else if (x >= right - kBlockEndZoneBefore && x <= right + kBlockEndZoneAfter)
    part = kBlockEndEdge;
  else if (x > left && x < right)
    part = kBlockBody;
  if (click && part == kBlockBody) DragSubsectionBlock(EditorPressIsDoubleClick());
  if (click && (part == kBlockStartEdge || part == kBlockEndEdge)) ResizeSubsectionBlock(part);
  return part;
}

OSErr DragSubsectionBlock(bool doubleClick) {
  if (!TakeBlock()) return kErrParam;
  if (doubleClick) {
    if (gEventDialogs.RunSubsectionEventDialog != nullptr) gEventDialogs.RunSubsectionEventDialog(gBlockOffset);
    RedrawEditor();
    return noErr;
  }
  const int16_t startX = gMousePoint.h;  // the press
  const int32_t grab = EditorXToClocks(startX, true) - gBlockTime;
  int32_t time = gBlockTime;
  bool held = true;
  while (held) {
    held = IsMouseButtonStillDown();
    if (EscapePressed()) return kErrDragCancelled;
    UpdateMousePosition();
    // The block's start follows the pointer on the grid, in time only.
    const int32_t now = std::max(
        1, SnapEditorTime(EditorXToClocks(gMousePoint.h, true) - grab, true));
    if (now != time) DrawReadoutField(now, kReadoutNoPitch, 0, kReadoutNoValue, true);
    time = now;
    if (held) held = HoldButtonForTicks(1);
  }
  if (time == gBlockTime) return noErr;
  gBlockTime = time;
  return CommitBlock(ApplyBlockMove);
}

OSErr ResizeSubsectionBlock(int16_t edge) {
  if (!TakeBlock()) return kErrParam;
  int32_t change = 0;
  const OSErr status = DragNoteEdge(&change, edge == kBlockStartEdge ? kNoteStartEdge : kNoteEndEdge);
  if (status != noErr || change == 0) return status;
  if (edge == kBlockEndEdge) {
    gBlockLength = std::clamp(gBlockLength + change, 1, kLongestSubsectionLength);
    return CommitBlock(ApplyBlockResize);
  }
  // The start moves by whole bars of the subsection's meter, and the part
  // of the subsection it plays moves with it: never before its start,
  // never past the block's end.
  const auto* record = reinterpret_cast<const SubsectionEvent*>(gCurrentEvent);
  const int32_t bar = SubsectionBarClocks(record);
  if (bar <= 0) return noErr;
  const int32_t half = bar / 2;
  int32_t bars = change >= 0 ? (change + half) / bar : -((-change + half) / bar);
  bars = std::max(bars, -gBlockBarOffset);
  bars = std::min(bars, (gBlockLength - 1) / bar);
  bars = std::min(bars, int32_t(UINT16_MAX) - gBlockBarOffset);
  bars = std::max(bars, -((gBlockTime - 1) / bar));  // not before the song's first clock
  if (bars == 0) return noErr;
  gBlockTime += bars * bar;
  gBlockLength -= bars * bar;
  gBlockBarOffset += bars;
  return CommitBlock(ApplyBlockResize);
}
