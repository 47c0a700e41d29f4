// The song's movie: its picture follows the song position, the frame shown
// being the frame of the song's time through the tempo map. The movie is
// made here by ffmpeg, each frame's brightness its own number, losslessly,
// so that the frame shown can be read back from its pixels. Played with the
// song, the movie's time runs by itself (on the virtual clock here) and the
// song follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audiofiles/audio_file_purge.h"
#include "audiofiles/sync_movie.h"
#include "core/ui_activity.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "model/locators.h"
#include "platform/mm_timer.h"
#include "platform/time.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/files.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kFramesPerSecond = 10;
constexpr int kSeconds = 20;
constexpr int kClocksPerQuarter = 384;
constexpr double kQuarterSeconds = 0.5;  // 120 BPM
constexpr int kQuartersPerBar = 4;
// Studio-range luma: frame n is drawn at 16 + n.
constexpr int kLumaBlack = 16;
constexpr double kLumaSpan = 219.0;

class SyncMovieTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(MakeTestFolder("sync-movie"));
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i 'color=c=black:s=32x24:r=" + std::to_string(kFramesPerSecond) +
        ":d=" + std::to_string(kSeconds) + ",format=yuv420p,geq=lum=" + std::to_string(kLumaBlack) +
        "+N:cb=128:cr=128' -f lavfi -i 'sine=f=440:d=" + std::to_string(kSeconds) +
        "' -c:v ffv1 -c:a flac '" + MoviePath() + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
    ASSERT_EQ(RunTool("sox -n -r 44100 -c 1 '" + *folder_ + "/sound.flac' synth 1 sine 440").status, 0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    section_ = MakeTempoSong();
    savedHooks_ = gMovieClock;
  }
  void TearDown() override {
    DetachSyncMovie();
    gAudioEngine.AudioEngineMode = savedEngineMode_;
    DisposeWaitingMovies();
    ClearAudioFileTable();
    gSyncMode.store(kSyncInternal);
    gDocumentDirty = 0;
    gMovieClock = savedHooks_;
    TimeUseVirtualClock(false);
    gTransportRequest.store(0);
    gEngineEvents.store(0);
    FreeTempoSong(section_);
  }

  // The movie opened, reached through the record play uses, its time on
  // the virtual clock.
  void OpenWiredMovie() {
    TimeUseVirtualClock(true);
    WireSyncMovieClock();
    const FileSpec spec = SpecOfPath(MoviePath());
    ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
    ASSERT_TRUE(gMovieClock.SyncMovieOpen());
  }
  static int64_t ClockMilliseconds() { return gMovieClock.SyncMovieTime() >> 16; }
  static void AdvanceMilliseconds(int64_t ms) { TimeAdvanceVirtual(uint64_t(ms) * 1000); }

  static std::string MoviePath() { return *folder_ + "/numbered.mkv"; }

  // The tick at a song time, and the frame number a picture shows by its
  // brightness (read from its red, which gray carries as it does green and
  // blue).
  static int32_t TickAt(double seconds) { return 1 + int32_t(std::lround(seconds / kQuarterSeconds * kClocksPerQuarter)); }
  static int64_t ShownNumber() {
    const std::vector<uint32_t>& pixels = SyncMoviePixels();
    if (pixels.empty()) return -1;
    const double red = double((pixels[pixels.size() / 2] >> 16) & 0xFF);
    return std::lround(red * kLumaSpan / 255.0);
  }

  // The entries of the table that are a movie's.
  static std::vector<int32_t> MovieEntries() {
    std::vector<int32_t> found;
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      if ((AudioFileEntryAt(i)->flags & kEntryMovie) != 0) found.push_back(i);
    }
    return found;
  }

  static std::string* folder_;
  Handle section_ = 0;
  int32_t (*savedEngineMode_)() = gAudioEngine.AudioEngineMode;
  MovieClockHooks savedHooks_{};
};
std::string* SyncMovieTest::folder_ = nullptr;

