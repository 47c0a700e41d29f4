// Iterators over tracks, sections and subsections. Each restores the
// selection it changed; addresses are never kept across a callback (a
// callback may resize the section), only indexes and handles.
#include "model/iterators.h"

#include <algorithm>
#include <vector>

#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/section_stack.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/subsection_refs.h"
#include "model/undo_store.h"
#include "platform/memory.h"

namespace {

// Makes tracks, sections and subsections current one after another, runs a callback on each and
// puts the selection back. Three private walkers do the track loops: by index, by index over
// selected tracks, and in place with the globals written directly; most public track iterators
// pair one of them with a filter. Section walks push the current section and pop it afterwards.
// The deep and song walks nest these, running a subsection walk inside a track walk inside a
// section walk. They share gWalkAbort, so a stop set in an inner walk also ends the outer ones
// that test it.
int32_t TrackCount() { return gCurrentSection ? gCurrentSection->trackCount : 0; }

// Walks every index with the track selected by index; `test` (when given)
// decides with the track current whether fn runs.
void WalkByIndex(TrackWalkFn fn, void* data, bool (*test)()) {
  if (gCurrentSection == nullptr) return;
  const int32_t saved = GetCurrentTrackIndex();
  // Counted once, so tracks that a callback appends are not visited.
  const int32_t count = TrackCount();
  for (int32_t i = 0; i < count; ++i) {
    SetCurrentTrackIndex(i);
    if (test != nullptr && !test()) continue;
    fn(data);
    // Tested after the call, not before: a flag already set on entry still lets one track through.
    if (gWalkAbort) break;
  }
  SetCurrentTrackIndex(saved);
}

// The same for selected tracks, with gCurrentTrackNumber following the
// track; the previous number is selected again afterwards.
void WalkSelectedByIndex(TrackWalkFn fn, void* data, bool (*test)()) {
  // Cleared before the section check, so a caller reads 0 even when there was nothing to walk.
  gWalkAbort = 0;
  if (gCurrentSection == nullptr) return;
  const int32_t savedNumber = gCurrentTrackNumber;
  const int32_t count = TrackCount();
  for (int32_t i = 0; i < count; ++i) {
    SetCurrentTrackIndex(i);
    // The filters read through gCurrentTrack without checking it, so this test has to come first.
    if (!HasCurrentTrack() || !IsTrackSelected(gCurrentTrack)) continue;
    if (test != nullptr && !test()) continue;
    gCurrentTrackNumber = gCurrentTrack->number;
    fn(data);
    if (gWalkAbort) break;
  }
  SelectTrackNumber(savedNumber);
}

bool HasEvents() { return gCurrentTrack->eventList != 0; }
bool HasEventsOrAudio() { return gCurrentTrack->eventList != 0 || gCurrentTrack->audioData != 0; }
bool IsAudioWithRegions() { return gAudioFilesHooks.IsCurrentTrackAudio(); }
bool HasContent() {
  return gCurrentTrack->eventList != 0 || gAudioFilesHooks.IsCurrentTrackAudio() || gAudioFilesHooks.GetCurrentAudioData() != 0;
}

// An automation list holds more than its terminator.
constexpr int32_t kAutomationTerminatorBytes = 16;
bool HoldsData() {
  if (gCurrentTrack->eventList != 0 && !IsTrackEventListEmpty()) return true;
  if (gAudioFilesHooks.IsCurrentTrackAudio()) return true;
  const AudioChannelData* record = AudioChannelDataOf(gCurrentTrack->audioData);
  // A list of exactly 16 bytes is the terminator alone and counts as empty.
  return record != nullptr && record->automation != 0 && TbHandleSize(record->automation) > kAutomationTerminatorBytes;
}

// Walks tracks in place: the current track, number and index are written
// directly for each call and restored afterwards.
template <typename Call>
void WalkInPlace(bool onlySelected, Call call) {
  if (gCurrentSection == nullptr) return;
  const int32_t savedIndex = GetCurrentTrackIndex();
  const int32_t savedNumber = gCurrentTrackNumber;
  const int32_t count = TrackCount();
  // The section is tested on each pass because a callback may leave none current.
  for (int32_t i = 0; i < count && gCurrentSection != nullptr; ++i) {
    // Fetched by index every time, since the previous callback may have resized the section and
    // moved its tracks.
    Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if (onlySelected && !IsTrackSelected(t)) continue;
    gCurrentTrack = t;
    gCurrentTrackNumber = t->number;
    gCurrentSection->currentTrackIndex = uint16_t(i);
    if (call(t)) break;
  }
  gCurrentTrackNumber = savedNumber;
  SetCurrentTrackIndex(savedIndex);
}

// Adapts a deep walk's context to the plain callback signature, so that ForEachSubsectionRef can
// carry it as data.
void CallContext(void* data) {
  auto* context = static_cast<DeepWalkContext*>(data);
  context->callback(context);
}

void WalkTrackSubsections(void* data) { ForEachSubsectionRef(CallContext, data); }

}  // namespace

