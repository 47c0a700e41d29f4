// Importing audio files and movies into the song, as the openers of files
// reach them.
#pragma once
#include "platform/types.h"

// Imports the audio file into the current track (intoCurrentTrack) or a new
// one, under the undo kind "Insert". kErrAudioDataSize when the file holds
// no audio that a reader takes.
OSErr ImportAudioFile(const FileSpec* spec, bool intoCurrentTrack);
// Imports the movie, or its sound, as the song's movie.
OSErr ImportMovieFile(const FileSpec* spec);
