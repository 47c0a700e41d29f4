// The graphic editor's panes: their geometry when shared out, zoomed, added
// and closed, the time origin their columns ask for, the lane kinds a pane
// may show for its slot and track, the zoom steps and the status text.
// Geometry is computed here from the layout rules: the panes start below
// the header band and the ruler and end at the horizontal scroll bar.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "audio/engine_warnings.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "docs/window_layout.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_status_text.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/editor_zoom.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/pitch_grid.h"
#include "model/editors_hooks.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/engine_warning_bits.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "model/menu_switches.h"
#include "model/midi_bytes.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kHeader = 40, kRuler = 20, kBar = 15, kHeaderRow = 19;
// The editor's window from its resource: 506 x 214.
constexpr int16_t kPortBottom = 214;
constexpr int16_t kFirst = kHeader + kRuler, kEnd = kPortBottom - kBar;

class EditorPanesTest : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(8);
    gEditorHeaderHeight = kHeader;
    gRulerHeight = kRuler;
    gScrollBarWidth = kBar;
    gLaneHeaderRowHeight = kHeaderRow;
    gEditorTimeOrigin = kBaseTimeOrigin;
    gEditorTrackSlotCount = 0;
    gCurrentEditorTrackSlot = 0;
    gTrackRowMask = 0;
    BeepJournalClear();
  }
  void TearDown() override {
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    gCurrentEditorTrackSlot = 0;
    gEngineWarnings = 0;
    gLaneKind = 0;
    TrackSong::TearDown();
  }

  // n panes showing tracks 0..n-1 as notes, shared out equally.
  void MakePanes(int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
      EditorTrackSlot* slot = EditorSlotAt(i);
      ASSERT_NE(slot, nullptr);
      *slot = EditorTrackSlot{};
      slot->trackNumber = uint8_t(i);
      slot->slotKind = kSlotTrack;
      slot->laneKind = kLaneNotes;
    }
    gEditorTrackSlotCount = n;
    DistributePaneHeights();
  }

  // A preferences file in the folder holding one stored set ("Kit", 200),
  // and the current track's notes on 42, 36 and 38.
  void GiveTrackDrumNotes(const std::string& folder) {
    gPrefsResFile = CreateResourceFile(MakeTestFolder(folder) + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
    std::vector<uint8_t> stored(size_t(kStoredDrumSetHeadSize), 0);
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(stored.data(), &h, int32_t(stored.size())), noErr);
    Str255 name;
    PascalFromString("Kit", name);
    TbResourceAdd(h, kStoredDrumSetType, 200, name);
    std::vector<uint8_t> notes;
    for (const uint8_t pitch : {42, 36, 38}) {
      const NoteEvent n{int32_t(1 + notes.size()), 0, uint8_t(kEventKindNote | 9), pitch, 100, 64, 0, 0,
                        kEventLongMarker, 10};
      const auto* b = reinterpret_cast<const uint8_t*>(&n);
      notes.insert(notes.end(), b, b + sizeof n);
    }
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, notes));
  }

  // The editor's window at (40, 30), its record the program's editor.
  static void OpenEditorWindow(WindowRecord* editor, int16_t width, int16_t height) {
    editor->window =
        CreateWindowEx(0, "Static", "Editor", WS_POPUP | WS_VISIBLE, 40, 30, width, height, 0, 0, 0, nullptr);
    editor->port = TbPortCreateForWindow(editor->window, nullptr, 0);
    editor->kind = kKindGraphicEditor;
    gGraphicEditorWindow = editor;
  }
  static void CloseEditorWindow(WindowRecord* editor) {
    gGraphicEditorWindow = nullptr;
    TbPortDisposeForWindow(editor->port);
    DestroyWindow(editor->window);
  }

  static std::vector<int16_t> Tops() {
    std::vector<int16_t> tops;
    for (int16_t i = 0; i < gEditorTrackSlotCount; ++i) tops.push_back(EditorSlotRect(i).top);
    return tops;
  }
  static std::vector<int16_t> SharedTops(int16_t n) {
    std::vector<int16_t> tops;
    for (int16_t i = 0; i < n; ++i) tops.push_back(int16_t(kFirst + std::lround(double(kEnd - kFirst) * i / n)));
    return tops;
  }
};

