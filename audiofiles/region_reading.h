// Reading runs of frames through a track's region table: the raw sample
// bytes of the regions' files as they are stored, with gaps and silenced
// regions read as zeros. Any thread: files are read at explicit positions
// (ReadFileAtLocked), nothing is allocated.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/types.h"

// Gaps, silenced regions and regions whose file was offline when the run
// started hold no file data for any reader: they read as silence.
bool RegionReadsSilence(const AudioRegion& region);

// Reads up to frameCount frames of the region, from frame `frameInRegion`,
// into buffer + byteOffset; the count is cut to the frames left in the
// region. Regions that read as silence give zeros and *silent 1 (silent may
// be null). Frames the region claims past its file's end read as zeros, so
// *framesRead is every frame placed in the buffer; a read error gives its
// status and 0 frames. -909 for a region without a frame size.
OSErr ReadRegionFrames(uint8_t* buffer, int32_t byteOffset, const AudioRegion* region, int64_t frameInRegion,
                       int32_t frameCount, int32_t* framesRead, uint8_t* silent);

// Reads frameCount frames of the table's timeline from frame `start` into
// the buffer, region after region, each at the byte where the previous one
// ended; stops at the table's end, when the buffer is full, or at the first
// failing read (its status). Whatever the buffer holds past the frames read
// is zeroed.
OSErr ReadRegionTableRange(uint8_t* buffer, Handle table, int64_t start, int32_t frameCount, int32_t bufferBytes);
