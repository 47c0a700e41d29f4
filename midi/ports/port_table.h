// The MIDI port table kept with the song: the output ports that tracks and
// outputs of device type 22 send to, addressed by their 0-based index (1-based
// where a port number is shown or chosen). Ports whose device is missing stay
// in the table, their names in square brackets, so that nothing that refers
// to them is renumbered; stored settings find their port again by its 16-bit
// id or its 32-bit name hash.
#pragma once
#include <cstdint>

#include "model/port_table_records.h"
#include "model/send_routines.h"
#include "platform/types.h"

struct MidiPacket;

// --- Building and reconciling (port_table_reconcile.cpp) -----------------------
// A new locked table of 128 entries with one entry per open output device,
// in device-number order; 0 (count 0) without output devices or memory.
Handle BuildDefaultPortTable(int32_t* countOut);
// Every entry of the block: flags set to `flags` where the hash is not 0;
// handle closed and presence absent everywhere.
void InitPortTableEntries(Handle table, uint8_t flags);
// Fills entry index from an open device: the user's name for the device (or
// its own name, cut to 31 characters), the hash of its own name and the id
// taken from that hash.
void MakePortEntry(Handle table, int32_t index, const char* deviceName, uint32_t handle,
                   uint16_t channelMask, uint8_t deviceNumber);
// Makes the song's table agree with the open devices; with notify, the
// remote control re-resolves its ports. Sets gListedPortCount. The random
// generator's state comes out as it went in.
void ReconcilePortTable(bool notify);

// --- Program-name destinations (port_table_program_names.cpp) ------------------
// Binds every program-name list that names a MIDI port to that port's index.
void RebindProgramNamePorts();

// --- Queries (port_table.cpp) -------------------------------------------------
// Whether a device is open behind the entry.
bool IsPortOpen(const MidiPort* port);
// Used entries; without all only the open ones.
int32_t CountPorts(bool all);
// The ports the destination popup lists, up to max entries of the table.
int32_t CountMenuPorts(int32_t max);
// The index of the n-th (0-based) listed port, 0 when there are fewer.
int32_t NthMenuPort(int32_t n);
// Whether the port at index may be sent to; indexes at or past the capacity
// count as open (they belong to no table entry).
bool IsPortIndexOpen(int32_t index);
// The same test on a 1-based number through the presence field.
bool IsPortNumberOpen(int32_t number);
// The name of port number (1-based) in gPascalScratch: "[MIDI Output]" for
// an empty name, an empty string for 0 or without a table.
StringPtr GetPortName(int32_t number);
// Item n of the port names of older documents (string list "Ports"), in
// gPascalScratch.
StringPtr GetLegacyPortName(int32_t n);
// Puts the name between "[" and "]" (cut to 29 characters first) unless it
// already begins with "[".
void BracketName(StringPtr name);
// The id of the first used entry whose name agrees with name in its first 16
// characters; 0 (false) when none.
bool FindPortByName(ConstStringPtr name, int16_t* idOut);
// Index of the first used entry with the id, found set; -1 when none.
int32_t FindPortById(int16_t id, bool* found);
// An id that is the low half of a used entry's hash becomes that entry's id.
void MapHashToPortId(int16_t* idInOut);

// --- Senders (port_table.cpp) -------------------------------------------------
// Marks the port as played. The clock and the user-interface thread both
// send, so the flag is set with an atomic operation, and only once.
void MarkPortUsed(MidiPort* port);
// The send routine of device type 22: to the port at index when it is listed
// and open (marking it used); any other index is ignored.
void SendShortToPortIndex(const MidiPacket* packet, uint8_t index);
// The send routine of an output's device type for the MIDI layer's own
// senders, the clock thread among them: a MIDI port's is
// SendShortToPortIndex, taken straight from here rather than through the
// song model's record of the play engine; every other type's is the one
// the song's outputs give (GetOutputDriverCallback).
MidiSendRoutine SendRoutineOfDeviceType(int32_t deviceType);
// To every open port that serves the message's channel; with usedOnly only
// to ports that were sent to before.
void SendShortToChannelPorts(const MidiPacket* packet, bool usedOnly);
