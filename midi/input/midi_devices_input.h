// MIDI input from the devices: the input callback, the routing of one short
// message to the input destinations, the SysEx input buffers and the
// reassembly of a SysEx that arrives in several buffers. The callback runs
// on the device layer's dispatcher thread; it only builds records, routes
// them and queues them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "midi/ports/midi_devices.h"
#include "platform/midi.h"

struct MidiInputQueue;

constexpr int32_t kSysexInputHeaderCount = 16;

// A SysEx input buffer: the device header, then the index of its device
// record (0..7 the input records, 8 the sync record), the ordinal of the
// input among the recording inputs and the buffer number (0 or 1): 76
// bytes of fields, padded to 80 so that the pointers of every header of the
// pool stay aligned.
struct SysexInputHeader {
  MidiHeader header;
  int32_t record;
  int32_t ordinal;
  int32_t bufferNumber;
};
static_assert(offsetof(SysexInputHeader, bufferNumber) == 72);
static_assert(sizeof(SysexInputHeader) == 80);

extern SysexInputHeader gSysexInputHeaders[kSysexInputHeaderCount];
// Received SysEx messages dropped whole: longer than the destination or the
// reassembly room takes.
extern std::atomic<uint32_t> gSysexInputDropped;

// The input callback of every input; instance is the input's device record.
void MidiInCallback(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
// The engine tick, held at the punch-in while recording waits at its start.
int32_t GetInputTimeStamp();
// Hands one short message of an input (or of an injecting source with a
// record of its own: its hash the source id, mode 1, or 5 to keep it off the
// thru path) to the destinations that listen to it.
void RouteMidiInput(const MidiPacket* packet, const MidiDeviceRecord* input, int32_t tick);
// From `from` on, the first destination whose source id is 0 or the hash;
// null when none listens to that input.
MidiInputQueue* NextInputRoute(MidiInputQueue* from, uint32_t hash);
// prepare: gives every open recording input two slices of the SysEx input
// block, which also holds the room a message is put together in. Otherwise takes all SysEx buffers back, output and input, until a
// whole pass finds none in use.
void SetSysexInputBuffers(bool prepare);
