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
// The same for the occupied slots among `slots` (bit i slot i): the first
// record written carries their mask and the list's length. Nothing when
// none of them is occupied (kErrParam).
OSErr BuildArpeggiatorRecords(Handle* out, uint8_t slots);
// A document cleared: every arpeggiator back to its defaults (the slots
// stay, as the clock thread may hold them), the arpeggiators'
// remote-control list emptied and slot 0 current.
void DisposeAllArpeggiators();
// Loads a document's block into the slots and its remote-control list into
// the arpeggiators' list. A block whose records or list run past its end is
// refused with kErrRecordBadSize and changes nothing; kErrBusy when the
// list stayed in use.
OSErr ReadArpeggiatorBlock(Handle block);
