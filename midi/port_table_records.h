// The port table's block and records as the MIDI devices use them: the
// table is one locked block of MidiPort records; the used entries come first
// and the first entry whose hash is 0 ends them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kPortPresent = -2;
constexpr int16_t kPortAbsent = -1;
constexpr uint8_t kPortKindMidiOut = 2;
constexpr uint8_t kPortFlagStale = 0x01;
constexpr uint8_t kPortFlagUsed = 0x04;  // something was sent to the port
constexpr uint32_t kPortClosed = 0xFFFFFFFF;
constexpr int32_t kPortTableCapacity = 128;

#pragma pack(push, 1)
struct MidiPort {
  int16_t id;
  int16_t presence;
  uint8_t deviceNumber;
  uint8_t kind;
  uint8_t name[32];  // length-prefixed, at most 31 characters
  uint16_t channelMask;
  uint8_t zero40;
  uint8_t flags;
  uint32_t hash;
  uint8_t zero46[4];
  uint32_t alternateId;
  uint8_t zero54[2];
  uint32_t outputHandle;  // HMIDIOUT, kPortClosed when not open
  uint8_t zero60[4];
};
#pragma pack(pop)
static_assert(sizeof(MidiPort) == 64);
static_assert(offsetof(MidiPort, name) == 6);
static_assert(offsetof(MidiPort, flags) == 41);
static_assert(offsetof(MidiPort, hash) == 42);
static_assert(offsetof(MidiPort, outputHandle) == 56);

extern Handle gMidiPorts;        // 0 when the song has no table
extern uint8_t gMidiPortCount;   // capacity in entries

// Entry index of the table, or null past its capacity or without a table.
MidiPort* PortTableEntry(int32_t index);
// Makes the song's table agree with the open devices; with notify, the
// listeners of port changes are told. Sets gListedPortCount.
void ReconcilePortTable(bool notify);
// Index of the first used entry with the id, found set; -1 when none.
int32_t FindPortById(int16_t id, bool* found);