// Bar 9 shows the frame of its time (8 bars of 2 s: 16 s, frame 160), and
// so does every place the song goes to, forward, back and far ahead; past
// the movie's end its time is only remembered.
TEST_F(SyncMovieTest, ShowsTheFrameOfTheSongsTime) {
  const FileSpec spec = SpecOfPath(MoviePath());
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_TRUE(HasSyncMovie());
  EXPECT_EQ(SyncMovieWidth(), 32);
  const int32_t bar9 = 1 + 8 * kQuartersPerBar * kClocksPerQuarter;
  EXPECT_EQ(MovieGoToPosition(PositionRecord{bar9, 0, 0.0f}), kMovieShown);
  const int64_t expected9 = int64_t(std::floor(8 * kQuartersPerBar * kQuarterSeconds * kFramesPerSecond));
  EXPECT_EQ(SyncMovieFrameNumber(), expected9);
  EXPECT_EQ(ShownNumber(), expected9) << "the pixels are those of the frame";
  EXPECT_EQ(SyncMovieTime(), int64_t(8 * kQuartersPerBar * kQuarterSeconds * kMovieTimeScale));

  for (double seconds : {16.05, 16.1, 16.99, 3.0, 0.0, 0.04, 19.5, 7.25, 12.0}) {
    ASSERT_EQ(MovieGoToPosition(PositionRecord{TickAt(seconds), 0, 0.0f}), kMovieShown) << seconds;
    const int64_t frame = int64_t(std::floor(seconds * kFramesPerSecond + 1e-9));
    EXPECT_EQ(SyncMovieFrameNumber(), frame) << seconds;
    EXPECT_EQ(ShownNumber(), frame) << seconds;
  }
  const int64_t decoded = SyncMovieFramesDecoded();
  EXPECT_LT(decoded, kFramesPerSecond * kSeconds) << "going back and far ahead seeks, not decodes every frame";

  // Past the end: remembered, nothing decoded, the picture stays.
  const int64_t shown = SyncMovieFrameNumber();
  EXPECT_EQ(MovieGoToPosition(PositionRecord{TickAt(kSeconds + 5.0), 0, 0.0f}), kMoviePastItsEnd);
  EXPECT_EQ(SyncMovieTime(), int64_t((kSeconds + 5) * kMovieTimeScale));
  EXPECT_EQ(SyncMovieFrameNumber(), shown);
  EXPECT_EQ(SyncMovieFramesDecoded(), decoded);
}

// Playing, the movie follows the song's position, each new place once.
TEST_F(SyncMovieTest, FollowsTheSongPosition) {
  const FileSpec spec = SpecOfPath(MoviePath());
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  const PositionRecord saved = gSongPosition;
  for (double seconds : {0.0, 0.5, 1.0, 1.05, 2.5}) {
    gSongPosition = PositionRecord{TickAt(seconds), 0, 0.0f};
    FollowSongWithSyncMovie();
    EXPECT_EQ(SyncMovieFrameNumber(), int64_t(std::floor(seconds * kFramesPerSecond + 1e-9))) << seconds;
  }
  const int64_t decoded = SyncMovieFramesDecoded();
  FollowSongWithSyncMovie();
  EXPECT_EQ(SyncMovieFramesDecoded(), decoded) << "a song that did not move decodes nothing";
  gSongPosition = saved;
}

// A file of sound alone opens as a movie without a picture; attached, a
// movie without sound is let go of; a file that is no media file is no
// movie: none is kept.
TEST_F(SyncMovieTest, KeepsOnlyAMovieWithSoundAndRefusesAFileThatIsNone) {
  const FileSpec sound = SpecOfPath(*folder_ + "/sound.flac");
  ASSERT_EQ(OpenSyncMovieFile(&sound), noErr);
  EXPECT_TRUE(HasSyncMovie());
  EXPECT_EQ(SyncMovieWidth(), 0) << "sound alone shows no picture";
  EXPECT_EQ(MovieGoToPosition(PositionRecord{TickAt(0.5), 0, 0.0f}), kMovieShown);
  EXPECT_EQ(SyncMovieFramesDecoded(), 0);
  DetachSyncMovie();

  const std::string silent = *folder_ + "/silent.mkv";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i 'color=c=black:s=32x24:r=10:d=1' -c:v ffv1 '" + silent + "'").status,
            0);
  const FileSpec picture = SpecOfPath(silent);
  ASSERT_EQ(OpenSyncMovieFile(&picture), noErr);
  EXPECT_EQ(AttachMovie(), kMsgMovieNothingUsable);
  EXPECT_FALSE(HasSyncMovie());
  EXPECT_TRUE(MovieEntries().empty());

  WriteFileBytes(*folder_ + "/noise.mov", std::string(5000, '\x33'));
  const FileSpec noise = SpecOfPath(*folder_ + "/noise.mov");
  EXPECT_EQ(OpenSyncMovieFile(&noise), kErrAudioStreamDamaged);
  EXPECT_FALSE(HasSyncMovie());
  EXPECT_EQ(MovieGoToPosition(PositionRecord{1, 0, 0.0f}), kErrParam);
}

