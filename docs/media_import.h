// Importing movies into the song, as the openers of files reach them, and
// handing a rendered file on to the format the user chose.
#pragma once
#include "platform/types.h"

// Imports the movie's sound onto a new track named after the file, as one
// "Insert" undo step: kMsgMovieNothingUsable for a movie without sound.
OSErr ImportMovieFile(const FileSpec* spec);

// Hands a finished render file on to the destination's format (an MP3 file
// with mp3); the program's own file stays where it is.
OSErr ExportRenderedFile(const FileSpec* spec, bool mp3);
