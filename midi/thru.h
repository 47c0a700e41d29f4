// The thru paths of the input destinations: a live event echoed from a
// destination to its outputs, and the notes those paths hold (sustained by
// a pedal or echoed), which a panic releases.
#pragma once
#include <cstdint>

#include "midi/input_queues.h"

// The destination's thru path for one live event; the event is queued in
// every case.
void ProcessLiveInput(uint8_t status, MidiInputQueue* destination, const InputEvent* event);

// Releases the held notes of every input destination.
void ReleaseAllHeldNotes();
