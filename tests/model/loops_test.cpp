// Track loops: spans, mapping a play position into the loops, adding,
// deleting, shifting and scaling loops, unrolling them, and loop records
// that arrive damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "model/current_state.h"
#include "model/loops.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "tests/model/tempo_fixture.h"

namespace {

using Loops = TempoSong;

// The view is taken anew for each use, because adding or deleting a loop resizes the block the
// entries lie in. Writes through the header reach the track's own record, which is how the tests
// below set trackEnd and count.
LoopRecordView Record() { return ViewLoopRecord(gCurrentTrack->loopRecord); }

// Copies the entries into plain tuples of start, end, count and spanEnd, so whole lists compare at
// once and outlive a later resize. The loop runs to the view's bounded count, not to the number
// stored in the header.
std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Entries() {
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
  LoopRecordView view = Record();
  for (int32_t i = 0; i < view.count; ++i) {
    const LoopEntry& e = view.entries[i];
    out.emplace_back(e.start, e.end, e.count, e.spanEnd);
  }
  return out;
}

// A failed ASSERT leaves this helper but not the test that called it, which then goes on without
// the loop.
void AddLoop(int32_t start, int32_t end, int32_t count) {
  LoopParameters parameters{start, end, count};
  ASSERT_EQ(AddLoopEntry(&parameters, gCurrentTrack), 0);
}

// A span is start plus count times the loop's length: 1537 + 2 x 1536 = 4609. Count 0 means
// endless and gets kEndlessSpan instead of a product. Adding a loop also switches the track's loop
// flag on.
TEST_F(Loops, SpansOfCountedAndEndlessLoops) {
  AddLoop(1537, 3073, 2);
  AddLoop(6145, 7681, 0);
  using E = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  EXPECT_EQ(Entries(), (std::vector<E>{E{1537, 3073, 2, 4609}, E{6145, 7681, 0, kEndlessSpan}}));
  EXPECT_TRUE(gCurrentTrack->playFlags & kTrackLoops);
}

TEST_F(Loops, EntriesStaySortedAndTheRecordGrows) {
  AddLoop(5000, 5100, 1);
  AddLoop(100, 200, 1);
  AddLoop(3000, 3100, 1);
  AddLoop(3000, 3050, 2);  // after the entry with the same start
  EXPECT_EQ(Record().count, 4);
  EXPECT_EQ(TbHandleSize(gCurrentTrack->loopRecord), kLoopRecordHeaderSize + 4 * kLoopEntrySize);
  std::vector<int32_t> ends;
  for (const auto& e : Entries()) ends.push_back(std::get<1>(e));
  EXPECT_EQ(ends, (std::vector<int32_t>{200, 3100, 3050, 5100}));
}

// The end tick is exclusive. 3072 is still the first pass, 3073 is already the start of the
// second, and 3500 folds back by one length of 1536 to 1964. 5000 lies behind the span's end at
// 4609 and comes back unchanged. The trackEnd of 10000 keeps the record's end out of the way.
TEST_F(Loops, PlayPositionsInsideALoop) {
  AddLoop(1537, 3073, 2);
  Record().header->trackEnd = 10000;
  struct Case {
    int32_t tick, inside, pass;
  };
  for (const Case& c : {Case{1000, 1000, 0}, Case{2000, 2000, 0}, Case{3072, 3072, 0}, Case{3073, 1537, 1},
                        Case{3500, 1964, 1}, Case{5000, 5000, 0}}) {
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(SeekLoopPosition(gCurrentTrack, c.tick), c.inside);
    LoopRecordView view = Record();
    // currentEntry can lie past the last entry when no loop is current, so it is checked before it
    // is used as an index.
    int32_t pass = view.header->currentEntry < view.count ? view.entries[view.header->currentEntry].pass : 0;
    EXPECT_EQ(pass, c.pass);
  }
}

// A seek does more than map the tick: it stores the end of the current stretch in endTick and the
// byte offsets of the loop's events in the entry. The note at 1600 is the first inside the loop,
// hence one event size; the one at 3100 is the first behind it, hence two.
TEST_F(Loops, SeekingSetsTheTrackEndAndTheEventOffsets) {
  SetNotes({{100, 10}, {1600, 10}, {3100, 10}});
  AddLoop(1537, 3073, 2);
  Record().header->trackEnd = 6145;
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 3500), 1964);
  EXPECT_EQ(+gCurrentTrack->endTick, 3073);  // the loop's end, within the record's end
  LoopRecordView view = Record();
  EXPECT_EQ(+view.entries[0].startEventOffset, kLongEventSize);
  EXPECT_EQ(+view.entries[0].endEventOffset, 2 * kLongEventSize);
  Record().header->trackEnd = 2000;  // the record ends inside the loop
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 1700), 1700);
  EXPECT_EQ(+gCurrentTrack->endTick, 2000);
  // With the record ending at 1000, before the loop starts, 3500 is not folded back to 1964.
  Record().header->trackEnd = 1000;  // and before the pass
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 3500), 3500);
}

