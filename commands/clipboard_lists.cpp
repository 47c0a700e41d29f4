/*
 * Carries a section's conductor events and markers into the clipboard's section and back. A copy
 * clones both lists whole; the choice of what applies waits for the paste. Conductor events are
 * then filtered by the clip's range, type or selection marks into a vector and put at
 * gSelectionStartTick plus their distance from the clip's start, while markers go through
 * PasteMarkers. A paste of whole tracks runs both in turn, after opening the gap when asked. Edits
 * to the current section's conductor list run between BeginConductorEdit and EndConductorEdit.
 */
#include "commands/clipboard_lists.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "commands/edit_focus_hooks.h"
#include "commands/event_walk.h"
#include "core/memory_helpers.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/marker_commands.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "platform/memory.h"

namespace {

// The conductor types a clip of conductor data names: the tempo lane's
// and the master-volume lane's, 0 for every type.
constexpr uint8_t kConductorTypeAll = 0;
constexpr int32_t kMasterVolumeLaneScale = 128;

// Points into the clipboard's movable block, so a caller must fetch it again after anything that
// allocates. Null stands for no clipboard or a block too small for a section header.
Section* ClipboardSectionHeader() {
  if (gClipboardSection == 0 || TbHandleSize(gClipboardSection) < kSectionHeaderSize) return nullptr;
  return static_cast<Section*>(TbHandleDeref(gClipboardSection));
}

int32_t ClipLength(const ClipboardInfo& info) { return info.rangeEnd.tick - info.rangeStart.tick; }

bool IsTypeOfClip(uint8_t type, uint8_t clipType) { return clipType == kConductorTypeAll || type == clipType; }

// The clip's conductor events that a paste takes, copied out of the
// clipboard's list (the puts that follow may move memory).
std::vector<ConductorEvent> TakenConductorEvents(const ClipboardInfo& info) {
  std::vector<ConductorEvent> taken;
  Section* clip = ClipboardSectionHeader();
  if (clip == nullptr) return taken;
  // The window the clip was copied in decides, not the one now in front. Marked events are taken
  // even when they lie outside the clip's range.
  const bool selectedOnly =
      info.focus == kFocusSectionEventEditor && (gEditOptions & kEditOptionAllConductor) == 0;
  // An empty range still covers one tick: a clip from 480 to 480 takes the events at tick 480.
  const int32_t start = info.rangeStart.tick, end = std::max(int32_t(info.rangeEnd.tick), start + 1);
  for (const ConductorEvent* e = GetConductorList(clip); e->type != kConductorEnd; ++e) {
    if (e->type >= kConductorFirstBadType || !IsTypeOfClip(e->type, info.conductorType)) continue;
    const bool take = selectedOnly ? (e->flags & kConductorMarkBit) != 0 : e->time >= start && e->time < end;
    if (take) taken.push_back(*e);
  }
  return taken;
}

// The events put at the paste point + their distance from the clip's start
// (tick 1 sets the section's own starting values); with replace, each type
// among them is first cleared from the pasted span. The memory status.
OSErr PutConductorEvents(const std::vector<ConductorEvent>& events, int32_t clipStart, int32_t clipLength,
                         bool replace) {
  const int32_t at = gSelectionStartTick;
  const ConductorState kept = gConductorState;
  BeginConductorEdit();
  if (replace) {
    // Types missing from the clip keep their events, so a clip holding only tempos leaves the
    // span's meters alone. A clip of zero length still clears one tick.
    for (uint8_t type = kConductorTimeSignature; type < kConductorFirstBadType; ++type) {
      const bool pasted = std::any_of(events.begin(), events.end(), [&](const ConductorEvent& e) { return e.type == type; });
      if (pasted) DeleteConductorTypeInSpan(type, at, at + std::max(clipLength, 1));
    }
  }
  OSErr status = noErr;
  bool tempo = false;
  for (ConductorEvent e : events) {
    // The copy's selection mark is not the destination's.
    e.flags = uint8_t(e.flags & ~kConductorMarkBit);
    // The 64-bit sum cannot wrap before the range test. With the paste point at 960 and a clip
    // starting at 480, an event at 600 lands at 1080. A marked event from before the clip's start
    // lands before the paste point, and is dropped if that falls below tick 1.
    const int64_t time = int64_t(at) + (int64_t(e.time) - clipStart);
    if (time < 1 || time >= kConductorEndTime) continue;
    status = ApplyConductorEventAt(&e, int32_t(time));
    // A failed put ends only the loop: the saved state must still be put back and the edit closed
    // below. Events already put stay.
    if (status != noErr) break;
    tempo |= e.type == kConductorTempo;
  }
  gConductorState = kept;
  UpdateSectionEndFromConductor(at + clipLength);
  EndConductorEdit(at);
  if (tempo) UpdateMarkerTimes(true);
  gDocumentDirty = 1;
  return status;
}

}  // namespace

