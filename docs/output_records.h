// The outputs table and the MIDI port table as song documents (and the
// outputs file) store them: the 256-byte OutputChannel records (128 bytes in
// older files) with, per record, its AudioChannelData or its two stored
// SysEx records; and the 64-byte MidiPort records.
#pragma once
#include <cstdint>

#include "platform/types.h"

// One OutputChannel record; either direction. The bank word is cleared.
void SwapOutputChannel(void* record);
// A stored SysEx record: three header words, then the SysEx event's size,
// data length and trailing size. A record too short for its data is
// kErrRecordBadSize and left as it was.
OSErr SwapStoredSysex(void* record, int32_t size, bool toFile);
// Every whole 64-byte MidiPort record; either direction.
void SwapMidiPortTable(void* table, int32_t size);

// Writes the outputs table; convert: the records and stored SysEx in file
// order (documents).
OSErr WriteOutputTable(bool convert);
// Reads an outputs table of the version into the song, replacing the one in
// place (whose blocks are freed), and re-establishes it. convert: the
// records are in file order (documents). A table holds at most 254 main
// outputs: of an over-full one the first 254 are kept, with its aux busses
// and master, and the others dropped.
OSErr ReadOutputTableBlock(uint16_t version, bool convert);
// After a table read dropped main outputs: every track of the song and every
// audio channel node routed to one of them goes to the last main output
// kept. A reader calls it once the tracks that name outputs are read (a
// document: after its sections); without dropped outputs it does nothing.
void MoveTracksOffDroppedOutputs();
// The document's outputs table.
OSErr ReadOutputTable(uint16_t version);
