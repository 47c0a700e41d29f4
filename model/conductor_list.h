// A section's conductor list: one block of 10-byte ConductorEvents sorted by
// time and ended by a type-0 record at 0x7FFFFFFF, whose offset the section
// header keeps in conductorBytesUsed. The invariant everything here relies
// on: that offset is a whole number of records and the record there, inside
// the block, has type 0, so no walk can leave the block. A list that breaks
// it (a damaged document) reads as the empty list until ValidateConductorList
// repairs it; the writers below repair it before they change it.
// Every change of a list's bytes must end with NoteConductorListChanged so
// that the cached tempo maps are rebuilt.
#pragma once
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"
#include "platform/types.h"

// ORed into byte 1 of every event put; the edit commands set it to 0x80
// while they insert conductor events.
extern uint8_t gConductorMarkByte;

// The edit range of the conductor range operations (ticks); an end of
// 0x7FFFFFFF is read as 0x7FFFFFFE.
extern int32_t gConductorEditStart;
extern int32_t gConductorEditEnd;

// The first event of the section's list, or the static list holding only an
// end record when the section, its list, or a sound list is missing.
ConductorEvent* GetConductorList(const Section* section);
// The event after e; e itself when e is a type-0 record (walks never step
// past one).
ConductorEvent* NextConductorEvent(ConductorEvent* e);
// True when the section's list keeps the invariant above (a constant-time
// check).
bool IsConductorListSound(const Section* section);
// The bytes of the section's list that walks see: the records before its
// first type-0 record (0 for a missing or unsound list). A new song's list
// keeps a second type-0 record before its end record, which documents do not
// store, so this is what a list and the list read back from it agree on.
int32_t ConductorBytesInForce(const Section* section);
// Repairs a damaged list of the section: a bytes-used offset that is not a
// whole record inside the block, a missing end record, or events out of time
// order. noErr when the list was sound (or there is none), kErrRecordBadSize
// when it had to be repaired, a memory status when the repair could not grow
// the block (the list then reads as empty).
OSErr ValidateConductorList(Section* section);

// The list operations on the current section.
void TerminateConductorList(ConductorEvent* position);
OSErr CreateConductorListHandle(int32_t bytes);
OSErr CreateConductorList();
OSErr PutConductorEvent(int32_t tick, const ConductorEvent* event);
void DeleteConductorEvent(ConductorEvent* event);
void SortConductorList();

// Values of gConductorState written into the list at a tick.
OSErr SetTimeSignatureAt(int32_t tick);
OSErr SetMeterAt(int32_t tick);
OSErr SetTempoAt(int32_t tick, int32_t tempo);
OSErr SetKeySignatureAt(int32_t tick);
OSErr SetMasterVolumeAt(int32_t volume, int32_t tick);
OSErr ApplyConductorEventAt(const ConductorEvent* event, int32_t tick);

void NoteConductorListChanged();
uint32_t ConductorListGeneration();
