// What the MIDI devices read of the preferences: two settings of the
// settings block (the preferences resource file is core/stored_records.h's).
#pragma once
#include <cstdint>

// The SysEx input buffer size setting, in bytes (settings int [44]).
extern int32_t gSysexInputBufferSize;
// The record criteria (settings int [48]); bit 8 records received SysEx.
extern int32_t gRecordCriteria;
constexpr int32_t kRecordSysex = 0x100;
