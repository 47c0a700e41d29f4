// Building a SysEx record of an event list from a whole message (0xF0
// through 0xF7): the head with its size, the byte count and the name
// "SysEx", the message padded to an even length, and the tail.
#pragma once
#include <cstdint>

int32_t SysexRecordSize(int32_t messageBytes);
// Writes the record at `at` (SysexRecordSize bytes); the message may
// already lie where the record puts it.
void WriteSysexRecord(uint8_t* at, int32_t tick, const uint8_t* message, int32_t messageBytes);