bool IsConductorFocus() {
  if (gEditFocusKind == kFocusSectionEventEditor) return true;
  return gEditFocusKind == kFocusDataLane && IsConductorLaneIndex(gEditFocusHooks.LaneValueIndex());
}

// Every data lane but the tempo lane answers master volume, so for a data lane the result means
// something only when IsConductorFocus is true.
uint8_t ConductorTypeOfFocus() {
  if (gEditFocusKind != kFocusDataLane) return kConductorTypeAll;
  return gEditFocusHooks.LaneValueIndex() == kLaneIndexTempo ? kConductorTempo : kConductorMasterVolume;
}

// Tracks without events are passed over, so a section whose tracks are all empty gives true.
bool EveryTrackWithEventsSelected() {
  if (gCurrentSection == nullptr) return false;
  Track* t = SectionFirstTrack(gCurrentSection);
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i, t = NextTrackRecord(t)) {
    const bool hasEvents = t->eventList != 0 && GetEventsEndTick(t->eventList, 0) > 0;
    if (hasEvents && !IsTrackSelected(t)) return false;
  }
  return true;
}

bool IsWholeTracksFocus() { return gEditFocusKind == kFocusTracks || gEditFocusKind == kFocusSections; }

bool SetRangeToSelectedMarkers() {
  int32_t start = INT32_MAX, end = INT32_MIN;
  GetMarkerRangeOfSelected(&start, &end);
  // A start still at INT32_MAX means that no selected marker was found.
  if (start == INT32_MAX) return false;
  // A marker without a length still lies inside the span.
  SetRangeTicks(start, std::max(end, start + 1));
  return true;
}

OSErr CopySectionListsToClipboard() {
  Section* clip = ClipboardSectionHeader();
  if (clip == nullptr || gCurrentSection == nullptr) return noErr;
  Handle conductor = 0, markers = 0;
  const Handle sourceConductor = gCurrentSection->conductorList, sourceMarkers = gCurrentSection->markerList;
  // Both clones are made before the clipboard's section is changed, so running out of memory
  // leaves it as it was.
  if (sourceConductor != 0 && CloneHandleChecked(sourceConductor, &conductor) != noErr) return kErrMemFull;
  if (sourceMarkers != 0 && CloneHandleChecked(sourceMarkers, &markers) != noErr) {
    if (conductor != 0) TbHandleDispose(conductor);
    return kErrMemFull;
  }
  // Cloning may have moved the clipboard's block, so the pointer is fetched again. Lists already
  // in these fields are not freed here; the clipboard's section must come in without any.
  clip = ClipboardSectionHeader();
  clip->conductorList = conductor;
  clip->conductorBytesUsed = gCurrentSection->conductorBytesUsed;
  clip->markerList = markers;
  clip->defaultTempo = gCurrentSection->defaultTempo;
  clip->defaultKey = gCurrentSection->defaultKey;
  clip->defaultClocksPerBeat = gCurrentSection->defaultClocksPerBeat;
  clip->defaultBeatsPerBar = gCurrentSection->defaultBeatsPerBar;
  clip->clocksPerQuarter = gCurrentSection->clocksPerQuarter;
  clip->tempoScale = gCurrentSection->tempoScale;
  return noErr;
}

