// Sections and subsections: creating, disposing, numbering, and walking the
// subsection references of a track.
#include <gtest/gtest.h>

#include "model/iterators.h"
#include "model/section_lifecycle.h"
#include "model/subsection_refs.h"
#include "model/track_records.h"
#include "tests/model/section_fixture.h"

namespace {

// Puts section slots and subsection references through creation, numbering, disposal and
// relinking, starting from a one-track section in slot 0. The calls under test work on shared
// globals, chiefly gCurrentSection, gCurrentSectionHandle and gCurrentTrack, so each step acts on
// whatever the one before it left current. MakeSlot adds further sections and leaves the new one
// selected, and the fixture's TearDown frees whatever the slots still hold.
class SectionLifecycleTest : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(1);
    ResetSectionTracks(1);
  }
  // Makes slot n a fresh one-track section and selects it.
  void MakeSlot(int32_t n, uint16_t number) {
    // CreateSection takes neither slot nor number as an argument; it reads both from these
    // globals, so they must be set first.
    gNewSectionNumber = number;
    gCurrentSectionIndex = n;
    ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
    ResetSectionTracks(1);
  }
};

TEST_F(SectionLifecycleTest, DisposingSlotZeroReinitialisesIt) {
  ResetSectionTracks(3);
  // Three tracks and a length of 999 both differ from the fresh values checked below, so a block
  // left as it was would fail.
  gCurrentSection->sectionLength = 999;
  DisposeSectionContext context = {0};
  DisposeCurrentSection(&context);
  ASSERT_NE(gSectionHandles[0], 0u);
  EXPECT_EQ(gCurrentSection->trackCount, 1);
  EXPECT_EQ(int32_t{gCurrentSection->sectionLength}, 1);
  EXPECT_EQ(TbHandleSize(gSectionHandles[0]), kSectionHeaderSize + kTrackRecordSize);
}

TEST_F(SectionLifecycleTest, DisposingAnotherSlotEmptiesIt) {
  MakeSlot(1, 2);
  DisposeSectionContext context = {0};
  DisposeCurrentSection(&context);
  EXPECT_EQ(gSectionHandles[1], 0u);
  EXPECT_EQ(gCurrentSection, nullptr);
  // With no section current, the track pointer goes to the dummy record instead of staying in the
  // freed block.
  EXPECT_EQ(gCurrentTrack, &gDummyTrack);
}

TEST_F(SectionLifecycleTest, FreeSectionNumberSkipsNumbersInUse) {
  gCurrentSection->sectionNumber = 1;
  MakeSlot(1, 2);
  MakeSlot(3, 4);
  // Slots 0, 1 and 3 hold numbers 1, 2 and 4, so the lowest gap is 3. The global still holds 4
  // from the last MakeSlot, so the 3 must come from the search.
  FindFreeSectionNumber();
  EXPECT_EQ(gNewSectionNumber, 3);
  int32_t slot = -1;
  EXPECT_EQ(FindSectionByNumber(4, &slot, false), gSectionHandles[3]);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(FindSectionByNumber(9, &slot, false), 0u);
}

TEST_F(SectionLifecycleTest, AnEditOfALinkedCopyThroughItsSlotGoesToTheOriginal) {
  gCurrentSection->sectionNumber = 5;
  const Handle original = gCurrentSectionHandle;
  MakeSlot(1, 5);
  const Handle copy = gCurrentSectionHandle;
  struct Case {
    int32_t reference;  // gCurrentSubsectionRef: -1 or 64 and above through the slot
    bool linked;
    Handle current;
  };
  // Both slots carry number 5. The original is chosen only when the copy is flagged as linked and
  // the reference is -1 or at least 64; reference 3 keeps the copy, and so does a shared number
  // without the flag.
  const Case cases[] = {{-1, true, original}, {64, true, original}, {3, true, copy}, {-1, false, copy}};
  for (const Case& c : cases) {
    // A case may end with the original current, so each one selects the copy again before setting
    // its flag.
    SelectSectionByIndex(1);
    RelockCurrentSection();
    gCurrentSection->sectionFlags = c.linked ? kSectionIsSubsection : 0;
    gCurrentSubsectionRef = c.reference;
    MakeLinkedOriginalCurrent();
    EXPECT_EQ(gCurrentSectionHandle, c.current) << c.reference << " " << c.linked;
    EXPECT_EQ(gCurrentTrack, GetTrackByIndex(0)) << c.reference << " " << c.linked;
  }
  gCurrentSubsectionRef = -1;
  SelectSectionByIndex(1);
  RelockCurrentSection();
  gCurrentSection->sectionFlags = 0;
}

