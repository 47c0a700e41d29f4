// The graphic editor's track slots kept with a layout or a section: the
// 704-byte copy with the three state bytes, taken back into the live slots
// with the lanes' own windows kept or made anew, the current lane and the
// row mask restored, and stored blocks that are null, short or hostile.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "docs/window_layout.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/selection.h"
#include "platform/memory.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/window_layout.h"

namespace {

// Runs the saving and restoring of the editor's track slots against recording hooks. The fixture
// sets up three live lanes with real windows and swaps the lane hooks for functions that log into
// gCalls, so a test can see which lanes were made, selected or laid out. Each test then builds a
// stored block, by copying the live slots or by filling a zeroed one, applies it, and checks the
// live entries, the windows, the globals and the log. The block carries the editor state in the
// savedState byte of its first three entries: lane count, current lane, row mask.
struct LaneCalls {
  std::vector<int16_t> created, selectedLanes, selectedSlots;
  int32_t layouts = 0, scrollBars = 0;
  HWND nextWindow = 0;
};
LaneCalls gCalls;

// Returns the same window for every lane; it is 0 unless a test sets nextWindow.
HWND RecordCreate(int16_t lane) {
  gCalls.created.push_back(lane);
  return gCalls.nextWindow;
}
void RecordSelectLane(int16_t lane) {
  gCalls.selectedLanes.push_back(lane);
  // Moves the current slot as well, so code that runs on after the call finds this lane current.
  gCurrentEditorTrackSlot = lane;
}
void RecordSelectSlot(int16_t lane) {
  gCalls.selectedSlots.push_back(lane);
  gCurrentEditorTrackSlot = lane;
}
void RecordLayout() { ++gCalls.layouts; }
void RecordScrollBars() { ++gCalls.scrollBars; }

class EditorTrackSlots : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    saved_ = gEditorLanes;
    gEditorLanes.CreateLaneWindow = RecordCreate;
    gEditorLanes.SelectEditorLane = RecordSelectLane;
    gEditorLanes.SelectEditorTrackSlot = RecordSelectSlot;
    gEditorLanes.LayoutEditorLanes = RecordLayout;
    gEditorLanes.UpdateAllLaneScrollBars = RecordScrollBars;
    gCalls = LaneCalls{};
    // Covers tracks 0 to 31, so lanes showing tracks 4, 5 and 6 all lie inside the selection.
    gTrackSelection = TrackSelection{0, 31, {}};
    // Three live lanes showing tracks 4, 5 and 6, each with its own window.
    uint8_t state = 0;
    // Every lock is paired with RestoreEditorTrackSlots, which takes back the state byte filled in
    // here.
    EditorTrackSlot* live = LockEditorTrackSlots(&state);
    ASSERT_NE(live, nullptr);
    for (int16_t lane = 0; lane < 3; ++lane) {
      live[lane].laneTop = int16_t(20 + 40 * lane);
      live[lane].trackNumber = uint8_t(4 + lane);
      live[lane].laneKind = uint8_t(lane);
      live[lane].parameter = int16_t(10 + lane);
      // The live window is kept in this array, apart from the slot entry. The fixture's own copy
      // lets a test ask about the window after the array has changed.
      gEditorLaneWindows[lane] = windows_[lane] = Child(lane);
    }
    RestoreEditorTrackSlots(state);
    gEditorTrackSlotCount = 3;
    gCurrentEditorTrackSlot = 1;
    // Bit 8 lies outside the single byte a block stores, so 0x105 is saved as 0x05 and comes back
    // as 0x05.
    gTrackRowMask = 0x105;
  }
  void TearDown() override {
    gEditorLanes = saved_;
    DisposeHandleAndClearSlots();
    gEditorTrackSlotCount = gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
    gTrackSelection = TrackSelection{};
    WinTest::TearDown();
  }
  // Zeroes the window array without destroying the windows, and clears the handle so that no later
  // test finds a disposed block.
  static void DisposeHandleAndClearSlots() {
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    for (HWND& window : gEditorLaneWindows) window = 0;
  }
  static HWND Child(int32_t n) {
    return CreateWindowEx(0, kPlainClass, "", WS_POPUP, 0, 40 * n, 10, 10, 0, 0, 0, nullptr);
  }
  // Dereferences the handle at each call, so no pointer is held across an apply.
  static const EditorTrackSlot* Live() { return static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots)); }
  static EditorTrackSlot* Entries(Handle h) { return static_cast<EditorTrackSlot*>(TbHandleDeref(h)); }

  EditorLaneHooks saved_{};
  HWND windows_[3] = {};
};

