#include "commands/section_events.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "core/user_feedback.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/midi_bytes.h"
#include "model/section_lifecycle.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kUndoKindGetSectionEvents = 35;

const Section* SectionOf(Handle block) { return static_cast<const Section*>(TbHandleDeref(block)); }

void SetUndoKindGetSectionEvents() { SetCurrentUndoKind(kUndoKindGetSectionEvents); }

// The current track's subsection events at the time with the reference
// word: fewer after an expansion means the one expanded was replaced.
int32_t CountSubsectionEventsAt(int32_t time, uint16_t referenceWord) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return 0;
  int32_t count = 0;
  for (TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, time);
       e != nullptr && EventHeadInBlock(e, block.end) && e->time == time;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    if ((e->status & kStatusKindMask) == kEventKindSubsection &&
        reinterpret_cast<const SubsectionEvent*>(e)->referenceWord == referenceWord)
      ++count;
    e = EventAfter(e, length);
  }
  return count;
}

// The played section's markers of ticks 1 to `length` added to the current
// section from `destination` on; the current section's own markers stay.
OSErr CopySectionMarkers(const Section* played, int32_t length, int32_t destination) {
  const Handle list = played->markerList;
  if (list == 0) return noErr;
  const MarkerListScan scan = ScanMarkerList(list);
  // Copied out first: inserting may move memory.
  std::vector<Marker> copied;
  for (int32_t n = 0; n < scan.markers; ++n) {
    const int32_t offset = MarkerOffsetInList(list, scan, n);
    const auto* block = static_cast<const uint8_t*>(TbHandleDeref(list));
    const int32_t size = MarkerSizeInBlock(block, TbHandleSize(list), offset);
    if (offset < 0 || size <= 0) break;
    Marker marker{};
    std::memcpy(&marker, block + offset, std::min<size_t>(size_t(size), sizeof marker));
    if (marker.time < 1 || marker.time > length) continue;
    marker.time = destination + marker.time - 1;
    // A full-form marker takes its real time again from the new tick (the
    // short form has none: its name starts there).
    if (marker.kind != kMarkerKindShort) marker.realTime = 0;
    copied.push_back(marker);
  }
  for (const Marker& marker : copied) {
    if (const OSErr status = InsertMarker(&marker, nullptr, -1); status != noErr) return status;
  }
  return noErr;
}

}  // namespace

const Section* SubsectionEventPlayedSection(uint16_t referenceWord) {
  const int32_t index = referenceWord / kSubsectionReferenceScale;
  if (index >= gCurrentTrack->subsectionRefCount) return nullptr;
  const Handle block = TrackSubsectionRef(gCurrentTrack, index)->section;
  if (block == 0) return nullptr;
  const Section* section = SectionOf(block);
  if ((section->sectionFlags & kSectionIsSubsection) != 0) {
    int32_t slot = -1;
    const Handle linked = FindSectionByNumber(section->sectionNumber, &slot, false);
    if (linked == 0) return nullptr;
    section = SectionOf(linked);
  }
  return section;
}

ConstStringPtr GetSubsectionEventName(uint16_t referenceWord) {
  const Section* section = SubsectionEventPlayedSection(referenceWord);
  return NameOrDefault(section != nullptr ? section->name : nullptr);
}

OSErr GetSectionEvents(int32_t length, int32_t destination, uint16_t referenceWord) {
  const Section* played = SubsectionEventPlayedSection(referenceWord);
  if (played == nullptr || length <= 0) return noErr;
  // Taken first: the played section's list is another block, but the puts
  // below may move memory.
  std::vector<ConductorEvent> copied;
  for (const ConductorEvent* e = GetConductorList(played); e->type != kConductorEnd; ++e) {
    if (e->time >= 1 && e->time <= length) copied.push_back(*e);
  }
  const int32_t savedStart = gConductorEditStart, savedEnd = gConductorEditEnd;
  gConductorEditStart = destination;
  gConductorEditEnd = destination + length - 1;
  for (uint8_t type = kConductorTimeSignature; type <= kConductorMasterVolume; ++type)
    DeleteConductorEventsInRange(type);
  gConductorEditStart = savedStart;
  gConductorEditEnd = savedEnd;
  for (const ConductorEvent& e : copied) {
    if (const OSErr status = PutConductorEvent(destination + e.time - 1, &e); status != noErr) return status;
  }
  return CopySectionMarkers(played, length, destination);
}

void GetSectionEventsCommand() {
  if (!RequireTimeSelection()) return;
  if (RunUndoable(SetUndoKindGetSectionEvents) == 0) return;
  SeekSelectionStart();
  gUserFeedback.AdvanceBusyCursor();
  while (gCurrentEvent != nullptr) {
    const EventBlock block = CurrentTrackEventBlock();
    if (!EventHeadInBlock(gCurrentEvent, block.end) || gCurrentEvent->time == 0 ||
        gCurrentEvent->time >= gSelectionEndTick)
      break;
    if (SplitEventStatus(gCurrentEvent) != 0 && gEventKind == kEventKindSubsection) {
      const auto* placement = reinterpret_cast<const SubsectionEvent*>(gCurrentEvent);
      const ptrdiff_t offset = reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start;
      const uint16_t referenceWord = placement->referenceWord;
      const int32_t time = placement->time;
      const int32_t alike = CountSubsectionEventsAt(time, referenceWord);
      const int32_t placedLength = SubsectionEventLength(gCurrentEvent);
      // The section's meters and tempos come first, while the subsection
      // event that names the section is still in the track.
      if (GetSectionEvents(placedLength, time, referenceWord) != noErr) break;
      ExpandSubsectionEvent(referenceWord, time, placedLength);
      gUserFeedback.AnimateBusyCursor();
      // The list may have moved or grown: the walk goes on from the same
      // place in it. A subsection event that was replaced leaves the next
      // event there, which is looked at in turn rather than stepped over.
      const EventBlock moved = CurrentTrackEventBlock();
      if (moved.start == nullptr || offset >= moved.end - moved.start) break;
      gCurrentEvent = reinterpret_cast<TrackEvent*>(moved.start + offset);
      if (!EventHeadInBlock(gCurrentEvent, moved.end) || gCurrentEvent->time == 0) break;
      if (CountSubsectionEventsAt(time, referenceWord) < alike) continue;
    }
    const int32_t length = CheckedEventLength(gCurrentEvent, CurrentTrackEventBlock().end);
    if (length <= 0) break;
    gCurrentEvent = EventAfter(gCurrentEvent, length);
  }
  UpdateSectionEndBar();
  gEditors.RedrawTrackViews(false);
}

void ReverseTrackEventsInRange(int32_t start, int32_t end) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  for (TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, start);
       e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0 && e->time < end;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    gCurrentEvent = e;
    const int32_t time = SplitEventStatus(e);
    if (gEventKind != kEventKindSubsection && time >= start && gEventWalkFilter2()) {
      const int32_t farEdge = gEventKind == kEventKindNote
                                  ? std::min(time + int32_t(reinterpret_cast<const NoteEvent*>(e)->duration), end)
                                  : time;
      InitEventTemplate(e, start + end - farEdge);
    }
    e = EventAfter(e, length);
  }
  SortTrackEvents(gCurrentTrack->eventList);
}
