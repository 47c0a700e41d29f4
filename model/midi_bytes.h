// The MIDI status bytes and controller numbers the program names, as they
// go over the wire and into event lists.
#pragma once
#include <cstdint>

constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kQuarterFrame = 0xF1;  // MIDI time code
constexpr uint8_t kControllerBankMsb = 0;
constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kControllerBankLsb = 32;
