// Edit > Track Operation on a song: archiving and unarchiving the selected
// tracks as one undoable step, grouping under the first selected track's
// number with its solo and mute, ungrouping, and the items the menu offers
// for the selection.
#include <gtest/gtest.h>

#include "model/selection.h"
#include "model/undo_store.h"
#include "tests/app/menu_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/dialog_answers.h"

namespace {

// The tests pick tracks by writing the global selection, refresh the menu, dispatch a command by
// id, and then read the tracks' flags and group numbers directly. Menu state is read by item
// position, while commands go by id, so each operation has one constant of each sort.
// UpdateMenuStates has to run after a selection or track changes and before Enabled is asked.
constexpr UINT kArchive = 1130, kUnarchive = 1131, kGroup = 1136, kUngroup = 1137;
constexpr int16_t kArchiveItem = 1, kUnarchiveItem = 2, kGroupItem = 7, kUngroupItem = 8;
constexpr uint8_t kNeverAudible = 0x10, kSoloMute = 0x03;

class TrackOperations : public MenuFixtureOver<TrackSong> {
 protected:
  void SetUp() override {
    MenuFixtureOver<TrackSong>::SetUp();
    AnswerDialogsWith(kItemOk);
    ASSERT_NO_FATAL_FAILURE(MakeSong(6));
    ASSERT_EQ(AllocUndoStore(4), noErr);
  }
  void TearDown() override {
    StopAnsweringDialogs();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    MenuFixtureOver<TrackSong>::TearDown();
  }
  // Starting first at 255 lets the minimum work from the first number on: for {1, 3} it becomes 1
  // and stays there, while last ends at 3. An empty list would leave first at 255.
  static void Select(std::initializer_list<int32_t> numbers) {
    gTrackSelection = TrackSelection{};
    gTrackSelection.first = 255;
    for (int32_t n : numbers) {
      SetTrackSelectedBit(n);
      gTrackSelection.first = uint8_t(std::min<int32_t>(gTrackSelection.first, n));
      gTrackSelection.last = uint8_t(std::max<int32_t>(gTrackSelection.last, n));
    }
  }
};

TEST_F(TrackOperations, ArchivingMarksTheSelectedTracksNeverAudibleAsOneUndoableStep) {
  Select({1, 3});
  UpdateMenuStates();
  EXPECT_TRUE(Enabled(kMenuTrackOperation, kArchiveItem));
  EXPECT_FALSE(Enabled(kMenuTrackOperation, kUnarchiveItem));  // nothing archived yet

  ASSERT_TRUE(DispatchMenuCommandId(kArchive));
  // Comparing both ways also proves that the four unselected tracks stay unmarked.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ((TrackAt(i)->playFlags & kNeverAudible) != 0, i == 1 || i == 3) << i;
  EXPECT_TRUE(CanUndo());
  EXPECT_EQ(gDocumentDirty, 1);
  UpdateMenuStates();
  EXPECT_FALSE(Enabled(kMenuTrackOperation, kArchiveItem));  // every selected track is archived
  EXPECT_TRUE(Enabled(kMenuTrackOperation, kUnarchiveItem));

  // The selection is still {1, 3}, so no new Select is needed.
  ASSERT_TRUE(DispatchMenuCommandId(kUnarchive));
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(TrackAt(i)->playFlags & kNeverAudible, 0) << i;
}

TEST_F(TrackOperations, GroupTakesTheFirstSelectedTracksNumberSoloAndMute) {
  // Only track 4 gets the two bits; finding them on track 5 afterwards shows they were copied from
  // the first selected track.
  TrackAt(4)->playFlags = kSoloMute;
  TrackAt(2)->group = 9;  // not selected: keeps its group
  Select({4, 5});
  // The current track lies outside the selection, so the later index check shows that grouping
  // leaves it alone.
  SetCurrentTrackIndex(0);
  UpdateMenuStates();
  EXPECT_TRUE(Enabled(kMenuTrackOperation, kGroupItem));
  EXPECT_FALSE(Enabled(kMenuTrackOperation, kUngroupItem));  // no track grouped

  ASSERT_TRUE(DispatchMenuCommandId(kGroup));
  for (int32_t i : {4, 5}) {
    // Indexes count from 0 but group numbers from 1, so index 4 gives group 5, and 0 is left to
    // mean ungrouped.
    EXPECT_EQ(TrackAt(i)->group, 5) << i;
    EXPECT_EQ(TrackAt(i)->playFlags & kSoloMute, kSoloMute) << i;
  }
  EXPECT_EQ(TrackAt(2)->group, 9);
  EXPECT_EQ(GetCurrentTrackIndex(), 0);

  ASSERT_TRUE(DispatchMenuCommandId(kUngroup));
  EXPECT_EQ(TrackAt(4)->group, 0);
  EXPECT_EQ(TrackAt(5)->group, 0);
  EXPECT_EQ(TrackAt(2)->group, 9);
}

TEST_F(TrackOperations, GroupNeedsTwoSelectedTracks) {
  Select({2});
  UpdateMenuStates();
  EXPECT_FALSE(Enabled(kMenuTrackOperation, kGroupItem));
  Select({2, 3});
  UpdateMenuStates();
  EXPECT_TRUE(Enabled(kMenuTrackOperation, kGroupItem));
}

}  // namespace
