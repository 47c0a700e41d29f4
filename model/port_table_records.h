// The port table's block and records: one locked block of MidiPort records
// kept with the song (the document header's port-table slot holds its
// handle, header byte 129 its capacity). The used entries come first; the
// first entry whose hash is 0 ends them. Output handles are run-time values
// and are never trusted from a file. Building the table from the devices,
// its queries and its senders are the MIDI layer's (midi/ports/port_table.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/document_header.h"
#include "platform/types.h"

constexpr int16_t kPortPresent = -2;
constexpr int16_t kPortAbsent = -1;
constexpr uint8_t kPortKindMidiOut = 2;
constexpr uint8_t kPortFlagStale = 0x01;  // not matched by a present device
constexpr uint8_t kPortFlagUsed = 0x04;   // something was sent to the port
constexpr uint32_t kPortClosed = 0xFFFFFFFF;
constexpr int32_t kPortTableCapacity = 128;
constexpr int32_t kPortNameMaximum = 31;

#pragma pack(push, 1)
struct MidiPort {
  int16_t id;            // 0: low 16 bits of the hash; 0 only in the end entry
  int16_t presence;      // 2: kPortPresent or kPortAbsent
  uint8_t deviceNumber;  // 4: output device number
  uint8_t kind;          // 5: kPortKindMidiOut
  uint8_t name[32];      // 6: length-prefixed, at most 31 characters
  uint16_t channelMask;  // 38: bit n, channel n + 1 is served
  uint8_t zero40;
  uint8_t flags;         // 41
  uint32_t hash;         // 42: hash of the device's own name
  uint8_t zero46[4];
  uint32_t alternateId;  // 50: compared instead of the hash when not 0
  uint8_t zero54[2];
  uint32_t outputHandle;  // 56: HMIDIOUT, kPortClosed when not open
  uint8_t zero60[4];
};
#pragma pack(pop)
static_assert(sizeof(MidiPort) == 64);
constexpr int32_t kPortRecordSize = int32_t(sizeof(MidiPort));
static_assert(offsetof(MidiPort, name) == 6);
static_assert(offsetof(MidiPort, channelMask) == 38);
static_assert(offsetof(MidiPort, flags) == 41);
static_assert(offsetof(MidiPort, hash) == 42);
static_assert(offsetof(MidiPort, alternateId) == 50);
static_assert(offsetof(MidiPort, outputHandle) == 56);

// The song's table and its capacity in entries live in the document header,
// so that the table travels with the document and survives a new one.
#define gMidiPorts (gDocHeader.midiPortSlot.presence)
#define gMidiPortCount (gDocHeader.midiPortCount)

// Entry index of the table; null past the capacity, past the block or
// without a table.
MidiPort* PortTableEntry(int32_t index);
// Entry index of another table block (the same bounds).
MidiPort* PortTableBlockEntry(Handle table, int32_t index);
// The number of entries the song's table may be walked over: its capacity,
// never more than the block holds.
int32_t PortTableCapacity();
// Id and channel mask of entry index; both 0 past the capacity or without a
// table.
void GetPortIdAndChannelMask(int32_t index, int16_t* idOut, uint16_t* maskOut);
