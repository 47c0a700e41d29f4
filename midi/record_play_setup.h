// The record and play setup that is saved with the preferences: so far the
// MIDI option byte.
#pragma once
#include <cstdint>

// Bit 0: more than one MIDI output device was counted.
extern uint8_t gMidiOptionByte;
constexpr uint8_t kMidiOptionSeveralOutputs = 0x01;