// Ticks count from 1, so a track's length is endTick - 1 and the position is the remainder by it:
// 2000 - 1536 = 464, and 1536 gives 0. Ends 1 and 0 leave no length to divide by and give 0.
TEST_F(Loops, TracksWithoutARecordLoopOverTheirLength) {
  gCurrentTrack->playFlags |= kTrackLoops;
  struct Case {
    int32_t end, tick, position;
  };
  for (const Case& c : {Case{1, 100, 0}, Case{0, 100, 0}, Case{1537, 100, 100}, Case{1537, 2000, 464},
                        Case{1537, 1536, 0}, Case{2, 7, 0}}) {
    SCOPED_TRACE(c.tick);
    gCurrentTrack->endTick = c.end;
    EXPECT_EQ(LoopPositionOf(c.tick), c.position);
  }
}

TEST_F(Loops, DeletingTheOnlyLoopFreesTheRecord) {
  AddLoop(1537, 3073, 2);
  DeleteLoopsInRange(1, 4000, false);
  EXPECT_EQ(+gCurrentTrack->loopRecord, 0u);
  EXPECT_FALSE(gCurrentTrack->playFlags & kTrackLoops);
}

// Loop 100..200 lies wholly in the range and goes either way. 300..900 starts in it but ends
// outside, so the last argument decides: false keeps it, true deletes it. 1000..1100 stays, and
// the block shrinks to one entry.
TEST_F(Loops, DeletingARangeKeepsLoopsThatReachOutOfIt) {
  AddLoop(100, 200, 1);
  AddLoop(300, 900, 1);
  AddLoop(1000, 1100, 1);
  DeleteLoopsInRange(100, 500, false);  // 300..900 ends outside
  EXPECT_EQ(Record().count, 2);
  EXPECT_EQ(std::get<0>(Entries()[0]), 300);
  DeleteLoopsInRange(100, 500, true);
  EXPECT_EQ(Record().count, 1);
  EXPECT_EQ(TbHandleSize(gCurrentTrack->loopRecord), kLoopRecordHeaderSize + kLoopEntrySize);
}

TEST_F(Loops, ANewCountMovesTheEventsAfterTheSpan) {
  SetNotes({{100, 10}, {4700, 10}});
  AddLoop(1537, 3073, 2);
  // The loop's end is passed before its start. Three passes instead of two move the span's end
  // from 4609 to 6145, so the note behind it moves by 1536, while the one at 100, before the loop,
  // stays.
  SetLoopEntry(3073, 1537, 3, 0, true);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{100, 4700 + 1536}));
  // Going from three passes to one takes two lengths away: 6236 - 3072 = 3164, which is 4700 -
  // 1536.
  SetLoopEntry(3073, 1537, 1, 0, true);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{100, 4700 - 1536}));
  EXPECT_EQ(std::get<3>(Entries()[0]), 3073);
}

