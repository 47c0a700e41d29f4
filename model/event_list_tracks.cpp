// Event-list operations that involve the track around the list: creating
// the list, inserting subsection records, preparing a track for playback.
#include <cstring>

#include "core/memory_helpers.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "model/section_blocks.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

// Gives the current track an event list, empties it, adds subsection records and readies the track
// for playback. Everything works on gCurrentTrack; only creation appends a track when none is
// current. The handle and eventBytes must agree, so creating and clearing set both to one end
// record. New records are built in the shared gEventTemplate and copied in by time. Creation
// during play runs the playback preparation too, so that the new list is locked like the others.
OSErr CreateTrackEventList() {
  if (!HasCurrentTrack() && !AppendEmptyTrack()) return kErrMemFull;
  RegisterTrackNumber(nullptr);
  if (gCurrentTrack->eventList != 0) return noErr;
  const Handle list = NewHandleChecked(kEventEndRecordSize);
  if (list == 0) {
    ReportMemoryError();
    return gAllocStatus;
  }
  AttachEventList(list);
  if (IsSectionInPlay()) {
    PrepareTrackForPlay();
    // Must follow PrepareTrackForPlay, which points both play pointers at the new list's first
    // record; here they end up null.
    StoreRunTimePointer(gCurrentTrack->playPointer, nullptr);
    StoreRunTimePointer(gCurrentTrack->playPointer2, nullptr);
  }
  gCurrentTrack->eventBytes = kEventEndRecordSize;
  gWindows.InvalidateTracksWindow();
  gWindows.BuildTrackEventSummary();
  return noErr;
}

OSErr ClearCurrentTrackEvents() {
  const Handle list = gCurrentTrack->eventList;
  if (list == 0) return noErr;
  // On failure the contents and eventBytes are still untouched.
  const OSErr status = SetHandleSizeChecked(list, kEventEndRecordSize);
  if (status != noErr) return status;
  // A record with time 0 ends the list for code that walks it.
  std::memset(TbHandleDeref(list), 0, kEventEndRecordSize);
  gCurrentTrack->eventBytes = kEventEndRecordSize;
  return noErr;
}

OSErr InsertSubsectionEvent(int32_t referenceIndex, int32_t startTick, int32_t endTick, int32_t value) {
  const OSErr status = GrowTrackEvents(kLongEventSize);
  if (status != noErr) return status;
  // An empty or reversed span still gets a length of one tick.
  const int32_t length = endTick - startTick > 1 ? endTick - startTick : 1;
  auto* record = reinterpret_cast<SubsectionEvent*>(&gEventTemplate);
  record->time = startTick;
  record->flags = 0;
  record->status = kEventKindSubsection;
  // Stored times 4, so index 3 becomes 12 and readers divide by 4. The index must stay below 16384
  // to fit the word.
  record->referenceWord = uint16_t(referenceIndex * 4);
  record->valueLow = uint8_t(value);
  // The length is split over 24 bits: 70000 (0x11170) gives 1 here and 0x1170 in lengthLow.
  record->lengthHigh = uint8_t(length >> 16);
  record->valueHigh = uint8_t(value >> 8);
  record->marker = kEventLongMarker;
  record->lengthLow = uint16_t(length);
  // In time order: after the records already at the start tick.
  const OSErr inserted = InsertTemplateEvent(startTick);
  if (inserted != noErr) return inserted;
  ShrinkTrackEndIfPast(endTick);
  gEditors.MarkEditorSlotsDirty();
  gEditors.RedrawTrackViews(true);
  gDocumentDirty = 1;
  return noErr;
}

void PrepareTrackForPlay() {
  Track* t = gCurrentTrack;
  // The play pointers hold raw addresses, so the list has to stay locked after this returns.
  void* first = t->eventList ? TbHandleLock(t->eventList) : nullptr;
  StoreRunTimePointer(t->playPointer, first);
  StoreRunTimePointer(t->playPointer2, first);
  if (t->loopRecord) {
    TbHandleLock(t->loopRecord);
    const LoopRecordView loops = ViewLoopRecord(t->loopRecord);
    // A track end of 0 counts as not set and takes the track's own end.
    if (loops.header != nullptr && loops.header->trackEnd == 0) loops.header->trackEnd = t->endTick;
  }
  AssignTrackOutputs();
  // Read again so that the flags go to the track that is current after the outputs were assigned.
  t = gCurrentTrack;
  t->stateFlags = uint8_t((t->stateFlags & ~kTrackStateLoopPlays) |
                          ((t->playFlags & kTrackNeverAudible) ? 0 : kTrackStateLoopPlays));
  if (t->drumSet) TbHandleLock(t->drumSet);
}
