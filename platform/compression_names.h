// The sound services' names of sample formats: the four-character code the
// movie services give a sound of each codec FFmpeg decodes, and the name a
// format is shown under. Any thread.
#pragma once
#include "platform/status.h"
#include "platform/types.h"

// The display name of a format code ("AAC (Advanced Audio Coding)", "PCM
// signed 16-bit big-endian", ...); kErrResNotFound, with an empty name,
// for a code that has none or when FFmpeg's libraries are missing.
OSErr TbCompressionNameGet(OSType format, StringPtr name);
// The format code of an FFmpeg codec (its AVCodecID); 0 for a codec the
// table does not know.
OSType SoundFormatCodeOfCodec(int codecId);
