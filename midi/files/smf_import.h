// Standard MIDI File import. The reader does not decode channel messages:
// it replays each track chunk byte by byte, at each event's time, through
// recording's parser, and merges what that records into the song as a
// recording would. Meta events (tempo, meter, key, texts, markers) are
// handled here. Every length the file gives is bounded by its chunk, and
// the chunk by the file: a file that lies ends the import with a status,
// never with a read past the data.
#pragma once
#include <cstdint>

#include "model/undo_wrappers.h"
#include "platform/types.h"

// The import's bytes and position (the running byte count).
struct SmfFile {
  const uint8_t* data;
  int32_t size;
  int32_t position;
};
struct SmfChunk {
  const uint8_t* begin;
  int32_t length;
};

// The next chunk with the id, skipping others. kMsgNotMidiFile when
// looking for the header, kMsgMidiFileError for any other id, when the file
// ends first or a chunk claims more bytes than the file has.
OSErr FindSmfChunk(SmfFile* file, const char id[4], SmfChunk* out);
// A variable-length quantity at *position, of any number of bytes before
// end, kept to its low 32 bits; a value negative as a 32-bit number counts
// as 0. The position moves past it. False when it runs past end.
bool ReadVarLenQuantity(const uint8_t** position, const uint8_t* end, int32_t* value);

// The next track chunk's events as the import reads them, with the song
// left as it is: its channel messages and SysEx in song ticks from 1
// (notes with their lengths; a note the chunk never ends sounds to the
// chunk's end), sorted by time, in a new block of track events ended by a
// zero time. Meta events are passed over, and a message a file cannot hold
// is kMsgMidiFileError here, where the import skips it. `division` is the
// header's word.
OSErr ReadSmfTrackEvents(SmfFile* file, uint16_t division, Handle* events);

// The import of the bytes of a file into the song: a new song replacing the
// current section, or (merge) new tracks of it, or (startTick > 0) the
// current track's events from that tick on. `spec` (may be null) names
// tracks and the section. A new song in a new section block is one
// "Import" undo step; a merge is one step named by `undoOperation` (none
// when null). 0, or kMsgNotMidiFile (nothing changed), kMsgMidiFileError
// (the tracks read so far stay) or a memory status.
OSErr ImportStandardMidiFile(const uint8_t* data, int32_t size, bool merge, UndoOperation undoOperation,
                             int32_t startTick, const FileSpec* spec);
// Reads the file and imports it; a file error takes precedence.
OSErr ImportMidiFile(const FileSpec* spec, bool merge, UndoOperation undoOperation, int32_t startTick);
// Names the current undo step "Import".
void SetUndoKindImport();
