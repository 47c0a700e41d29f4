// The arpeggiators in a song document: the records of the occupied slots in
// slot order, each in file byte order, then the arpeggiators' remote-control
// list, whose byte length the first record carries. Nothing written holds a
// pointer, so a song saved twice is the same bytes.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The block of the current arpeggiators in `*out` (the handle it held is
// disposed). On failure `*out` is left as it was and a status returned.
OSErr BuildArpeggiatorBlock(Handle* out);
// Loads a document's block into the slots. A block whose records or list
// run past its end is refused with kErrRecordBadSize and changes nothing.
OSErr ReadArpeggiatorBlock(Handle block);
// The remote-control list read with the block (file byte order, whole
// entries), kept until the remote control takes it; 0 when none.
extern Handle gArpRemoteListBytes;
constexpr int32_t kRemoteControlEntrySize = 128;
