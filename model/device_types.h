// The device types of track outputs, output slots and the metronome's
// destinations, as the song and the preferences store them.
#pragma once
#include <cstdint>

constexpr uint8_t kDeviceTypeOff = 11;
constexpr uint8_t kDeviceTypeError = 12;  // a destination that is no longer there
constexpr uint8_t kDeviceTypeSoftSynth = 20;
constexpr uint8_t kDeviceTypeRewire = 21;
constexpr uint8_t kDeviceTypeMidiPort = 22;
constexpr uint8_t kDeviceTypeNone = 127;
