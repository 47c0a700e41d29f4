// The current state, the track iterators and the section stack.
#include <gtest/gtest.h>

#include <vector>

#include "model/iterators.h"
#include "model/section_blocks.h"
#include "tests/model/section_fixture.h"

namespace {

class CurrentStateTest : public SectionFixture {};

struct Visits {
  std::vector<int32_t> indexes;
  int32_t stopAt = -1;  // call number (1-based) that sets gWalkAbort
};

// Reads the index from the current track state, so it also proves that the walk makes each track
// current before the call. The index is recorded before the count is compared: with stopAt 3 the
// third track is still in the list. The default of -1 never matches a count.
void RecordIndex(void* data) {
  auto* v = static_cast<Visits*>(data);
  v->indexes.push_back(GetCurrentTrackIndex());
  if (int32_t(v->indexes.size()) == v->stopAt) gWalkAbort = 1;
}

TEST_F(CurrentStateTest, ForEachTrackStopsAndRestoresTheCurrentTrack) {
  MakeSection(5);
  // Track 4 is one the stopped walk never reaches, so finding it current afterwards can only come
  // from the walk restoring it.
  SetCurrentTrackIndex(4);
  Track* before = gCurrentTrack;
  Visits v;
  v.stopAt = 3;
  ForEachTrack(RecordIndex, &v);
  EXPECT_EQ(v.indexes, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(gWalkAbort, 1) << "the flag tells the caller the walk was stopped";
  EXPECT_EQ(GetCurrentTrackIndex(), 4);
  EXPECT_EQ(gCurrentTrack, before);

  // A flag left set ends the next walk after its first call.
  Visits again;
  ForEachTrack(RecordIndex, &again);
  EXPECT_EQ(again.indexes.size(), 1u);
}

TEST_F(CurrentStateTest, SectionWithoutTracksHasTheDummyTrack) {
  MakeSection(0);
  EXPECT_EQ(gCurrentTrack, &gDummyTrack);
  Visits v;
  // With no tracks the callback is not called at all, not even for the dummy.
  ForEachTrack(RecordIndex, &v);
  EXPECT_TRUE(v.indexes.empty());
  EXPECT_EQ(GetCurrentTrackIndex(), 0);
  // An index outside the section selects the dummy, so gCurrentTrack can be read without a null
  // check.
  SetCurrentTrackIndex(7);
  EXPECT_EQ(gCurrentTrack, &gDummyTrack);
}

TEST_F(CurrentStateTest, ForEachTrackRecordStopsOnlyOnItsResult) {
  MakeSection(4);
  // Set on purpose: this walk must ignore the flag, which would end ForEachTrack after one call.
  gWalkAbort = 1;
  std::vector<int32_t> seen;
  ForEachTrackRecord(
      [](void* data, Track* t) -> int32_t {
        static_cast<std::vector<int32_t>*>(data)->push_back(t->number);
        // A result other than zero ends the walk, after the track that gave it has been recorded.
        return t->number == 2;
      },
      &seen, false);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(GetCurrentTrackIndex(), 0);
}

TEST_F(CurrentStateTest, ForEachTrackNumberSelectsTheDummyForUnusedNumbers) {
  MakeSection(3);
  // Numbers that differ from the indexes 0, 1 and 2, so that a mix-up of the two shows.
  const uint8_t numbers[] = {0, 2, 5};
  // The whole map is cleared first, up to and including the highest number; entries left from
  // MakeSection would otherwise make unused numbers look used.
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  for (int32_t i = 0; i < 3; ++i) {
    GetTrackByIndex(i)->number = numbers[i];
    gTrackNumberMap[numbers[i]] = uint8_t(i);
  }
  SelectTrackNumber(2);
  struct Seen {
    std::vector<int32_t> numbers;
    std::vector<bool> dummy;
  } seen;
  // The walk covers the numbers from 0 to the highest one in use, gaps included. For 1, 3 and 4
  // the callback finds the dummy as current track, and at the end number 2, at index 1, is
  // selected again.
  ForEachTrackNumber(
      [](void* data) {
        auto* s = static_cast<Seen*>(data);
        s->numbers.push_back(gCurrentTrackNumber);
        s->dummy.push_back(gCurrentTrack == &gDummyTrack);
      },
      &seen);
  EXPECT_EQ(seen.numbers, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(seen.dummy, (std::vector<bool>{false, true, false, true, true, false}));
  EXPECT_EQ(gCurrentTrackNumber, 2);
  EXPECT_EQ(GetCurrentTrackIndex(), 1);

  SelectTrackNumber(300);
  EXPECT_EQ(gCurrentTrackNumber, 2) << "numbers of 256 and above are ignored";
  EXPECT_EQ(GetCurrentTrackIndex(), 1);
}

TEST_F(CurrentStateTest, PushResizePopFollowsTheMovedBlock) {
  MakeSection(3);
  SetCurrentTrackIndex(2);
  PushCurrentSection();
  // Another track is selected after the push, so that the pop has something to restore.
  SetCurrentTrackIndex(0);
  // Grow far past the block's spare capacity so that it has to move.
  const int32_t size = TbHandleSize(gCurrentSectionHandle);
  // The move leaves any pointer taken before it dangling. The pop must therefore find the track
  // from the block's present address, not from a saved pointer.
  ASSERT_EQ(ResizeCurrentSection(size + 1000000, 0), noErr);
  ASSERT_EQ(ResizeCurrentSection(size, 0), noErr);
  PopCurrentSection();
  EXPECT_EQ(GetCurrentTrackIndex(), 2);
  EXPECT_EQ(gCurrentTrack, GetTrackByIndex(2));
  const auto* base = reinterpret_cast<const uint8_t*>(TbHandleDeref(gCurrentSectionHandle));
  // Track records follow the section header without gaps, so track 2 starts two records after it.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(gCurrentTrack), base + kSectionHeaderSize + 2 * kTrackRecordSize);
  EXPECT_EQ(gCurrentTrack->number, 2);
}

TEST_F(CurrentStateTest, PushesBeyondTheDepthStayBalanced) {
  MakeSection(4);
  for (int32_t i = 0; i < kSectionStackDepth + 2; ++i) {
    SetCurrentTrackIndex(i % 4);
    PushCurrentSection();
  }
  // Pushes beyond the depth save nothing but are still counted, so that each push can be paired
  // with a pop.
  EXPECT_EQ(SectionStackDepthInUse(), kSectionStackDepth + 2);
  SetCurrentTrackIndex(3);
  PopCurrentSection();
  PopCurrentSection();
  EXPECT_EQ(GetCurrentTrackIndex(), 3) << "the refused pushes restore nothing";
  // The first pop that reaches a saved entry. The last push that was kept had i =
  // kSectionStackDepth - 1, hence the index expected here. The pops after it end at the first
  // push, track 0.
  PopCurrentSection();
  EXPECT_EQ(GetCurrentTrackIndex(), (kSectionStackDepth - 1) % 4);
  while (SectionStackDepthInUse() > 0) PopCurrentSection();
  EXPECT_EQ(GetCurrentTrackIndex(), 0);
}

TEST_F(CurrentStateTest, SlotBeyondTheCountGivesNoSection) {
  MakeSection(1);
  // Indexes start at 0, so the count itself is the first one without a slot. Both the pointer and
  // the handle are cleared, and refreshing the track without a section falls back to the dummy.
  SelectSectionByIndex(SectionSlotCount());
  EXPECT_EQ(gCurrentSection, nullptr);
  EXPECT_EQ(gCurrentSectionHandle, 0u);
  RefreshCurrentTrack();
  EXPECT_EQ(gCurrentTrack, &gDummyTrack);
}

}  // namespace
