// Blocks of other subsystems that a song document carries through unchanged
// until their owners read them: soft-synth ports, the arpeggiator and
// device-name blocks, saved plug-in racks, generator settings, the
// remote-control list, the window layout and the opaque blocks A and B. A
// carried block is kept as the exact bytes of the file (counts included),
// so writing it back reproduces the file. Composite blocks are
// walked only as far as their framing needs: which nested blocks follow.
// Every count is bounded by its block and by the file; a violation stops the
// read with kErrRecordBadSize in gFileError.
// Layouts that changed with the document version are brought to the current
// framing while they are carried, so a carried block always matches the
// version word the writer stores.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Reads one block and appends it, count included, to *carried (made when 0).
OSErr CarryBlock(Handle* carried);
// Generator settings: the record's block, then the nested blocks its words
// at 86 and 320 announce. trackForm: a track's record, whose short forms are
// read as if padded to 328 bytes; otherwise the document's (86 only from 222
// bytes, 320 only above 320).
OSErr CarryGeneratorBlock(Handle* carried, bool trackForm);
// The window layout record and the editor track slots block it announces.
OSErr CarryWindowLayout(Handle* carried);
// A saved plug-in rack: the image, then the blocks its records announce.
OSErr CarrySavedRack(Handle* carried);
// The bytes a stored arpeggiator record of the version takes.
int32_t ArpeggiatorRecordSize(uint16_t version);
// The arpeggiator block: the records its mask announces and the appended
// remote-control list must lie inside it.
OSErr CheckArpeggiatorBlock(Handle block);

// Writes carried bytes as they are; nothing for 0.
OSErr WriteCarriedBytes(Handle carried);
