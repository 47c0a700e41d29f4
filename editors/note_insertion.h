// A note put into the current track's event list at a tick: the editors'
// tools and the event list's insert command make their notes here.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"


// Inserts a note of the current track's channel at tick; a negative length
// means the grid length at the tick with that swing times the header's
// legato percent. The track gets an event list when it has none and its end
// grows to the note's end. noErr, or why nothing was inserted: kErrParam
// for a length of 0 (given, or the default's), the memory status when the
// list could not grow.
OSErr InsertNoteEvent(int32_t tick, uint8_t pitch, uint8_t velocity, int16_t swing, int32_t length);

// The notes InsertNoteEvent put in, the last kInsertedNoteHistoryLength of
// them, oldest first: when it is full the oldest goes before the newest is
// added.
constexpr int32_t kInsertedNoteHistoryLength = 100;
struct InsertedNoteHistory {
  NoteEvent notes[kInsertedNoteHistoryLength];
  int32_t count;
};
extern InsertedNoteHistory gInsertedNoteHistory;

// The note of the current track at time with that pitch (any channel), or
// null; it becomes gCurrentEvent.
NoteEvent* FindNoteInCurrentTrack(int32_t time, uint8_t pitch);
