// MP3 files decoded through libmpg123 into 16-bit stereo samples.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

// Decodes the MP3 file `source` into the open `destination`, a file of
// `destinationType` ('WAVE' holds little-endian samples, the others
// big-endian), at the engine's sample rate (the stream's own while the
// engine has none), with `message` in the progress window. 0 when the file
// holds the whole stream; kErrAudioStreamDamaged when the file is no MP3
// stream libmpg123 can decode or its stream breaks off; a write's status.
OSErr DecodeMp3WithMpg123(const FileSpec* source, NativeFile destination, int16_t message, OSType destinationType);
