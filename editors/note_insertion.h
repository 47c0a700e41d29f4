// A note put into the current track's event list at a tick: the editors'
// tools and the event list's insert command make their notes here.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"


// The length InsertNoteEvent gives a note asked for with `length`: a
// negative length means the grid length at the tick with that swing times
// the header's legato percent (truncated), at most the longest note. 0
// means no note would be inserted: a caller that opens an undo step asks
// first, so that no empty step is left.
int32_t NoteLengthToInsert(int32_t tick, int16_t swing, int32_t length);

// Inserts a note of the current track's channel at tick, of the length
// NoteLengthToInsert gives. The track gets an event list when it has none
// and its end grows to the note's end. noErr, or why nothing was inserted:
// kErrParam for a length of 0 (nothing is touched), the memory status when
// the list could not grow.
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
