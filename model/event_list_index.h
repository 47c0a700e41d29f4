// A coarse index into event lists, so that an insert finds its place in a
// long list without walking every record before it. It keeps the offset and
// the first eight bytes of every 32nd record of the few lists it served last
// (per thread, so no thread waits for another). Offsets, not addresses: a
// block that moves keeps its index.
//
// The routines of event_list*.cpp that insert or delete records keep the
// index right as they go. Anything else that changes a list is caught
// before an index entry is used: a list of another size, or a sampled
// record whose first bytes differ, is indexed again from its start, and a
// walk from an entry that meets damage is redone from the list's start. The
// index relies on the list being sorted, as every list is between edits; a
// list found unsorted or damaged when indexed is walked whole instead.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"

// FindInsertPosition(start, searchEnd, tick) for the list held by `list`
// whose records start at `start`, with the same answer on a sorted list.
TrackEvent* FindIndexedInsertPosition(Handle list, uint8_t* start, const uint8_t* searchEnd, int32_t tick);
// `size` bytes were opened at `offset` of the list and hold a new record.
void NoteEventBytesInserted(Handle list, int32_t offset, int32_t size);
// The record of `size` bytes at `offset` was removed by moving the rest of
// the block down; the block kept its size.
void NoteEventBytesDeleted(Handle list, int32_t offset, int32_t size);
// The list's records were rearranged in place (a sort).
void ForgetEventListIndex(Handle list);
