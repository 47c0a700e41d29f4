// FLAC files through libFLAC++: decoded into an AIFF file for import, and
// encoded from a file of the program's own kinds for export. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/decoded_stream.h"
#include "audiofiles/tag_texts.h"
#include "platform/files.h"
#include "platform/types.h"

// Decodes the FLAC file `source` into the open AIFF file `destination`:
// 16-bit streams as little-endian AIFC, 24-bit streams as big-endian AIFF,
// with `message` in the progress window. 0 only when every frame decoded
// and the stream's MD5 signature (when it has one) matched: a damaged,
// cut-off or lying file gives kErrAudioStreamDamaged, a stream of other
// sizes or of more than two channels kErrUnimplemented.
OSErr DecodeFlacToAiff(const FileSpec* source, NativeFile destination, int16_t message);

// Whether the file holds FLAC audio, whatever it is called: it opens with
// the stream marker, or with an ID3v2 tag and the marker right after it
// (as some taggers write them, and as the decoder reads them). False when
// the file cannot be read.
bool IsFlacFile(const FileSpec* spec);

// Encodes the plain samples of `source` (integers of 8 to 24 bits, in
// either byte order) into the new FLAC file `destination`, with `message`
// in the progress window and, when `tags` is given, its non-empty title,
// artist, album and year as Vorbis comments. On failure no destination is
// left behind.
OSErr EncodeFlacFile(const FileSpec* destination, const FileSpec* source, int16_t message,
                     const AudioFileMetadata* tags);

// The tags (Vorbis comments), format and length the FLAC file states, and
// its bit rate as uncompressed (channels x bits x rate). kErrAudioDataSize
// when it is no FLAC file.
OSErr ReadFlacFacts(const FileSpec* source, AudioFileFacts* facts);
// Replaces the file's TITLE, ARTIST, ALBUM and DATE comments by the tags'
// (an empty field removes its comment); every other block and comment is
// kept. The status; on failure the file is as it was.
OSErr WriteFlacTags(const FileSpec* destination, const AudioFileMetadata* tags);

// Opens the stream's file for playback where it lies and reads its format
// into the stream (16 or 24 bits, native little-endian, code kSampleFlac);
// with `keep` the decoder stays with the stream (until CloseFlacStream),
// else it only tells the format. kErrUnimplemented for other sizes or more
// than two channels, kErrAudioStreamDamaged when it is no FLAC stream.
// User-interface thread.
OSErr OpenFlacForStream(DecodedStream* stream, bool keep);
// The stream's next block (DecodeStreamBlock), from the stream's seek
// frame when it holds one. A damaged frame ends the stream with
// kErrAudioStreamDamaged, its block silent from there. On the thread that
// fills the playing node; the decoder allocates nothing once open.
OSErr DecodeFlacBlock(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended, int32_t* delivered);
void CloseFlacStream(DecodedStream* stream);
