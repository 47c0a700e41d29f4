#include "audiofiles/sync_movie.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/movie_tracks.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/locators.h"
#include "model/tempo_samples.h"
#include "model/windows_hooks.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/movie_picture.h"
#include "platform/time.h"

namespace {

constexpr int64_t kMicrosPerMovieUnit = 1000000 / kMovieTimeScale;
constexpr int64_t kMicrosPerMillisecond = 1000;
constexpr int kFixedShift = 16;
constexpr int kFixed32Shift = 32;

struct SyncMovie {
  TbMovie* movie = nullptr;
  bool hasPicture = false;
  MoviePicture picture;
  int64_t time = -1;      // movie time of the place shown or remembered; -1 none yet
  int64_t duration = 0;   // movie time; 0 when the file does not state it
  int32_t lastTick = -1;  // the song position it last followed

  SyncMovie() = default;
  SyncMovie(const SyncMovie&) = delete;
  SyncMovie& operator=(const SyncMovie&) = delete;
  ~SyncMovie() { ReleaseMovie(movie); }
};

std::unique_ptr<SyncMovie> gSyncMovie;
// Movies let go of while the audio engine ran: disposed once it has
// stopped (DisposeWaitingMovies).
std::vector<std::unique_ptr<SyncMovie>> gMoviesToDispose;

// A movie is named by its movie record's address, as the audio file
// table's owners and the movie services' callers name it.
int64_t ValueOf(const SyncMovie* movie) {
  return movie != nullptr ? int64_t(reinterpret_cast<intptr_t>(movie->movie)) : 0;
}


// The movie's entries are free again: the movie is gone.
void FreeMovieEntries(int64_t movie) {
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if (entry == nullptr || (entry->flags & kEntryMovie) == 0 || entry->owner != movie) continue;
    if (entry->alias != 0) TbHandleDispose(entry->alias);
    entry->alias = 0;
    entry->flags = 0;
    entry->useCount = 0;
    entry->owner = kAnyOwner;
  }
}

// The movie's clock, which the MIDI clock thread reads while the song
// follows the movie. The user-interface thread changes its words between
// two steps of the sequence count; a reader that finds the count odd, or
// changed after it read, reads again (a change is a handful of stores).
struct MovieClockWords {
  std::atomic<uint32_t> sequence{0};
  std::atomic<bool> open{false};
  std::atomic<bool> running{false};
  std::atomic<int64_t> base{0};          // movie time (µs) where it last started or stopped
  std::atomic<uint64_t> startedAt{0};    // the platform clock (µs) at that start
  std::atomic<int64_t> end{0};           // µs; where the time stops without a segment, 0 unknown
  std::atomic<int64_t> segmentStart{0};  // µs; the segment in force, none when its end
  std::atomic<int64_t> segmentEnd{0};    //   is not after its start
  std::atomic<int64_t> leadIn{0};        // µs the picture waits at the start
};
MovieClockWords gClockWords;

struct MovieClockState {
  bool open = false;
  bool running = false;
  int64_t base = 0;
  uint64_t startedAt = 0;
  int64_t end = 0;
  int64_t segmentStart = 0;
  int64_t segmentEnd = 0;
  int64_t leadIn = 0;
};

// A reader whose tries all met a change (the writer was stopped in the
// middle of one) takes what it last read whole: the clock thread never
// spins on the user-interface thread.
constexpr int kClockReadTries = 64;

MovieClockState ReadMovieClock() {
  thread_local MovieClockState lastWhole;
  MovieClockState state;
  for (int tries = 0; tries < kClockReadTries; ++tries) {
    const uint32_t before = gClockWords.sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0) continue;
    state.open = gClockWords.open.load(std::memory_order_relaxed);
    state.running = gClockWords.running.load(std::memory_order_relaxed);
    state.base = gClockWords.base.load(std::memory_order_relaxed);
    state.startedAt = gClockWords.startedAt.load(std::memory_order_relaxed);
    state.end = gClockWords.end.load(std::memory_order_relaxed);
    state.segmentStart = gClockWords.segmentStart.load(std::memory_order_relaxed);
    state.segmentEnd = gClockWords.segmentEnd.load(std::memory_order_relaxed);
    state.leadIn = gClockWords.leadIn.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (gClockWords.sequence.load(std::memory_order_relaxed) == before) {
      lastWhole = state;
      return state;
    }
  }
  return lastWhole;
}

