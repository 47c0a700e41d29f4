// Every other compressed format (M4A/AAC, Opus, WMA, compressed WAVE data,
// the sound of movies) decoded through the platform's media reader.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/media_reader.h"
#include "platform/types.h"

constexpr int16_t kMediaDecodedBits = 16;

// Decodes the first sound stream of `source` into the open AIFF file
// `destination` as big-endian 16-bit samples at the stream's rate, with
// one or two channels (more are mixed down to two), with `message` in the
// progress window. kMsgNoConverter when the reader finds no sound it can
// decode; kErrAudioStreamDamaged when the stream breaks off; a write's
// status.
OSErr DecodeMediaFoundationToAiff(const FileSpec* source, NativeFile destination, int16_t message);

struct DecodedStream;

// What OpenMediaFoundationReader does besides opening the file: keep the
// reader with the stream (for playback, until CloseMediaFoundationReader),
// choose 16-bit output and read the format into the stream, read the
// length and bit rate.
constexpr int32_t kMediaReaderKeep = 1, kMediaReaderFormat = 2, kMediaReaderDuration = 4;

// Opens the stream's file through the media reader, doing what `options`
// ask; *duration (when given) gets the length in seconds. The reader's
// status (kErrAudioStreamDamaged, kMsgMovieNothingUsable, kMsgNoConverter).
// User-interface thread.
OSErr OpenMediaFoundationReader(DecodedStream* stream, float* duration, int32_t options);
// Asks the reader for 16-bit samples of its first sound stream at its own
// rate, and puts channels, rate, bits and code kSampleSowt in the stream.
OSErr SelectMediaFoundationPcmOutput(MediaSoundReader* reader, DecodedStream* stream);
// The stated bit rate into the stream (when the file states one) and the
// length in 100-ns units; kErrAudioDataSize when the file states none.
OSErr ReadMediaFoundationDuration(DecodedStream* stream, const MediaSoundReader& reader, uint64_t* duration);
// The stream's next block (DecodeStreamBlock), from the stream's seek
// frame when it holds one. On the thread that fills the playing node.
OSErr FillMediaFoundationBuffer(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended, int32_t* delivered);
void CloseMediaFoundationReader(DecodedStream* stream);
