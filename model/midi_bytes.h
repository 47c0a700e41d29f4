// The MIDI channel count, and the status bytes and controller numbers the
// program names, as they go over the wire and into event lists.
#pragma once
#include <cstdint>

constexpr int32_t kMidiChannelCount = 16;
constexpr uint8_t kStatusKindMask = 0xF0;   // a status byte's kind
constexpr uint8_t kStatusChannelMask = 0x0F;  // and its channel
constexpr uint8_t kNoteOffStatus = 0x80;  // the program's note events are kEventKindNote
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kQuarterFrame = 0xF1;  // MIDI time code
constexpr uint8_t kSongPositionByte = 0xF2;
constexpr uint8_t kSysexEnd = 0xF7;
// The real-time bytes of MIDI beat clock.
constexpr uint8_t kMidiClockByte = 0xF8;
constexpr uint8_t kStartByte = 0xFA;
constexpr uint8_t kContinueByte = 0xFB;
constexpr uint8_t kStopByte = 0xFC;
constexpr uint8_t kControllerBankMsb = 0;
constexpr uint8_t kModulationController = 1;
constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kPanController = 10;
constexpr uint8_t kControllerBankLsb = 32;
constexpr uint8_t kSustainController = 64;
// A data byte's seven bits: pitch bend's 14-bit value is two of them, low
// first; 128, one past the largest data value, also marks a second data
// byte that is not used.
constexpr int32_t kMidiDataBits = 7;
constexpr int32_t kMidiDataRange = 1 << kMidiDataBits;
constexpr int32_t kMidiDataMask = kMidiDataRange - 1;
constexpr int32_t kSemitonesPerOctave = 12;
