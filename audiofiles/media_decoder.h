// Every other compressed format (M4A/AAC, Opus, WMA, compressed WAVE data,
// the sound of movies) decoded through the platform's media reader.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

constexpr int16_t kMediaDecodedBits = 16;

// Decodes the first sound stream of `source` into the open AIFF file
// `destination` as big-endian 16-bit samples at the stream's rate, with
// one or two channels (more are mixed down to two), with `message` in the
// progress window. kMsgNoConverter when the reader finds no sound it can
// decode; kErrAudioStreamDamaged when the stream breaks off; a write's
// status.
OSErr DecodeMediaFoundationToAiff(const FileSpec* source, NativeFile destination, int16_t message);
