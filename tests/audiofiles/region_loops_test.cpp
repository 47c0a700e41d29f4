// The playback copy cut for the song's end and the loop range: the records
// it holds afterwards, and the order a playback walk takes through them,
// against frame positions worked out here from the song's tempo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audiofiles/region_editing.h"
#include "audiofiles/region_reading.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"

namespace {

// 120 BPM at 384 clocks a quarter: 768 ticks a second.
constexpr double kLoopTicksPerSecond = 768.0;
constexpr float kLoopRate = 7680.0f;

int64_t FrameOfTick(int32_t tick) { return int64_t(double(tick - 1) / kLoopTicksPerSecond * kLoopRate + 0.5); }

class RegionLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(MakeTempoSong(), Handle(0));
    // 100 frames of audio, a gap of 50, 80 frames of audio: 230 frames.
    const Handle table = NewTestRegionTable({{0, 0, 100, false}, {0, 0, 50, true}, {0, 400, 80, false}}, 1, 16,
                                            kLoopRate);
    channel_ = NewTestAudioData(table, FourCC("twos"), 1, 16, kLoopRate);
    gCurrentTrack->audioData = channel_;
    gCycleOn = 0;
  }

  void TearDown() override {
    gCycleOn = 0;
    gCurrentTrack->audioData = 0;
    TbHandleDispose(Table());
    TbHandleDispose(channel_);
    DisposeEverySection();
  }

  Handle Table() const { return AudioChannelDataOf(channel_)->regions; }
  std::vector<AudioRegion> Records() const {
    const auto* r = static_cast<const AudioRegion*>(TbHandleDeref(Table()));
    return std::vector<AudioRegion>(r, r + RegionCount(Table()));
  }

  // The timeline frames a playback walk from frame 0 reads, `frames` of them.
  std::vector<int64_t> PlaybackFrames(int64_t frames) const {
    const std::vector<AudioRegion> records = Records();
    std::vector<int64_t> starts;
    int64_t s = 0;
    for (const AudioRegion& r : records) {
      starts.push_back(s);
      s += int64_t(r.length);
    }
    struct Reader {
      const std::vector<int64_t>* starts;
      const std::vector<AudioRegion>* records;
      int32_t index = 0;
      std::vector<int64_t> frames;
      int64_t Take(const AudioRegion& region, int64_t byteInRegion, int64_t bytes) {
        for (int64_t b = 0; b < bytes; b += region.bytesPerFrame) {
          frames.push_back((*starts)[size_t(index)] + (byteInRegion + b) / region.bytesPerFrame);
        }
        return bytes;
      }
      void Enter(int32_t next) { index = next; }
    } reader{&starts, &records, 0, {}};
    const RegionWalk walk = WalkOfTable(Table(), RegionOrder::kPlayback, false);
    RegionWalkPlace place;
    place.index = 0;
    place.bytesLeft = RegionBytes(records[0]);
    int64_t taken = 0;
    WalkRegionTable(walk, &place, frames * 2, &taken, reader);
    return reader.frames;
  }

  Handle channel_ = 0;
};

std::vector<int64_t> LoopFrameRun(int64_t from, int64_t to) {
  std::vector<int64_t> frames;
  for (int64_t f = from; f < to; ++f) frames.push_back(f);
  return frames;
}

std::vector<int64_t> JoinedLoopRuns(std::vector<std::vector<int64_t>> runs) {
  std::vector<int64_t> all;
  for (const auto& run : runs) all.insert(all.end(), run.begin(), run.end());
  return all;
}

TEST_F(RegionLoops, SongWithoutLoopEndsAtTheEndTickAndKeepsItsFrames) {
  constexpr int32_t kEndTick = 13;
  const int64_t end = FrameOfTick(kEndTick);
  ASSERT_GT(end, 100);
  ASSERT_LT(end, 150);
  PositionRecord a{1, 0, 0.0f}, b{kEndTick, 0, 0.0f};
  ASSERT_EQ(PrepareRegionLoops(Table(), &a, &b, kEndTick, false), noErr);
  const std::vector<AudioRegion> r = Records();
  ASSERT_EQ(r.size(), 4u);
  const std::vector<uint64_t> lengths{r[0].length, r[1].length, r[2].length, r[3].length};
  EXPECT_EQ(lengths, (std::vector<uint64_t>{100, uint64_t(end - 100), uint64_t(150 - end), 80}));
  // The gap's second half is still a gap; the record ending at the song's
  // end carries the end marks, the table's last record its own.
  EXPECT_NE(r[2].flags & kRegionGap, 0);
  EXPECT_EQ(r[1].flags & (kRegionLast | kRegionEndMarker), kRegionLast | kRegionEndMarker);
  EXPECT_EQ(r[2].flags & (kRegionLast | kRegionEndMarker), 0);
  EXPECT_NE(r[3].flags & kRegionLast, 0);
  EXPECT_EQ(r[3].byteOffset, 400u);
  // The walk stops at the song's end: the record there takes no step back
  // to the song's start.
  EXPECT_EQ(r[1].step, 1);
  EXPECT_EQ(PlaybackFrames(end + 60), LoopFrameRun(0, end));
}

