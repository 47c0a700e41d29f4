// SysEx records of an event list. A record holds the message's bytes after
// its leading 0xF0, through the closing 0xF7: the head with its size, the
// byte count and the name "SysEx", those bytes padded to an even length,
// and the tail.
#pragma once
#include <cstdint>

#include "platform/types.h"

int32_t SysexRecordSize(int32_t messageBytes);
// Writes the message's bytes after the 0xF0 into the record at `at` (room
// for SysexRecordSize bytes) with its two size fields, the pad byte after
// an odd count and the tail; the rest of the head (time, flags, status,
// name) stays as it is. The bytes may already lie where the record puts
// them.
void WriteSysExBytes(uint8_t* at, const uint8_t* message, int32_t messageBytes);
// Writes the record at `at` (SysexRecordSize bytes) from the bytes after the
// 0xF0; they may already lie where the record puts them.
void WriteSysexRecord(uint8_t* at, int32_t tick, const uint8_t* message, int32_t messageBytes);
// Documents written before the records held only the bytes after the 0xF0
// keep the 0xF0 as their first byte (no byte after it can be one). Each
// such record of the checked list at [start, end) loses it, the rest of
// the list closing up behind; the bytes the list shrank by.
int32_t DropStoredSysexStarts(uint8_t* start, uint8_t* end);
// Inserts the message in `message` (one whole message, 0xF0 through 0xF7)
// into the current track at the tick, giving the track an event list when
// it has none; the record's byte offset in the list, or -1 when the message
// is not whole or could not be inserted (a shortage of memory is reported).
int32_t InsertSysexEvent(Handle message, int32_t tick);