TEST_F(Loops, InsertedAndDeletedTime) {
  using E = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  AddLoop(100, 200, 3);    // ends before 1000, its span (400) too
  AddLoop(500, 700, 4);    // ends before 1000, its span (1300) reaches past it
  AddLoop(900, 1100, 1);   // 1000 lies inside it
  AddLoop(2000, 2100, 1);  // after it
  // ShiftLoops takes just the amount as its argument; the place where time is inserted or removed
  // is the start of the selection range.
  gSelectionStartTick = 1000;
  gSelectionEndTick = 1300;
  // The span 500..1300 would grow to 1600, but 1100 ticks hold five whole passes of 200, so it
  // ends at 1500. The loop around tick 1000 gets longer itself, and the one behind it moves as a
  // whole.
  ShiftLoops(300);
  EXPECT_EQ(Entries(), (std::vector<E>{E{100, 200, 3, 400}, E{500, 700, 5, 1500}, E{900, 1400, 1, 1400},
                                       E{2300, 2400, 1, 2400}}));
  ShiftLoops(-300);
  // The counted loop keeps whole passes only: 700 ticks hold 3 of 200.
  EXPECT_EQ(Entries(), (std::vector<E>{E{100, 200, 3, 400}, E{500, 700, 3, 1100}, E{900, 1100, 1, 1100},
                                       E{2000, 2100, 1, 2100}}));
  // The range end has to match the amount removed, here 1000 ticks from 1000. The counted loop's
  // span is cut at 1000, and the 500 ticks left hold two passes.
  gSelectionEndTick = 2000;
  ShiftLoops(-1000);  // takes the tail of 900..1100
  EXPECT_EQ(Entries(), (std::vector<E>{E{100, 200, 3, 400}, E{500, 700, 2, 900}, E{900, 1000, 1, 1000},
                                       E{1000, 1100, 1, 1100}}));
}

// Ticks inside the range keep half their distance from its start: 500 + 500 / 2 = 750 and 500 +
// 1000 / 2 = 1000. The count stays 2, so the span ends at 750 + 2 x 250 = 1250. The loop before
// the range is untouched.
TEST_F(Loops, ScalingAroundTheRangeStart) {
  AddLoop(100, 200, 2);
  AddLoop(1000, 1500, 2);
  gSelectionStartTick = 500;
  gSelectionEndTick = 2000;
  double factor = 0.5;
  ForEachLoopEntry(ScaleLoopEntry, &factor);
  using E = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  EXPECT_EQ(Entries(), (std::vector<E>{E{100, 200, 2, 300}, E{750, 1000, 2, 1250}}));
}

// Source tick 1 lands on 1001, and the paste ends 450 ticks later at 1451. The endless loop
// becomes a counted one with the four passes of 100 that fit; the second, which would reach 1601,
// is cut at 1451.
TEST_F(Loops, PastedLoopsAreLimitedToThePastedLength) {
  Handle source = TbHandleNewZeroed(kLoopRecordHeaderSize + 2 * kLoopEntrySize);
  auto* header = static_cast<LoopRecordHeader*>(TbHandleDeref(source));
  header->count = 2;
  auto* entries = reinterpret_cast<LoopEntry*>(header + 1);
  entries[0].start = 1;
  entries[0].end = 101;
  entries[0].count = 0;
  entries[1].start = 301;
  entries[1].end = 601;
  entries[1].count = 1;
  LoopPaste paste{1001, 450};
  EXPECT_EQ(MergeLoopRecord(source, &paste), 0);
  using E = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  EXPECT_EQ(Entries(), (std::vector<E>{E{1001, 1101, 4, 1401}, E{1301, 1451, 1, 1451}}));
  // Merging leaves the source record with the caller, who frees it.
  TbHandleDispose(source);
}

