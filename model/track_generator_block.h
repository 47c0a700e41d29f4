// A track's own generator settings (the track's generatorSettings handle).
// The handle holds the bytes the song document carried in, as the file has
// them: a big-endian byte count, the settings record with its multi-byte
// fields big-endian, then the blocks its words at 86 and 320 announce, each
// a count and its bytes. The handle is written back to the file unchanged,
// so its fields are read and written here in that form, never as a memory
// record; a record shorter than a field (an older version) reads as 0 there.
// User-interface thread.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// Where the record starts inside the handle: after its byte count.
constexpr int32_t kTrackGeneratorRecordAt = 4;
// Fields of the settings record, by their offset in it.
constexpr int32_t kGeneratorLinkFlagAt = 206;
constexpr int32_t kGeneratorRangeStartAt = 210;
constexpr int32_t kGeneratorRangeEndAt = 214;
// The music-code word: in the file, non-zero when the music-code block
// follows (the last of the nested blocks).
constexpr int32_t kGeneratorMusicCodeAt = 320;

// The record's byte at offset; 0 when the handle or its record stops before.
uint8_t TrackGeneratorByte(Handle carried, int32_t offset);
// The record's big-endian long at offset into *value; false (and *value
// left) when the handle or its record stops before its end.
bool TrackGeneratorLong(Handle carried, int32_t offset, int32_t* value);
// Writes the byte at offset; false when the record stops before it (the
// handle is left as it is).
bool StoreTrackGeneratorByte(Handle carried, int32_t offset, uint8_t value);
// Writes a long big-endian at offset; false when the record is too short
// to hold it (the handle is left as it is).
bool StoreTrackGeneratorLong(Handle carried, int32_t offset, int32_t value);

// The bytes a song file gets for the track's record: the carried bytes,
// with the music-code word holding partIndex (which of the generator's
// lists the track's events are: -1 the source, 1 to 9 a part) when it is
// not 0. The word still announces a block: a record that had no music code
// gets an empty one, so a reader stays in step. A record too short for the
// word is written as carried. The handle itself is not changed.
std::vector<uint8_t> TrackGeneratorBytesToWrite(Handle carried, int32_t partIndex);
