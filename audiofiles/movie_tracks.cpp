/*
 * Thin steps over the platform's movie calls for the movie import; some take the movie as an
 * argument, the others work on the song's movie that SyncMovieRecord returns.
 */
#include "audiofiles/movie_tracks.h"

#include "audiofiles/sync_movie.h"

OSErr OpenMovieOfFile(const FileSpec* spec, TbMovie** movie) {
  *movie = nullptr;
  int16_t fileRef = 0;
  if (OSErr status = TbMovieFileOpen(spec, &fileRef, kMoviePermissionRead); status != noErr) return status;
  const OSErr status = TbMovieFromFile(movie, fileRef, nullptr);
  TbMovieFileClose(fileRef);
  return status;
}

void ReleaseMovie(TbMovie* movie) { TbMovieDispose(movie); }

void SetMovieProgress(TbMovie* movie, intptr_t message) { TbMovieProgressProcSet(movie, message); }

bool MovieHasSoundTrack() {
  TbMovie* movie = SyncMovieRecord();
  return TbMovieTrackByType(movie, 1, kMediaTypeSound, kTrackByMediaType | kTrackEnabledOnly) != nullptr ||
         TbMovieTrackByType(movie, 1, kMediaTypeMusic, kTrackByMediaType | kTrackEnabledOnly) != nullptr;
}

void MatchMovieTimeScaleToVideo(TbMovie* movie) {
  // A movie with a picture and a sound track counts 2 and keeps its time scale.
  if (TbMovieTrackCount(movie) != 1) return;
  TbTrack* picture = TbMovieTrackByType(movie, 1, kCharacteristicVisual, kTrackByCharacteristic | kTrackEnabledOnly);
  if (picture == nullptr) return;
  const int32_t scale = TbMediaTimeScale(TbTrackMediaGet(picture));
  if (scale > 0 && scale != TbMovieTimeScale(movie)) TbMovieTimeScaleSet(movie, scale);
}

int32_t RemoveMovieTracksOfMediaType(OSType mediaType) {
  TbMovie* movie = SyncMovieRecord();
  // The index moves on only past a track that stays: with two removable tracks, disposing number 1
  // makes the second one number 1, so the search asks for 1 again.
  for (int32_t index = 1;;) {
    TbTrack* track = TbMovieTrackByType(movie, index, mediaType, kTrackByMediaType | kTrackEnabledOnly);
    if (track == nullptr) break;
    if (TbTrackMediaHandler(track) == kMediaHandlerMpeg) {
      ++index;
      continue;
    }
    TbMovieTrackDispose(track);
  }
  return TbMovieTrackCount(movie);
}
