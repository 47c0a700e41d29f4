// The song's movie kept with the document: at a save it is written as a
// movie reference (the movie services' own small file naming the media
// file and the tracks the movie keeps) beside the document, and its entry
// in the audio file table names that file; at a read the movie comes back
// from it as the song's movie.
#pragma once
#include "platform/types.h"

// After a document's links were read: each movie entry is usable when it
// names its movie file (an alias) and is not marked unsaved; an unusable
// one is emptied. A usable one's file is looked for (the missing-file
// question "Movie data file" when it is gone, looked for by name in the
// document's folder too) and opened as the song's
// movie. A file that cannot be read is named in a message and its entry
// kept as it was read, so that the next save stores it again.
void ResolveMovieReferences(const char* documentFolder);
// At a save: every movie entry the song keeps whose movie is open is
// written into its movie file (a new one named after the document in the
// media folder, when the entry names none or one that is gone), replaced
// only once written whole; the entry then names it. An entry marked
// unsaved loses its movie file instead. The first failure, shown naming
// the file.
OSErr SaveMovieReferences(const FileSpec* document);