TEST_F(EditorTrackSlots, TheCopyCarriesTheEntriesAndTheEditorStateAndComesBackWhole) {
  const Handle copy = CopyEditorSlotsToHandle();
  ASSERT_NE(copy, 0u);
  ASSERT_EQ(TbHandleSize(copy), 704);
  const EditorTrackSlot* stored = Entries(copy);
  EXPECT_EQ(stored[0].savedState, 3) << "the lane count";
  EXPECT_EQ(stored[1].savedState, 1) << "the current lane";
  EXPECT_EQ(stored[2].savedState, 0x05) << "the low byte of the row mask";
  for (int32_t lane = 0; lane < 3; ++lane) {
    EXPECT_EQ(stored[lane].trackNumber, 4 + lane);
    EXPECT_EQ(stored[lane].parameter, 10 + lane);
    EXPECT_EQ(stored[lane].storedScrollBar, 0u) << "a window of this run is not stored";
  }

  // The editor moves on; the copy puts it back, each lane in its window.
  uint8_t state = 0;
  EditorTrackSlot* live = LockEditorTrackSlots(&state);
  ASSERT_NE(live, nullptr);
  // Spoils the live entries first, so the values checked below can only have come from the copy.
  for (int32_t lane = 0; lane < 3; ++lane) {
    live[lane].trackNumber = 30;
    live[lane].parameter = 99;
  }
  RestoreEditorTrackSlots(state);
  gCurrentEditorTrackSlot = 2;
  gTrackRowMask = 0;
  ApplyEditorTrackSlots(copy, false);
  for (int32_t lane = 0; lane < 3; ++lane) {
    EXPECT_EQ(Live()[lane].trackNumber, 4 + lane);
    EXPECT_EQ(Live()[lane].parameter, 10 + lane);
    EXPECT_EQ(gEditorLaneWindows[lane], windows_[lane]);
    EXPECT_TRUE(IsWindow(windows_[lane]));
  }
  EXPECT_EQ(gEditorTrackSlotCount, 3);
  EXPECT_EQ(gTrackRowMask, 0x05u);
  EXPECT_TRUE(gCalls.created.empty()) << "the same count keeps the lanes";
  // With the count unchanged, each lane is still selected once in turn, and the stored current
  // lane 1 is then the only slot selected.
  EXPECT_EQ(gCalls.selectedLanes, (std::vector<int16_t>{0, 1, 2}));
  EXPECT_EQ(gCalls.selectedSlots, (std::vector<int16_t>{1}));
  EXPECT_EQ(gCalls.layouts + gCalls.scrollBars, 0) << "no relayout asked";
  TbHandleDispose(copy);
}

// The section keeps the editor's view: a block made when it has none, a
// short one read from a file grown in place, the state bytes with the
// entries.
TEST_F(EditorTrackSlots, TheSectionStoresTheEntriesInItsOwnBlock) {
  Section section{};
  Section* const saved = gCurrentSection;
  // The global points at a local section, so the old pointer is put back before the test returns.
  gCurrentSection = &section;
  // 0 stands for a section without a block, 100 for a block shorter than the 704 bytes needed.
  for (const int32_t had : {0, 100}) {
    SCOPED_TRACE(had);
    section.editorTrackRows = had == 0 ? 0 : TbHandleNewZeroed(had);
    const Handle before = section.editorTrackRows;
    StoreEditorTracksInSection();
    ASSERT_NE(section.editorTrackRows, 0u);
    if (before != 0) EXPECT_EQ(section.editorTrackRows, before) << "written in place";
    ASSERT_EQ(TbHandleSize(section.editorTrackRows), 704);
    const EditorTrackSlot* stored = Entries(section.editorTrackRows);
    EXPECT_EQ(stored[0].savedState, 3);
    EXPECT_EQ(stored[1].savedState, 1);
    EXPECT_EQ(stored[2].savedState, 0x05);
    for (int32_t lane = 0; lane < 3; ++lane) {
      EXPECT_EQ(stored[lane].trackNumber, 4 + lane);
      EXPECT_EQ(stored[lane].laneTop, 20 + 40 * lane);
    }
    TbHandleDispose(section.editorTrackRows);
  }
  gCurrentSection = saved;
}

TEST_F(EditorTrackSlots, ANullOrShortBlockChangesNothing) {
  // A snapshot of all the live bytes, so a change in any entry is noticed and not just one in the
  // three lanes in use.
  std::vector<uint8_t> before(704);
  std::memcpy(before.data(), Live(), before.size());
  ApplyEditorTrackSlots(0, true);
  // One byte short of the full 704, the closest size that must still be refused.
  const Handle shortBlock = TbHandleNewZeroed(703);
  ApplyEditorTrackSlots(shortBlock, true);
  TbHandleDispose(shortBlock);
  EXPECT_EQ(std::memcmp(before.data(), Live(), before.size()), 0);
  EXPECT_EQ(gEditorTrackSlotCount, 3);
  EXPECT_EQ(gCurrentEditorTrackSlot, 1);
  EXPECT_EQ(gTrackRowMask, 0x105u);
  EXPECT_TRUE(gCalls.selectedSlots.empty());
}

