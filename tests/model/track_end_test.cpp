// Track ends on bar starts, the section's last bar and length, and the
// end cell's text.
#include <gtest/gtest.h>

#include <string>

#include "model/current_state.h"
#include "model/loops.h"
#include "model/markers.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/track_end.h"
#include "tests/model/tempo_fixture.h"

namespace {

using TrackEnds = TempoSong;

// FormatTrackEndCell fills a Pascal string: text[0] holds the length and the characters start at
// text[1], with no terminator to rely on, so the string is built from pointer and length.
std::string CellText(int32_t end) {
  uint8_t text[256];
  FormatTrackEndCell(end, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

TEST_F(TrackEnds, EndsRoundUpToTheNextBarStart) {
  struct Case {
    int32_t tick, end;
  };
  // Bars start at 1 + n * 1536. Tick 1537 is itself a bar start and still goes on to 3073, so the
  // end lies strictly after the tick. The last two cases stop at 1 + 1398101 * 1536 = 2147483137,
  // the last bar start that fits in 32 signed bits.
  for (const Case& c : {Case{1, 1537}, Case{1535, 1537}, Case{1536, 1537}, Case{1537, 3073}, Case{1600, 3073},
                        Case{0x7FFFFFFF, 2147483137}, Case{0x7FFFFFFE, 2147483137}}) {
    SCOPED_TRACE(c.tick);
    gCurrentTrack->endTick = 0;
    SetTrackEndRoundedToBar(c.tick, false);
    EXPECT_EQ(GetTrackEndTick(), c.end);
  }
}

TEST_F(TrackEnds, TheEventsDecideTheEnd) {
  // A note covers its first tick, so 1000 + 601 - 1 = 1600. That is inside the second bar (1537 to
  // 3072), which puts the end at 3073.
  SetNotes({{100, 10}, {1000, 601}});  // the last note ends at tick 1600
  RecalcTrackEnd(true);
  EXPECT_EQ(GetTrackEndTick(), 3073);
  EXPECT_EQ(SectionLastBar(gCurrentSection), 2);
  EXPECT_EQ(+gCurrentSection->sectionLength, 3073);
  EXPECT_EQ(+gCurrentSection->lengthSubframes, 9600);
  // Without events the end becomes 0, not the start of the second bar.
  SetNotes({});
  RecalcTrackEnd(true);
  EXPECT_EQ(GetTrackEndTick(), 0);
}

TEST_F(TrackEnds, TheLatestEndTellsWhetherItsTrackLoopsAndArchivedTracksDoNotCount) {
  SetNotes({{100, 10}, {1000, 601}});  // the last note ends at tick 1600
  RecalcTrackEnd(true);
  bool loops = true;
  EXPECT_EQ(GetLatestTrackEnd(&loops), 3073);
  EXPECT_FALSE(loops);
  EXPECT_FALSE(LongestTrackLoops());
  gCurrentTrack->playFlags |= kTrackLoops;  // looping over its own length: no loop record
  EXPECT_EQ(GetLatestTrackEnd(&loops), 3073);
  EXPECT_TRUE(loops);
  EXPECT_TRUE(LongestTrackLoops());
  // With its only ended track left out, the search finds nothing: it returns 0 and also writes
  // false over the true left in `loops` by the call before.
  gCurrentTrack->playFlags |= kTrackNeverAudible;
  EXPECT_EQ(GetLatestTrackEnd(&loops), 0);
  EXPECT_FALSE(loops);
  gCurrentTrack->playFlags &= uint8_t(~(kTrackLoops | kTrackNeverAudible));
}

TEST_F(TrackEnds, ALoopedTrackEndsAfterItsLastSpan) {
  SetNotes({{100, 10}});
  // The span from 1537 to 3073 is one bar and plays twice, so the end is 1537 + 2 * 1536 = 4609.
  // The note alone would give 1537.
  LoopParameters loop{1537, 3073, 2};
  ASSERT_EQ(AddLoopEntry(&loop, gCurrentTrack), 0);  // recalculates the end
  EXPECT_EQ(GetTrackEndTick(), 4609);
  gCurrentTrack->trackFlags |= kTrackFlagEndLocked;
  RecalcTrackEnd(true);
  EXPECT_EQ(GetTrackEndTick(), 4609);  // a locked end keeps its value
}

TEST_F(TrackEnds, ALockedEndIsNotChanged) {
  gCurrentTrack->endTick = 1537;
  gCurrentTrack->trackFlags |= kTrackFlagEndLocked;
  // Both setters respect the lock and leave 1537 in place. ExtendTrackEnd clears the flag before
  // it rounds 5000 up to 6145.
  SetTrackEndTick(9000);
  SetTrackEndRoundedToBar(5000, false);
  EXPECT_EQ(GetTrackEndTick(), 1537);
  ExtendTrackEnd(5000);  // unlocks first
  EXPECT_EQ(GetTrackEndTick(), 6145);
  EXPECT_FALSE(gCurrentTrack->trackFlags & kTrackFlagEndLocked);
}

TEST_F(TrackEnds, ShrinkingFollowsTheEventsOnlyWhenTheTickReachesTheEnd) {
  SetNotes({{100, 10}});
  gCurrentTrack->endTick = 6145;
  // Tick 3000 is before the end, so nothing is recalculated. Tick 6145 reaches it, and the end is
  // derived again from the note in the first bar.
  ShrinkTrackEndIfPast(3000);
  EXPECT_EQ(GetTrackEndTick(), 6145);
  ShrinkTrackEndIfPast(6145);
  EXPECT_EQ(GetTrackEndTick(), 1537);
}

TEST_F(TrackEnds, WhileTheLoopPlaysTheRecordHoldsTheEnd) {
  LoopParameters loop{1537, 3073, 2};
  ASSERT_EQ(AddLoopEntry(&loop, gCurrentTrack), 0);
  gCurrentTrack->stateFlags |= kTrackStateLoopPlays;
  gPlaying = 1;
  // With the loop playing, the new end goes to the loop record's header and endTick keeps 4609.
  // GetTrackEndTick reads the record only while gPlaying is set, so stopping brings 4609 back.
  SetTrackEndTick(7681);
  EXPECT_TRUE(IsTrackLoopActive(nullptr));
  EXPECT_EQ(GetTrackEndTick(), 7681);
  EXPECT_EQ(+ViewLoopRecord(gCurrentTrack->loopRecord).header->trackEnd, 7681);
  EXPECT_EQ(+gCurrentTrack->endTick, 4609);
  gPlaying = 0;
  EXPECT_EQ(GetTrackEndTick(), 4609);
}

TEST_F(TrackEnds, AnEmptySectionIsOneBarLong) {
  gCurrentSection->highestTick = 1;
  UpdateSectionEndBar();
  EXPECT_EQ(SectionLastBar(gCurrentSection), 1);
  EXPECT_EQ(+gCurrentSection->sectionLength, 1537);
  gCurrentSection->highestTick = 0x7FFFFFFE;
  UpdateSectionEndBar();
  // The bar after the highest tick would start beyond the tick range.
  EXPECT_EQ(SectionLastBar(gCurrentSection), 1398101);
  // 1398101 is 21 * 65536 + 21845, so the bar number needs its high half as well.
  EXPECT_EQ(+gCurrentSection->lastBarHigh, 21);  // both halves in use
  EXPECT_EQ(+gCurrentSection->sectionLength, 2147483137);
}

TEST_F(TrackEnds, TheLastMarkerCountsTowardsTheLength) {
  ASSERT_EQ(CreateMarkerList(), noErr);
  // The literal is split after \x03 because E is a hex digit and would be read as part of the
  // escape. Tick 5000 is in bar 4 (4609 to 6144), so the length reaches 6145 although highestTick
  // is only 1.
  ASSERT_EQ(AddMarker(reinterpret_cast<const uint8_t*>("\x03" "End"), 5000, kMarkerKindMarker, false, 0), noErr);
  gCurrentSection->highestTick = 1;
  UpdateSectionEndBar();
  EXPECT_EQ(SectionLastBar(gCurrentSection), 4);
  EXPECT_EQ(+gCurrentSection->sectionLength, 6145);
}

TEST_F(TrackEnds, EndCellsShowTheBarFromOne) {
  EXPECT_EQ(CellText(1), "1");
  EXPECT_EQ(CellText(3073), "3");
  // The cell shows (end - 1) / 1536 + 1. Four digits are the most it prints; bar 10000 turns into
  // asterisks.
  EXPECT_EQ(CellText(1 + 9998 * 1536), "9999");
  EXPECT_EQ(CellText(1 + 9999 * 1536), "***");
}

}  // namespace