// User-interface thread only: the one writer.
void WriteMovieClock(const MovieClockState& state) {
  const uint32_t count = gClockWords.sequence.load(std::memory_order_relaxed);
  gClockWords.sequence.store(count + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  gClockWords.open.store(state.open, std::memory_order_relaxed);
  gClockWords.running.store(state.running, std::memory_order_relaxed);
  gClockWords.base.store(state.base, std::memory_order_relaxed);
  gClockWords.startedAt.store(state.startedAt, std::memory_order_relaxed);
  gClockWords.end.store(state.end, std::memory_order_relaxed);
  gClockWords.segmentStart.store(state.segmentStart, std::memory_order_relaxed);
  gClockWords.segmentEnd.store(state.segmentEnd, std::memory_order_relaxed);
  gClockWords.leadIn.store(state.leadIn, std::memory_order_relaxed);
  gClockWords.sequence.store(count + 2, std::memory_order_release);
}

// The time run since the clock started (µs), lead-in included.
int64_t MovieClockRun(const MovieClockState& state, uint64_t now) {
  return state.running && now > state.startedAt ? int64_t(now - state.startedAt) : 0;
}

// The movie's time (µs) at the platform time `now`: running, it has gone on
// from its start once the lead-in is over; a segment repeats, the movie
// otherwise stops at its end.
int64_t MovieClockMicros(const MovieClockState& state, uint64_t now) {
  int64_t time = state.base + std::max<int64_t>(MovieClockRun(state, now) - state.leadIn, 0);
  if (state.segmentEnd > state.segmentStart) {
    if (time >= state.segmentEnd) time = state.segmentStart + (time - state.segmentStart) % (state.segmentEnd - state.segmentStart);
  } else if (state.end > 0 && time > state.end) {
    time = state.end;
  }
  return time;
}

// The movie time of a song position in milliseconds, whatever the movie's
// own time scale.
int64_t MovieTimeOf(const PositionRecord& position) {
  const int32_t scale = TbMovieTimeScale(gSyncMovie->movie);
  const int64_t time = MovieTimeToSamplePosition(gSyncMovie->movie, position);
  return scale == kMovieTimeScale || scale <= 0 ? time : time * kMovieTimeScale / scale;
}

// The movie's clock taken to a movie time: a running clock runs on from
// there.
void SetMovieClockTime(int64_t time) {
  MovieClockState state = ReadMovieClock();
  state.base = std::max<int64_t>(time, 0) * kMicrosPerMovieUnit;
  state.startedAt = TimeMicroseconds();
  state.leadIn = 0;
  WriteMovieClock(state);
}

// The frame of a movie time becomes the one shown; the Movie window draws
// again when it is another.
OSErr ShowMovieFrameAt(SyncMovie& movie, int64_t time) {
  if (!movie.hasPicture) return noErr;
  const int64_t before = movie.picture.FrameNumber();
  const OSErr status = movie.picture.ShowAt(double(time) / kMovieTimeScale);
  if (movie.picture.FrameNumber() != before) gWindows.InvalidateMovieWindow();
  return status;
}

}  // namespace

int64_t MovieTimeToSamplePosition(const TbMovie* movie, const PositionRecord& position) {
  PositionRecord record = position;
  RescalePositionForRate(&record, record.tick, float(TbMovieTimeScale(movie)));
  return record.sample;
}

OSErr OpenSyncMovieFile(const FileSpec* spec) {
  DetachSyncMovie();
  auto movie = std::make_unique<SyncMovie>();
  if (OSErr status = OpenMovieOfFile(spec, &movie->movie); status != noErr) return status;
  if (TbMovieTrackByType(movie->movie, 1, kCharacteristicVisual, kTrackByCharacteristic) != nullptr) {
    if (OSErr status = movie->picture.Open(TbMoviePath(movie->movie)); status != noErr) return status;
    movie->hasPicture = true;
    movie->duration = std::llround(movie->picture.Duration() * kMovieTimeScale);
  }
  MovieClockState clock;
  clock.open = true;
  clock.end = movie->duration * kMicrosPerMovieUnit;
  gSyncMovie = std::move(movie);
  WriteMovieClock(clock);
  return noErr;
}

OSErr AttachMovie() {
  if (!gSyncMovie) return kErrParam;
  MatchMovieTimeScaleToVideo(gSyncMovie->movie);
  if (!MovieHasSoundTrack()) {
    DetachSyncMovie();
    return kMsgMovieNothingUsable;
  }
  KeepSyncMovieInTable();
  if (gSyncMode.load() == kSyncInternal) SetSyncMode(kSyncQuickTime);
  gDocumentDirty = 1;
  SetMovieProgress(gSyncMovie->movie, 0);
  return noErr;
}