void WalkSectionDeep(void* data) { ForEachTrackAndSubsection(static_cast<DeepWalkContext*>(data)); }

void ForEachTrack(TrackWalkFn fn, void* data) { WalkByIndex(fn, data, nullptr); }

void ForEachTrackWithEvents(TrackWalkFn fn, void* data) {
  gWalkAbort = 0;
  WalkByIndex(fn, data, HasEvents);
}

void ForEachTrackWithData(TrackWalkFn fn, void* data) {
  gWalkAbort = 0;
  WalkByIndex(fn, data, HasEventsOrAudio);
}

void ForEachSelectedTrackInPlace(TrackWalkFn fn, void* data) {
  gWalkAbort = 0;
  WalkInPlace(true, [&](Track*) {
    fn(data);
    return gWalkAbort != 0;
  });
}

// Only the callback's result stops this walk; setting gWalkAbort alone does not.
void ForEachTrackRecord(TrackRecordFn fn, void* data, bool onlySelected) {
  WalkInPlace(onlySelected, [&](Track* t) { return fn(data, t) != 0; });
}

void ForEachSelectedTrackWithEvents(TrackWalkFn fn, void* data) {
  WalkSelectedByIndex(fn, data, HasEvents);
}

void ForEachSelectedAudioTrack(TrackWalkFn fn, void* data) {
  gUserFeedback.AdvanceBusyCursor();
  WalkSelectedByIndex(fn, data, IsAudioWithRegions);
}

void ForEachSelectedTrackWithContent(TrackWalkFn fn, void* data) {
  WalkSelectedByIndex(fn, data, HasContent);
}

void ForEachSelectedTrackWithData(TrackWalkFn fn, void* data) { WalkSelectedByIndex(fn, data, HoldsData); }

// Calls fn for every number from 0 to the highest in use, gaps included: with tracks 1 and 4 it
// runs for 0, 1, 2, 3 and 4. With no number in use it still runs for 0. The callback must
// therefore cope with a number that has no track.
void ForEachTrackNumber(TrackWalkFn fn, void* data) {
  gWalkAbort = 0;
  int32_t highest = 0;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) {
    if (gTrackNumberMap[n] < kTrackNumberUnused) highest = n;
  }
  const int32_t savedNumber = gCurrentTrackNumber;
  for (int32_t n = 0; n <= highest; ++n) {
    SelectTrackNumber(n);
    fn(data);
    if (gWalkAbort) break;
  }
  SelectTrackNumber(savedNumber);
}

void ForEachTrackInGroup(TrackRecordFn fn, void* data, int32_t mode) {
  // Copied before the walk, which changes gCurrentTrack.
  const uint8_t group = gCurrentTrack->group;
  if (group == 0 || mode == 0) {
    fn(data, gCurrentTrack);
    return;
  }
  WalkInPlace(false, [&](Track* t) {
    if (t->group != group) return false;
    int32_t row = 0;
    // Mode 1 takes the whole group; modes 2 and 3 skip tracks without an editor row.
    if ((mode & 2) && !gEditors.FindRowOfTrack(t->number, &row)) return false;
    return fn(data, t) != 0;
  });
}

void GetCurrentGroupSpan(TrackGroupSpan* span) {
  const int32_t current = GetCurrentTrackIndex();
  *span = {current, current};
  const uint8_t group = gCurrentTrack->group;
  if (group == 0 || gCurrentSection == nullptr) return;
  // The span may enclose tracks of other groups: members at 2 and 5 give 2 to 5, with 3 and 4 in
  // between.
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || track->group != group) continue;
    span->first = std::min(span->first, i);
    span->last = std::max(span->last, i);
  }
}

