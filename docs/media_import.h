// Importing movies into the song, as the openers of files reach them.
#pragma once
#include "platform/types.h"

// Imports the movie, or its sound, as the song's movie.
OSErr ImportMovieFile(const FileSpec* spec);
