// What the jukebox knows of a file: its tags (ID3 through id3lib, Vorbis
// comments of Ogg Vorbis and FLAC), what the folders above it name, its
// size and times, and the bit rate and length of an MP3 stream. Writing
// tags never loses what a file holds: an ID3 tag of version 2.4, of which
// id3lib reads nothing and would write an empty tag, is refused.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "jukebox/jukebox_entry.h"
#include "platform/types.h"

// The four characters of a code, as the list shows a file type.
std::string FourCharCodeText(OSType code);

// True for the uncompressed codes the program reads directly: 'AIFC',
// 'AIFF', 'CAF ', 'fl32', 'in24', 'in32'.
bool IsUncompressedAudioType(OSType type);

// The ID3 texts of the file (version 1 and version 2 tags up to 2.3), each
// at most 63 bytes of UTF-8; missing frames leave their texts empty.
struct Id3Texts {
  std::string title, artist, album, year;
};
OSErr ReadId3TextFrames(const char* path, Id3Texts* texts);
// The major version of the file's ID3v2 tag (2, 3, 4), from its header at
// the start or its footer at the end; 0 when it has none.
int32_t Id3TagMajorVersion(const char* path);
// Replaces the non-empty texts' frames (year: its decimal text) and writes
// the tag back: version 1 where the file has one (version 2 instead when a
// text is longer than version 1 holds), version 2 where it has one or has
// no tag. kErrId3TagVersion, with the file untouched, when its tag is of
// version 2.4 or later; kErrPermission when id3lib wrote nothing.
OSErr WriteId3TextFrames(const char* path, const std::string& title, const std::string& artist,
                         const std::string& album, int32_t year);

// Writes the entry's title, artist, album and year (when not 0) into its
// MP3 file's ID3 tag, as WriteId3TextFrames does.
OSErr WriteJukeboxId3Tags(const JukeboxEntry& entry);
// Writes the entry's title into its media file's texts (an M4A, a movie)
// when it differs from the file's, the file replaced only once its copy
// was written whole; the status of
// the media services when they cannot write it, the file then untouched.
OSErr WriteJukeboxMovieMetadata(const JukeboxEntry& entry);
// Writes the entry's title, artist, album and year into its file: ID3 for
// MP3 files (those the media services play too), Vorbis comments for FLAC,
// the title of other files the media services play. Other files keep their
// tags; the list alone holds the change (noErr).
OSErr WriteJukeboxEntryTags(const JukeboxEntry& entry);

// An edited cell of the list: the title, artist, album or year (column
// kJukeboxColumnTitle, ...Artist, ...Album, ...Year) of the entry becomes
// the text (cut to what the entry holds) and is written into the file as
// WriteJukeboxEntryTags does. When the file cannot take it the entry keeps
// its old text and the status says why (kErrParam for another column).
OSErr EditJukeboxEntryField(int32_t entryIndex, int32_t column, const std::string& text);

// The text of one key of a media file's texts (kMetadataKeyTitle, ...) into
// the entry's field `text`, at most 63 bytes; a missing key empties it.
struct TbMovieMetadata;
void ReadMovieMetadataItem(uint8_t* text, const TbMovieMetadata* metadata, OSType key);
// The title, album and artist of a file the media services play, from the
// texts it keeps (a file they cannot read leaves the fields as they were).
void ReadMovieMetadata(JukeboxEntry* entry);

// Fills the entry's empty title, artist and album from its path: the file's
// name, the folder holding it, the folder above that.
void FillTagFromFolderName(JukeboxEntry* entry);
// The last component of the path (without a trailing '/') into component,
// cutting it from the path; false when the path has none.
bool TakeLastPathComponent(std::string* path, std::string* component);
// Size and times from the file system; a file that cannot be read leaves
// them as they were.
void GetJukeboxFileInfo(JukeboxEntry* entry);
// Reads ID3 tags (MP3 and movie entries), for a file the media services
// play without a title the texts it keeps (a title that is the program's
// default name or holds "untitled" is no title), fills what is missing from the
// folder names and, when the entry has no times yet, the size and times.
OSErr ReadJukeboxFileTags(JukeboxEntry* entry);

// The bit rate, in kbit/s to the nearest, of a file the media services
// play: the rate its sound stream states; 0 when it states none.
class MediaSoundReader;
int32_t ComputeMovieBitRate(const JukeboxEntry& entry, const MediaSoundReader& movie);

// Tags an MP3 file the export has just written, as the preferences' tag
// defaults say: nothing unless they ask for the title from the file's name;
// then that title, their artist and album and their year (the current one
// when they give none). WriteId3TextFrames's status.
OSErr TagExportedFile(const FileSpec* spec);

// The length in seconds of the MPEG audio stream (0 when no frame header
// is found) and its bit rate in kbit/s (left alone when none is found):
// from the first frame's "Xing" header, else from the frame's table rate.
double ReadMp3BitRateAndLength(const FileSpec* spec, int32_t* bitRate);

// What the File Info dialog shows of an entry's file: the name of its
// format, and the rate, sample size and channels of its sound. FLAC and
// Ogg Vorbis files give their type's name and what their decoders read;
// every other file the name of the format of the sound FFmpeg finds in it
// (its code's four characters when the format has no name, the entry's
// type's when FFmpeg finds none), the bit rate its stream states, and the
// format its own header gives (AIFF, AIFC, CAF, WAVE) or else the
// stream's (16 bits for what the media reader decodes). The reader's
// status for a file that cannot be read.
struct JukeboxFileFacts {
  std::string typeName;
  double rate;
  int16_t bits;
  int16_t channels;
  int32_t bitRate;     // kbit/s a media file's sound stream states; 0 when none
  OSType formatCode;   // of the sound FFmpeg finds; 0 when none
};
OSErr ReadJukeboxFileFacts(const JukeboxEntry& entry, JukeboxFileFacts* facts);
