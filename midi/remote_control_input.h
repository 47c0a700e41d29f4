// Where MIDI input meets remote control: the matcher that may turn a
// received message into a command.
#pragma once
#include <cstdint>

struct MidiInputQueue;

// 0 when a remote-control command took the destination's pending event (the
// caller drops it for this destination), 1 when it passes on.
int32_t MatchRemoteControlInput(MidiInputQueue* destination);
