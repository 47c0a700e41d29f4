// Building the tracks' event summaries. One build runs at a time; the block
// starts with room for about 200 spans and grows in steps, then is trimmed.
#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/track_names.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "platform/text.h"
#include "ui/window_size_limits.h"
#include "windows/track_overviews.h"
#include "windows/tracks_window.h"

namespace {

constexpr int32_t kFirstCapacity = 2020;
constexpr int32_t kGrowthStep = 500;
constexpr int32_t kEntrySize = int32_t(sizeof(TrackSummaryEntry));
// Every span is at least this wide, so that a lone event shows.
constexpr int32_t kLeastSpanWidth = 2;

constexpr int16_t kMiscBadTrackData = 53;
constexpr int16_t kListEventsList = 141, kListEventsTrack = 22;

struct SummaryBuild {
  Handle block = 0;
  int32_t used = 0;      // offset of the last entry, 0 before the first
  int32_t capacity = 0;
};
SummaryBuild gBuild;

TrackSummaryEntry* EntryAt(int32_t offset) {
  return reinterpret_cast<TrackSummaryEntry*>(static_cast<uint8_t*>(TbHandleDeref(gBuild.block)) + offset);
}

bool IsNoteOrSubsectionKind(uint8_t kind) { return kind == kSummaryKindNote || kind == kSummaryKindSubsection; }

// "Track#" number ":" name, then what was found.
void ReportBadTrackData() {
  uint8_t text[256];
  uint8_t part[256];
  TbStringListGet(text, kListEventsList, kListEventsTrack);
  TbNumberToString(gCurrentTrack->number + 1, part);
  AppendPString(text, part);
  static constexpr uint8_t kColon[] = {1, ':'};
  AppendPString(text, kColon);
  AppendPString(text, GetTrackNamePString());
  TbStringListGet(part, kMiscStringList, kMiscBadTrackData);
  AppendPString(text, part);
  ReportErrorText(kMsgEventDataDamaged, text);
}

// The record at offset breaks the list: it becomes the end record and the
// list ends there. The clock thread may be walking this list, so the change
// is bracketed like any edit of a playing track.
void CutEventListAt(int32_t offset) {
  const Handle list = gCurrentTrack->eventList;
  BeginTrackEdit();
  if (SetHandleSizeChecked(list, offset + kEventEndRecordSize) == noErr) {
    std::memset(static_cast<uint8_t*>(TbHandleDeref(list)) + offset, 0, kEventEndRecordSize);
  } else {
    // Too little memory to add room for a whole end record: the list ends at
    // the bad record anyway, which a zero time marks as the end.
    std::memset(static_cast<uint8_t*>(TbHandleDeref(list)) + offset, 0, sizeof(TrackEvent::time));
  }
  EndTrackEdit();
  gCurrentTrack->eventBytes = GetTrackEventBytes();
  gEditors.MarkEditorSlotsDirty();
  gDocumentDirty = 1;
}

// The summary's kind of the record, or -1 for a record the overview passes
// over. A record is broken when it does not fit the block or is a note
// without its marker, which every backward step relies on.
int32_t SummaryKindOf(const TrackEvent* e, int32_t length, bool* broken) {
  *broken = length == 0;
  if (*broken) return -1;
  switch (gEventKind) {
    case kEventKindNote:
      *broken = reinterpret_cast<const NoteEvent*>(e)->marker != kEventLongMarker;
      return *broken ? -1 : kSummaryKindNote;
    case kEventKindSubsection:
      return kSummaryKindSubsection;
    case kEventKindSysex:
      return kSummaryKindSysex;
    case kEventKindPolyPressure:
    case kEventKindController:
    case kEventKindProgram:
    case kEventKindChannelPressure:
    case kEventKindPitchBend:
      return kSummaryKindOther;
    default:
      return -1;
  }
}

// The tick where the current (subsection) event ends: its time plus its
// 24-bit length.
int32_t GetCurrentEventEndTime() { return gCurrentEvent->time + SubsectionEventLength(gCurrentEvent); }

// Adds every event's span; the status of the first failed growth. A broken
// record ends the list where it stood (*cut set).
OSErr SummariseEvents(bool* cut) {
  const EventBlock block = CurrentTrackEventBlock();
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end)) {
    gCurrentEvent = e;
    const int32_t time = SplitEventStatus(e);
    if (time == 0) break;
    const int32_t length = CheckedEventLength(e, block.end);
    bool broken = false;
    const int32_t kind = SummaryKindOf(e, length, &broken);
    if (broken) {
      CutEventListAt(int32_t(reinterpret_cast<uint8_t*>(e) - block.start));
      *cut = true;
      return noErr;
    }
    if (kind >= 0) {
      int32_t end = time;
      if (kind == kSummaryKindNote) end = time + reinterpret_cast<const NoteEvent*>(e)->duration;
      if (kind == kSummaryKindSubsection) end = GetCurrentEventEndTime();
      if (OSErr err = AddSummarySpan(time, end, uint8_t(kind)); err != noErr) return err;
    }
    e = EventAfter(e, length);
  }
  return noErr;
}

}  // namespace

