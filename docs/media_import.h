// Importing movies into the song, as the openers of files reach them.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Opens the movie file as the song's movie and, with extractAudio, brings
// each of its sound tracks in as an audio file of its own (a derived AIFF
// named after the movie), each one "Insert" undo step; the movie keeps its
// picture alone and is let go of when nothing else is left.
// kMsgMovieNothingUsable for a movie without sound (no movie is kept).
// With options bit 1 or 30 the movie file is a temporary conversion,
// deleted afterwards. With showErrors a failure is shown naming the file.
OSErr ImportMovieFile(const FileSpec* spec, bool extractAudio, uint32_t options, bool newTrackAtSelection,
                      bool insertAtSelection, bool showErrors);
// As the openers of files import a movie: its sound extracted, no error
// shown.
OSErr ImportMovieFileForOpen(const FileSpec* spec);

