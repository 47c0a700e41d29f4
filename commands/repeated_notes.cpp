// Repeated-note removal over the edit range.
#include "commands/repeated_notes.h"

#include <array>

#include "commands/event_walk.h"
#include "model/event_list_merge.h"
#include "model/selection_range.h"
#include "model/track_event.h"

uint8_t gRepeatNoteWindow = 0;

namespace {

// The last kept start of each pitch in this run; 0: none yet.
std::array<int32_t, kPitchCount> gLastNoteStart{};

bool RemovesRepeatedNote(const TrackEvent* event, const void*) {
  gCurrentEvent = const_cast<TrackEvent*>(event);
  return IsRepeatedNote();
}

}  // namespace

bool IsRepeatedNote() {
  const int32_t time = SplitEventStatus(gCurrentEvent);
  if (gEventKind != kEventKindNote || !gEventWalkFilter2()) return false;
  const auto* note = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  int32_t& last = gLastNoteStart[note->pitch & (kPitchCount - 1)];
  if (last != 0 && time >= last - gRepeatNoteWindow && time <= last + gRepeatNoteWindow) return true;
  last = time;
  return false;
}

OSErr RemoveRepeatedNotes() {
  gLastNoteStart.fill(0);
  // The merge walks the range's events in time order: each note meets the
  // starts kept before it.
  return MergeEventsReplacing(gSelectionStartTick, gSelectionEndTick, 0, RemovesRepeatedNote, nullptr);
}
