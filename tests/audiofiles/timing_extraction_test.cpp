// Extract Timing's attacks on a 16-bit track of bursts placed on known
// beats of a 120 BPM song at 384 clocks per quarter: the notes found
// against the levels and ticks the test computes from the bursts.
#include "audiofiles/timing_extraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"

namespace {

constexpr int kFramesPerQuarter = 22050;  // 120 BPM at 44.1 kHz
constexpr int kClocksPerQuarter = 384;
constexpr int kBurstFrames = 100;         // shorter than the least distance between attacks
constexpr double kHalfScale = 32768;
constexpr int kMergeTicks = 7;

struct Burst {
  int frame;
  int amplitude;
};

// Bursts of alternating samples of the amplitude in silence.
std::vector<int> BurstSamples(const std::vector<Burst>& bursts, int frames) {
  std::vector<int> samples(size_t(frames), 0);
  for (const Burst& b : bursts)
    for (int i = 0; i < kBurstFrames; ++i) samples[size_t(b.frame + i)] = i % 2 == 0 ? b.amplitude : -b.amplitude;
  return samples;
}

uint8_t Velocity(int amplitude) { return uint8_t(std::trunc(amplitude * 127 / kHalfScale)); }
int32_t TickOfQuarter(int quarter) { return 1 + quarter * kClocksPerQuarter; }

class TimingExtraction : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(MakeTempoSong(), Handle(0)); }
  void TearDown() override {
    if (audio_ != 0) {
      TbHandleDispose(AudioChannelDataOf(audio_)->regions);
      TbHandleDispose(audio_);
    }
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }
  void MakeTrack(const std::vector<int>& samples) {
    const uint16_t file = EnterTestAudioFile("timing", BigEndian16(samples));
    const Handle table = NewTestRegionTable({{file, 0, samples.size(), false}}, 1, 16, 44100.0f);
    audio_ = NewTestAudioData(table, FourCC("twos"), 1, 16, 44100.0f);
  }
  Handle audio_ = 0;
};

TEST_F(TimingExtraction, AttacksThatStandOutBecomeNotes) {
  EXPECT_EQ(LeastOnsetDistance(44100.0f), kLeastOnsetFrames);  // a tick is 57 frames here
  const std::vector<Burst> bursts = {
      {kFramesPerQuarter, 8192},        // the first attack: a note
      {kFramesPerQuarter + 300, 20000},  // 5 ticks later, louder than 1.75 times: merged into the first
      {2 * kFramesPerQuarter, 8192},    // not loud enough against the average: no note
      {3 * kFramesPerQuarter, 32000},   // stands out: a note of its own
  };
  MakeTrack(BurstSamples(bursts, 4 * kFramesPerQuarter));
  std::vector<TimingNote> notes;
  ASSERT_EQ(FindTimingNotes(audio_, 0, 4 * kFramesPerQuarter, 100, kLeastOnsetFrames, kMergeTicks, &notes), noErr);
  // The levels the attacks are judged against: a new note restarts the
  // average, so the third attack meets the second's level alone and the
  // fourth the second's and third's; the share is 350/200 while a note
  // sounds.
  const int average3 = Velocity(20000);
  ASSERT_LT(Velocity(8192), std::lround(average3 * 350 / 200.0));
  const int average4 = int(std::trunc((20000 + 8192) / 2.0 * 127 / kHalfScale));
  ASSERT_GT(Velocity(32000), std::lround(average4 * 350 / 200.0));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].tick, TickOfQuarter(1));
  EXPECT_EQ(notes[0].velocity, Velocity(20000));
  EXPECT_EQ(notes[1].tick, TickOfQuarter(3));
  EXPECT_EQ(notes[1].velocity, Velocity(32000));
}

// Below the level of silence nothing counts; a selection that starts
// after an attack does not see it.
TEST_F(TimingExtraction, QuietAudioAndAttacksOutsideTheSelectionGiveNoNotes) {
  MakeTrack(BurstSamples({{1000, 90}, {kFramesPerQuarter, 16000}}, 2 * kFramesPerQuarter));
  std::vector<TimingNote> notes;
  ASSERT_EQ(FindTimingNotes(audio_, 0, kFramesPerQuarter, 100, kLeastOnsetFrames, kMergeTicks, &notes), noErr);
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(FindTimingNotes(audio_, kFramesPerQuarter, 2 * kFramesPerQuarter, 100, kLeastOnsetFrames, kMergeTicks,
                            &notes),
            noErr);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].tick, TickOfQuarter(1));
  EXPECT_EQ(notes[0].velocity, Velocity(16000));
}

}  // namespace
