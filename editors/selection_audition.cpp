/*
 * Finds the notes that a growing range newly takes in and sounds them one after another, each
 * through its own track. AuditionNotesInRange walks the selected editor rows, lets
 * CollectCoveredNotes copy the matching notes of each track into one vector, and plays the copies
 * only when the walk is over. Playing goes through the shared current track and gEventTemplate, so
 * both are saved first and put back at the end.
 */
#include "editors/selection_audition.h"

#include <cstring>
#include <vector>

#include "editors/editor_panes.h"
#include "midi/clock/timed_events.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/lane_kinds.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "ui/editor_slot_state.h"

bool gAuditionOnSelect = false;

namespace {

struct CoveredNote {
  int32_t track;
  NoteEvent note;
};

bool InRange(int32_t t, int32_t start, int32_t end) { return t >= start && t < end; }

bool InPitchRange(uint8_t pitch) {
  // A range reaching both outer limits counts as no range at all, so the pitch is then not
  // compared.
  const bool whole = gNoteRangeLow <= kNoPitchRangeLow && gNoteRangeHigh >= kNoPitchRangeHigh;
  return whole || (pitch >= gNoteRangeLow && pitch <= gNoteRangeHigh);
}

// The notes of the track that the new range covers and the old did not.
void CollectCoveredNotes(int32_t trackNumber, int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd,
                         std::vector<CoveredNote>* out) {
  const Track* track = GetTrackByNumber(trackNumber);
  if (track == nullptr || track->eventList == 0) return;
  const EventBlock block = EventBlockOf(track->eventList);
  uint8_t* at = block.start;
  while (const TrackEvent* event = StepBlockEvent(block, &at)) {
    const int32_t time = event->time;
    // Stopping here relies on the list being in time order. When 0..480 grows to 0..960, notes at
    // 480 to 959 are taken and one at 960 ends the walk.
    if (time >= newEnd) break;
    if ((event->status & kStatusKindMask) != kEventKindNote || !InRange(time, newStart, newEnd) ||
        InRange(time, oldStart, oldEnd)) {
      continue;
    }
    CoveredNote covered{trackNumber, {}};
    std::memcpy(&covered.note, event, sizeof covered.note);
    if (InPitchRange(covered.note.pitch)) out->push_back(covered);
  }
}

}  // namespace

void AuditionNotesInRange(int32_t oldStart, int32_t oldEnd, int32_t newStart, int32_t newEnd) {
  if (newEnd <= newStart) return;
  // The notes are taken first: playing one may start the audio engine,
  // which may move the lists.
  std::vector<CoveredNote> notes;
  // Several rows can show lanes of one track; without this mask its notes would be collected once
  // per row.
  uint32_t tracksDone = 0;  // one bit per track number
  for (int16_t row = 0; row < gEditorTrackSlotCount && row < kEditorTrackSlotCount; ++row) {
    if ((gTrackRowMask & (1u << row)) == 0) continue;
    const EditorTrackSlot entry = EditorSlotEntry(row);
    // The track number's upper bound has to be tested before the shift below, because shifting a
    // 32-bit value by 32 or more is undefined.
    if (entry.slotKind != kSlotTrack || entry.laneKind == kLaneTempo || entry.trackNumber > kMaxTrackNumber) continue;
    const uint32_t bit = 1u << entry.trackNumber;
    if ((tracksDone & bit) != 0) continue;
    tracksDone |= bit;
    CollectCoveredNotes(entry.trackNumber, oldStart, oldEnd, newStart, newEnd, &notes);
  }
  if (notes.empty()) return;
  const int32_t kept = gCurrentTrackNumber;
  const EventTemplate keptTemplate = gEventTemplate;
  for (const CoveredNote& covered : notes) {
    SelectTrackNumber(covered.track);
    // If the selection did not land on the note's track, the note is skipped rather than sounded
    // through another one.
    if (gCurrentTrack == nullptr || gCurrentTrack->number != covered.track) continue;
    std::memcpy(&gEventTemplate, &covered.note, sizeof gEventTemplate);
    AuditionNoteOnCurrentTrack();
  }
  gEventTemplate = keptTemplate;
  SelectTrackNumber(kept);
}
