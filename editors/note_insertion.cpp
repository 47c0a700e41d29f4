/*
 * Turns a tick, pitch and velocity into a note record and puts it into the current track's list,
 * and finds such a note again by time and pitch. An insertion settles the length first, then fills
 * the shared event template, and only then edits the list through that template. The history and
 * the track's end follow once the list has taken the note.
 */
#include "editors/note_insertion.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "editors/grid_snapping.h"
#include "editors/step_entry_values.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "platform/status.h"

InsertedNoteHistory gInsertedNoteHistory = {};

namespace {
constexpr int32_t kPercentWhole = 100;

void AppendInsertedNote(const NoteEvent& note) {
  InsertedNoteHistory& h = gInsertedNoteHistory;
  // With 100 notes held, entries 1 to 99 slide down to 0 to 98 and the new note lands at 99.
  if (h.count == kInsertedNoteHistoryLength) {
    std::memmove(h.notes, h.notes + 1, sizeof h.notes - sizeof h.notes[0]);
    --h.count;
  }
  h.notes[h.count++] = note;
}
}  // namespace

int32_t NoteLengthToInsert(int32_t tick, int16_t swing, int32_t length) {
  // A grid length of 240 at 50 percent gives 120; a grid length of 1 truncates to 0, which
  // InsertNoteEvent refuses.
  if (length < 0) length = int32_t(GridLengthAt(tick, swing) * float(gStepLegatoPercent) / float(kPercentWhole));
  return std::clamp(length, 0, kLongestNoteDuration);
}

OSErr InsertNoteEvent(int32_t tick, uint8_t pitch, uint8_t velocity, int16_t swing, int32_t length) {
  if (gCurrentTrack == nullptr) return kErrParam;
  length = NoteLengthToInsert(tick, swing, length);
  if (length == 0) return kErrParam;
  // The mask keeps stray channel bits from changing the event kind.
  const uint8_t status = uint8_t(kEventKindNote | (gCurrentTrack->channel & kStatusChannelMask));
  const NoteEvent note{tick, 0, status, pitch, velocity, kDefaultReleaseVelocity, 0, 0, kEventLongMarker,
                       uint16_t(length)};
  static_assert(sizeof note == sizeof gEventTemplate);
  std::memcpy(&gEventTemplate, &note, sizeof note);
  return EditCurrentTrackList([&]() -> OSErr {
    if (gCurrentTrack->eventList == 0) {
      const OSErr made = CreateTrackEventList();
      if (made != noErr) return made;
    }
    const OSErr inserted = InsertTemplateEventAt(tick);
    if (inserted != noErr) return inserted;
    // Reached only after a successful insertion, so a failed one leaves no history entry.
    AppendInsertedNote(note);
    // The clock reads every track's end at each tick, bracket or not.
    const EngineEditScope edit;
    ExtendTrackEnd(tick + length);
    return noErr;
  });
}

NoteEvent* FindNoteInCurrentTrack(int32_t time, uint8_t pitch) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return nullptr;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, time);
  // Several events can share a tick, so the walk goes on until the time changes; with no match
  // gCurrentEvent stays as it was.
  while (e != nullptr && e->time == time) {
    const int32_t length = CheckedEventLength(e, block.end);
    // A zero length gives no next event to step to, so the search ends here.
    if (length == 0) return nullptr;
    auto* note = reinterpret_cast<NoteEvent*>(e);
    if ((e->status & kStatusKindMask) == kEventKindNote && note->pitch == pitch) {
      gCurrentEvent = e;
      return note;
    }
    e = EventAfter(e, length);
  }
  return nullptr;
}
