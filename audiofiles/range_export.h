// An audio track's frames of a range as an AIFF file's bytes, for a
// selection dragged out of the program onto the desktop. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

// The frames [start, end) of the channel's audio, gaps and silenced regions
// as silence, at its rate and channel count: integer samples as signed
// big-endian integers of their own width (unsigned ones moved to signed),
// float samples as AIFC 32-bit floats. The file is made in a temporary
// place and taken into *out, which is left empty on an error (the status:
// formats the edits cannot read, a range that is empty, no room).
OSErr ChannelRangeAsAiff(Handle audioData, int64_t start, int64_t end, std::vector<uint8_t>* out);
