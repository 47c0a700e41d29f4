// A render's progress and stop through gRenderProgress, filled here as the
// windows fill it: the progress opens over the range, follows the blocks
// written, ends once, and a stop given where the progress shows ends the
// render without a file; the program is kept alive while blocks render.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/render/render_progress.h"
#include "core/message_journal.h"
#include "tests/audio/render_song.h"

namespace {

// What the render asked of its progress record.
struct ProgressSeen {
  std::vector<int16_t> begunMessages;
  std::vector<int64_t> begunTotals;
  std::vector<int64_t> updates;
  int32_t ends = 0;
  int32_t pumps = 0;
  // The update that answers the stop (0: never, 1: the first ...); -1 stops
  // at the opening.
  int32_t stopAt = 0;
};
ProgressSeen gSeen;

OSErr BeginSeen(int16_t message, int64_t total) {
  gSeen.begunMessages.push_back(message);
  gSeen.begunTotals.push_back(total);
  return gSeen.stopAt < 0 ? kErrProgressStopped : noErr;
}

OSErr UpdateSeen(int64_t done) {
  gSeen.updates.push_back(done);
  return gSeen.stopAt > 0 && int32_t(gSeen.updates.size()) >= gSeen.stopAt ? kErrProgressStopped : noErr;
}

class RenderProgress : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    saved_ = gRenderProgress;
    gSeen = ProgressSeen{};
    gRenderProgress.BeginProgress = BeginSeen;
    gRenderProgress.UpdateProgress = UpdateSeen;
    gRenderProgress.EndProgress = [] { ++gSeen.ends; };
    gRenderProgress.PumpMessages = [] { ++gSeen.pumps; };
  }
  void TearDown() override {
    gRenderProgress = saved_;
    RenderSong::TearDown();
  }

  static RenderSettings Settings(int32_t blockFrames, int32_t quality = kRenderQualityBest) {
    RenderSettings s;
    s.bits = 16;
    s.blockFrames = blockFrames;
    s.quality = quality;
    return s;
  }

  RenderProgressHooks saved_{};
};

// The progress opens once over the range's frames with the mixing message,
// is told every block's position in order up to the last block's start,
// and ends once; the best quality lets the user interface run every block.
TEST_F(RenderProgress, FollowsTheBlocksFromTheStartToTheEnd) {
  constexpr int32_t kBlock = 1024;
  ASSERT_EQ(Render(Settings(kBlock)), noErr);
  ASSERT_EQ(gSeen.begunMessages, std::vector<int16_t>{20}) << "\"Mixing Audio\"";
  EXPECT_EQ(gSeen.begunTotals, std::vector<int64_t>{kSongFrames});
  EXPECT_EQ(gSeen.ends, 1);
  const int64_t blocks = (kSongFrames + kBlock - 1) / kBlock;
  ASSERT_FALSE(gSeen.updates.empty());
  EXPECT_EQ(gSeen.updates.front(), 0);
  for (size_t i = 1; i < gSeen.updates.size(); ++i) EXPECT_GE(gSeen.updates[i], gSeen.updates[i - 1]) << i;
  EXPECT_LE(gSeen.updates.back(), kSongFrames);
  EXPECT_GE(gSeen.updates.back(), (blocks - 1) * kBlock) << "the last block is shown";
  EXPECT_GE(gSeen.pumps, blocks);

  // The fastest quality leaves the user interface alone.
  gSeen = ProgressSeen{};
  ASSERT_EQ(Render(Settings(kBlock, kRenderQualityFastest)), noErr);
  EXPECT_EQ(gSeen.pumps, 0);
  EXPECT_EQ(gSeen.ends, 1);
}

// A stop where the progress shows, at its opening or after some blocks:
// -128, the progress ended, nothing reported, no block rendered after the
// stop and no file left, the earlier mix of the name kept as it was.
TEST_F(RenderProgress, AStopEndsTheRenderWithoutAFile) {
  ASSERT_EQ(Render(Settings(256)), noErr);
  const RenderedFile earlier = ReadRenderedFile(mixPath_);
  ASSERT_EQ(earlier.Frames(), kSongFrames);
  struct Case {
    const char* when;
    int32_t stopAt;
  };
  for (const Case& c : {Case{"at the opening", -1}, Case{"at the first update", 1}, Case{"after ten", 10}}) {
    SCOPED_TRACE(c.when);
    gSeen = ProgressSeen{};
    gSeen.stopAt = c.stopAt;
    const uint64_t reports = MessageJournalAdded();
    EXPECT_EQ(Render(Settings(256)), kErrUserCanceled);
    EXPECT_EQ(gSeen.ends, 1);
    EXPECT_EQ(int32_t(gSeen.updates.size()), std::max(c.stopAt, 0)) << "nothing rendered after the stop";
    EXPECT_EQ(MessageJournalAdded(), reports) << "a stop shows nothing";
    EXPECT_FALSE(FileExists(mixPath_ + "." + std::to_string(getpid()) + ".rendering"));
    EXPECT_TRUE(ReadRenderedFile(mixPath_).data == earlier.data) << "the earlier mix stays as it was";
  }
}

}  // namespace