void KeepSyncMovieInTable() {
  int32_t index = -1;
  RegisterMovieAudioFiles(ValueOf(gSyncMovie.get()), nullptr, &index, kEntryKeepOpen);
}

TbMovie* SyncMovieRecord() { return gSyncMovie ? gSyncMovie->movie : nullptr; }

void DetachSyncMovie() { DetachMovie(SyncMovieValue()); }

void DetachMovie(int64_t movie) {
  if (movie == 0 || !gSyncMovie || movie != SyncMovieValue()) return;
  WriteMovieClock(MovieClockState{});
  gMoviesToDispose.push_back(std::move(gSyncMovie));
  FreeMovieEntries(movie);
  if (gSyncMode.load() == kSyncQuickTime) UpdateSyncModeForSection();
  DisposeWaitingMovies();
  // The window shows the backdrop where the picture was.
  gWindows.InvalidateMovieWindow();
  gEditors.RedrawTrackViews(false);
  gDocumentDirty = 1;
}

void DisposeWaitingMovies() {
  const int32_t engine = gAudioEngine.AudioEngineMode();
  if (engine != kEngineStateNotRunning && engine != kEngineStateReleased) return;
  gMoviesToDispose.clear();
}

int64_t SyncMovieValue() { return ValueOf(gSyncMovie.get()); }

int32_t MoviesWaitingToBeDisposed() { return int32_t(gMoviesToDispose.size()); }

bool HasSyncMovie() { return gSyncMovie != nullptr; }

int32_t MovieGoToPosition(const PositionRecord& position) {
  if (!gSyncMovie) return kErrParam;
  const int64_t time = MovieTimeOf(position);
  SyncMovie& movie = *gSyncMovie;
  if (movie.duration > 0 && time >= movie.duration) {
    movie.time = time;
    SetMovieClockTime(time);
    return kMoviePastItsEnd;
  }
  if (OSErr status = ShowMovieFrameAt(movie, time); status != noErr) return status;
  movie.time = time;
  SetMovieClockTime(time);
  return kMovieShown;
}

void FollowSongWithSyncMovie() {
  if (!gSyncMovie) return;
  const MovieClockState clock = ReadMovieClock();
  if (clock.running && gSyncMode.load() == kSyncQuickTime) {
    // The movie leads: its picture is that of its own time, which the song
    // follows. Synced to anything else, the song leads and the movie's
    // time is corrected to the song's below.
    const int64_t time = MovieClockMicros(clock, TimeMicroseconds()) / kMicrosPerMovieUnit;
    gSyncMovie->lastTick = -1;
    if (time == gSyncMovie->time) return;
    gSyncMovie->time = time;
    if (gSyncMovie->duration <= 0 || time < gSyncMovie->duration) {
      ShowMovieFrameAt(*gSyncMovie, time);
    }
    return;
  }
  const PositionRecord position = gSongPosition;
  if (position.tick == gSyncMovie->lastTick) return;
  gSyncMovie->lastTick = position.tick;
  // Position records carry no rate of their own here: the tick decides.
  PositionRecord byTick{position.tick, 0, 0.0f};
  MovieGoToPosition(byTick);
}

int64_t SyncMovieTime() { return gSyncMovie ? gSyncMovie->time : -1; }
int64_t SyncMovieFrameNumber() { return gSyncMovie ? gSyncMovie->picture.FrameNumber() : -1; }
int32_t SyncMovieWidth() { return gSyncMovie ? gSyncMovie->picture.Width() : 0; }

const std::vector<uint32_t>& SyncMoviePixels() {
  static const std::vector<uint32_t> none;
  return gSyncMovie ? gSyncMovie->picture.Pixels() : none;
}

int64_t SyncMovieFramesDecoded() { return gSyncMovie ? gSyncMovie->picture.FramesDecoded() : 0; }

