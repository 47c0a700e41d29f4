// The audio engine's share of the user interface's service pass: the
// ReWire devices' idle call, a driver change that waits for the transport
// to stop, the device re-check after a device notification, and the inputs
// whose arrival starts the stopped audio drivers.
#pragma once
#include <cstdint>

// Nothing unless ReWire is open.
void ReWireIdle();
// Applies a pending ASIO driver change or reset; whether one was pending.
bool HandleAsioResetRequest();
// Re-checks the audio devices once the deadline a device notification set
// has passed (flag 0: not while the song or the jukebox plays).
void AudioDeviceIdle(int32_t flag);
// With the start-playback-on-MIDI-input setting on: the start keys of the
// MIDI inputs that carry one and are not excluded, at most `capacity`; the
// number written.
int32_t CollectInputStartKeys(int32_t* keys, int32_t capacity);