TEST_F(SectionLifecycleTest, SubsectionReferencesAreWalkedAndFreedWithTheTrack) {
  ResizeSubsectionRefs(2);
  ASSERT_EQ(gCurrentTrack->subsectionRefCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    // CreateSubsection leaves the new subsection current. The push and pop bring the parent track
    // back, so the next index is looked up in the right track.
    PushCurrentSection();
    GetSubsectionRef(i);
    ASSERT_EQ(CreateSubsection(true), noErr);
    EXPECT_TRUE(gCurrentSection->sectionFlags & kSectionIsSubsection);
    EXPECT_EQ(gCurrentSection->trackCount, 1);
    PopCurrentSection();
  }
  EXPECT_EQ(CountSubsectionRefs(), 2);
  EXPECT_EQ(gCurrentSectionIndex, 0);

  std::vector<Handle> seen;
  gWalkAbort = 0;
  // The callback captures nothing, so the vector travels through the data pointer. Each subsection
  // is current while its call runs.
  ForEachSubsectionRef([](void* data) { static_cast<std::vector<Handle>*>(data)->push_back(gCurrentSectionHandle); },
                       &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], TrackSubsectionRef(gCurrentTrack, 0)->section);
  EXPECT_EQ(gCurrentSectionHandle, gSectionHandles[0]) << "the walk comes back to the section";

  // The handles in seen outlive the references, which is how the blocks can be checked after the
  // track has let go of them.
  ClearTrackContents(nullptr);
  EXPECT_EQ(gCurrentSectionHandle, gSectionHandles[0]);
  EXPECT_EQ(gCurrentTrack->subsectionRefCount, 0);
  EXPECT_EQ(int32_t{gCurrentTrack->recordSize}, kTrackRecordSize);
  EXPECT_FALSE(TbHandleIsValid(seen[0]));
  EXPECT_FALSE(TbHandleIsValid(seen[1]));
}

TEST_F(SectionLifecycleTest, SubsectionRecordGoesAfterTheEventsAtItsStart) {
  AttachList({Short(3, 'a'), Short(5, 'b'), Short(5, 'c'), Short(6, 'd')});
  ASSERT_EQ(InsertSubsectionEvent(2, 5, 20, 0x1234), noErr);
  const auto listing = ListOf(gCurrentTrack->eventList);
  ASSERT_EQ(listing.size(), 5u);
  // The events at 5 sit at indexes 1 and 2, so the new record lands at 3 and pushes 'd' to 4.
  EXPECT_EQ(listing[3].first, 5);
  EXPECT_EQ(listing[4], (std::pair<int32_t, int32_t>{6, 'd'}));
  // The offset counts from the block's start, which is read after the insert because growing the
  // list may move the block.
  const auto* sub = reinterpret_cast<const SubsectionEvent*>(EventBlockOf(gCurrentTrack->eventList).start +
                                                               gInsertedEventOffset);
  EXPECT_EQ(sub->status, kEventKindSubsection);
  EXPECT_EQ(int32_t{sub->referenceWord}, 8);
  EXPECT_EQ(SubsectionEventLength(reinterpret_cast<const TrackEvent*>(sub)), 15);
  // The value 0x1234 is stored as two separate bytes, 0x34 low and 0x12 high.
  EXPECT_EQ(sub->valueLow, 0x34);
  EXPECT_EQ(sub->valueHigh, 0x12);
}

}  // namespace
