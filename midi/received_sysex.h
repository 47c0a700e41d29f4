// Recording of a SysEx message that arrived whole at an input.
#pragma once
#include <cstdint>

struct MidiInputQueue;

// Writes the message (its bytes after the leading 0xF0, through the 0xF7)
// into the destination's record buffer as a SysEx event at its start tick.
void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count);