void DrawSyncMovie(TbPort* port, const Rect* box) {
  if (!gSyncMovie || port == nullptr) return;
  const MoviePicture& picture = gSyncMovie->picture;
  const std::vector<uint32_t>& pixels = picture.Pixels();
  const int32_t width = picture.Width();
  const int32_t height = picture.Height();
  if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX ||
      pixels.size() < size_t(width) * size_t(height)) {
    return;
  }
  const int32_t boxWidth = box->right - box->left;
  const int32_t boxHeight = box->bottom - box->top;
  if (boxWidth <= 0 || boxHeight <= 0) return;
  // The largest size of the picture's proportions that fits.
  int32_t shownWidth = boxWidth;
  int32_t shownHeight = int32_t(int64_t(boxWidth) * height / width);
  if (shownHeight > boxHeight) {
    shownHeight = boxHeight;
    shownWidth = int32_t(int64_t(boxHeight) * width / height);
  }
  if (shownWidth <= 0 || shownHeight <= 0) return;

  const Rect frame{0, 0, int16_t(height), int16_t(width)};
  TbPort* world = nullptr;
  if (TbOffscreenNew(&world, 32, &frame) != noErr) return;
  cairo_surface_t* image = DrawSurfaceCairo(world->surface);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int32_t stride = cairo_image_surface_get_stride(image);
  constexpr uint32_t kOpaquePixel = 0xFF000000u;
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    const uint32_t* source = pixels.data() + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) row[x] = kOpaquePixel | source[x];
  }
  cairo_surface_mark_dirty(image);

  const int16_t left = int16_t(box->left + (boxWidth - shownWidth) / 2);
  const int16_t top = int16_t(box->top + (boxHeight - shownHeight) / 2);
  const Rect shown{top, left, int16_t(top + shownHeight), int16_t(left + shownWidth)};
  TbPort* const saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  // A copy colours black and white with the port's colours: black on white
  // keeps the picture's own.
  TbRGBColor fore, back;
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  const TbRGBColor black{0, 0, 0};
  const TbRGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  TbColorForeSet(&black);
  TbColorBackSet(&white);
  TbBitsCopy(world, port, &frame, &shown, kTbModeSrcCopy, nullptr);
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
  TbPortCurrentSet(saved);
  TbOffscreenDispose(world);
}

void StartSyncMovie(int64_t leadIn) {
  if (!gSyncMovie) return;
  MovieClockState state = ReadMovieClock();
  if (state.running) return;
  state.base = std::max<int64_t>(gSyncMovie->time, 0) * kMicrosPerMovieUnit;
  state.startedAt = TimeMicroseconds();
  state.leadIn = std::max<int64_t>(leadIn, 0) * kMicrosPerMillisecond >> kFixed32Shift;
  state.running = true;
  WriteMovieClock(state);
}

void StopSyncMovie() {
  if (!gSyncMovie) return;
  MovieClockState state = ReadMovieClock();
  if (!state.running) return;
  state.base = MovieClockMicros(state, TimeMicroseconds());
  state.running = false;
  state.leadIn = 0;
  WriteMovieClock(state);
  gSyncMovie->time = state.base / kMicrosPerMovieUnit;
}

void SetMovieCueSegment(bool active) {
  if (!gSyncMovie) return;
  const uint8_t events = gEngineEvents.load();
  const bool cueCycles = TransportRequestHas(kTransportCue) && (events & kEngineCueCycling) != 0;
  const bool recordingCycles = TransportRequestHas(kTransportRecordStart) && (events & kEngineLoopRecording) != 0;
  MovieClockState state = ReadMovieClock();
  // A running clock keeps its time across the change.
  const uint64_t now = TimeMicroseconds();
  state.base = MovieClockMicros(state, now);
  state.startedAt = now;
  state.leadIn = 0;
  state.segmentStart = 0;
  state.segmentEnd = 0;
  if (active && (cueCycles || recordingCycles)) {
    // The cue's end may lie past the movie's end: the segment reaches it
    // all the same (the movie's last picture stays), so that the song's
    // cycle and the movie's keep one length.
    state.segmentStart = MovieTimeOf(gCueStart) * kMicrosPerMovieUnit;
    state.segmentEnd = MovieTimeOf(gCueEnd) * kMicrosPerMovieUnit;
  }
  WriteMovieClock(state);
}

bool SyncMovieClockOpen() { return gClockWords.open.load(std::memory_order_acquire); }

int64_t SyncMovieClockTime() {
  const MovieClockState state = ReadMovieClock();
  const uint64_t now = TimeMicroseconds();
  const int64_t run = MovieClockRun(state, now);
  const int64_t micros = run < state.leadIn ? state.base + run : MovieClockMicros(state, now) + state.leadIn;
  return (micros << kFixedShift) / kMicrosPerMillisecond;
}

void WireSyncMovieClock() {
  gMovieClock.SyncMovieOpen = SyncMovieClockOpen;
  gMovieClock.SyncMovieTime = SyncMovieClockTime;
  gMovieClock.MovieGoToTick = [](int32_t tick) { return MovieGoToPosition(PositionRecord{tick, 0, 0.0f}); };
  gMovieClock.StartSyncMovie = StartSyncMovie;
  gMovieClock.StopSyncMovie = StopSyncMovie;
  gMovieClock.SetMovieCueSegment = SetMovieCueSegment;
}