TEST_F(EditorPanesTest, PanesShareTheHeightBelowTheHeaderEqually) {
  for (const int16_t n : {1, 2, 3, 7, 16}) {
    MakePanes(n);
    EXPECT_EQ(Tops(), SharedTops(n)) << n << " panes";
    for (int16_t i = 0; i < n; ++i) {
      const Rect pane = EditorSlotRect(i);
      EXPECT_EQ(pane.bottom, i + 1 < n ? SharedTops(n)[size_t(i + 1)] : kEnd);
      EXPECT_EQ(pane.left, 0);
      EXPECT_EQ(pane.right, 506);
      const Rect lane = EditorLaneRect(i);
      EXPECT_EQ(lane.top, std::min<int16_t>(int16_t(pane.top + kHeaderRow), pane.bottom));
      EXPECT_EQ(lane.left, kBaseTimeOrigin);
      EXPECT_EQ(lane.right, 506 - kBar);
    }
  }
}

TEST_F(EditorPanesTest, LayingThePanesOutKeepsWhereTheEditorIsInTheCurrentSection) {
  WindowRecord editor{};
  OpenEditorWindow(&editor, 500, 300);
  const HWND window = editor.window;
  MakePanes(2);
  TbPort* const current = TbPortCurrentGet();
  // The section's placement values hold the editor's top, left, height and
  // width; the Tracks window's four after them are left alone.
  const auto placement = [] {
    const uint16_t* p = gCurrentSection->editorPlacement;
    return std::vector<uint16_t>(p, p + 8);
  };
  gCurrentSection->editorPlacement[4] = 77;
  LayoutEditorLanes();
  EXPECT_EQ(placement(), (std::vector<uint16_t>{30, 40, 300, 500, 77, 0, 0, 0}));
  MoveWindow(window, 15, 25, 420, 260, true);
  LayoutEditorLanes();
  EXPECT_EQ(placement(), (std::vector<uint16_t>{25, 15, 260, 420, 77, 0, 0, 0}));
  EXPECT_EQ(TbPortCurrentGet(), current) << "the drawing port stays the caller's";
  CloseEditorWindow(&editor);
}

int16_t gFrontKindForBars = kKindGraphicEditor;

