// The recording's quantize settings kept with the preferences: one record
// in the preferences file, written when the recording setup's dialog is
// left with OK and read at start-up. The preferences stream itself is
// unchanged. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

constexpr ResType kStoredInputQuantizeType = FourCC("IQNT");
constexpr int16_t kStoredInputQuantizeId = 128;

// The stored record, big-endian, in this order.
constexpr size_t kIqLengthIndex = 0;      // int32
constexpr size_t kIqGrid = 4;             // int32, ticks
constexpr size_t kIqSwing = 8;            // int16, percent
constexpr size_t kIqGrooveTrack = 10;     // uint16
constexpr size_t kIqVelocityAmount = 12;  // int16, percent
constexpr size_t kIqStrength = 14;        // int16, percent
constexpr size_t kIqDurationAmount = 16;  // int16, percent
constexpr size_t kIqGrooveId = 18;        // uint16
constexpr size_t kIqMode = 20;            // uint8
constexpr size_t kIqFlags = 21;           // uint8
constexpr size_t kIqTriplets = 22;        // uint8
constexpr size_t kIqMove = 23;            // uint8
constexpr int32_t kStoredInputQuantizeSize = 24;

// Writes gInputQuantizeSettings into the preferences file; the resource
// status (kErrResFileNotFound while the file is not open).
OSErr StoreInputQuantizeSettings();
// Reads the record into gInputQuantizeSettings. noErr, also when there is
// none (the defaults stay). A record of the wrong size or with a value out
// of its range is reported naming the preferences file and changes nothing
// (kErrRecordBadSize).
OSErr LoadInputQuantizeSettings();

// After a recording pass merged into the current track: with input quantize
// on, its notes from start up to end are quantized with the recording's
// settings, inside the recording's own undo step.
void QuantizeRecordedRange(int32_t start, int32_t end);
