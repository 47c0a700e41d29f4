// Tag texts of audio files: the title, artist, album and year that Vorbis
// comments (Ogg Vorbis, FLAC) carry, and the facts a compressed file
// states about itself, as the jukebox lists them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audiofiles/audio_file_readers.h"

// What an Ogg Vorbis or FLAC file states: its tags, format and length.
struct AudioFileFacts {
  AudioFileMetadata tags;
  int32_t rate;
  int16_t channels;
  int16_t bits;     // 16 for Ogg Vorbis, whose samples the decoder delivers so
  int64_t frames;   // 0 when the file does not state them
  int32_t bitRate;  // kbit/s, 0 when unknown
};

// The UTF-8 text as a length-prefixed tag text of at most 63 bytes, cut at
// a character boundary.
void StoreTagText(const char* text, size_t length, uint8_t* out);
// The year a text begins with (its leading digits), 0 when it begins
// otherwise.
int32_t YearFromTagText(const char* text, size_t length);
// Takes one "KEY=value" comment into the tags when its key (any case) is
// TITLE, ARTIST, ALBUM, DATE or YEAR; a field already filled keeps its text.
void TakeVorbisComment(const char* comment, size_t length, AudioFileMetadata* tags);
