// Track rows moved to another place: the block takes its new numbers and
// the tracks between shift the other way, and everything that names a
// track by number follows (markers, the graphic editor's lanes live and
// kept with the section, the selection, the record track); a drop that
// would carry the block past track 31 is held at 32 - count; undo gives
// the old numbers back.
#include "windows/track_row_drags.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/window_layout.h"
#include "model/markers.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/wiring.h"
#include "model/plugins_hooks.h"
#include "tests/plugins/fake_effect.h"
#include "tests/model/track_song_fixture.h"
#include "ui/editor_slot_state.h"
#include "windows/wiring.h"

namespace {

constexpr int32_t kTracks = 32;

// Where track number n goes when the block first..first+count-1 lands on
// dest, by the rule itself: the block moves, the ones it passes fill in.
int32_t Expected(int32_t n, int32_t first, int32_t count, int32_t dest) {
  const int32_t last = first + count - 1;
  if (n >= first && n <= last) return dest + n - first;
  if (dest > first && n > last && n <= dest + count - 1) return n - count;
  if (dest < first && n >= dest && n < first) return n + count;
  return n;
}

class TrackRowDrags : public TrackSong {
 protected:
  static void SetUpTestSuite() { WireWindows(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeSong(kTracks));
    ASSERT_EQ(AllocUndoStore(10), noErr);
    // Each track's name says which it was: its first letter A + its number.
    for (int32_t i = 0; i < kTracks; ++i) TrackAt(i)->name[0] = uint8_t('A' + i);
  }
  void TearDown() override {
    DisposeHandleAndClear(&gEditorTrackSlots);
    FreeUndo();
    TrackSong::TearDown();
  }
  static void FreeUndo() {
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
  }

  // The old number of the track that now has number n.
  int32_t WasNumber(int32_t n) {
    for (int32_t i = 0; i < kTracks; ++i)
      if (TrackAt(i)->number == n) return TrackAt(i)->name[0] - 'A';
    return -1;
  }
  // Live lanes of the graphic editor on tracks 0..15, one per lane.
  void MakeLiveLanes() {
    uint8_t state = 0;
    EditorTrackSlot* slots = LockEditorTrackSlots(&state);
    ASSERT_NE(slots, nullptr);
    for (int32_t i = 0; i < kEditorTrackSlotCount; ++i) slots[i].trackNumber = uint8_t(i * 2);
    slots[15].slotKind = 1;  // the tempo lane names no track
    RestoreEditorTrackSlots(state);
  }
  static int32_t LiveLane(int32_t i) {
    return static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots))[i].trackNumber;
  }
  void AddTrackMarker(int32_t time, uint8_t lead, uint8_t forTrack) {
    Marker m{};
    m.time = time;
    m.kind = kMarkerKindMarker;
    m.leadTrack = lead;
    m.forTrack = forTrack;
    m.name[0] = 1;
    m.name[1] = 'm';
    ASSERT_EQ(InsertMarker(&m, nullptr, -1), noErr);
  }
};

TEST_F(TrackRowDrags, BlocksTakeTheirNewNumbersAndTheRowsBetweenShift) {
  struct Case {
    int32_t first, count, row, lands;
  };
  const Case cases[] = {
      {2, 3, 10, 10},   // down: 2-4 become 10-12, 5-12 become 2-9
      {10, 3, 2, 2},    // up: 10-12 become 2-4, 2-9 become 5-12
      {0, 1, 31, 31},   // one track to the end
      {28, 3, 31, 29},  // a drop past 31 holds the block's last at 31
      {5, 4, 40, 28},   // a row beyond the window's rows counts as the last
      {3, 2, -6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.count << " to " << c.row);
    ASSERT_NO_FATAL_FAILURE(SetUp());
    ASSERT_TRUE(MoveTrackRows(c.first, c.count, c.row));
    for (int32_t n = 0; n < kTracks; ++n) {
      EXPECT_EQ(Expected(WasNumber(n), c.first, c.count, c.lands), n) << "number " << n;
      EXPECT_EQ(TrackAt(gTrackNumberMap[n])->number, n);
    }
    EXPECT_EQ(gCurrentTrackNumber, c.lands);
    EXPECT_EQ(gCurrentTrack->name[0], 'A' + c.first);
    EXPECT_EQ(gDocumentDirty, 1);
    FreeUndo();
    TrackSong::TearDown();
  }
}

TEST_F(TrackRowDrags, ADropOnItsOwnRowChangesNothing) {
  EXPECT_FALSE(MoveTrackRows(4, 2, 4));
  EXPECT_FALSE(MoveTrackRows(30, 2, 31));  // held at 30: where it is
  for (int32_t n = 0; n < kTracks; ++n) EXPECT_EQ(WasNumber(n), n);
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_FALSE(CanUndo());
}