void ForEachSection(TrackWalkFn fn, void* data) {
  gWalkAbort = 0;
  PushCurrentSection();
  // The slot count is read on each pass, so sections added in new slots by a callback are visited
  // too.
  for (int32_t i = 0; i < SectionSlotCount(); ++i) {
    if (gSectionHandles[i] == 0) continue;
    SelectSectionByIndex(i);
    // Needed after the section changes, because gCurrentTrack still belongs to the previous one.
    RefreshCurrentTrack();
    fn(data);
    if (gWalkAbort) break;
  }
  PopCurrentSection();
}

void ForEachSubsectionRef(TrackWalkFn fn, void* data) {
  const int32_t savedRefTrack = gSubsectionRefTrackNumber;
  SubsectionRefEntry* const savedEntry = gCurrentSubsectionRefEntry;
  const int32_t count = gCurrentTrack->subsectionRefCount;
  // Bounded by both the first count and the live one: references added by a callback are not
  // visited, and removed ones end the loop early.
  for (int32_t i = 0; i < count && i < gCurrentTrack->subsectionRefCount; ++i) {
    PushCurrentSection();
    SelectSubsectionRef(i);
    // A reference that leads to no section is passed over without a call.
    if (gCurrentSection != nullptr) fn(data);
    PopCurrentSection();
    // The loop condition reads through gCurrentTrack next, so it must point into the restored
    // section again.
    RefreshCurrentTrack();
    if (gWalkAbort) break;
  }
  gSubsectionRefTrackNumber = savedRefTrack;
  gCurrentSubsectionRefEntry = savedEntry;
}

void ForEachSubsectionRefNoLinks(TrackWalkFn fn, void* data) {
  const uint8_t saved = gFollowSectionLinks;
  gFollowSectionLinks = 0;
  ForEachSubsectionRef(fn, data);
  // Puts back the saved value rather than 1, so that nested walks keep links off.
  gFollowSectionLinks = saved;
}

void ForEachTrackAndSubsection(DeepWalkContext* context) {
  const uint8_t saved = gFollowSectionLinks;
  gFollowSectionLinks = 0;
  ForEachTrackWithData(WalkTrackSubsections, context);
  // The section itself comes last, after its tracks' subsections. The walk goes one level down;
  // subsections inside a subsection are not followed.
  if (!gWalkAbort) context->callback(context);
  gFollowSectionLinks = saved;
}

void ForEachSectionDeep(DeepWalkContext* context, void (*fn)(DeepWalkContext*), int32_t flags,
                        bool lockClipboard) {
  context->callback = fn;
  ForEachSection(WalkSectionDeep, context);
  // The kept sections are skipped when the callback has stopped the main walk.
  if (!gWalkAbort) ForEachSectionKept(context, flags, lockClipboard);
}

void ForEachSectionKept(DeepWalkContext* context, int32_t flags, bool lockClipboard) {
  PushCurrentSection();
  if (flags & kKeptUndoSnapshots) ForEachUndoSnapshotTrack(context);
  if (!gWalkAbort && (flags & kKeptClipboard) && gClipboardSection != 0 && gClipboardKind != 3) {
    const uint8_t state = TbHandleStateGet(gClipboardSection);
    if (lockClipboard) TbHandleLock(gClipboardSection);
    SetCurrentSection(gClipboardSection);
    RefreshCurrentTrack();
    ForEachTrackAndSubsection(context);
    // Restores the earlier handle state instead of unlocking, so a clipboard that was already
    // locked stays locked.
    TbHandleStateSet(gClipboardSection, state);
  }
  PopCurrentSection();
}

namespace {
// One visit already made, used to recognise a repeat of the same section with the same local
// range.
struct SubsectionVisit {
  Handle section;
  int32_t start;
  int32_t end;
  int32_t reserved;
};
static_assert(sizeof(SubsectionVisit) == 16);
}  // namespace

