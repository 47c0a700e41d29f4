// Ogg Vorbis files through libvorbisfile (reading) and libvorbis,
// libvorbisenc and libogg (writing). User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/decoded_stream.h"
#include "audiofiles/tag_texts.h"
#include "platform/files.h"
#include "platform/types.h"

// The encoder's quality is the bit rate an export aims at (kbit/s) times
// kOggQualityPerKilobit.
constexpr double kOggQualityPerKilobit = 0.003125;

// Decodes the Ogg Vorbis file `source` into the open AIFF file
// `destination` as big-endian 16-bit samples, with `message` in the
// progress window. kErrAudioDataSize when the file is no Ogg Vorbis stream;
// kErrAudioStreamDamaged when its stream breaks (never a decode that loops
// on a damaged file); kErrUnimplemented for more than two channels.
OSErr DecodeOggToAiff(const FileSpec* source, NativeFile destination, int16_t message);

// Encodes the plain samples of `source` into the new Ogg Vorbis file
// `destination` at the quality of `bitRate` kbit/s, with `message` in the
// progress window. The comments name the encoder and, when `tags` is
// given, carry its non-empty title, artist, album and year. On failure no
// destination is left behind.
OSErr ExportOgg(const FileSpec* destination, const FileSpec* source, int16_t message, const AudioFileMetadata* tags,
                int32_t bitRate);

// The tags (Vorbis comments), format, length and average bit rate the Ogg
// Vorbis file states. kErrAudioDataSize when it is no Ogg Vorbis stream.
OSErr ReadOggTags(const FileSpec* source, AudioFileFacts* facts);

// Opens the stream's file for playback where it lies: 16-bit native
// samples (code kSampleSowt) at the stream's own rate; the decoder stays
// with the stream until CloseOggStream. kErrAudioDataSize when it is no Ogg
// Vorbis stream, kErrUnimplemented for more than two channels.
// User-interface thread.
OSErr OpenOggStream(DecodedStream* stream);
// The stream's next block (DecodeStreamBlock), from the stream's seek
// frame when it holds one; a stream that breaks (or only reports holes)
// ends with kErrAudioStreamDamaged, its block silent from there. On the
// thread that fills the playing node.
OSErr FillOggStreamBuffer(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended, int32_t* delivered);
void CloseOggStream(DecodedStream* stream);