Handle ClipboardMarkerList() {
  const Section* clip = ClipboardSectionHeader();
  return clip != nullptr ? clip->markerList : 0;
}

OSErr PasteClipConductorEvents(const ClipboardInfo& info, bool replace) {
  if (gCurrentSection == nullptr) return noErr;
  return PutConductorEvents(TakenConductorEvents(info), info.rangeStart.tick, ClipLength(info), replace);
}

OSErr PasteClipMarkers(const ClipboardInfo& info, bool merge) {
  const Handle list = ClipboardMarkerList();
  if (list == 0 || gCurrentSection == nullptr) return noErr;
  // A clip of markers copied with some selected takes those; the range it
  // was copied over then spans them.
  bool bySelection = false;
  // One selected marker is enough to switch the whole paste from the clip's range to the selected
  // markers.
  if (info.kind == kClipboardMarkers) {
    const MarkerListScan scan = ScanMarkerList(list);
    for (int32_t n = 0; n < scan.markers && !bySelection; ++n) {
      const auto* m = reinterpret_cast<const Marker*>(static_cast<const uint8_t*>(TbHandleDeref(list)) +
                                                      MarkerOffsetInList(list, scan, n));
      bySelection = m->kind != kMarkerKindShort && (m->flags & kMarkerSelected) != 0;
    }
  }
  // PasteMarkers' "replace" keeps the markers already there.
  return PasteMarkers(list, info.rangeStart.tick, info.rangeEnd.tick, !bySelection, merge);
}

OSErr PasteWholeTracksSectionData(const ClipboardInfo& info, bool merge, bool openGap) {
  if (gCurrentSection == nullptr) return noErr;
  // The gap must open before the puts, or the shift would move the pasted events as well.
  if (openGap) {
    ShiftMarkersInRange(gSelectionStartTick, kMarkerEndTime, ClipLength(info));
    // The song's own tempos and meters from there on move with its tracks
    // too: left in the gap, the paste would replace them.
    BeginConductorEdit();
    ShiftConductorEvents(ClipLength(info));
    EndConductorEdit(gSelectionStartTick);
  }
  ClipboardInfo whole = info;
  // Every type, of the clip's range, whatever window copied the tracks.
  whole.conductorType = kConductorTypeAll;
  // With this focus TakenConductorEvents goes by the range and ignores selection marks.
  whole.focus = kFocusTracks;
  if (const OSErr status = PasteClipConductorEvents(whole, !merge); status != noErr) return status;
  return PasteClipMarkers(whole, merge);
}

void ClearSectionDataInRange() {
  if (gCurrentSection == nullptr || gSelectionEndTick <= gSelectionStartTick) return;
  BeginConductorEdit();
  bool tempo = false;
  // Looked for before the deletions, since afterwards the range holds no tempo to find.
  for (const ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e)
    tempo |= e->type == kConductorTempo && e->time >= gSelectionStartTick && e->time < gSelectionEndTick;
  for (uint8_t type = kConductorTimeSignature; type < kConductorFirstBadType; ++type)
    DeleteConductorTypeInSpan(type, gSelectionStartTick, gSelectionEndTick);
  EndConductorEdit(gSelectionStartTick);
  ShiftMarkersInRange(gSelectionStartTick, gSelectionEndTick, 0);
  if (tempo) UpdateMarkerTimes(true);
  RefreshMarkerViews();
}

// A master volume of 100 at tick 600, in a clip starting at 480, gives offset 120 and value 12800.
// Types other than tempo and master volume add nothing.
void ConductorClipLaneValues(const ClipboardInfo& info, std::vector<LaneValueAt>* out) {
  for (const ConductorEvent& e : TakenConductorEvents(info)) {
    const int32_t offset = e.time - info.rangeStart.tick;
    if (e.type == kConductorTempo) out->push_back({offset, LaneValueOfTempo(e.value)});
    if (e.type == kConductorMasterVolume) out->push_back({offset, int32_t(e.value) * kMasterVolumeLaneScale});
  }
}
