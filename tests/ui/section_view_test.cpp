// A section made current gives back its own view: its track selection, its
// editor lanes (unless window positions are ignored), its edit range in
// ticks or in samples, and each lane's kind reaching the
// editor; the activation of a section asks for it once the shell installed it.
#include <gtest/gtest.h>

#include <vector>

#include "docs/window_layout.h"
#include "model/document_header.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/section_view_hooks.h"
#include "model/menu_switches.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "core/ui_hooks.h"
#include "platform/bytes.h"
#include "ui/bitmap_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/screen_display.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/wiring.h"

namespace {

struct EditorCalls {
  std::vector<int32_t> kindTracks;  // the current track number at each kind applied
  std::vector<uint8_t> kinds, trackKinds;
  int32_t selectionResets = 0;
};
EditorCalls gCalls;

void RecordKind(uint8_t kind) {
  gCalls.kinds.push_back(kind);
  gCalls.kindTracks.push_back(gCurrentTrackNumber);
}
void RecordTrackKind(uint8_t kind) { gCalls.trackKinds.push_back(kind); }
void RecordSelectionReset() { ++gCalls.selectionResets; }

class SectionView : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshDocumentSection();
    saved_ = gEditorLanes;
    gEditorLanes.SetGraphicEditorLaneKind = RecordKind;
    gEditorLanes.ApplyLaneKind = RecordTrackKind;
    gEditorLanes.ResetEditorSlotSelection = RecordSelectionReset;
    gCalls = EditorCalls{};
    gWindowOptionByte = 0;
    gTrackSelection = TrackSelection{};
    // The section's stored lanes: two, showing track 0 (kind 3, controller
    // 40) and track 0 again (kind 7, note 24), lane 0 current and selected.
    stored_ = TbHandleNewZeroed(kEditorTrackSlotsSize);
    auto* entries = static_cast<EditorTrackSlot*>(TbHandleDeref(stored_));
    entries[0].savedState = 2;
    entries[2].savedState = 0x01;
    entries[0].laneKind = 3;
    entries[0].parameter = 40;
    entries[1].laneKind = 7;
    entries[1].parameter = 24;
    gCurrentSection->editorTrackRows = stored_;
    gCurrentSection->trackSelection[0] = 0;
    gCurrentSection->trackSelection[1] = 3;
    gCurrentSection->trackSelection[2] = 0x0F;
  }
  void TearDown() override {
    gEditorLanes = saved_;
    gWindowOptionByte = 0;
    DisposeEverySection();
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
    gTrackSelection = TrackSelection{};
  }

  EditorLaneHooks saved_{};
  Handle stored_ = 0;
};

TEST_F(SectionView, TheSectionsLanesAndSelectionComeBackAndReachTheEditor) {
  ApplySectionView(true);
  EXPECT_EQ(gTrackSelection.last, 3);
  EXPECT_EQ(gTrackSelection.bits[0], 0x0F);
  EXPECT_EQ(gEditorTrackSlotCount, 2);
  EXPECT_EQ(gTrackRowMask, 0x01u);
  EXPECT_EQ(gCalls.kinds, (std::vector<uint8_t>{3, 7}));
  EXPECT_EQ(gCalls.kindTracks, (std::vector<int32_t>{0, 0}));
  const auto* live = static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots));
  EXPECT_EQ(live[0].laneKind, kLaneKindApplied);
  EXPECT_EQ(live[1].laneKind, kLaneKindApplied);
  EXPECT_EQ(gCalls.selectionResets, 0) << "a lane is selected";
}

TEST_F(SectionView, IgnoredWindowPositionsKeepTheLanesAndApplyTheTracksOwnKinds) {
  gWindowOptionByte = kWindowOptionIgnorePositions;
  gCurrentTrack->laneKind = 5;
  ApplySectionView(false);
  EXPECT_EQ(gTrackSelection.last, 3) << "the selection comes back all the same";
  EXPECT_EQ(gEditorTrackSlotCount, 0) << "the stored lanes are not taken";
  EXPECT_TRUE(gCalls.kinds.empty()) << "no lanes reset without being asked";

  // The editor's own lanes, reset: the track's kind, and the selection
  // rebuilt when no lane is selected.
  gEditorTrackSlotCount = 1;
  gTrackRowMask = 0;
  ResetEditorTracks();
  EXPECT_EQ(gCalls.trackKinds, (std::vector<uint8_t>{5}));
  EXPECT_TRUE(gCalls.kinds.empty());
  EXPECT_EQ(gCalls.selectionResets, 1);
}

