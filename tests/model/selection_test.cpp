// The track selection: ranges, bounds, patterns, group selection and the
// copy kept with the section.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/selection.h"
#include "tests/model/track_song_fixture.h"

namespace {

// Checks the global track selection, a set of bits with first and last bounds, and the copy of it
// kept in the current section. The tests change gTrackSelection through the selection calls, then
// read its bits with SetBits and the section's copy with StoredSelection. The bits decide whether
// a track is selected; the bounds only span them and have to be recomputed when bits change.
class Selection : public TrackSong {
 protected:
  void SetUp() override { MakeSong(8); }

  static std::vector<int32_t> SetBits(const TrackSelection& s) {
    std::vector<int32_t> bits;
    // Runs over the whole bit array instead of first to last, so a bit outside the bounds would
    // show up too.
    for (int32_t n = 0; n < kSelectionBitBytes * 8; ++n) {
      if (IsSelectionBitSet(&s, n)) bits.push_back(n);
    }
    return bits;
  }

  TrackSelection StoredSelection() {
    TrackSelection s;
    // The section's copy is taken out bytewise, which assumes nothing about its alignment.
    std::memcpy(&s, gCurrentSection->trackSelection, sizeof s);
    return s;
  }

  bool Selected(int32_t number) {
    // Only the number of this scratch record is filled in, so numbers that no track of the song
    // has can be asked about as well.
    Track t = {};
    t.number = uint8_t(number);
    return IsTrackSelected(&t);
  }
};

TEST_F(Selection, TrackRangeIsClampedToTrack31AndStored) {
  struct Case {
    int32_t first, last;
    int32_t wantFirst, wantLast, wantCount;
  };
  // An end of 40 becomes 31, giving 31 - 3 + 1 = 29 tracks, and a start of -4 becomes 0. A
  // reversed range such as 5..2 keeps its bounds but selects nothing.
  const Case cases[] = {
      {3, 40, 3, 31, 29},
      {0, 0, 0, 0, 1},
      {5, 2, 5, 2, 0},
      {-4, 1, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SelectTrackRange(c.first, c.last);
    EXPECT_EQ(gTrackSelection.first, c.wantFirst) << c.first << ".." << c.last;
    EXPECT_EQ(gTrackSelection.last, c.wantLast) << c.first << ".." << c.last;
    EXPECT_EQ(int32_t(SetBits(gTrackSelection).size()), c.wantCount) << c.first << ".." << c.last;
    EXPECT_EQ(std::memcmp(gCurrentSection->trackSelection, &gTrackSelection, 16), 0);
  }
  SelectTrackRange(3, 40);
  EXPECT_FALSE(Selected(2));
  EXPECT_TRUE(Selected(3));
  EXPECT_TRUE(Selected(31));
}

TEST_F(Selection, BoundsFollowTheLowestAndHighestBit) {
  struct Case {
    std::vector<int32_t> bits;
    int32_t first, last;
  };
  const Case cases[] = {
      {{2, 7}, 2, 7},
      {{}, 0, 0},
      {{31}, 31, 31},
      {{0, 5, 31}, 0, 31},
  };
  for (const Case& c : cases) {
    // The bounds start at a stale 9 to prove they are overwritten. An empty set gives 0 and 0, the
    // same as track 0 alone, so bounds can't tell the two apart.
    TrackSelection s = {9, 9, {}};
    for (int32_t n : c.bits) s.bits[n / 8] |= uint8_t(1u << (n % 8));
    EXPECT_EQ(RecomputeSelectionBounds(&s, false), c.first);
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.last, c.last);
  }
  // Bits beyond 31 never count, and never make a track selected.
  TrackSelection high = {};
  // Byte 5 holds bits 40 to 47.
  high.bits[5] = 0xFF;
  EXPECT_EQ(RecomputeSelectionBounds(&high, false), 0);
  EXPECT_EQ(high.last, 0);
}

TEST_F(Selection, TracksBetweenTwoSelectedOnesAreNotSelected) {
  SetTrackSelectedBit(2);
  SetTrackSelectedBit(7);
  // Passing true also brings the result into the section's copy, which is read below; the scratch
  // selections above pass false.
  RecomputeSelectionBounds(&gTrackSelection, true);
  for (int32_t n = 0; n < 10; ++n) EXPECT_EQ(Selected(n), n == 2 || n == 7) << n;
  EXPECT_EQ(StoredSelection().first, 2);
  EXPECT_EQ(StoredSelection().last, 7);
}

TEST_F(Selection, OutOfRangeNumbersAreNeverTouchedOrSelected) {
  SelectAllTracks();
  EXPECT_EQ(gTrackSelection.first, 0);
  EXPECT_EQ(gTrackSelection.last, 31);
  EXPECT_TRUE(Selected(0));
  EXPECT_TRUE(Selected(31));
  EXPECT_FALSE(Selected(32));
  EXPECT_FALSE(Selected(kUnnumberedTrack));
  // Starts from an empty set, so any bit found afterwards could only come from the three bad
  // numbers.
  gTrackSelection = TrackSelection{};
  SetTrackSelectedBit(32);
  SetTrackSelectedBit(-1);
  ToggleTrackSelected(&gTrackSelection, 200);
  EXPECT_TRUE(SetBits(gTrackSelection).empty());
}

TEST_F(Selection, ToggleFlipsOneBitAndRecomputes) {
  SelectTrackRange(2, 4);
  // Clearing the lowest bit moves first from 2 to 3, and setting bit 6 moves last from 4 to 6
  // while 5 stays clear. No separate recompute is needed.
  ToggleTrackSelected(&gTrackSelection, 2);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(gTrackSelection.first, 3);
  ToggleTrackSelected(&gTrackSelection, 6);
  EXPECT_EQ(gTrackSelection.last, 6);
  EXPECT_EQ(StoredSelection().last, 6);
}

TEST_F(Selection, PatternIsLaidFromTheCurrentFirstTrack) {
  SelectTrackRange(4, 4);
  TrackSelection pattern = {2, 5, {}};
  // The pattern's first track, 2, is laid on the selection's first, 4, so each bit moves up by
  // two: 2, 4, 5 become 4, 6, 7.
  for (int32_t n : {2, 4, 5}) pattern.bits[0] |= uint8_t(1u << n);
  ApplySelectionPattern(&pattern);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{4, 6, 7}));
  EXPECT_EQ(gTrackSelection.first, 4);
  EXPECT_EQ(gTrackSelection.last, 7);
  // A pattern that would run past track 31 stops there.
  SelectTrackRange(30, 30);
  // Laid from 30, the four bits would reach 33; 32 and 33 are dropped.
  TrackSelection wide = {0, 3, {0x0F}};
  ApplySelectionPattern(&wide);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{30, 31}));
}

