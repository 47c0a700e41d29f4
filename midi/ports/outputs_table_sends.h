// Messages sent straight to outputs and to every destination at once: the
// mixer's and the dialogs' sends, the controller and panic messages.
#pragma once
#include <cstdint>

#include "model/output_channel.h"

// The message bytes (status first, its channel bits 0) on the output's slot-0
// channel through its slot-0 send routine and port; length is the number of
// MIDI bytes (1 to 3).
void SendShortToOutput(const uint8_t* message, const OutputChannel* output, int32_t length);
// Controller `controller` with value on the output's channel; a volume (7)
// is scaled by the master volume first, except for soft synths and ReWire.
void SendControllerToOutput(const OutputChannel* output, int32_t value, int32_t controller);
// To every port that serves the message's channel and to the soft synths.
void SendToAllDestinations(const uint8_t* message);
// The controller with value on all 16 channels to every destination.
void SendControllerToAllChannels(int32_t controller, int32_t value);
// Flushes pending note-offs and held notes, then silences every channel of
// every destination (note by note when the panic preference asks for it).
void SendAllNotesOff();