TEST_F(SectionView, TheEditRangeComesBackInTicksOrInSamples) {
  struct Case {
    const char* what;
    bool samples;
    int32_t start, end;
    int32_t startTick, endTick;
    int64_t startSample, endSample;
  };
  const Case cases[] = {
      {"ticks", false, 385, 1537, 385, 1537, -1, -1},
      {"samples", true, 44100, 88200, -1, -1, 44100, 88200},
      {"no range kept", false, 0, 900, 7, 8, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSelectionStartTick = 7;
    gSelectionEndTick = 8;
    gCurrentSection->playFlags = c.samples ? kSectionLocatorMode : 0;
    gCurrentSection->selectionStart = c.start;
    gCurrentSection->selectionEnd = c.end;
    gCurrentSection->selectionSampleRate = 44100.0f;
    ApplySectionView(false);
    if (c.startTick >= 0) {
      EXPECT_EQ(gSelectionStartTick, c.startTick);
      EXPECT_EQ(gSelectionEndTick, c.endTick);
    }
    if (c.startSample >= 0) {
      EXPECT_EQ(gSelectionStartSample, c.startSample);
      EXPECT_EQ(gSelectionEndSample, c.endSample);
    }
  }
}

TEST_F(SectionView, ASectionMadeCurrentAsksForItsView) {
  const SectionViewHooks saved = gSectionView;
  const UserInterfaceHooks savedUserInterface = gUserInterface;
  const BitmapDrawingHooks savedBitmaps = gBitmapDrawing;
  const WindowLayoutHooks savedLayout = gWindowLayoutHooks;
  WireUi();
  LoadSectionState();
  EXPECT_EQ(gTrackSelection.last, 3);
  EXPECT_EQ(gCalls.kinds, (std::vector<uint8_t>{3, 7}));
  // The section's zoom step, a signed byte, reaches the pitch axis of the
  // classic style (38 pixels an octave at step 0).
  StoreField<int16_t>(gStyle, 1070, 0);
  const struct {
    uint8_t stored;
    int16_t octave;
  } zooms[] = {{4, 76}, {0xFC, 19}, {0, 38}};
  for (const auto& zoom : zooms) {
    gCurrentSection->zoomStep = zoom.stored;
    LoadSectionState();
    EXPECT_EQ(gOctaveHeight, zoom.octave) << int(zoom.stored);
  }
  gSectionView = saved;
  gUserInterface = savedUserInterface;
  gBitmapDrawing = savedBitmaps;
  gWindowLayoutHooks = savedLayout;
}

// A window on the headless layer standing for one of the program's.
struct PlacedWindow {
  WindowRecord record{};
  void Open(int16_t kind, const RECT& at) {
    record.window = CreateWindowEx(0, "Static", "placed", WS_POPUP | WS_VISIBLE, at.left, at.top, at.right - at.left,
                                   at.bottom - at.top, 0, 0, 0, nullptr);
    record.port = TbPortCreateForWindow(record.window, nullptr, 0);
    record.kind = kind;
  }
  void Close() {
    TbPortDisposeForWindow(record.port);
    DestroyWindow(record.window);
  }
  RECT Placed() const {
    RECT r{};
    GetWindowRect(record.window, &r);
    return r;
  }
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SectionView, EachSectionPutsTheEditorAndTheTracksWindowBackWhereItLeftThem) {
  const Rect savedScreen = gScreenRect;
  const uint8_t savedFlags = gDocHeader.documentFlags;
  gScreenRect = {0, 0, 900, 1400};
  gDocHeader.documentFlags = kDocFlagCurrentFormat | kDocFlagSizedLayoutRects;
  const RECT editorAt{40, 30, 540, 330}, tracksAt{70, 60, 470, 260};
  PlacedWindow editor, tracks;
  editor.Open(kKindGraphicEditor, editorAt);
  tracks.Open(kKindTracks, tracksAt);
  WindowRecord* const savedEditor = gGraphicEditorWindow;
  WindowRecord* const savedTracks = gTrackWindow;
  gGraphicEditorWindow = &editor.record;
  gTrackWindow = &tracks.record;

  SaveGraphicEditorRect();
  SaveTracksWindowRect();
  // The stored values are the windows' places as the layout stores them:
  // top, left, height, width.
  const uint16_t* placement = gCurrentSection->editorPlacement;
  EXPECT_EQ(std::vector<uint16_t>(placement, placement + 8),
            (std::vector<uint16_t>{30, 40, 300, 500, 60, 70, 200, 400}));

  // Moved while another section was current, they come back with this one.
  MoveWindow(editor.record.window, 200, 150, 300, 200, true);
  MoveWindow(tracks.record.window, 10, 5, 250, 120, true);
  ApplySectionView(false);
  EXPECT_TRUE(SameRect(editor.Placed(), editorAt));
  EXPECT_TRUE(SameRect(tracks.Placed(), tracksAt));

  // "Ignore Window Positions" leaves them where the user has them.
  gWindowOptionByte = kWindowOptionIgnorePositions;
  const RECT movedAt{200, 150, 500, 350};
  MoveWindow(editor.record.window, movedAt.left, movedAt.top, 300, 200, true);
  ApplySectionView(false);
  EXPECT_TRUE(SameRect(editor.Placed(), movedAt));

  gGraphicEditorWindow = savedEditor;
  gTrackWindow = savedTracks;
  editor.Close();
  tracks.Close();
  gScreenRect = savedScreen;
  gDocHeader.documentFlags = savedFlags;
}

}  // namespace
