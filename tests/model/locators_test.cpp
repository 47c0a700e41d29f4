// The edit range in ticks and samples, locator records at other rates, the
// cue, and the four locator memories with their copy in the section.
#include <gtest/gtest.h>

#include "model/locators.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "tests/model/track_song_fixture.h"

namespace {

class Locators : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(2);
    gCueStart = {1, 0, 0.0f};
    gCueEnd = {1, 0, 0.0f};
    for (LocatorMemory& m : gLocatorTable) m = LocatorMemory{};
    gLocatorMask = 0;
  }
};

// At 120 BPM and 384 clocks per quarter, tick 385 lies half a second in.
TEST_F(Locators, TickRangeOfAMidiTrackUses44100) {
  SetRangeTicks(1, 385);
  EXPECT_EQ(gSelectionStartTick, 1);
  EXPECT_EQ(gSelectionEndTick, 385);
  EXPECT_EQ(gSelectionSampleRate, 44100.0f);
  EXPECT_EQ(gSelectionStartSample, 0);
  EXPECT_EQ(gSelectionEndSample, 22050);
}

TEST_F(Locators, TickRangeOfAnAudioTrackUsesItsRate) {
  GiveAudioData(0, 48000.0f);
  SetRangeTicks(385, 769);
  EXPECT_EQ(gSelectionSampleRate, 48000.0f);
  EXPECT_EQ(gSelectionStartSample, 24000);
  EXPECT_EQ(gSelectionEndSample, 48000);
}

TEST_F(Locators, SamplePositionsGiveTheTicks) {
  SetRangeFromAudioPositions(44100.0f, 22050, 44100);
  EXPECT_EQ(gSelectionStartTick, 385);
  EXPECT_EQ(gSelectionEndTick, 769);
  EXPECT_EQ(gSelectionSampleRate, 44100.0f);
  // Rate 0 takes the track's; a MIDI track has none, so only the positions
  // are stored and the ticks stay.
  SetRangeFromAudioPositions(0.0f, 100, 200);
  EXPECT_EQ(gSelectionStartSample, 100);
  EXPECT_EQ(gSelectionEndSample, 200);
  EXPECT_EQ(gSelectionStartTick, 385);
  EXPECT_EQ(gSelectionSampleRate, 44100.0f);
}

TEST_F(Locators, LocatorRecordsFollowANewRate) {
  struct Case {
    PositionRecord before;
    float rate;
    int64_t wantSample;
  };
  const Case cases[] = {
      {{385, 999, 0.0f}, 44100.0f, 22050},     // no rate yet: from the tick
      {{385, 22050, 44100.0f}, 44100.0f, 22050},  // same rate: unchanged
      {{385, 22050, 44100.0f}, 88200.0f, 44100},  // scaled
      {{385, 3, 2.0f}, 3.0f, 5},                  // 4.5 rounds up
      // A punch half an hour in keeps its exact frame both ways: single
      // precision would move it by frames.
      {{385, 79380000, 44100.0f}, 48000.0f, 86400000},
      {{385, 79380001, 44100.0f}, 48000.0f, 86400001},  // 86400001.09
      {{385, 86400000, 48000.0f}, 44100.0f, 79380000},
      {{385, 4147200000LL, 192000.0f}, 44100.0f, 952560000},  // six hours
  };
  for (const Case& c : cases) {
    PositionRecord r = c.before;
    RescalePositionForRate(&r, r.tick, c.rate);
    EXPECT_EQ(int64_t(r.sample), c.wantSample) << int64_t(c.before.sample) << " at " << c.before.rate;
    EXPECT_EQ(r.rate, c.rate);
    EXPECT_EQ(r.tick, c.before.tick);
  }
}

TEST_F(Locators, RangeIsRescaledOnlyForAudioTracksWithData) {
  SetRangeTicks(385, 769);
  RescaleRangeForTrackRate();  // a MIDI track
  EXPECT_EQ(gSelectionEndSample, 44100);
  TrackAt(0)->kind = kTrackKindAudio;
  RescaleRangeForTrackRate();  // audio kind, no data
  EXPECT_EQ(gSelectionSampleRate, 44100.0f);
  GiveAudioData(0, 88200.0f);
  RescaleRangeForTrackRate();
  EXPECT_EQ(gSelectionSampleRate, 88200.0f);
  EXPECT_EQ(gSelectionStartSample, 44100);
  EXPECT_EQ(gSelectionEndSample, 88200);
  EXPECT_EQ(gSelectionStartTick, 385);
}