void ForEachSubsectionInRange(TrackRecordFn fn, void* data) {
  const int32_t refs = CountSubsectionRefs();
  const Handle list = gCurrentTrack->eventList;
  if (refs == 0 || list == 0) return;
  auto* visits = static_cast<SubsectionVisit*>(TbPointerNew(refs * int32_t(sizeof(SubsectionVisit))));
  if (visits == nullptr) return;
  int32_t visited = 0;
  const uint8_t state = TbHandleStateGet(list);
  // Locked for the whole walk: e and end are raw addresses, and the callbacks could otherwise let
  // the block move.
  auto* start = static_cast<uint8_t*>(TbHandleLock(list));
  const uint8_t* const end = start + TbHandleSize(list);
  const int32_t rangeStart = gSelectionStartTick;
  const int32_t rangeEnd = gSelectionEndTick;
  auto* e = reinterpret_cast<TrackEvent*>(start);
  // Stops at the end record (time 0) or at the first record at or past the range end, which relies
  // on the list being in time order.
  while (EventHeadInBlock(e, end) && e->time != 0 && e->time < rangeEnd) {
    const int32_t length = CheckedEventLength(e, end);
    // A length of 0 would never advance the walk.
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindSubsection) {
      const int32_t time = e->time;
      // A record at 1000 lasting 480 against a range of 1200 to 2000 overlaps by 1480 - 1200 =
      // 280. One that merely touches the range gives 0 and is skipped.
      const int32_t overlap = std::min(time + SubsectionEventLength(e), rangeEnd) - std::max(time, rangeStart);
      const int32_t index = reinterpret_cast<const SubsectionEvent*>(e)->referenceWord / 4;
      if (overlap > 0) {
        const int32_t pitchMin = gSelectedPitchMin;
        const int32_t pitchMax = gSelectedPitchMax;
        // A minimum above the maximum is the empty pitch range.
        gSelectedPitchMin = 127;
        gSelectedPitchMax = 0;
        // Subsection ticks start at 1. The record at 1000 with a range from 1200 gives 201, hence
        // 201 to 481; a record that starts inside the range gives 1.
        const int32_t subStart = std::max(rangeStart - time, 0) + 1;
        SetRangeTicks(subStart, subStart + overlap);
        PushCurrentSection();
        SelectSubsectionRef(index);
        if (gCurrentSection != nullptr) {
          bool seen = false;
          for (int32_t i = 0; i < visited && !seen; ++i) {
            // Records that share a section share its tracks, so a second visit with the same range
            // would repeat the work. The same section with another local range is still visited.
            seen = visits[i].section == gCurrentSectionHandle && visits[i].start == subStart &&
                   visits[i].end == subStart + overlap;
          }
          // The second test keeps the write inside the array, which has refs entries.
          if (!seen && visited < refs) {
            visits[visited++] = {gCurrentSectionHandle, subStart, subStart + overlap, 0};
            ForEachTrackRecord(fn, data, false);
          }
        }
        PopCurrentSection();
        SetRangeTicks(rangeStart, rangeEnd);
        gSelectedPitchMin = pitchMin;
        gSelectedPitchMax = pitchMax;
      }
    }
    e = EventAfter(e, length);
  }
  TbHandleStateSet(list, state);
  TbPointerDispose(visits);
}

namespace {


// Lives through one whole song walk, so a section reached from several places is recognised
// wherever it turns up.
struct SongWalk {
  SongTrackFn visit;
  void* data;
  std::vector<Handle> visited;
};

void VisitCurrentTrack(void* data) {
  auto* walk = static_cast<SongWalk*>(data);
  if (HasCurrentTrack()) walk->visit(gCurrentTrack, walk->data);
}

void VisitSectionTracks(SongWalk* walk) {
  if (gCurrentSection == nullptr) return;
  if (std::find(walk->visited.begin(), walk->visited.end(), gCurrentSectionHandle) != walk->visited.end()) return;
  // Recorded by handle, which stays the same when the block moves, and before its tracks are
  // visited.
  walk->visited.push_back(gCurrentSectionHandle);
  ForEachTrack(VisitCurrentTrack, walk);
}

void VisitSubsection(void* data) {
  // ForEachSubsectionRef calls only with a section current, so no null check is needed. Blocks
  // with this flag are passed over.
  if (gCurrentSection->sectionFlags & kSectionIsSubsection) return;
  VisitSectionTracks(static_cast<SongWalk*>(data));
}

void VisitTrackSubsections(void* data) { ForEachSubsectionRef(VisitSubsection, data); }

void VisitSection(void* data) {
  auto* walk = static_cast<SongWalk*>(data);
  VisitSectionTracks(walk);
  // Runs even when the section's own tracks were visited before. The visited list filters each
  // subsection separately.
  ForEachTrack(VisitTrackSubsections, walk);
}

}  // namespace

// ForEachSection clears gWalkAbort at the start. Unlike the deep walks, this one leaves
// gFollowSectionLinks as the caller set it.
void ForEachSongTrack(SongTrackFn visit, void* data) {
  SongWalk walk{visit, data, {}};
  ForEachSection(VisitSection, &walk);
}
