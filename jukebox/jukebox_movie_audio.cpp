// Movie sound reaches the jukebox's players through the platform's movie
// services. A sound of stated length is decoded while it plays: the
// engine's jukebox node extracts it half by half. A compressed sound whose
// length is only estimated is counted from its packets and decoded while
// it plays by the media reader. Otherwise an extraction
// of 16-bit samples at the movie's own rate is read in slices into the
// player's memory block, which the node then plays as any file read whole.
#include "jukebox/jukebox_movie_audio.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "audiofiles/movie_tracks.h"
#include "audiofiles/sample_formats.h"
#include "core/user_feedback.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_times.h"
#include "midi/playback/play_procedures.h"
#include "platform/files.h"
#include "platform/media_reader.h"
#include "platform/memory.h"
#include "platform/movie_audio.h"
#include "platform/status.h"
#include "ui/preference_settings.h"

namespace {

constexpr int16_t kMovieSampleBits = 16;
// One slice of samples, and the most one step loads before it returns.
constexpr int32_t kMovieSliceBytes = 65536;
constexpr int32_t kMovieStepBytes = 524288;

// True, with its frames, for a compressed sound (one the sample layer does
// not read as stored) whose length the file only estimates and whose
// packets state their durations; the reader opened on the file.
bool CountVariableCompressionFrames(const char* path, MediaSoundReader* reader, int64_t* frames) {
  if (reader->Open(path) != noErr || !reader->LengthEstimated() || reader->Rate() <= 0 || reader->Channels() <= 0)
    return false;
  // A codec without a code of the sample layer is compressed too.
  const OSType code = reader->FormatCode();
  if (code != 0 && GetStreamSampleFormatClass(code, kMovieSampleBits, nullptr) != kClassUnreadable) return false;
  return reader->CountPacketFrames(frames) == noErr && *frames > 0;
}

}  // namespace

void ReleaseJukeboxMovie(JukeboxMovie* movie) {
  if (movie->extraction != nullptr) TbMovieAudioExtractEnd(movie->extraction);
  if (movie->movie != nullptr) TbMovieDispose(movie->movie);
  *movie = JukeboxMovie{};
  movie->entry = -1;
}

OSErr OpenJukeboxMovie(int32_t entryIndex, JukeboxMovie* movie, JukeboxPlayer* player) {
  ReleaseJukeboxMovie(movie);
  if (entryIndex < 0 || entryIndex >= JukeboxEntryCount()) return kErrParam;
  JukeboxEntry& entry = gJukeboxEntries[size_t(entryIndex)];
  // A compressed sound whose length the file only estimates from its bit
  // rate (or does not state) may be seconds longer or shorter: its frames
  // are counted from its packets and it is decoded while it plays, to its
  // true end, by the media reader; the reader that counted gives the
  // player its format. The settings may ask for it to be loaded whole
  // instead.
  if ((gJukeboxFlags[1] & kJukeboxMovieSoundLoaded) == 0) {
    MediaSoundReader counter;
    int64_t counted = 0;
    if (CountVariableCompressionFrames(SpecPath(&entry.file).c_str(), &counter, &counted)) {
      const OSErr status = PrepareStreamedPlayer(&entry.file, entry.playerKind, player, counted, &counter);
      if (status == noErr) SetJukeboxEntryLength(&entry, double(counted) / player->sampleRate);
      return status;
    }
  }
  OSErr status = OpenMovieOfFile(&entry.file, &movie->movie);
  const int32_t rate = status == noErr ? TbMovieSoundRate(movie->movie) : 0;
  const int16_t channels = status == noErr ? TbMovieSoundChannels(movie->movie) : 0;
  if (status == noErr && (rate <= 0 || channels <= 0))
    status = kMsgMovieNothingUsable;
  // A sound whose length the movie states is decoded while it plays;
  // otherwise, or when the settings ask for it, it is loaded whole first.
  const int64_t frames = status == noErr ? TbMovieSoundFrames(movie->movie) : 0;
  const int64_t frameBytes = int64_t(channels) * (kMovieSampleBits / 8);
  const bool decodes =
      frames > 0 && frames * frameBytes <= INT32_MAX && (gJukeboxFlags[1] & kJukeboxMovieSoundLoaded) == 0;
  if (status == noErr && !decodes) status = TbMovieAudioExtractBegin(movie->movie, 0, &movie->extraction);
  if (status == noErr && !decodes) {
    const TbAudioStreamDescription wanted = TbLinearPcmDescription(rate, uint32_t(channels), false);
    status = TbMovieAudioExtractPropertySet(movie->extraction, kExtractionAudioClass, kExtractionDescription,
                                            sizeof wanted, &wanted);
  }
  Handle block = 0;
  if (status == noErr && !decodes) {
    block = TbHandleNew(0);
    if (block == 0) status = kErrMemFull;
  }
  if (status != noErr) {
    ReleaseJukeboxMovie(movie);
    return status;
  }
  movie->entry = int16_t(entryIndex);
  movie->channels = channels;
  movie->bits = kMovieSampleBits;
  movie->rateFixed = FixedPointRate(rate);
  // A length the list already knows (from the file when it was listed, or
  // from a playlist) stays.
  if (frames > 0 && JukeboxEntrySeconds(entry) == 0) SetJukeboxEntryLength(&entry, double(frames) / rate);

  if (player->memoryData != 0) TbHandleDispose(player->memoryData);
  player->memoryData = block;
  player->state = decodes ? kJukeboxPlayerMovieStream : kJukeboxPlayerInMemory;
  // A decoded sound's bytes are those of its 16-bit frames, as if loaded:
  // positions, pauses and seeks count in them alike.
  player->dataBytes = decodes ? int32_t(frames * frameBytes) : 0;
  player->dataStart = 0;
  player->sampleRate = float(rate);
  player->sound = MovieAudioRecord{decodes ? movie->movie : nullptr, 0, 0, entry.file};
  player->format = SoundDescription{};
  // Native 16-bit samples: little-endian on every machine the program runs on.
  player->format.code = FourCC("sowt");
  player->format.channels = channels;
  player->format.bits = kMovieSampleBits;
  player->format.rateFixed = movie->rateFixed;
  return noErr;
}

