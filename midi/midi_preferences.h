// What the MIDI side reads of the preferences: two settings of the settings
// block and the display-options byte (the preferences resource file is
// core/stored_records.h's).
#pragma once
#include <cstdint>

// The SysEx input buffer size setting, in bytes (settings int [44]).
extern int32_t gSysexInputBufferSize;
// The record criteria (settings int [48]); bit 8 records received SysEx.
extern int32_t gRecordCriteria;
constexpr int32_t kRecordSysex = 0x100;

// The display-options byte; bit 1 sends "All Notes Off" the slow way, a
// note-off for every note of every channel.
extern uint8_t gDisplayOptions;
constexpr uint8_t kDisplaySlowAllNotesOff = 0x02;  // "Use slow method for "All Notes Off""
