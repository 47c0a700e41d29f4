// The song's movie: its picture follows the song position, the frame shown
// being the frame of the song's time through the tempo map. The movie is
// made here by ffmpeg, each frame's brightness its own number, losslessly,
// so that the frame shown can be read back from its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audiofiles/sync_movie.h"
#include "midi/clock/transport_state.h"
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
  void SetUp() override { section_ = MakeTempoSong(); }
  void TearDown() override {
    DetachSyncMovie();
    FreeTempoSong(section_);
  }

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

  static std::string* folder_;
  Handle section_ = 0;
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

// A file without a picture, or no media file, is no movie: none is kept.
TEST_F(SyncMovieTest, RefusesAFileWithoutAPicture) {
  const FileSpec sound = SpecOfPath(*folder_ + "/sound.flac");
  EXPECT_EQ(OpenSyncMovieFile(&sound), kMsgMovieNothingUsable);
  EXPECT_FALSE(HasSyncMovie());
  WriteFileBytes(*folder_ + "/noise.mov", std::string(5000, '\x33'));
  const FileSpec noise = SpecOfPath(*folder_ + "/noise.mov");
  EXPECT_EQ(OpenSyncMovieFile(&noise), kErrAudioStreamDamaged);
  EXPECT_FALSE(HasSyncMovie());
  EXPECT_EQ(MovieGoToPosition(PositionRecord{1, 0, 0.0f}), kErrParam);
}

}  // namespace