// A region that repeats itself (a loop count with no jump back) keeps its
// passes through a cut for a cycle or a looping song: they are the song's
// material, not links of the playback copy.
TEST_F(RegionLoops, ARegionsOwnRepeatsSurviveTheCut) {
  auto* first = static_cast<AudioRegion*>(TbHandleDeref(Table()));
  first[0].flags |= kRegionLoop;
  first[0].loopJump = 0;
  first[0].loopCount = 3;
  struct Case {
    bool cycling;
    bool loop;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.cycling ? "cycling" : "") + (c.loop ? " looping" : ""));
    gCycleOn = c.cycling ? 1 : 0;
    const Handle saved = Table();
    Handle copy = 0;
    ASSERT_EQ(TbHandleDuplicate(saved, &copy), noErr);
    AudioChannelDataOf(channel_)->regions = copy;
    PositionRecord a{150, 0, 0.0f}, b{160, 0, 0.0f};
    ASSERT_EQ(PrepareRegionLoops(copy, &a, &b, 400, c.loop), noErr);
    const std::vector<AudioRegion> r = Records();
    EXPECT_EQ(r[0].loopCount, 3);
    EXPECT_EQ(r[0].loopJump, 0);
    AudioChannelDataOf(channel_)->regions = saved;
    TbHandleDispose(copy);
  }
}

TEST_F(RegionLoops, LoopingSongRepeatsFromItsFirstFrame) {
  constexpr int32_t kEndTick = 13;
  const int64_t end = FrameOfTick(kEndTick);
  PositionRecord a{5, 0, 0.0f}, b{9, 0, 0.0f};
  ASSERT_EQ(PrepareRegionLoops(Table(), &a, &b, kEndTick, true), noErr);
  EXPECT_EQ(PlaybackFrames(end * 2 + 10), JoinedLoopRuns({LoopFrameRun(0, end), LoopFrameRun(0, end), LoopFrameRun(0, 10)}));
}

TEST_F(RegionLoops, CycleInsideTheSongRepeatsItsRange) {
  gCycleOn = 1;
  constexpr int32_t kEndTick = 13;
  PositionRecord a{4, 0, 0.0f}, b{9, 0, 0.0f};
  const int64_t from = FrameOfTick(4), to = FrameOfTick(9);
  ASSERT_EQ(PrepareRegionLoops(Table(), &a, &b, kEndTick, true), noErr);
  EXPECT_EQ(PlaybackFrames(to + 2 * (to - from)), JoinedLoopRuns({LoopFrameRun(0, to), LoopFrameRun(from, to), LoopFrameRun(from, to)}));
  // The loop end comes back with its frame at the channel's rate.
  const PositionRecord loopEnd = b;
  const int32_t tick = loopEnd.tick;
  const int64_t sample = loopEnd.sample;
  const float rate = loopEnd.rate;
  EXPECT_EQ(tick, 9);
  EXPECT_EQ(sample, to);
  EXPECT_EQ(rate, kLoopRate);
}

TEST_F(RegionLoops, CycleBeyondTheSongIsFoldedIntoItAndCountsItsPasses) {
  gCycleOn = 1;
  constexpr int32_t kEndTick = 13;
  constexpr int32_t kSongTicks = kEndTick - 1;
  const int32_t startTick = 4, endTick = 4 + 2 * kSongTicks + 5;
  PositionRecord a{startTick, 0, 0.0f}, b{endTick, 0, 0.0f};
  ASSERT_EQ(PrepareRegionLoops(Table(), &a, &b, kEndTick, true), noErr);
  const int32_t foldedEnd = (endTick - 1) % kSongTicks + 1;
  const int32_t tick = b.tick;
  const int64_t sample = b.sample;
  EXPECT_EQ(tick, foldedEnd);
  EXPECT_EQ(sample, FrameOfTick(foldedEnd));
  const std::vector<AudioRegion> r = Records();
  int64_t s = 0;
  int32_t first = -1, last = -1;
  for (size_t i = 0; i < r.size(); ++i) {
    if (s == FrameOfTick(startTick)) first = int32_t(i);
    s += int64_t(r[i].length);
    if (s == FrameOfTick(foldedEnd)) last = int32_t(i);
  }
  ASSERT_GE(first, 0);
  ASSERT_GE(last, first);
  const int32_t passes = (endTick - startTick - 1) / kSongTicks;
  EXPECT_EQ(r[size_t(last)].loopCount, passes);
  EXPECT_EQ(r[size_t(last)].loopCounter, passes);
  EXPECT_EQ(r[size_t(last)].loopJump, first - last);
  EXPECT_EQ(r[size_t(last)].step, 1);
}

// A song of one tick has no length to fold a cycle into or count passes
// by: the cut still succeeds.
TEST_F(RegionLoops, SongOfOneTickCyclesWithoutCountingPasses) {
  gCycleOn = 1;
  PositionRecord a{4, 0, 0.0f}, b{30, 0, 0.0f};
  ASSERT_EQ(PrepareRegionLoops(Table(), &a, &b, 1, true), noErr);
  for (const AudioRegion& r : Records()) EXPECT_EQ(r.loopCount, 0);
}

TEST_F(RegionLoops, WithoutCurrentAudioTheTableStaysAsItIs) {
  const std::vector<AudioRegion> before = Records();
  gCurrentTrack->audioData = 0;
  PositionRecord a{1, 0, 0.0f}, b{13, 0, 0.0f};
  EXPECT_EQ(PrepareRegionLoops(Table(), &a, &b, 13, false), noErr);
  const std::vector<AudioRegion> after = Records();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].length, before[i].length);
}

}  // namespace
