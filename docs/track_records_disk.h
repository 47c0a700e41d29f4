// A track's loop record and drum set as song documents store them: byte
// order and the layouts of older versions. Every routine stays inside the
// block it is given; a block too small for a layout change is refused with
// kErrRecordBadSize and left as it was.
#pragma once
#include <cstdint>

#include "platform/record_fields.h"
#include "platform/types.h"

// Every field of the loop record's header and of one of its entries.
extern const RecordLayout kLoopRecordHeaderLayout;
extern const RecordLayout kLoopEntryLayout;

// The loop record's header and every whole 48-byte entry the block holds.
// The same call converts in either direction.
void SwapLoopRecord(void* record, int32_t size);
// Loop records of files before 1617: a 12-byte header and 32-byte entries
// become a 16-byte header and 48-byte entries (still in file order).
OSErr WidenLoopRecord(Handle record);

// The drum set's two converted words. The second was stored in memory order
// by versions 1 to 1603: reading such a file reverses it only when its stored
// value exceeds 256.
void SwapDrumSetFields(void* drumSet, int32_t size, uint16_t version, bool toFile);
// Drum sets of files up to 1847 grown to the current layout (file order).
OSErr WidenDrumSet(Handle drumSet, uint16_t version);