// A pane's bar is live (shown and enabled) only while the editor is active
// and in front and the pane has a bar to use; a collapsed pane and a data
// lane keep theirs hidden whatever the editor's state, and a bar that went
// dead comes back live when the editor does.
TEST_F(EditorPanesTest, PaneBarsAreLiveOnlyWhileTheEditorIsActiveInFront) {
  WindowRecord editor{};
  OpenEditorWindow(&editor, 506, 214);
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  gUserInterface.GetFrontWindowKind = [] { return gFrontKindForBars; };
  MakePanes(4);
  EditorSlotAt(2)->laneKind = kLaneController;
  DistributePaneHeights();
  EditorSlotAt(1)->flags |= kSlotFlagCollapsed;
  std::array<HWND, 4> bars{};
  for (int16_t i = 0; i < 4; ++i) {
    SetScratchRect(0, 0, kBar, 40);
    bars[size_t(i)] = CreateScrollBarControl(editor.port, 0);
    ASSERT_NE(bars[size_t(i)], HWND(0));
    gEditorLaneWindows[i] = bars[size_t(i)];
  }
  struct Case {
    const char* what;
    bool active;
    int16_t front;
    bool live;
  };
  const Case cases[] = {
      {"active in front", true, kKindGraphicEditor, true},
      {"deactivated", false, kKindGraphicEditor, false},
      {"active again", true, kKindGraphicEditor, true},
      {"another window in front", true, kKindTracks, false},
      {"in front again", true, kKindGraphicEditor, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFrontKindForBars = c.front;
    HighlightRowScrollBars(c.active);
    for (int16_t i = 0; i < 4; ++i) {
      // Panes 0 and 3 show notes at full height; 1 is collapsed, 2 a data lane.
      const bool live = c.live && (i == 0 || i == 3);
      EXPECT_EQ(IsWindowVisible(bars[size_t(i)]), live) << "pane " << i;
      EXPECT_EQ(IsWindowEnabled(bars[size_t(i)]), live) << "pane " << i;
    }
  }
  for (int16_t i = 0; i < 4; ++i) {
    gEditorLaneWindows[i] = 0;
    DestroyWindow(bars[size_t(i)]);
  }
  gFrontKindForBars = kKindGraphicEditor;
  gUserInterface.GetFrontWindowKind = savedFront;
  CloseEditorWindow(&editor);
}

// The editor counts a first pane before any pane is made, with no bar of
// its own: laying the panes out gives every pane its bar, so that its rows
// scroll.
TEST_F(EditorPanesTest, LayingThePanesOutGivesAPaneWithoutABarItsOwn) {
  WindowRecord editor{};
  OpenEditorWindow(&editor, 506, 214);
  for (HWND& bar : gEditorLaneWindows) bar = 0;
  MakePanes(2);
  for (int16_t i = 0; i < 2; ++i) {
    ASSERT_NE(gEditorLaneWindows[i], HWND(0)) << "pane " << i;
    EXPECT_EQ(GetParent(gEditorLaneWindows[i]), editor.window) << "pane " << i;
  }
  EXPECT_NE(gEditorLaneWindows[0], gEditorLaneWindows[1]);
  UpdateAllLaneScrollBars();
  SetScrollBarValue(&editor, gEditorLaneWindows[0], kAxisVertical, 40);
  EXPECT_EQ(NotePaneFirstRow(0), 40) << "the pane's rows follow its bar";
  const HWND kept = gEditorLaneWindows[0];
  LayoutEditorLanes();
  EXPECT_EQ(gEditorLaneWindows[0], kept) << "a pane keeps its bar";
  for (HWND& bar : gEditorLaneWindows) {
    if (bar != 0) DestroyWindow(bar);
    bar = 0;
  }
  CloseEditorWindow(&editor);
}

TEST_F(EditorPanesTest, ZoomingAPaneFillsTheWindowAndZoomingAgainPutsAllBack) {
  MakePanes(3);
  const std::vector<int16_t> before = Tops();
  ToggleSlotZoom(1);
  EXPECT_EQ(EditorSlotRect(1).top, kFirst);
  EXPECT_EQ(EditorSlotRect(1).bottom, kEnd);
  for (const int16_t other : {0, 2}) {
    const EditorTrackSlot* slot = EditorSlotAt(other);
    EXPECT_EQ(slot->laneTop, kCollapsedTop);
    EXPECT_EQ(slot->flags & (kSlotFlagZoomed | kSlotFlagCollapsed), kSlotFlagZoomed | kSlotFlagCollapsed);
    EXPECT_EQ(slot->savedTop, before[size_t(other)]);
  }
  ToggleSlotZoom(1);
  EXPECT_EQ(Tops(), before);
  for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(EditorSlotAt(i)->flags & (kSlotFlagZoomed | kSlotFlagCollapsed), 0);
}

TEST_F(EditorPanesTest, AddingPanesTakesUnusedTracksAndASeventeenthIsRefused) {
  MakePanes(2);
  EXPECT_EQ(UnusedPaneTrackNumber(), 2);
  ASSERT_TRUE(AddPane(EditorSlotRect(0).top, -1, false));
  EXPECT_EQ(gEditorTrackSlotCount, 3);
  EXPECT_EQ(EditorSlotAt(1)->trackNumber, 2) << "inserted below the pane at y";
  EXPECT_EQ(EditorSlotAt(2)->trackNumber, 1);
  EXPECT_EQ(gCurrentEditorTrackSlot, 1);
  EXPECT_EQ(gCurrentTrackNumber, 2);
  EXPECT_EQ(Tops(), SharedTops(3));

  // The numbers: one above the highest shown, then upward, then from 0.
  EditorSlotAt(2)->trackNumber = 31;
  EXPECT_EQ(UnusedPaneTrackNumber(), 1);
  while (gEditorTrackSlotCount < kEditorTrackSlotCount) ASSERT_TRUE(AddPane(kEnd - 1, -1, false));
  EXPECT_TRUE(BeepJournalRead().empty());
  EXPECT_FALSE(AddPane(kEnd - 1, -1, false));
  EXPECT_EQ(gEditorTrackSlotCount, kEditorTrackSlotCount);
  ASSERT_EQ(BeepJournalRead().size(), 1u);
  EXPECT_EQ(BeepJournalRead()[0].milliseconds, 5u * 16u) << "five units of 16 ms";
}

TEST_F(EditorPanesTest, ClosingAPaneMovesTheLaterOnesUpAndKeepsTheTracksKind) {
  MakePanes(3);
  // Panes 0 and 2 both show track 0: closing one leaves the other's kind
  // as the track's.
  EditorSlotAt(2)->trackNumber = 0;
  EditorSlotAt(2)->laneKind = kLanePitchBend;
  GetTrackByNumber(0)->laneKind = kLaneNotes;
  GetTrackByNumber(1)->laneKind = kLaneAfterTouch;
  gCurrentEditorTrackSlot = 0;
  ClosePane();
  ASSERT_EQ(gEditorTrackSlotCount, 2);
  EXPECT_EQ(EditorSlotAt(0)->trackNumber, 1);
  EXPECT_EQ(EditorSlotAt(1)->trackNumber, 0);
  EXPECT_EQ(EditorSlotAt(0)->laneTop, kFirst) << "the first pane still starts below the header";
  EXPECT_EQ(GetTrackByNumber(0)->laneKind, kLanePitchBend);

  // Closing the only pane of a track leaves the track's kind as it was.
  gCurrentEditorTrackSlot = 0;
  ClosePane();
  EXPECT_EQ(gEditorTrackSlotCount, 1);
  EXPECT_EQ(GetTrackByNumber(1)->laneKind, kLaneAfterTouch);
  // The last pane stays.
  ClosePane();
  EXPECT_EQ(gEditorTrackSlotCount, 1);
}

TEST_F(EditorPanesTest, TheTimeOriginIsTheWidestColumnThePanesAsk) {
  MakePanes(2);
  gEditorTimeOrigin = 0;
  ComputeEditorTimeOrigin();
  EXPECT_EQ(gEditorTimeOrigin, kBaseTimeOrigin);
  EditorSlotAt(1)->laneKind = kLaneDrumStrikes;
  const struct {
    uint16_t stored;
    int16_t origin;
  } cases[] = {{0, 96}, {5, 96}, {6, kBaseTimeOrigin}, {120, 120}, {300, 300}};
  for (const auto& c : cases) {
    gCurrentSection->drumNameWidthLow = uint8_t(c.stored & 0xFF);
    gCurrentSection->drumNameWidthHigh = uint8_t(c.stored >> 8);
    ComputeEditorTimeOrigin();
    EXPECT_EQ(gEditorTimeOrigin, c.origin) << c.stored;
  }
  // A collapsed drum pane asks for nothing.
  ToggleSlotZoom(0);
  ComputeEditorTimeOrigin();
  EXPECT_EQ(gEditorTimeOrigin, kBaseTimeOrigin);
}

TEST_F(EditorPanesTest, LaneKindsFollowTheSlotAndTheTrack) {
  MakePanes(1);
  struct Case {
    const char* what;
    uint8_t slotKind, trackKind;
    int16_t asked;
    uint8_t kind;
    int16_t parameter;  // -1: unchanged (99)
  };
  const Case cases[] = {
      {"notes on a MIDI track", kSlotTrack, 0, kLaneNotes, kLaneNotes, -1},
      {"nothing asked of a MIDI track", kSlotTrack, 0, -1, kLaneNotes, -1},
      {"a controller lane", kSlotTrack, 0, kLaneController, kLaneController, -1},
      {"audio volume on a MIDI track", kSlotTrack, 0, kLaneAudioVolume, kLaneController, kVolumeController},
      {"audio pan on a MIDI track", kSlotTrack, 0, kLaneAudioPan, kLaneController, kPanController},
      {"send volume on a MIDI track", kSlotTrack, 0, kLaneSendVolume, kLaneController, kVolumeController},
      {"send pan on a MIDI track", kSlotTrack, 0, kLaneSendPan, kLaneController, kPanController},
      {"effects on a MIDI track", kSlotTrack, 0, kLaneEffect, kLaneEffect, -1},
      {"drum bars on a MIDI track", kSlotTrack, 0, kLaneDrumBars, kLaneDrumBars, -1},
      {"audio on a MIDI track", kSlotTrack, 0, kLaneAudio, kLaneNotes, -1},
      {"master volume on a MIDI track", kSlotTrack, 0, kLaneMasterVolume, kLaneNotes, -1},
      {"audio volume on a soft-synth track", kSlotTrack, kTrackKindRoutedAudio, kLaneAudioVolume, kLaneAudioVolume, -1},
      {"notes on an audio track", kSlotTrack, kTrackKindAudio, kLaneNotes, kLaneAudio, -1},
      {"nothing asked of an audio track", kSlotTrack, kTrackKindAudio, -1, kLaneAudio, -1},
      {"velocity on an audio track", kSlotTrack, kTrackKindAudio, kLaneAverageVelocity, kLaneEffect, -1},
      {"drum bars on an audio track", kSlotTrack, kTrackKindAudio, kLaneDrumBars, kLaneAudio, -1},
      {"a send on an audio track", kSlotTrack, kTrackKindAudio, kLaneSendPan, kLaneSendPan, -1},
      {"the tempo pane", kSlotTempo, 0, kLaneNotes, kLaneTempo, -1},
      {"the master pane", kSlotMaster, 0, kLaneAudioPan, kLaneMasterVolume, -1},
      {"an aux pane's pan", uint8_t(kSlotFirstOutput + 1), 0, kLaneAudioPan, kLaneAudioPan, -1},
      {"an aux pane without effects", uint8_t(kSlotFirstOutput + 1), 0, kLaneNotes, kLaneAudioVolume, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorTrackSlot* slot = EditorSlotAt(0);
    slot->slotKind = c.slotKind;
    slot->parameter = 99;
    gCurrentTrack->kind = c.trackKind;
    EXPECT_EQ(ValidateLaneKind(c.asked), c.kind);
    EXPECT_EQ(EditorSlotAt(0)->parameter, c.parameter < 0 ? 99 : c.parameter);
  }
  // An audio track's controller lane becomes its volume for controller 7,
  // else its pan.
  gCurrentTrack->kind = kTrackKindAudio;
  EditorSlotAt(0)->slotKind = kSlotTrack;
  EditorSlotAt(0)->parameter = kVolumeController;
  EXPECT_EQ(ValidateLaneKind(kLaneController), kLaneAudioVolume);
  EditorSlotAt(0)->parameter = 1;
  EXPECT_EQ(ValidateLaneKind(kLaneController), kLaneAudioPan);
}

// A pane switched to a controller lane shows the controller it showed when
// the track has events of it, else the lowest controller the track has
// events of, else the modulation wheel; the controller lane that stands in
// for an audio lane keeps its own.
TEST_F(EditorPanesTest, AControllerLaneShowsAControllerTheTrackUses) {
  constexpr int16_t kModulationWheel = 1, kBankSelect = 0, kSustain = 64;
  struct Case {
    const char* what;
    std::vector<uint8_t> controllers;  // the track's controller events, in time order
    int16_t shown;                     // the pane's controller before
    uint8_t asked;
    int16_t chosen;
  };
  const Case cases[] = {
      {"no controllers", {}, kBankSelect, kLaneController, kModulationWheel},
      {"out of range", {}, 300, kLaneController, kModulationWheel},
      {"the one shown is used", {kPanController, kSustain}, kSustain, kLaneController, kSustain},
      {"the lowest used", {kSustain, kPanController}, kBankSelect, kLaneController, kPanController},
      {"bank select used", {kBankSelect}, kBankSelect, kLaneController, kBankSelect},
      {"audio volume stands in", {kPanController}, kBankSelect, kLaneAudioVolume, kVolumeController},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakePanes(1);
    gCurrentTrack->kind = 0;
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    if (!c.controllers.empty()) ASSERT_EQ(CreateTrackEventList(), noErr);
    int32_t tick = 1;
    for (const uint8_t controller : c.controllers) {
      ASSERT_EQ(InsertShortEvent(tick++, kEventKindController, 0, controller, 100), noErr);
    }
    EditorSlotAt(0)->parameter = c.shown;
    SetGraphicEditorLaneKind(c.asked);
    EXPECT_EQ(EditorSlotAt(0)->laneKind, kLaneController);
    EXPECT_EQ(EditorSlotAt(0)->parameter, c.chosen);
  }
  // A second pane of a track shown as notes comes as its controller lane,
  // on the controller the track uses.
  MakePanes(1);
  SetGraphicEditorLaneKind(kLaneNotes);
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  ASSERT_EQ(CreateTrackEventList(), noErr);
  ASSERT_EQ(InsertShortEvent(1, kEventKindController, 0, kSustain, 100), noErr);
  ASSERT_TRUE(AddPane(LaneEnd(0), EditorSlotAt(0)->trackNumber, false));
  EXPECT_EQ(EditorSlotAt(1)->laneKind, kLaneController);
  EXPECT_EQ(EditorSlotAt(1)->parameter, kSustain);
  EXPECT_EQ(EditorSlotAt(1)->previousLaneKind, kLaneController);
}

TEST_F(EditorPanesTest, SwitchingAPaneKeepsThePreviousKindAndFallsBackWithoutADrumSet) {
  MakePanes(1);
  gCurrentTrack->kind = 0;
  SetGraphicEditorLaneKind(kLaneAudioVolume);
  EXPECT_EQ(EditorSlotAt(0)->laneKind, kLaneController);
  EXPECT_EQ(EditorSlotAt(0)->parameter, kVolumeController);
  EXPECT_EQ(EditorSlotAt(0)->previousLaneKind, kLaneNotes);
  EXPECT_EQ(gLaneKind, kLaneController);
  // A drum view needs a drum set, which the track has not.
  SetGraphicEditorLaneKind(kLaneDrumStrikes);
  EXPECT_EQ(EditorSlotAt(0)->laneKind, kLaneNotes);
  EXPECT_EQ(gLaneKind, kLaneNotes);
}

TEST_F(EditorPanesTest, ADrumViewGivesTheTrackASetWithARowPerPitchAndPolyrhythmsClassifyThem) {
  MakePanes(1);
  gCurrentTrack->kind = 0;
  const ResFileRef keptPrefs = gPrefsResFile;
  ASSERT_NO_FATAL_FAILURE(GiveTrackDrumNotes("drum_view_prefs"));

  SetGraphicEditorLaneKind(kLaneDrumPolyrhythms);
  EXPECT_EQ(EditorSlotAt(0)->laneKind, kLaneDrumPolyrhythms);
  const Handle set = gCurrentTrack->drumSet;
  ASSERT_NE(set, 0u);
  const auto* d = static_cast<const DrumSet*>(TbHandleDeref(set));
  ASSERT_EQ(d->rowCount, 3);
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(d->rowToPitch[row], (std::array<int, 3>{36, 38, 42}[size_t(row - 1)]));
    EXPECT_EQ(d->rowRecords[row - 1][kDrumRowStepDenominator], 1) << row;
    EXPECT_EQ(d->rowRecords[row - 1][kDrumRowVelocity], 100) << row;
  }
  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = keptPrefs;
}

// Turning the drum pane to the note lane drops the track's set when it
// holds nothing of the user's (a drum view builds it again); a set with a
// muted row, rows in an order of the user's or with row settings stays, as
// does a set another pane still shows in a drum view. A controller lane
// keeps the set.
TEST_F(EditorPanesTest, LeavingTheDrumViewsDropsOnlyASetThatHoldsNothingOfTheUsers) {
  MakePanes(2);
  gCurrentTrack->kind = 0;
  const ResFileRef keptPrefs = gPrefsResFile;
  ASSERT_NO_FATAL_FAILURE(GiveTrackDrumNotes("drum_drop_prefs"));
  EditorSlotAt(1)->trackNumber = uint8_t(gCurrentTrack->number + 1);  // another track
  struct Case {
    const char* name;
    void (*userEdit)(DrumSet*);
    bool otherPaneShowsDrums;
    bool dropped;
    uint8_t leaveTo = kLaneNotes;
  };
  const Case cases[] = {
      {"as built", [](DrumSet*) {}, false, true},
      {"a row muted", [](DrumSet* d) { d->pitchFlags[38] |= kDrumPitchMuted; }, false, false},
      {"a tall row", [](DrumSet* d) { d->pitchFlags[42] |= kDrumPitchTallRow; }, false, false},
      {"rows moved", [](DrumSet* d) { MoveDrumRow(d, 3, 1); }, false, false},
      {"a row's settings", [](DrumSet* d) { d->rowRecords[1][kDrumRowVelocity] = 90; }, false, false},
      {"row-selection mode", [](DrumSet* d) { d->flags |= kDrumSetRowSelectionMode; }, false, false},
      {"shown in the other pane", [](DrumSet*) {}, true, false},
      {"a controller lane", [](DrumSet*) {}, false, false, kLaneController},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGraphicEditorLaneKind(kLaneDrumStrikes);
    ASSERT_NE(gCurrentTrack->drumSet, 0u);
    c.userEdit(static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet)));
    EditorSlotAt(1)->trackNumber = uint8_t(c.otherPaneShowsDrums ? gCurrentTrack->number : gCurrentTrack->number + 1);
    EditorSlotAt(1)->laneKind = c.otherPaneShowsDrums ? kLaneDrumBars : kLaneNotes;
    SetGraphicEditorLaneKind(c.leaveTo);
    EXPECT_EQ(gCurrentTrack->drumSet == 0, c.dropped);
    EXPECT_EQ((gCurrentTrack->stateFlags & kTrackStateHasDrumSet) == 0, c.dropped);
    if (gCurrentTrack->drumSet != 0) FreeTrackDrumSet(gCurrentTrack);
  }
  // Shown again, a dropped set is built again.
  SetGraphicEditorLaneKind(kLaneDrumStrikes);
  ASSERT_NE(gCurrentTrack->drumSet, 0u);
  EXPECT_EQ(static_cast<const DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet))->rowCount, 3);
  FreeTrackDrumSet(gCurrentTrack);
  TbResourceFileClose(gPrefsResFile);
  gPrefsResFile = keptPrefs;
}