OSErr AddSummarySpan(int32_t startTick, int32_t endTick, uint8_t kind) {
  if (gBuild.block == 0) return kErrParam;  // no build under way
  int32_t s = startTick >> gTracksZoomShift;
  int32_t e = endTick >> gTracksZoomShift;
  if (s == e) e = s + kLeastSpanWidth;
  if (gBuild.used > 0 && s <= EntryAt(gBuild.used)->end) {
    const int32_t lastEnd = EntryAt(gBuild.used)->end;
    int32_t offset = gBuild.used;
    for (; offset > 0; offset -= kEntrySize) {
      TrackSummaryEntry* entry = EntryAt(offset);
      if (entry->end < s) break;
      if (entry->kind == kind) {
        if (e > entry->end) entry->end = e;
        return noErr;
      }
    }
    // Notes and subsections that start under spans of other kinds begin
    // where those end, so that what they cover stays in sight; never past
    // their own end.
    if (offset == 0 && IsNoteOrSubsectionKind(kind)) s = std::min(lastEnd, e);
  }
  if (gBuild.used + 2 * kEntrySize > gBuild.capacity) {
    const OSErr err = SetHandleSizeChecked(gBuild.block, gBuild.capacity + kGrowthStep);
    if (err != noErr) return err;
    gBuild.capacity += kGrowthStep;
  }
  gBuild.used += kEntrySize;
  *EntryAt(gBuild.used) = TrackSummaryEntry{s, e, kind, 0};
  return noErr;
}

void BuildTrackEventSummary() {
  DisposeTrackSummary();
  if (TracksRowHeight() >= kNoteOverviewRowHeight || gCurrentTrack->eventList == 0) return;
  gBuild = SummaryBuild{NewHandleChecked(kFirstCapacity), 0, kFirstCapacity};
  if (gBuild.block == 0) {
    gWalkAbort = 1;
    return;
  }
  TrackEvent* const savedEvent = gCurrentEvent;
  const uint8_t savedKind = gEventKind, savedChannel = gEventChannel;
  // Playback may hold the list locked: its state comes back as it was.
  const Handle list = gCurrentTrack->eventList;
  const uint8_t listState = TbHandleStateGet(list);
  TbHandleLock(list);
  bool cut = false;
  const OSErr err = SummariseEvents(&cut);
  TbHandleStateSet(list, listState);
  if (err != noErr) {
    TbHandleDispose(gBuild.block);
    gWalkAbort = 1;
  } else {
    SetHandleSizeChecked(gBuild.block, gBuild.used + kEntrySize);
    std::memcpy(TbHandleDeref(gBuild.block), &gBuild.used, sizeof gBuild.used);
    gCurrentTrack->eventSummary = gBuild.block;
  }
  gBuild = SummaryBuild{};
  gCurrentEvent = savedEvent;
  gEventKind = savedKind;
  gEventChannel = savedChannel;
  // Told once the list is whole again and the build is over: the message
  // waits for the user while the program goes on serving.
  if (cut) ReportBadTrackData();
}

void DisposeTrackSummary() { gCurrentTrack->eventSummary = Disposed(gCurrentTrack->eventSummary); }

namespace {

// Every track, whatever stop flag an earlier walk left behind; the caller
// finds the flag as it was.
void ForEveryTrack(TrackWalkFn fn) {
  const uint8_t savedAbort = gWalkAbort;
  gWalkAbort = 0;
  ForEachTrack(fn, nullptr);
  gWalkAbort = savedAbort;
}

}  // namespace

void DisposeAllTrackSummaries() {
  ForEveryTrack([](void*) { DisposeTrackSummary(); });
}

void RebuildAllTrackSummaries() {
  DisposeAllTrackSummaries();
  ForEveryTrack([](void*) { BuildTrackEventSummary(); });
}