TEST_F(TrackRowDrags, MarkersLanesSelectionAndTheRecordTrackFollowTheTracks) {
  AddTrackMarker(100, 3, 5);     // tracks 2 and 4
  AddTrackMarker(200, 0, 12);    // none, track 11
  AddTrackMarker(300, 200, 33);  // damaged references stay as they are
  ASSERT_NO_FATAL_FAILURE(MakeLiveLanes());
  // The section's copy came from a file that held three entries only.
  gCurrentSection->editorTrackRows = TbHandleNewZeroed(3 * kEditorTrackSlotSize);
  auto* kept = static_cast<EditorTrackSlot*>(TbHandleDeref(gCurrentSection->editorTrackRows));
  kept[0].trackNumber = 2;
  kept[1].trackNumber = 7;
  kept[2].trackNumber = 20;
  gTrackSelection = TrackSelection{};
  SelectTrackRange(2, 4);
  gCurrentSection->recordTrack = 3;
  gCurrentSection->lastSelectedTrack = 6;

  ASSERT_TRUE(MoveTrackRows(2, 3, 10));
  auto to = [](int32_t n) { return Expected(n, 2, 3, 10); };
  EXPECT_EQ(GetMarker(0)->leadTrack, to(2) + 1);
  EXPECT_EQ(GetMarker(0)->forTrack, to(4) + 1);
  EXPECT_EQ(GetMarker(1)->leadTrack, 0);
  EXPECT_EQ(GetMarker(1)->forTrack, to(11) + 1);
  EXPECT_EQ(GetMarker(2)->leadTrack, 200);
  EXPECT_EQ(GetMarker(2)->forTrack, 33);
  for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(LiveLane(i), to(i * 2)) << "lane " << i;
  EXPECT_EQ(LiveLane(15), 30);
  kept = static_cast<EditorTrackSlot*>(TbHandleDeref(gCurrentSection->editorTrackRows));
  EXPECT_EQ(kept[0].trackNumber, to(2));
  EXPECT_EQ(kept[1].trackNumber, to(7));
  EXPECT_EQ(kept[2].trackNumber, to(20));
  EXPECT_EQ(gTrackSelection.first, 10);
  EXPECT_EQ(gTrackSelection.last, 12);
  for (int32_t n = 0; n < kTracks; ++n) EXPECT_EQ(IsSelectionBitSet(&gTrackSelection, n), n >= 10 && n <= 12) << n;
  EXPECT_EQ(std::memcmp(gCurrentSection->trackSelection, &gTrackSelection, sizeof gTrackSelection), 0);
  EXPECT_EQ(gCurrentSection->recordTrack, to(3));
  EXPECT_EQ(gCurrentSection->lastSelectedTrack, to(6));
  DisposeHandleAndClear(&gCurrentSection->editorTrackRows);
}

TEST_F(TrackRowDrags, UndoGivesTheOldNumbersBack) {
  ASSERT_TRUE(MoveTrackRows(2, 3, 10));
  ASSERT_NE(GetCurrentUndoRecord(), nullptr);
  EXPECT_EQ(GetCurrentUndoRecord()->kind, kUndoKindDrag);
  UndoLastStep();
  for (int32_t n = 0; n < kTracks; ++n) EXPECT_EQ(WasNumber(n), n);
}

TEST_F(TrackRowDrags, PluginsFeedingATrackOfTheSectionFollowItsNewNumber) {
  // One rack on track 0 holding plug-ins whose MIDI output goes to: track 3
  // of this section, track 20 of this section, track 3 of another section,
  // and a main output numbered 3.
  struct Case {
    int32_t kind, port, wantPort;
  };
  const int32_t here = gCurrentSectionIndex << 8, other = (gCurrentSectionIndex + 1) << 8;
  auto to = [](int32_t n) { return Expected(n, 2, 3, 10); };
  const Case cases[] = {
      {kAssignTrack, here | 3, here | to(3)},
      {kAssignTrack, here | 20, here | to(20)},
      {kAssignTrack, other | 3, other | 3},
      {kAssignMainOutput, 3, 3},
  };
  ASSERT_NO_FATAL_FAILURE(GiveAudioData(0, 44100.0f));
  FakeEffect fakes[] = {{2, 2}, {2, 2}, {2, 2}, {2, 2}};
  static_assert(std::size(fakes) == std::size(cases));
  std::vector<PluginInstance*> rack;
  for (size_t i = 0; i < std::size(cases); ++i) {
    rack.push_back(MakeInstance(fakes[i]));
    ASSERT_NE(rack.back(), nullptr);
    if (i > 0) rack[i - 1]->next = rack[i];
    int32_t port = cases[i].port, kind = cases[i].kind, extra = 0;
    AccessPluginMidiOutput(rack[i], &port, &kind, &extra, true);
  }
  SetChannelRackHead(TrackAt(0)->audioData, rack.front());

  // The undo store keeps the rack as the plug-in host does.
  const PluginHostHooks saved = gPluginHost;
  WirePluginHost();
  auto expectPorts = [&](bool moved) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      int32_t port = 0, kind = 0, extra = 0;
      AccessPluginMidiOutput(rack[i], &port, &kind, &extra, false);
      EXPECT_EQ(port, moved ? cases[i].wantPort : cases[i].port) << "plug-in " << i;
      EXPECT_EQ(kind, cases[i].kind) << "plug-in " << i;
    }
  };
  ASSERT_TRUE(MoveTrackRows(2, 3, 10));
  expectPorts(true);
  UndoLastStep();
  SCOPED_TRACE("undone");
  expectPorts(false);
  RedoNextStep();
  SCOPED_TRACE("redone");
  expectPorts(true);
  FreeUndo();
  gPluginHost = saved;
  Track* holder = nullptr;
  for (int32_t i = 0; i < kTracks && holder == nullptr; ++i)
    if (TrackAt(i)->audioData != 0 && ChannelRackHead(TrackAt(i)->audioData) == rack.front()) holder = TrackAt(i);
  ASSERT_NE(holder, nullptr);
  SetChannelRackHead(holder->audioData, nullptr);
  for (PluginInstance* p : rack) {
    p->next = nullptr;
    ReleasePluginInstance(p);
  }
}

}  // namespace
