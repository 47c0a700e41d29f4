// The song's movie and its tracks as the movie import shapes them: its sound
// tracks taken out once imported, its time scale matched to its picture,
// its progress messages, and the release of movies the program opened.
#pragma once
#include <cstdint>

#include "platform/movie_files.h"
#include "platform/types.h"

// Opens the file as a movie for reading (TbMovieFileOpen, TbMovieFromFile,
// TbMovieFileClose): the first status that is not noErr.
OSErr OpenMovieOfFile(const FileSpec* spec, TbMovie** movie);
// Frees a movie the program opened.
void ReleaseMovie(TbMovie* movie);
// The movie's conversions show `message` (an entry of the "Progress" list,
// 0 for the operation's own, or a destination FileSpec's address, whose
// file they name).
void SetMovieProgress(TbMovie* movie, intptr_t message);
// Whether the song's movie has an enabled sound or music track.
bool MovieHasSoundTrack();
// A movie of one enabled picture track takes that track's time scale.
void MatchMovieTimeScaleToVideo(TbMovie* movie);
// Takes every enabled track of the media type out of the song's movie,
// except the tracks of an MPEG system file, which carry their picture and
// sound together; the tracks left.
int32_t RemoveMovieTracksOfMediaType(OSType mediaType);