TEST_F(Locators, ResetRangeCoversTheSection) {
  SetRangeTicks(97, 193);
  ResetRangeAndRefreshWindow(true);  // no front window that edits by range
  EXPECT_EQ(gSelectionEndTick, 193);
  ResetRangeAndRefreshWindow(false);
  EXPECT_EQ(gSelectionStartTick, 1);
  EXPECT_EQ(gSelectionEndTick, 3841);
}

TEST_F(Locators, CueTakesOnlyARangeThatRunsForward) {
  const PositionRecord a = {97, 5000, 44100.0f}, b = {385, 22050, 44100.0f};
  SetCurrentRange(&b, &a);
  EXPECT_EQ(gCueStart.tick, 1);
  SetCurrentRange(&a, &a);
  EXPECT_EQ(gCueStart.tick, 1);
  SetCurrentRange(&a, &b);
  EXPECT_EQ(gCueStart.tick, 97);
  EXPECT_EQ(int64_t(gCueEnd.sample), 22050);
}

TEST_F(Locators, StoringAMemoryKeepsItInTheSection) {
  gCueStart = {97, 0x100000005LL, 44100.0f};
  gCueEnd = {385, 22050, 44100.0f};
  gLocatorMask = kLocatorRecallMark | 0x01;
  StoreOrRecallLocator(2, true);
  EXPECT_EQ(gLocatorMask, 0x05);
  EXPECT_EQ(int64_t(gLocatorTable[2].start.sample), 0x100000005LL);
  EXPECT_EQ(gLocatorTable[2].end.tick, 385);
  const LocatorTriple start = gCurrentSection->locators[4];
  const LocatorTriple end = gCurrentSection->locators[5];
  EXPECT_EQ(start.tick, 97);
  EXPECT_EQ(start.sampleLow, 5u);  // the low 32 bits only
  EXPECT_EQ(start.sampleRate, 44100.0f);
  EXPECT_EQ(end.tick, 385);
  EXPECT_EQ(end.sampleLow, 22050u);
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(Locators, RecallingAMemorySetsRangeCueAndPitchRange) {
  gCueStart = {97, 0, 0.0f};
  gCueEnd = {385, 0, 0.0f};
  StoreOrRecallLocator(1, true);
  gCueStart = {1, 0, 0.0f};
  gCueEnd = {2, 0, 0.0f};
  SetRangeTicks(1, 2);
  gNoteRangeLow = 40;
  gNoteRangeHigh = 60;
  StoreOrRecallLocator(1, false);
  EXPECT_EQ(gSelectionStartTick, 97);
  EXPECT_EQ(gSelectionEndTick, 385);
  EXPECT_EQ(gSelectionEndSample, 22050);
  EXPECT_EQ(gCueStart.tick, 97);
  EXPECT_EQ(gCueEnd.tick, 385);
  EXPECT_EQ(gCueEnd.rate, 44100.0f);
  EXPECT_EQ(gNoteRangeLow, 0);
  EXPECT_EQ(gNoteRangeHigh, 127);
  EXPECT_EQ(gLocatorMask, 0x02);
}

TEST_F(Locators, RecallingAnEmptyMemoryOnlyClearsItsBit) {
  gLocatorMask = 0x0F;
  SetRangeTicks(97, 193);
  gCueStart = {5, 0, 0.0f};
  StoreOrRecallLocator(3, false);
  EXPECT_EQ(gLocatorMask, 0x07);
  EXPECT_EQ(gSelectionStartTick, 97);
  EXPECT_EQ(gSelectionEndTick, 193);
  EXPECT_EQ(gCueStart.tick, 5);
}

TEST_F(Locators, MemoriesOutsideTheTableAreIgnored) {
  gCueStart = {97, 0, 0.0f};
  gCueEnd = {385, 0, 0.0f};
  StoreOrRecallLocator(4, true);
  StoreOrRecallLocator(-1, true);
  StoreOrRecallLocator(7, false);
  EXPECT_EQ(gLocatorMask, 0);
  EXPECT_EQ(gDocumentDirty, 0);
}

}  // namespace
