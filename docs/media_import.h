// Importing movies into the song, as the openers of files reach them.
#pragma once
#include "platform/types.h"

// Imports the movie's sound onto a new track named after the file, as one
// "Insert" undo step: kMsgMovieNothingUsable for a movie without sound.
OSErr ImportMovieFile(const FileSpec* spec);