bool JukeboxMovieLoading(const JukeboxPlayer& player) { return player.movie.extraction != nullptr; }

OSErr LoadJukeboxMovieSlices(JukeboxPlayer* player, bool* done) {
  *done = false;
  JukeboxMovie& movie = player->movie;
  if (movie.extraction == nullptr || player->memoryData == 0) return kErrParam;
  const int32_t frameBytes = JukeboxPlayerFrameBytes(*player);
  std::vector<uint8_t> slice(static_cast<size_t>(kMovieSliceBytes));
  int32_t loaded = 0;
  while (loaded < kMovieStepBytes) {
    TbAudioBufferList list{1, {{uint32_t(movie.channels), uint32_t(slice.size()), slice.data()}}};
    uint32_t frames = uint32_t(kMovieSliceBytes / frameBytes);
    uint32_t flags = 0;
    if (const OSErr status = TbMovieAudioExtractFill(movie.extraction, &frames, &list, &flags); status != noErr)
      return status;
    const int32_t bytes = int32_t(frames) * frameBytes;
    // The engine's records count an item's bytes in 32 bits.
    if (bytes > INT32_MAX - player->dataBytes) return kErrAudioDataSize;
    if (bytes > 0) {
      if (const OSErr status = TbHandleAppendBytes(slice.data(), player->memoryData, bytes); status != noErr)
        return kErrMemFull;
      player->dataBytes += bytes;
      movie.loadedBytes += bytes;
      movie.nextFrame += frames;
      loaded += bytes;
    }
    if ((flags & kExtractionComplete) != 0 || frames == 0) {
      *done = true;
      break;
    }
  }
  if (!*done) return noErr;
  ReleaseJukeboxMovie(&movie);
  // A movie whose sound holds no frame at all has nothing to play.
  return player->dataBytes > 0 ? noErr : kErrAudioStreamDamaged;
}

void LoadJukeboxMovieAudio() {
  JukeboxPlayer& main = gJukebox.players[0];
  if (JukeboxMovieLoading(main)) {
    bool done = false;
    const int32_t entryIndex = main.movie.entry;
    const OSErr status = LoadJukeboxMovieSlices(&main, &done);
    if (status == noErr && !done) return;
    if (TopPlayProcedure() == LoadJukeboxMovieAudio) PopPlayProcedure();
    if (status != noErr) {
      // Named here, with the file: playback then stops without another alert.
      if (entryIndex >= 0 && entryIndex < JukeboxEntryCount())
        ReportFileError(&gJukeboxEntries[size_t(entryIndex)].file, status);
      StopJukeboxPlayers(kJukeboxPlayerMain);
      if (gJukeboxView.RefreshPlayState != nullptr) gJukeboxView.RefreshPlayState();
      return;
    }
    BeginJukeboxPlayback(entryIndex, noErr);
    return;
  }
  if (gJukebox.preloadState != kJukeboxPreloadLoading) {
    // Nothing of the jukebox's loads any more (stopped meanwhile).
    if (TopPlayProcedure() == LoadJukeboxMovieAudio) PopPlayProcedure();
    return;
  }
  bool done = false;
  const OSErr status = LoadJukeboxMovieSlices(&gJukebox.players[1], &done);
  if (status != noErr) {
    StopJukeboxPlayers(kJukeboxPlayerPreload);
    gJukebox.preloadState = kJukeboxPreloadNone;
  } else if (done) {
    gJukebox.preloadState = kJukeboxPreloadReady;
  }
}
