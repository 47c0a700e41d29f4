// Where MIDI input meets remote control: the matcher that may turn a
// received message into a command.
#pragma once
#include <cstdint>

struct InputEvent;
struct MidiInputQueue;

// 0 when a remote-control command took the event received for the
// destination (the caller drops it for this destination), 1 when it passes
// on. The event is the caller's own copy: learning may turn it into a marker
// and queue it.
int32_t MatchRemoteControlInput(MidiInputQueue* destination, InputEvent* event);