TEST_F(EditorPanesTest, ZoomStepsByLevelAndByOnePercentWithinTheLimits) {
  MakePanes(1);
  SetEditorZoom(4, 0.0);
  ZoomEditor(false, true, false);
  EXPECT_EQ(gEditorZoomLevel, 5);
  EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, std::pow(2.0, -5));
  ZoomEditor(false, false, false);
  ZoomEditor(false, false, false);
  EXPECT_EQ(gEditorZoomLevel, 3);
  ZoomEditor(false, true, true);
  EXPECT_EQ(gEditorZoomLevel, 3);
  EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, std::pow(2.0, -3) * 0.99);
  // Out to the widest level at 384 clocks a quarter and no further.
  for (int i = 0; i < 20; ++i) ZoomEditor(false, true, false);
  EXPECT_EQ(gEditorZoomLevel, 12);
  EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, std::pow(2.0, -12));
  // In through the audio view to four pixels a frame and no further.
  for (int i = 0; i < 30; ++i) ZoomEditor(false, false, false);
  EXPECT_EQ(gEditorZoomLevel, -6);
  EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, 4.0);
  ZoomEditor(false, true, false);
  EXPECT_EQ(gEditorZoomLevel, -5);
  EXPECT_DOUBLE_EQ(gEditorPixelsPerClock, 1.0);
  // The section keeps the zoom.
  EXPECT_EQ(int8_t(gCurrentSection->zoomExponent), -5);
  EXPECT_FLOAT_EQ(gCurrentSection->editorZoom, 1.0f);

  // Rows: one step a click, within -5..10.
  gEditorRowZoom = 9;
  ZoomEditor(true, false, false);
  ZoomEditor(true, false, false);
  EXPECT_EQ(gEditorRowZoom, 10);
  for (int i = 0; i < 20; ++i) ZoomEditor(true, true, false);
  EXPECT_EQ(gEditorRowZoom, -5);
  EXPECT_EQ(int8_t(gCurrentSection->zoomStep), -5);
  gEditorRowZoom = 0;
  ApplyZoomStep(0);
}

