// The routines that deliver a MIDI message to one output (a MIDI port, a
// soft-synth port, a ReWire channel, an audio driver's queue). Records keep
// such a routine in a 32-bit slot, so a slot holds a routine id: 0 is none,
// other ids are handed out the first time a routine is stored and never
// change while the program runs. The MIDI clock thread may resolve ids while
// the user-interface thread hands new ones out.
#pragma once
#include <cstdint>

struct MidiPacket;  // the engine's message record
using MidiSendRoutine = void (*)(const MidiPacket* packet, uint8_t port);

// Stands in for an absent routine: delivers nothing.
void SendNothing(const MidiPacket* packet, uint8_t port);

// The id of the routine (0 for null, or when no id is left).
uint32_t SendRoutineId(MidiSendRoutine routine);
// The routine of an id; null for 0 and for an id never handed out.
MidiSendRoutine SendRoutineFromId(uint32_t id);
