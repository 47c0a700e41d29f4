// The audio engine's share of the user interface's service pass: the
// ReWire devices' idle call, a driver change that waits for the transport
// to stop, and the inputs whose arrival starts the stopped audio drivers.
// The device re-check is audio/device_notification.h's.
#pragma once
#include <cstdint>

// Nothing unless ReWire is open.
void ReWireIdle();
// Applies a pending ASIO driver change or reset; whether one was pending.
bool HandleAsioResetRequest();
// With the start-playback-on-MIDI-input setting on: the start keys of the
// MIDI inputs that carry one and are not excluded, at most `capacity`; the
// number written.
int32_t CollectInputStartKeys(int32_t* keys, int32_t capacity);