TEST_F(EditorPanesTest, ZoomSetsTheFrameRateByLevel) {
  MakePanes(1);
  // Each level reached by a step in and by a step out: 16 frames a second
  // up to level 2, 32 beyond.
  for (const int16_t level : {-6, -1, 0, 2, 3, 7, 12}) {
    for (const bool out : {false, true}) {
      const int16_t from = int16_t(out ? level - 1 : level + 1);
      if (from < kEditorLowestZoomLevel || from > 12) continue;
      SetEditorZoom(from, 0.0);
      gRefreshRateSetting = 0;
      ZoomEditor(false, out, false);
      ASSERT_EQ(gEditorZoomLevel, level);
      EXPECT_EQ(gRefreshRateSetting, level <= 2 ? 16 : 32) << "level " << level;
    }
  }
  // Row zoom leaves the frame rate alone.
  gRefreshRateSetting = 0;
  ZoomEditor(true, false, false);
  EXPECT_EQ(gRefreshRateSetting, 0);
  gEditorRowZoom = 0;
  ApplyZoomStep(0);
  SetEditorZoom(4, 0.0);
}

TEST_F(EditorPanesTest, ZoomKeepsAVisibleSelectionStartInPlaceAndShowsAHiddenOne) {
  MakePanes(1);
  gRulerUnit = kRulerTicks;
  gEditors.SetEditorScrollRange(1 << 24, 1);
  struct Case {
    int16_t level;
    bool out;
    int32_t viewStart, selectionStart;
    bool playingAndFollowing;
  };
  const Case cases[] = {
      {4, false, 1000, 1000 + 100 * 16, false},  // visible, zooming in
      {4, true, 5000, 5000 + 300 * 16, false},   // visible, zooming out
      {6, false, 1, 1 + 50 * 64, false},         // visible near the start
      {4, false, 1000, 1000 + 5000 * 16, false}, // past the right edge
      {4, true, 90000, 200, false},              // before the left edge
      {4, false, 1000, 1000 + 5000 * 16, true},  // hidden but the editor follows playback
  };
  for (const Case& c : cases) {
    SetEditorZoom(c.level, 0.0);
    ScrollViewToTick(c.viewStart);
    ASSERT_EQ(gViewStartTick, c.viewStart);
    gSelectionStartTick = c.selectionStart;
    gPlaying = c.playingAndFollowing ? 1 : 0;
    gFollowViewBits = c.playingAndFollowing ? kEditorFollows : 0;
    const int32_t lanesRight = EditorLanesRight();
    const double before = double(c.selectionStart - c.viewStart) / std::pow(2.0, c.level);
    const bool visible = before >= 0 && gEditorTimeOrigin + before < lanesRight;
    const int32_t oldX = gEditorTimeOrigin + int32_t(before);
    ZoomEditor(false, c.out, false);
    const double scale = std::pow(2.0, -gEditorZoomLevel);
    const double x = gEditorTimeOrigin + (c.selectionStart - gViewStartTick) * scale;
    if (visible) {
      EXPECT_NEAR(x, oldX, 1.0) << c.selectionStart;
    } else if (c.playingAndFollowing) {
      EXPECT_EQ(gViewStartTick, c.viewStart);
    } else {
      EXPECT_GE(x, gEditorTimeOrigin) << c.selectionStart;
      EXPECT_LT(x, lanesRight) << c.selectionStart;
    }
  }
  gPlaying = 0;
  gFollowViewBits = 0;
  gSelectionStartTick = 1;
  gRulerUnit = kRulerBars;
  SetEditorZoom(4, 0.0);
}

TEST_F(EditorPanesTest, StatusTextListsTheWarningsInBitOrder) {
  const struct {
    uint32_t flags;
    const char* text;
  } cases[] = {
      {0, "All Systems Go"},
      {kWarningEightBitAudio, "Warnings:\n8 bit audio\n"},
      {kWarningMetronomeFailed | kWarningRateConverting,
       "Warnings:\nSample rate converting\nMetronome failed to load\n"},
      {0x3F,
       "Warnings:\n8 bit audio\nSample rate converting\nTrack frozen\nUsing sound converter\n"
       "Feedback protection activated\nMetronome failed to load\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStatusText(c.flags), c.text);
  // No track is frozen: the bit never stays set from the engine's word.
  gEngineWarnings = kWarningTrackFrozen | kWarningSoundConverter;
  EXPECT_EQ(CurrentWarningFlags(), kWarningSoundConverter);
}

}  // namespace