// The live entries themselves come from a file when a layout is read: the
// window id one of them holds names a window of another run (here, by
// chance, a window of this one), which new lanes never destroy.
TEST_F(EditorTrackSlots, AWindowIdInTheLiveEntriesIsNeverDestroyed) {
  const HWND bystander = Child(9);
  uint8_t state = 0;
  EditorTrackSlot* live = LockEditorTrackSlots(&state);
  ASSERT_NE(live, nullptr);
  live[0].storedScrollBar = bystander;
  RestoreEditorTrackSlots(state);
  const Handle stored = TbHandleNewZeroed(704);
  // One stored lane against three live ones forces the lanes to be made anew, the path on which
  // the old windows are destroyed.
  Entries(stored)[0].savedState = 1;  // one lane: another count
  ApplyEditorTrackSlots(stored, false);
  EXPECT_TRUE(IsWindow(bystander));
  for (HWND w : windows_) EXPECT_FALSE(IsWindow(w)) << "the lanes' own windows are gone";
  DestroyWindow(bystander);
  TbHandleDispose(stored);
}

TEST_F(EditorTrackSlots, AnotherLaneCountMakesTheLanesAnew) {
  const Handle stored = TbHandleNewZeroed(704);
  EditorTrackSlot* entries = Entries(stored);
  entries[0].savedState = 2;
  entries[1].savedState = 1;
  // Bit 1 marks lane 1 as selected, which agrees with the current lane stored above, so that lane
  // is kept.
  entries[2].savedState = 0x02;
  entries[0].laneTop = 30;
  entries[1].laneTop = -1;  // as the lane before
  entries[0].trackNumber = 7;
  entries[1].trackNumber = 8;
  entries[0].storedScrollBar = entries[1].storedScrollBar = 0x7777;  // a window of another run
  gCalls.nextWindow = Child(5);

  ApplyEditorTrackSlots(stored, true);
  for (HWND w : windows_) EXPECT_FALSE(IsWindow(w)) << "the old lanes' windows are gone";
  EXPECT_EQ(gCalls.created, (std::vector<int16_t>{0, 1}));
  EXPECT_EQ(gEditorTrackSlotCount, 2);
  EXPECT_EQ(gEditorLaneWindows[0], gCalls.nextWindow);
  EXPECT_EQ(Live()[0].storedScrollBar, 0u) << "a stored window is never taken";
  // Lane 1 was stored with -1 and takes the 30 of lane 0.
  EXPECT_EQ(Live()[1].laneTop, 30);
  EXPECT_EQ(Live()[1].trackNumber, 8);
  EXPECT_EQ(gTrackRowMask, 0x02u);
  EXPECT_EQ(gCalls.selectedSlots, (std::vector<int16_t>{1})) << "the stored lane, selected in the mask";
  // One relayout and one scroll bar update for the whole block, although two lanes were made.
  EXPECT_EQ(gCalls.layouts, 1);
  EXPECT_EQ(gCalls.scrollBars, 1);
  TbHandleDispose(stored);
}

TEST_F(EditorTrackSlots, AStoredLaneThatShowsNoSelectedTrackGivesWayToTheFirstSelected) {
  struct Case {
    const char* what;
    uint8_t current, slotKind, track;
  };
  // Lane 1 would qualify with kind 0 and track 5, inside the selection of 4 to 6. Each case breaks
  // one condition: the kind is 1, the track is 20, or the current lane is 9 when there are only
  // three.
  const Case cases[] = {
      {"a tempo lane", 1, 1, 5},
      {"a track outside the selection", 1, 0, 20},
      {"a lane beyond the count", 9, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gTrackSelection = TrackSelection{4, 6, {}};
    // The copy starts from live slots that the previous case has already altered, so kind and
    // track are both written again for each case.
    const Handle stored = CopyEditorSlotsToHandle();
    EditorTrackSlot* entries = Entries(stored);
    entries[1].savedState = c.current;
    // Bit 2 is lane 2, which shows track 6 and so is the first selected lane that qualifies.
    entries[2].savedState = 0x04;  // lane 2 shown selected
    entries[1].slotKind = c.slotKind;
    entries[1].trackNumber = c.track;
    gCalls.selectedSlots.clear();
    ApplyEditorTrackSlots(stored, false);
    EXPECT_EQ(gCalls.selectedSlots, (std::vector<int16_t>{2}));
    TbHandleDispose(stored);
  }
}

TEST_F(EditorTrackSlots, AHostileLaneCountTakesSixteenLanesAtMost) {
  const Handle stored = TbHandleNewZeroed(704);
  // The count comes from a single stored byte, so it can claim far more lanes than the slots hold;
  // 200 is cut to 16.
  Entries(stored)[0].savedState = 200;
  ApplyEditorTrackSlots(stored, false);
  EXPECT_EQ(gEditorTrackSlotCount, 16);
  // The create hook returns 0 throughout this test, and the lane count still reaches 16.
  EXPECT_EQ(gCalls.created.size(), 16u);
  TbHandleDispose(stored);
}

}  // namespace
