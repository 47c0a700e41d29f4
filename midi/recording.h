// Recording as the transport and the input side reach it: the routine that
// starts a recording pass, and the record buffer that a SysEx received whole
// goes to. Whether a pass runs is the transport's state (gRecording in
// midi/transport_state.h).
#pragma once
#include <cstdint>

struct MidiInputQueue;

// The transport's start routine of a record request.
void StartRecordingRoutine();

// Writes the message (its bytes after the leading 0xF0, through the 0xF7)
// into the destination's record buffer as a SysEx event at its start tick.
void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count);