// The frame shown is drawn as large as fits with its proportions (32 x 24:
// 4 by 3), centred, over what the port held; its pixels are the frame's.
TEST_F(SyncMovieTest, DrawsTheShownFrameAsLargeAsFitsCentred) {
  const FileSpec spec = SpecOfPath(MoviePath());
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(MovieGoToPosition(PositionRecord{TickAt(12.0), 0, 0.0f}), kMovieShown);
  const int64_t frame = 12 * kFramesPerSecond;
  const uint32_t gray = uint32_t(std::lround(double(frame) * 255.0 / kLumaSpan));
  struct Case {
    const char* what;
    Rect port;     // the port's size, top left at 0, 0
    Rect picture;  // where the picture lands
  };
  const Case cases[] = {
      {"wide: bars left and right", {0, 0, 120, 400}, {0, 120, 120, 280}},
      {"tall: bars above and below", {0, 0, 300, 64}, {126, 0, 174, 64}},
      {"its own size", {0, 0, 24, 32}, {0, 0, 24, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TbPort* port = nullptr;
    ASSERT_EQ(TbOffscreenNew(&port, 32, &c.port), noErr);
    DrawSurfaceFill(port->surface, 0xFF0000FFu);
    DrawSyncMovie(port, &c.port);
    const auto at = [&](int32_t x, int32_t y) { return DrawSurfacePixel(port->surface, x, y) & 0xFFFFFFu; };
    const Rect& p = c.picture;
    for (const auto& [x, y] : {std::pair{p.left, p.top}, {p.right - 1, p.top}, {p.left, p.bottom - 1},
                               {p.right - 1, p.bottom - 1}, {(p.left + p.right) / 2, (p.top + p.bottom) / 2}}) {
      const uint32_t pixel = at(x, y);
      EXPECT_NEAR(double((pixel >> 16) & 0xFF), double(gray), 1.0) << x << "," << y;
      EXPECT_EQ((pixel >> 16) & 0xFF, pixel & 0xFF) << "gray: red as blue at " << x << "," << y;
    }
    if (p.left > 0) EXPECT_EQ(at(p.left - 1, p.top), 0x0000FFu) << "left of the picture stays";
    if (p.right < c.port.right) EXPECT_EQ(at(p.right, p.top), 0x0000FFu) << "right of it";
    if (p.top > 0) EXPECT_EQ(at(p.left, p.top - 1), 0x0000FFu) << "above it";
    if (p.bottom < c.port.bottom) EXPECT_EQ(at(p.left, p.bottom), 0x0000FFu) << "below it";
    TbOffscreenDispose(port);
  }
  DetachSyncMovie();
  TbPort* port = nullptr;
  const Rect small{0, 0, 10, 10};
  ASSERT_EQ(TbOffscreenNew(&port, 32, &small), noErr);
  DrawSurfaceFill(port->surface, 0xFF0000FFu);
  DrawSyncMovie(port, &small);
  EXPECT_EQ(DrawSurfacePixel(port->surface, 5, 5) & 0xFFFFFFu, 0x0000FFu) << "no movie draws nothing";
  TbOffscreenDispose(port);
}

// The movie's time runs from where play took it, stops where it is, and
// halts at the movie's end; while it runs the picture is that of its time.
TEST_F(SyncMovieTest, TheMoviesTimeRunsWhileItPlays) {
  OpenWiredMovie();
  const int32_t bar9 = 1 + 8 * kQuartersPerBar * kClocksPerQuarter;
  ASSERT_EQ(gMovieClock.MovieGoToTick(bar9), kMovieShown);
  const int64_t bar9Ms = int64_t(8 * kQuartersPerBar * kQuarterSeconds * 1000);
  EXPECT_EQ(gMovieClock.SyncMovieTime(), bar9Ms << 16) << "milliseconds in 16.16";
  AdvanceMilliseconds(400);
  EXPECT_EQ(ClockMilliseconds(), bar9Ms) << "a movie not started stands still";

  gMovieClock.StartSyncMovie(0);
  AdvanceMilliseconds(250);
  EXPECT_EQ(ClockMilliseconds(), bar9Ms + 250);
  gSyncMode.store(kSyncQuickTime);
  FollowSongWithSyncMovie();
  const int64_t frame = (bar9Ms + 250) * kFramesPerSecond / 1000;
  EXPECT_EQ(SyncMovieFrameNumber(), frame) << "synced to the movie, the picture is the movie's own time";
  EXPECT_EQ(ShownNumber(), frame);

  // Synced to anything else the song leads: the picture is the song's and
  // the running movie is corrected to it.
  gSyncMode.store(kSyncAudio);
  const PositionRecord savedPosition = gSongPosition;
  gSongPosition = PositionRecord{TickAt(16.5), 0, 0.0f};
  FollowSongWithSyncMovie();
  EXPECT_EQ(SyncMovieFrameNumber(), 165);
  EXPECT_EQ(ClockMilliseconds(), 16500);
  AdvanceMilliseconds(100);
  EXPECT_EQ(ClockMilliseconds(), 16600) << "and runs on from there";
  gSongPosition = savedPosition;
  gSyncMode.store(kSyncInternal);

  gMovieClock.StopSyncMovie();
  AdvanceMilliseconds(1000);
  EXPECT_EQ(ClockMilliseconds(), 16600) << "stopped, it holds";
  EXPECT_EQ(SyncMovieTime(), 16600) << "and that is the movie's time";

  gMovieClock.StartSyncMovie(0);
  AdvanceMilliseconds(10000);
  EXPECT_EQ(ClockMilliseconds(), int64_t(kSeconds) * 1000) << "it halts at the movie's end";

  // A locate while stopped takes the movie there.
  gMovieClock.StopSyncMovie();
  ASSERT_EQ(gMovieClock.MovieGoToTick(TickAt(3.0)), kMovieShown);
  EXPECT_EQ(ClockMilliseconds(), 3000);

  DetachSyncMovie();
  EXPECT_FALSE(gMovieClock.SyncMovieOpen());
}

// A cycling cue (or recording cycle) gives the movie the cue's span, which
// its time runs through over and over as the song does; a cue that reaches
// past the movie's end stretches it; anything else plays the whole movie.
TEST_F(SyncMovieTest, ACyclingCuePlaysItsSpanOfTheMovieOverAndOver) {
  struct Case {
    const char* what;
    uint32_t request;
    uint8_t events;
    bool active;
    double cueStart, cueEnd;      // seconds
    double after;                 // seconds run from the cue's start
    double expected;              // the movie's time then, seconds
  };
  const Case cases[] = {
      {"a cycling cue repeats its span", kTransportCue, kEngineCueCycling, true, 4.0, 8.0, 5.5, 5.5},
      {"a cue cycle of recording", kTransportRecordStart, kEngineLoopRecording, true, 4.0, 8.0, 9.0, 5.0},
      {"past the movie's end, stretched", kTransportCue, kEngineCueCycling, true, 16.0, 24.0, 6.0, 22.0},
      {"the stretched span repeats", kTransportCue, kEngineCueCycling, true, 16.0, 24.0, 9.0, 17.0},
      {"a cue that does not cycle", kTransportCue, 0, true, 4.0, 8.0, 5.5, 9.5},
      {"play without a cue", kTransportPlay, kEngineCueCycling, true, 4.0, 8.0, 30.0, kSeconds},
      {"the segment set inactive", kTransportCue, kEngineCueCycling, false, 4.0, 8.0, 5.5, 9.5},
  };
  OpenWiredMovie();
  for (const Case& c : cases) {
    gTransportRequest.store(c.request);
    gEngineEvents.store(c.events);
    gCueStart = PositionRecord{TickAt(c.cueStart), 0, 0.0f};
    gCueEnd = PositionRecord{TickAt(c.cueEnd), 0, 0.0f};
    gMovieClock.SetMovieCueSegment(c.active);
    ASSERT_EQ(gMovieClock.MovieGoToTick(gCueStart.tick), kMovieShown) << c.what;
    gMovieClock.StartSyncMovie(0);
    AdvanceMilliseconds(std::llround(c.after * 1000));
    EXPECT_EQ(ClockMilliseconds(), std::llround(c.expected * 1000)) << c.what;
    gMovieClock.StopSyncMovie();
    gMovieClock.SetMovieCueSegment(false);
  }
}

// Play synced to the movie: the clock starts the movie at the song's place,
// opens its gates and follows the movie's time, measured from this start.
TEST_F(SyncMovieTest, PlaySyncedToTheMovieFollowsItsTime) {
  OpenWiredMovie();
  MmTimerSetManual(true);
  const int32_t bar9 = 1 + 8 * kQuartersPerBar * kClocksPerQuarter;
  const int64_t bar9Ms = int64_t(8 * kQuartersPerBar * kQuarterSeconds * 1000);
  gSyncMode.store(kSyncQuickTime);
  gExternalSync.store(1);
  gCountInLength.store(0);
  gCountInWait.store(0);
  gRecording.store(0);
  gClockRunning.store(0);
  gClockPrimed.store(0);
  gTimecodeStartMs.store(int64_t(60000) << 32);  // an earlier start much later in the song
  ResetTimeCodeInput();

  StartMidiClock(bar9, false, false);
  EXPECT_EQ(gMidiTimer.syncTickHandler.load(), MovieSyncHandler);
  EXPECT_EQ(gClockRunning.load(), 1);
  EXPECT_EQ(gClockPrimed.load(), 1);
  EXPECT_EQ(gMtcJumpToleranceReload, 1);
  EXPECT_EQ(ClockMilliseconds(), bar9Ms) << "the movie starts at the song's place";

  AdvanceMilliseconds(300);
  gMouseTime.store(TbTicks());
  MovieSyncHandler();
  const double subframesPerMs = 2.4;  // 30 frames of 80 subframes a second
  // Within the one subframe that 2.4 in binary loses.
  EXPECT_NEAR(gMtcLastPosition.load(), (bar9Ms + 300) * subframesPerMs, 1.0) << "the song follows the movie";

  StopMidiPlayback(false);
  gMovieClock.StopSyncMovie();

  // A bar of count-in (2 s): the picture waits at the start while the time
  // the song follows runs through the count-in; past it the song follows
  // the movie's time, which the picture shows.
  constexpr int64_t kCountInMs = 2000;
  gCountInLength.store(int32_t(kCountInMs * subframesPerMs));
  ResetTimeCodeInput();
  StartMidiClock(bar9, false, false);
  AdvanceMilliseconds(1500);
  gMouseTime.store(TbTicks());
  MovieSyncHandler();
  EXPECT_EQ(gMtcLastPosition.load(), 0) << "nothing is followed during the count-in";
  gSyncMode.store(kSyncQuickTime);
  FollowSongWithSyncMovie();
  EXPECT_EQ(SyncMovieFrameNumber(), bar9Ms * kFramesPerSecond / 1000) << "the picture waits at the start";
  AdvanceMilliseconds(1000);  // 500 ms past the count-in
  gMouseTime.store(TbTicks());
  MovieSyncHandler();
  EXPECT_NEAR(gMtcLastPosition.load(), (bar9Ms + 500) * subframesPerMs, 3.0) << "the song starts with the movie";
  FollowSongWithSyncMovie();
  EXPECT_EQ(SyncMovieFrameNumber(), (bar9Ms + 500) * kFramesPerSecond / 1000);
  StopMidiPlayback(false);
  gMovieClock.StopSyncMovie();
  EXPECT_NEAR(double(SyncMovieTime()), double(bar9Ms + 500), 1.0) << "stopped where the picture was";
  gCountInLength.store(0);

  // Synced to an audio device, the movie starts with the song but the gates
  // wait for the device's pre-roll to end.
  gSyncMode.store(kSyncAudio);
  gClockRunning.store(0);
  gClockPrimed.store(0);
  StartMidiClock(bar9, true, false);
  EXPECT_EQ(gClockRunning.load(), 0) << "the device opens the gates, not the movie";
  EXPECT_EQ(gClockPrimed.load(), 0);
  AdvanceMilliseconds(100);
  EXPECT_EQ(ClockMilliseconds(), bar9Ms + 100) << "the movie runs";

  StopMidiPlayback(false);
  StopMidiTimer();
  MmTimerSetManual(false);
  gMidiTimer.syncTickHandler.store(nullptr);
  gSyncMode.store(kSyncInternal);
  gExternalSync.store(0);
  gClockRunning.store(0);
  gClockPrimed.store(0);
  gEngineFlags.store(0);
}

}  // namespace

// The song's movie has an entry of its own in the audio file table, which
// the song keeps: a purge leaves the movie open. Opening it turns the sync
// mode "internal" into "movie" and leaves any other; letting go of it looks
// at the mode again and frees its entry.
TEST_F(SyncMovieTest, TheSongKeepsItsMovieThroughItsEntryInTheFileTable) {
  const FileSpec spec = SpecOfPath(MoviePath());
  gSyncMode.store(kSyncInternal);
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(AttachMovie(), noErr);
  EXPECT_EQ(gSyncMode.load(), kSyncQuickTime);
  EXPECT_EQ(gDocumentDirty, 1);
  std::vector<int32_t> entries = MovieEntries();
  ASSERT_EQ(entries.size(), 1u);
  const AudioFileEntry* entry = AudioFileEntryAt(entries[0]);
  EXPECT_EQ(entry->kind, kEntryKindUnopened);
  EXPECT_EQ(entry->owner, SyncMovieValue());
  EXPECT_NE(entry->flags & kEntryKeepOpen, 0);

  PurgeAudioFileTable();
  EXPECT_TRUE(HasSyncMovie()) << "the song still holds it";
  EXPECT_EQ(MovieEntries(), entries);

  // Another movie takes the first one's place, and its freed entry.
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(AttachMovie(), noErr);
  entries = MovieEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(gAudioFileCount, 1) << "the freed entry is used again";
  EXPECT_EQ(AudioFileEntryAt(entries[0])->owner, SyncMovieValue());

  gDocumentDirty = 0;
  DetachSyncMovie();
  EXPECT_FALSE(HasSyncMovie());
  EXPECT_TRUE(MovieEntries().empty());
  EXPECT_EQ(gSyncMode.load(), kSyncInternal) << "the section does not follow a movie";
  EXPECT_EQ(gDocumentDirty, 1);

  // Synced to anything else, the mode stays.
  gSyncMode.store(kSyncAudio);
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(AttachMovie(), noErr);
  EXPECT_EQ(gSyncMode.load(), kSyncAudio);
  DetachSyncMovie();
  EXPECT_EQ(gSyncMode.load(), kSyncAudio);
}

// A movie that nothing keeps any more (its song let go of it, as a song
// that is cleared for another document does) is let go of by the purge;
// the movie itself is disposed only once the audio engine has stopped.
TEST_F(SyncMovieTest, ThePurgeLetsGoOfAMovieNothingKeepsOnceTheEngineStops) {
  static int32_t engineState = kEngineStatePlaying;
  gAudioEngine.AudioEngineMode = [] { return engineState; };
  const FileSpec spec = SpecOfPath(MoviePath());
  ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
  ASSERT_EQ(AttachMovie(), noErr);
  const std::vector<int32_t> entries = MovieEntries();
  ASSERT_EQ(entries.size(), 1u);
  AudioFileEntryAt(entries[0])->flags &= uint16_t(~kEntryKeepOpen);

  engineState = kEngineStatePlaying;
  PurgeAudioFileTable();
  EXPECT_FALSE(HasSyncMovie());
  EXPECT_FALSE(SyncMovieClockOpen());
  EXPECT_TRUE(MovieEntries().empty());
  EXPECT_EQ(MoviesWaitingToBeDisposed(), 1) << "the engine still runs";

  engineState = kEngineStateNotRunning;
  PurgeAudioFileTable();
  EXPECT_EQ(MoviesWaitingToBeDisposed(), 0);
}
