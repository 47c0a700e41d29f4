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
// records are in file order (documents).
OSErr ReadOutputTableBlock(uint16_t version, bool convert);
// The document's outputs table.
OSErr ReadOutputTable(uint16_t version);
