// Track records: numbering, resizing and deleting inside the section block.
#include <gtest/gtest.h>

#include "model/section_blocks.h"
#include "model/section_lifecycle.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "tests/model/section_fixture.h"

namespace {

class TrackRecordsTest : public SectionFixture {};

// Lists the numbers in record order, read from the tracks themselves and not from gTrackNumberMap.
std::vector<int32_t> Numbers() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) out.push_back(GetTrackByIndex(i)->number);
  return out;
}

TEST_F(TrackRecordsTest, RebuildRenumbersDuplicatesToTheLowestFreeNumber) {
  struct Case {
    const char* name;
    std::vector<int32_t> numbers;
    std::vector<int32_t> expected;
  };
  std::vector<int32_t> full;
  for (int32_t n = 0; n < 32; ++n) full.push_back(n);
  std::vector<int32_t> fullPlusOne = full;
  fullPlusOne.push_back(255);
  // The first holder of a number keeps it and later ones move to the lowest free number. In {255,
  // 0} the first track gets 1, not 0, so numbers held further down are respected too. With 0 to 31
  // all taken, the 33rd track has to stay at 255.
  const Case cases[] = {
      {"two tracks numbered 3", {3, 3}, {3, 0}},
      {"duplicate after a gap", {0, 1, 1, 4}, {0, 1, 2, 4}},
      {"unnumbered track", {255, 0}, {1, 0}},
      {"no free number keeps 255", fullPlusOne, fullPlusOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSection(int32_t(c.numbers.size()));
    for (size_t i = 0; i < c.numbers.size(); ++i) GetTrackByIndex(int32_t(i))->number = uint8_t(c.numbers[i]);
    RebuildTrackNumberMap();
    EXPECT_EQ(Numbers(), c.expected);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // 255 means that the track has no number, so it has no entry in the map to compare.
      if (c.expected[i] <= kMaxTrackNumber) {
        EXPECT_EQ(gTrackNumberMap[c.expected[i]], i);
      }
    }
    EXPECT_EQ(gDuplicateTrackNumber, 0);
    // Releases this case's section before the next one is made. The framework calls TearDown again
    // after the test, so it has to cope with finding nothing left.
    TearDown();
  }
}

TEST_F(TrackRecordsTest, RebuildCountsSoloTracks) {
  MakeSection(3);
  GetTrackByIndex(0)->playFlags = kTrackSolo;
  // A muted solo track still counts as solo.
  GetTrackByIndex(2)->playFlags = kTrackSolo | kTrackMute;
  RebuildTrackNumberMap();
  EXPECT_EQ(gCurrentSection->soloCount, 2);
}

TEST_F(TrackRecordsTest, ResizeTrackKeepsTheRecordsPacked) {
  MakeSection(3);
  const int32_t blockSize = TbHandleSize(gCurrentSectionHandle);
  SetCurrentTrackIndex(1);
  ResizeCurrentTrack(kTrackRecordSize);
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), blockSize) << "the same size changes nothing";

  // Growing a record in the middle shifts the ones behind it by two references. The added
  // references start zeroed, and track 2 must still be found by walking the records.
  ResizeSubsectionRefs(2);
  EXPECT_EQ(int32_t{gCurrentTrack->recordSize}, kTrackRecordSize + 2 * kSubsectionRefSize);
  EXPECT_EQ(gCurrentTrack->subsectionRefCount, 2);
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), blockSize + 2 * kSubsectionRefSize);
  EXPECT_EQ(TrackSubsectionRef(gCurrentTrack, 1)->section, 0u);
  EXPECT_EQ(GetTrackByIndex(2)->number, 2) << "the next record moved up whole";

  // Deleting the middle track: the following record takes its place.
  uint8_t* at = reinterpret_cast<uint8_t*>(gCurrentTrack);
  DeleteCurrentTrack();
  EXPECT_EQ(gCurrentSection->trackCount, 2);
  // The deleted record goes with its two references, so the block ends up one plain record below
  // its first size.
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), blockSize - kTrackRecordSize);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(gCurrentTrack), at);
  EXPECT_EQ(gCurrentTrack->number, 2);
  // Deleting does not renumber: number 1 is simply left free.
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 2}));
}

