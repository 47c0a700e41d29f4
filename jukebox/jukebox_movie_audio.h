// The jukebox's players of movies and of files only the media services
// read: the movie is opened when the player is prepared; its sound is
// decoded while it plays (a compressed sound whose length the file only
// estimates by the media reader, its length counted from its packets), or (its length unknown, or the settings asking)
// loaded into the player's memory a slice at a time on the service passes,
// so that a long item never holds the user-interface thread for its whole
// decode. User-interface thread only.
#pragma once
#include <cstdint>

#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "platform/types.h"

// Opens the entry's file as a movie for the player: its sound's format
// becomes the player's, its stated length the entry's when the entry has
// none, and the player either decodes it while it plays or holds an empty
// block that the loading fills. A file the media services do not
// read (damaged, cut short), or one without sound, answers their status and
// leaves the movie record empty.
OSErr OpenJukeboxMovie(int32_t entryIndex, JukeboxMovie* movie, JukeboxPlayer* player);
// True while the player's movie sound is still being loaded.
bool JukeboxMovieLoading(const JukeboxPlayer& player);
// Loads the next slices of the player's movie sound, at most about half a
// megabyte; *done once the whole sound is loaded (the movie is then
// released). -108 when memory runs out, a decoder's status when the
// stream breaks off.
OSErr LoadJukeboxMovieSlices(JukeboxPlayer* player, bool* done);
// The loader as a play procedure: one step for player 0 while it loads
// (then playback begins, or a failure is named to the user), otherwise one
// for player 1 while it preloads (then it is ready, or released).
void LoadJukeboxMovieAudio();
// Closes the player's movie, if open.
void ReleaseJukeboxMovie(JukeboxMovie* movie);