TEST_F(Selection, ByNumberWithGroupsSelectsTheGroupMembers) {
  TrackAt(1)->group = 5;
  TrackAt(6)->group = 5;
  SelectTracksByNumber(1, 2, 0);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{1, 2}));
  // A third argument of 1 brings in track 6, which shares group 5 with track 1, and last grows
  // beyond the range asked for.
  SelectTracksByNumber(1, 2, 1);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{1, 2, 6}));
  EXPECT_EQ(gTrackSelection.first, 1);
  EXPECT_EQ(gTrackSelection.last, 6);
  EXPECT_EQ(StoredSelection().last, 6);
}

TEST_F(Selection, CurrentTrackOutsideTheSelectionIsAddedWithItsGroup) {
  SelectTrackRange(0, 0);
  SelectTrackNumber(3);
  TrackAt(3)->group = 2;
  TrackAt(5)->group = 2;
  // Asking has a side effect: track 3 is not selected, so it is added along with track 5 from its
  // group, and the answer is true.
  EXPECT_TRUE(IsCurrentTrackInSelection());
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{0, 3, 5}));
  EXPECT_TRUE(Selected(5));
  // Track 0 is already selected, so this time the set stays as it is.
  SelectTrackNumber(0);
  EXPECT_TRUE(IsCurrentTrackInSelection());
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{0, 3, 5}));
}

TEST_F(Selection, StoredRangeIsInTicksWithoutSelectedAudio) {
  // The section starts out marked with locator mode and a sample rate. Storing a range in ticks
  // has to clear both, or the old marks would stay beside the new tick values.
  gCurrentSection->playFlags = kSectionLocatorMode;
  gCurrentSection->selectionSampleRate = 48000.0f;
  gSelectionStartTick = 97;
  gSelectionEndTick = 385;
  SelectTrackRange(0, 3);
  EXPECT_EQ(gCurrentSection->playFlags & kSectionLocatorMode, 0);
  EXPECT_EQ(int32_t(gCurrentSection->selectionStart), 97);
  EXPECT_EQ(int32_t(gCurrentSection->selectionEnd), 385);
  EXPECT_EQ(float(gCurrentSection->selectionSampleRate), 0.0f);
}

TEST_F(Selection, WithoutASectionNothingIsStored) {
  SetCurrentSection(0);
  gCurrentTrack = &gDummyTrack;
  SelectTrackRange(1, 2);
  EXPECT_EQ(SetBits(gTrackSelection), (std::vector<int32_t>{1, 2}));
  // Slot 0 is selected again to read its copy; a last of 0 instead of 2 shows that the selection
  // made without a section never reached it.
  SelectSectionByIndex(0);
  RelockCurrentSection();
  EXPECT_EQ(StoredSelection().last, 0);
}

}  // namespace
