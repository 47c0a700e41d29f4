// The movie the song is accompanied by: opened beside the song (its sound
// comes in as audio tracks), its picture follows the song's position, the
// frame shown being the frame of the song's time. Headless, the frames are
// decoded and counted, never shown. Played with the song, the movie's time
// runs by itself and the song follows it: the MIDI clock thread reads that
// time (SyncMovieClockTime); everything else is the user-interface thread's.
#pragma once
#include <cstdint>
#include <vector>

#include "audiofiles/movie_references.h"
#include "model/position_record.h"
#include "platform/draw/port.h"
#include "platform/movie_files.h"
#include "platform/types.h"

// MovieGoToPosition's results besides a failure's status.
constexpr int32_t kMovieShown = 0;
constexpr int32_t kMoviePastItsEnd = 1;

// Opens the file as the song's movie, in place of any other, with its
// picture when it has one: the movie services' status (no movie is then
// kept), the picture decoder's.
OSErr OpenSyncMovieFile(const FileSpec* spec);
// Makes the opened movie the song's: its time scale matched to its picture;
// a movie without sound or music is let go of (kMsgMovieNothingUsable);
// otherwise it gets an entry of its own in the audio file table
// (kEntryMovie, owned by SyncMovieValue, kept while the song holds it), the
// sync mode "internal" becomes "movie" and the document is changed.
OSErr AttachMovie();
// The song's movie gets its entry in the audio file table (a free movie
// entry, or a new one), kept while the song holds the movie: the purge
// lets go of a movie whose entry nothing keeps.
void KeepSyncMovieInTable();
// The song's movie as the movie services know it; null when there is none.
TbMovie* SyncMovieRecord();
// A song position in the movie's time units, through the tempo map.
int64_t MovieTimeToSamplePosition(const TbMovie* movie, const PositionRecord& position);
//
// DetachMovie lets go of the movie when it is the song's: its table
// entries are freed, the sync mode "movie" is looked at again for the
// section, the views drawn again and the document marked changed. The
// movie itself is disposed once the audio engine has stopped
// (DisposeWaitingMovies, also run by the table's purge).
void DetachMovie(int64_t movie);
void DetachSyncMovie();
void DisposeWaitingMovies();
bool HasSyncMovie();
// The song's movie as an entry's owner names it; 0 when there is none.
int64_t SyncMovieValue();
int32_t MoviesWaitingToBeDisposed();

// Takes the movie to the song position (converted to movie time through
// the tempo map): the frame of that time is decoded and becomes the one
// shown. A time past the movie's end is only remembered as its time
// (kMoviePastItsEnd); a frame that does not decode gives its status.
int32_t MovieGoToPosition(const PositionRecord& position);
// The movie follows the song: at its current position, when it moved.
void FollowSongWithSyncMovie();

// The movie's time (kMovieTimeScale units), the shown frame's number from
// the movie's start and its pixels (0x00RRGGBB, row by row, of the movie's
// width), and the frames decoded since it was opened.
int64_t SyncMovieTime();
int64_t SyncMovieFrameNumber();
int32_t SyncMovieWidth();
const std::vector<uint32_t>& SyncMoviePixels();
int64_t SyncMovieFramesDecoded();

// Draws the shown frame into the port, as large as fits in `box` (local
// coordinates) with the picture's proportions, centred; what lies around
// it is left as it was. Nothing without a movie or before its first frame.
void DrawSyncMovie(TbPort* port, const Rect* box);

// The movie's clock. StartSyncMovie runs its time from where the movie is
// at normal speed, after a lead-in (milliseconds, 32.32: the count-in)
// through which its picture waits at the start while the time the song
// follows runs on toward it, so that the song, which follows that time
// less the lead-in, and the picture meet at the start; StopSyncMovie holds
// it where it has got to, which becomes the movie's time. Without a segment the time stops at the
// movie's end; SetMovieCueSegment (active) while a cue or a recording
// cycles gives the movie the cue's span, its end stretched past the
// movie's end where the cue reaches further, and the time runs through the
// span over and over as the song cycles through it.
void StartSyncMovie(int64_t leadIn);
void StopSyncMovie();
void SetMovieCueSegment(bool active);
// Any thread, without waiting: whether a movie is open, and the time the
// song follows in milliseconds 16.16: the movie's time, plus the lead-in
// once that is over, before it the lead-in's own running time (the movie
// time where it was left while stopped).
bool SyncMovieClockOpen();
int64_t SyncMovieClockTime();
// Fills gMovieClock, the record through which play reaches the movie.
void WireSyncMovieClock();
