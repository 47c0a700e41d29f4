// The destination popup's mask (byte 167 of the settings block): which kinds
// of destination the popup offers. Each caller sets it before the popup is
// built; the port table reads it to list MIDI ports.
#pragma once
#include <cstdint>

extern uint8_t gDestinationPopupMask;
constexpr uint8_t kPopupOff = 0x01;
constexpr uint8_t kPopupAudioDevices = 0x04;
constexpr uint8_t kPopupMidiPorts = 0x08;
constexpr uint8_t kPopupNone = 0x10;
constexpr uint8_t kPopupClosedPorts = 0x20;
constexpr uint8_t kPopupSynthsAndRewire = 0x80;