// The two notes inside the loop are copied 1536 and 3072 ticks later: 1600 gives 3136 and 4672,
// 2000 gives 3536 and 5072. The note at 5000 lies within the span but outside the loop, so it
// keeps its place and the copies are sorted around it.
TEST_F(Loops, UnrollingCopiesTheLoopedEvents) {
  SetNotes({{100, 10}, {1600, 10}, {2000, 10}, {5000, 10}});
  AddLoop(1537, 3073, 3);
  ASSERT_EQ(UnrollLoops(), noErr);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{100, 1600, 2000, 3136, 3536, 4672, 5000, 5072}));
  EXPECT_EQ(+gCurrentTrack->loopRecord, 0u);
  EXPECT_EQ(+gCurrentTrack->eventBytes, TbHandleSize(gCurrentTrack->eventList));
}

// Without a record the whole track repeats every 1536 ticks until the section ends at 4609, which
// makes two copies of both notes. The flag must go afterwards, or the unrolled track would loop
// again.
TEST_F(Loops, UnrollingATrackThatLoopsOverItsLength) {
  SetNotes({{100, 10}, {1000, 10}});
  gCurrentTrack->playFlags |= kTrackLoops;
  gCurrentTrack->endTick = 1537;
  gCurrentSection->sectionLength = 4609;  // three times the track's length
  ASSERT_EQ(UnrollLoops(), noErr);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{100, 1000, 1636, 2536, 3172, 4072}));
  EXPECT_FALSE(gCurrentTrack->playFlags & kTrackLoops);
}

// An end of 1 means a length of 0, and steps of 0 would never reach the section's end.
TEST_F(Loops, ATrackOneTickLongHasNothingToUnroll) {
  SetNotes({{1, 10}});
  gCurrentTrack->playFlags |= kTrackLoops;
  gCurrentTrack->endTick = 1;
  gCurrentSection->sectionLength = 4609;
  ASSERT_EQ(UnrollLoops(), noErr);
  EXPECT_EQ(EventTimes(), (std::vector<int32_t>{1}));
}

// Play from 500 starts at the first event not before it, the note at 1600. The start tick is
// stored one lower, and the pitch bend returns to 8192, the MIDI centre.
TEST_F(Loops, PreparingPlayFindsTheFirstEventAndResetsTheLoops) {
  SetNotes({{100, 10}, {1600, 10}});
  gCurrentTrack->pitchBend = 100;
  int32_t tick = 500;
  PrepareTrackPlayPosition(&tick);
  auto* pointer = static_cast<TrackEvent*>(LoadRunTimePointer(gCurrentTrack->playPointer));
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(+pointer->time, 1600);
  EXPECT_EQ(LoadRunTimePointer(gCurrentTrack->playPointer2), pointer);
  EXPECT_EQ(+gCurrentTrack->playStartTick, 499);
  EXPECT_EQ(+gCurrentTrack->pitchBend, 8192);
  EXPECT_DOUBLE_EQ(+gCurrentTrack->playPosition, 500.0);

  gCurrentTrack->playFlags |= kTrackNeverAudible;
  PrepareTrackPlayPosition(&tick);
  EXPECT_EQ(LoadRunTimePointer(gCurrentTrack->playPointer), nullptr);
  EXPECT_EQ(+gCurrentTrack->playStartTick, 0);
}

// The stored count is not relied on: the view limits it to what the block can hold, takes a
// negative one as 0, and gives a null header when the block is too short for one.
TEST_F(Loops, ALoopRecordCountBeyondItsBlockIsBounded) {
  AddLoop(1537, 3073, 2);
  Record().header->count = 100000;
  EXPECT_EQ(Record().count, 2);  // room for two entries
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 9000), 9000);
  Record().header->count = -5;
  EXPECT_EQ(Record().count, 0);
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 9000), 9000);
  TbHandleResize(gCurrentTrack->loopRecord, 6);  // not even a header
  EXPECT_EQ(Record().header, nullptr);
  EXPECT_EQ(SeekLoopPosition(gCurrentTrack, 9000), 9000);
  // Nothing is compared here; the call just has to get through a record without a header.
  RecalcTrackEnd(true);
}

}  // namespace
