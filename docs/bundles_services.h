// What bundle extraction asks of the audio file table, the media folder,
// the audio file writers and the progress window. None of them exists yet:
// the table is empty, so a bundle brings its song and no media.
#pragma once
#include <cstdint>

#include "docs/document_save_state.h"
#include "platform/files.h"
#include "platform/types.h"

// The number of entries of the document's audio file table.
int32_t AudioFileEntryCount();
// True when the entry belongs to a movie rather than an audio file.
bool IsMovieAudioFileEntry(int32_t index);
// Points the entry at the file and marks it resolved.
OSErr PointAudioFileEntryAt(int32_t index, const FileSpec* spec);
// Drops the entry's file, leaving it unresolved.
void ClearAudioFileEntry(int32_t index);

// A spec for a new file in the media folder, named after `source` (its
// extension stripped when `strip`) plus `extension`, under a name not yet
// taken. The reply's good byte.
uint8_t MakeDerivedFileSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source, uint8_t strip);
// Writes the header of a new AIFF (or CAF) file for `dataBytes` bytes of
// samples in the 28-byte format record; the samples follow it.
OSErr WriteAudioFileHeader(NativeFile file, const uint8_t* format, uint32_t dataBytes, uint8_t caf);