TEST_F(TrackRecordsTest, ResetGivesDefaultTracks) {
  MakeSection(1);
  ResetSectionTracks(3);
  ASSERT_EQ(gCurrentSection->trackCount, 3);
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), kSectionHeaderSize + 3 * kTrackRecordSize);
  EXPECT_EQ(gCurrentSection->trackSelection[2], 1);
  for (int32_t i = 0; i < 3; ++i) {
    const Track* t = GetTrackByIndex(i);
    EXPECT_EQ(t->number, i);
    // 8192 is the centre of MIDI's 14-bit pitch bend range, so a new track is not bent.
    EXPECT_EQ(int32_t{t->pitchBend}, 8192);
    EXPECT_EQ(t->editorPitchRange, 255);
    EXPECT_EQ(int32_t{t->bankNumber}, -1);
    EXPECT_TRUE(t->trackFlags & kTrackFlagNew);
    EXPECT_TRUE(t->playFlags & kTrackAudible);
  }
  SetCurrentTrackIndex(1);
  EXPECT_TRUE(IsTrackUnused(true, true));
  // The keep flag alone makes an otherwise empty track count as used.
  gCurrentTrack->trackFlags |= kTrackFlagKeep;
  EXPECT_FALSE(IsTrackUnused(true, true));
}

TEST_F(TrackRecordsTest, NamesArePaddedAndCut) {
  MakeSection(1);
  const uint8_t* blankName = GetTrackNamePString();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blankName + 1), blankName[0]), "Untitled");
  uint8_t longName[41];
  longName[0] = 40;
  // The letters change with the position, so the comparison below would notice a name that was cut
  // at the wrong end or shifted.
  for (int i = 1; i <= 40; ++i) longName[i] = uint8_t('a' + i % 26);
  SetCurrentTrackName(longName);
  EXPECT_EQ(GetTrackNameLength(), 32);
  const uint8_t* shown = GetTrackNamePString();
  EXPECT_EQ(shown[0], 32);
  EXPECT_EQ(0, std::memcmp(shown + 1, longName + 1, 32));
  // The literal is split because B is a hex digit and would extend the \x03 escape.
  SetCurrentTrackName(reinterpret_cast<const uint8_t*>("\x03" "Bas"));
  EXPECT_EQ(GetTrackNameLength(), 3);
  // The stored name has no length byte. Blanks fill the places after the third letter and wipe out
  // the rest of the longer name set before.
  EXPECT_EQ(gCurrentTrack->name[3], ' ');
}

TEST_F(TrackRecordsTest, AppendAndRemoveUnusedTracks) {
  MakeSection(1);
  ResetSectionTracks(1);
  gCurrentTrackNumber = 1;
  ASSERT_EQ(AppendEmptyTrack(), 1);
  gCurrentTrackNumber = 2;
  ASSERT_EQ(AppendEmptyTrack(), 1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(GetCurrentTrackIndex(), 2);
  SetCurrentTrackIndex(1);
  ASSERT_EQ(CreateTrackEventList(), noErr);
  // One controller event is enough to make the track count as used; it needs no notes.
  ASSERT_EQ(InsertShortEvent(10, 0xB0, 0, 7, 100), noErr);
  SetCurrentTrackIndex(0);
  EXPECT_TRUE(gCurrentTrack->stateFlags & kTrackStateArmed) << "a new section arms its record track 0";
  // Only track 2 goes: track 0 is armed and track 1 has the event.
  RemoveUnusedTracks();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1})) << "the armed track and the one with events stay";
  SetCurrentTrackIndex(0);
  // Once disarmed, track 0 has nothing left to keep it, and the next removal leaves track 1 alone
  // under its old number.
  gCurrentTrack->stateFlags &= uint8_t(~kTrackStateArmed);
  RemoveUnusedTracks();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1}));
  RemoveUnusedTracks();
  EXPECT_EQ(gCurrentSection->trackCount, 1) << "the last track is never removed";
}

}  // namespace
