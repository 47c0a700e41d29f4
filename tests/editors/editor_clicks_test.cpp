// Presses on the graphic editor's parts by scripted mouse input on the
// headless desktop and the virtual clock: a pane's header toggles, close
// and zoom boxes; panes selected by presses in their lanes; the header
// band's tools, zoom buttons and duration modifiers; time selected in the
// ruler (whole bars, or beats when a beat is 32 pixels or wider); the
// rubber band over empty lane space selecting the notes inside it, with
// auto-scroll past the lanes' right edge; a marker dragged along its strip
// as one undo step; the Note Edit dialog on a double click or a
// control-click on a note. Geometry from the definitions: x = origin +
// (tick - view start) / 2^zoom level, a bar of 4 x 384 clocks, times
// snapped to the nearest sixteenth from their bar's start.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audio/render/render_commands.h"
#include "core/note_names.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/drum_lanes.h"
#include "editors/drum_poly_cells.h"
#include "editors/editor_clicks.h"
#include "editors/editor_window_hooks.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/grid_snapping.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "editors/marker_drag.h"
#include "editors/marker_strip.h"
#include "editors/note_lanes.h"
#include "editors/slot_header.h"
#include "editors/step_entry_values.h"
#include "editors/wiring.h"
#include "midi/playback/play_views_hooks.h"
#include "tests/editors/editor_wiring_kept.h"
#include "core/win32_helpers.h"
#include "editors/editor_zoom.h"
#include "editors/editor_status_text.h"
#include "editors/position_readout.h"
#include "editors/follow_views.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/sync/time_code_input.h"
#include "model/time_code.h"
#include "model/editors_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/drum_sets.h"
#include "model/conductor_bars.h"
#include "model/track_end.h"
#include "model/markers.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/menu_switches.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/draw/fonts.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/support/dialog_answers.h"
#include "ui/editor_slot_state.h"
#include "ui/in_place_edit.h"
#include "ui/layout_sizes.h"
#include "ui/numeric_entry.h"
#include "ui/scroll_bars.h"

namespace {

// The band above the panes: a header band tall enough for its buttons'
// two rows, then the ruler over the marker strip.
constexpr int16_t kBandHeight = 40;
constexpr int16_t kRulerY = kBandHeight + 5, kStripY = kBandHeight + 15;

struct DialogCalls {
  int32_t noteEdits = 0;
  int32_t noteTime = 0;
  uint8_t notePitch = 0;
  int32_t contextMenus = 0, outputPopups = 0, pluginMenus = 0;
  int32_t pluginTrack = -1;
  bool pluginShift = false;
  int32_t menuTrack = -1;  // the current track when a menu opened
  bool tracksMouse = false;  // what the song chain was told while it was open
  int32_t markerEdits = 0;
  int32_t markerTime = 0, markerIndex = 0;
  bool markerExisting = false;
};
DialogCalls gCalls;

int32_t RecordNoteEdit() {
  ++gCalls.noteEdits;
  const auto* note = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  gCalls.noteTime = note->time;
  gCalls.notePitch = note->pitch;
  return 0;
}

bool RecordContextMenu() {
  ++gCalls.contextMenus;
  gCalls.menuTrack = gCurrentTrackNumber;
  return false;
}

bool RecordOutputPopup() {
  ++gCalls.outputPopups;
  gCalls.menuTrack = gCurrentTrackNumber;
  gCalls.tracksMouse = gPlayViews.EditorTracksMouse();
  return false;
}

void RecordPluginMenu(int32_t track, bool shift) {
  ++gCalls.pluginMenus;
  gCalls.pluginTrack = track;
  gCalls.pluginShift = shift;
}

// The renames asked for, by pane, track and box, and the keys that end
// them in turn (any other ending once they run out).
struct RenameCall {
  int16_t slot;
  int32_t track;
  Rect box;
};
std::vector<RenameCall> gRenames;
std::vector<int16_t> gRenameEnds;
int16_t RecordRename() {
  gRenames.push_back({gCurrentEditorTrackSlot, gCurrentTrackNumber, gScratchRect});
  return gRenames.size() <= gRenameEnds.size() ? gRenameEnds[gRenames.size() - 1] : kEditEndOther;
}
bool ChooseRename() {
  ++gCalls.contextMenus;
  return true;
}

struct BarsDragCall {
  int32_t calls = 0;
  Rect box{};
  int32_t track = -1;
};
BarsDragCall gBarsDrag;
void RecordBarsDrag() {
  ++gBarsDrag.calls;
  gBarsDrag.box = gScratchRect;
  gBarsDrag.track = gCurrentTrackNumber;
}

struct OutputLevelCall {
  int32_t output;
  bool pan;
  int32_t value;
};
std::vector<OutputLevelCall> gOutputLevels;
void RecordOutputLevel(int32_t output, bool pan, int32_t value) { gOutputLevels.push_back({output, pan, value}); }

void RecordMarkerEdit(int32_t time, int32_t index, bool existing) {
  ++gCalls.markerEdits;
  gCalls.markerTime = time;
  gCalls.markerIndex = index;
  gCalls.markerExisting = existing;
}

class EditorClicks : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    GiveHeaderBand(kBandHeight);
    keptDialogs_ = gEditorWindows;
    gEditorWindows.OpenNoteEditDialog = RecordNoteEdit;
    gEditorWindows.EditMarker = RecordMarkerEdit;
    gEditorWindows.RunTrackContextMenu = RecordContextMenu;
    gEditorWindows.RunTrackOutputPopup = RecordOutputPopup;
    gEditorWindows.RunTrackInsertPluginMenu = RecordPluginMenu;
    gCalls = DialogCalls{};
    SelectTool(kToolArrow);
  }
  void TearDown() override {
    gEditorWindows = keptDialogs_;
    gNoteRangeLow = kNoPitchRangeLow;
    gNoteRangeHigh = kNoPitchRangeHigh;
    gEditorDrawVelocityStems = 0;
    gDataLaneTool = kDataToolPencil;
    NoteEditing::TearDown();
  }

  static POINT Centre(const Rect& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A press that does not move.
  void Click(POINT at, uint16_t modifiers = 0) { Press(at, {}, modifiers); }
  // The press rests on the point for this many steps of 20 ms.
  static std::vector<POINT> Resting(POINT at, int steps) { return std::vector<POINT>(size_t(steps), at); }

  void PressHeaderPart(int16_t slot, int16_t part, uint16_t modifiers = 0) {
    Rect box{};
    ASSERT_TRUE(GetHeaderPartRect(slot, part, &box)) << part;
    Click(Centre(box), modifiers);
  }

  // A point of the pane's header row where no box lies; x -1 when none.
  static POINT HeaderStripPoint(int16_t pane) {
    const Rect row = HeaderRowRect(pane);
    POINT strip{-1, (row.top + row.bottom) / 2 + 1};
    for (int16_t x = row.left; x < row.right && strip.x < 0; ++x) {
      gMousePoint = Point{int16_t(strip.y), x};
      int16_t slot = -1;
      if (HitTestEditorTracks(&slot) == kPaneHeaderStrip && slot == pane) strip.x = x;
    }
    return strip;
  }

  // The times of the track's notes whose selection flag is set.
  std::vector<int32_t> SelectedTimes(int32_t track) {
    std::vector<int32_t> times;
    const EventBlock block = EventBlockOf(TrackAt(track)->eventList);
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e != nullptr && e->time != 0;) {
      const int32_t time = e->time;  // the records are packed
      if ((e->flags & kEventSelected) != 0) times.push_back(time);
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      e = EventAfter(e, length);
    }
    return times;
  }

  EditorWindowHooks keptDialogs_{};
};

TEST_F(EditorClicks, AHeaderToggleActsOnThePanesTrackAndKeepsTheCurrentPane) {
  struct Case {
    const char* what;
    int16_t part;
    int32_t soloedTrack;  // -1 none
    uint8_t Track::*field;
    uint8_t bit;
  };
  const Case cases[] = {
      {"mute", kPaneMuteButton, -1, &Track::playFlags, kTrackMute},
      {"solo", kPaneSoloButton, -1, &Track::playFlags, kTrackSolo},
      {"mute while another track is soloed solos", kPaneMuteButton, 0, &Track::playFlags, kTrackSolo},
      {"loop", kPaneLoopButton, -1, &Track::playFlags, kTrackLoops},
      {"record", kPaneRecordButton, -1, &Track::stateFlags, kTrackStateArmed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t n = 0; n < 2; ++n) {
      TrackAt(n)->playFlags = 0;
      TrackAt(n)->stateFlags = uint8_t(TrackAt(n)->stateFlags & ~kTrackStateArmed);
    }
    gCurrentSection->soloCount = 0;
    if (c.soloedTrack >= 0) {
      TrackAt(c.soloedTrack)->playFlags = kTrackSolo;
      gCurrentSection->soloCount = 1;
    }
    SelectEditorTrackSlot(0);
    // Pane 2 shows track 1.
    ASSERT_NO_FATAL_FAILURE(PressHeaderPart(2, c.part));
    EXPECT_NE(TrackAt(1)->*c.field & c.bit, 0);
    EXPECT_EQ(gCurrentEditorTrackSlot, 0);
    ASSERT_NO_FATAL_FAILURE(PressHeaderPart(2, c.part));
    EXPECT_EQ(TrackAt(1)->*c.field & c.bit, 0);
  }
}

TEST_F(EditorClicks, TheHeadersMenusOpenOnThePanesTrack) {
  SelectEditorTrackSlot(0);
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(2, kPaneOutputPopup));
  EXPECT_EQ(gCalls.outputPopups, 1);
  EXPECT_EQ(gCalls.menuTrack, kPaneTracks[2]);
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(0, kPanePluginBox, kModifierShift));
  EXPECT_EQ(gCalls.pluginMenus, 1);
  EXPECT_EQ(gCalls.pluginTrack, kPaneTracks[0]);
  EXPECT_TRUE(gCalls.pluginShift);
  // The right button on the header row where no box lies: the pane is
  // selected and its track's context menu opens.
  const POINT strip = HeaderStripPoint(1);
  ASSERT_GE(strip.x, 0);
  gTrackRowMask = 0b001;
  Click(strip, kModifierControl);
  EXPECT_EQ(gCalls.contextMenus, 1);
  EXPECT_EQ(gCalls.menuTrack, kPaneTracks[1]);
  EXPECT_EQ(gCurrentEditorTrackSlot, 1);
  EXPECT_EQ(gTrackRowMask & 0b111, 0b110u);
}

// Alt on a pane's track popup renames the pane's track in the popup's box;
// Tab goes on with the next pane's track and Shift-Tab with the previous
// one's, wrapping over the panes; the context menu's Rename does the same.
TEST_F(EditorClicks, AltOnTheTrackPopupRenamesThePanesTracksInTurn) {
  gEditorWindows.RenameTrackInPlace = RecordRename;
  gRenames.clear();
  gRenameEnds = {kEditEndTab, kEditEndTab, kEditEndShiftTab};
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(1, kPaneTrackPopup, kModifierOption));
  const int16_t panes[] = {1, 2, 0, 2};
  ASSERT_EQ(gRenames.size(), std::size(panes));
  for (size_t i = 0; i < std::size(panes); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gRenames[i].slot, panes[i]);
    EXPECT_EQ(gRenames[i].track, kPaneTracks[panes[i]]);
    Rect box{};
    ASSERT_TRUE(GetHeaderPartRect(panes[i], kPaneTrackPopup, &box));
    EXPECT_EQ(std::memcmp(&gRenames[i].box, &box, sizeof box), 0);
  }

  gRenames.clear();
  gRenameEnds.clear();
  gEditorWindows.RunTrackContextMenu = ChooseRename;
  const POINT strip = HeaderStripPoint(0);
  ASSERT_GE(strip.x, 0);
  Click(strip, kModifierControl);
  EXPECT_EQ(gCalls.contextMenus, 1);
  ASSERT_EQ(gRenames.size(), 1u);
  EXPECT_EQ(gRenames[0].slot, 0);
  EXPECT_EQ(gRenames[0].track, kPaneTracks[0]);
}

// While a press in the editor is followed (here a menu it opened), the
// song chain is told to wait; after the release it is not.
TEST_F(EditorClicks, TheSongChainWaitsWhileThePressIsFollowed) {
  const EditorWiringKept kept;
  WireEditors();
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(1, kPaneOutputPopup));
  kept.Restore();
  ASSERT_EQ(gCalls.outputPopups, 1);
  EXPECT_TRUE(gCalls.tracksMouse);
  EXPECT_FALSE(EditorTracksMouse());
}

TEST_F(EditorClicks, TheZoomBoxFillsTheWindowWithThePaneAndTheCloseBoxClosesIt) {
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(1, kPaneSelectBox));
  EXPECT_NE(EditorSlotEntry(1).flags & kSlotFlagZoomed, 0);
  EXPECT_EQ(EditorSlotEntry(1).laneTop, EditorPanesTop());
  EXPECT_NE(EditorSlotEntry(0).flags & kSlotFlagCollapsed, 0);
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(1, kPaneSelectBox));
  for (int16_t slot = 0; slot < kPaneCount; ++slot) {
    EXPECT_EQ(EditorSlotEntry(slot).flags & (kSlotFlagZoomed | kSlotFlagCollapsed), 0) << slot;
    EXPECT_EQ(EditorSlotEntry(slot).laneTop, PaneTop(slot)) << slot;
  }
  ASSERT_NO_FATAL_FAILURE(PressHeaderPart(2, kPaneCloseBox));
  EXPECT_EQ(EditorPaneCount(), kPaneCount - 1);
}

TEST_F(EditorClicks, TheBoxLeftOfTheRulerAddsAPaneWhenLetGoInside) {
  const POINT box{kOrigin / 2, (kBandHeight + kPanesTop) / 2};
  Press(box, {{kOrigin + 40, kRulerY}});  // let go outside: nothing
  EXPECT_EQ(EditorPaneCount(), kPaneCount);
  Click(box);
  ASSERT_EQ(EditorPaneCount(), kPaneCount + 1);
  // The new pane comes last and shows a track no other pane shows.
  EXPECT_EQ(EditorSlotEntry(kPaneCount).trackNumber, 2);
}

TEST_F(EditorClicks, DraggingAHeaderRowMovesTheBoundaryWithThePaneAbove) {
  // Pane 0 keeps at least its header row.
  const int16_t highest = int16_t(PaneTop(0) + gLaneHeaderRowHeight);
  struct Case {
    int16_t dy;
    int16_t expectedMove;  // of pane 1's top; kToHighest: up to pane 0's header row
  };
  constexpr int16_t kToHighest = INT16_MIN;
  const Case cases[] = {
      {15, 15},
      {-25, -25},
      {1, 0},                              // too short: only selects
      {int16_t(-kPaneHeight), kToHighest}, // above pane 0's header row: stops there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    const int16_t before = EditorSlotEntry(1).laneTop;
    const POINT strip = HeaderStripPoint(1);
    ASSERT_GE(strip.x, 0);
    Press(strip, {{strip.x, strip.y + c.dy / 2}, {strip.x, strip.y + c.dy}});
    EXPECT_EQ(EditorSlotEntry(1).laneTop, c.expectedMove == kToHighest ? highest : before + c.expectedMove);
    EXPECT_EQ(EditorSlotEntry(0).laneTop, PaneTop(0));
    EXPECT_EQ(EditorSlotEntry(2).laneTop, PaneTop(2));
    EXPECT_EQ(gCurrentEditorTrackSlot, 1);
  }
}

TEST_F(EditorClicks, TheDrumNameEdgeSetsTheColumnsWidthWithinItsLimits) {
  EditorSlotAt(0)->laneKind = kLaneDrumStrikes;
  gCurrentSection->drumNameWidthLow = gCurrentSection->drumNameWidthHigh = 0;
  ComputeEditorTimeOrigin();
  ASSERT_EQ(gEditorTimeOrigin, kDefaultDrumNameWidth);
  struct Case {
    int16_t toX;
    int16_t expectedWidth;
  };
  const Case cases[] = {
      {150, 150},
      {int16_t(kBaseTimeOrigin - 8), 150},  // left of the narrowest origin: kept
      {int16_t(kWidth - 20), kWidth / 2},   // at most half the window
      {60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toX);
    gDocumentDirty = 0;
    const int16_t before = gEditorTimeOrigin;
    const POINT edge{before - 2, LaneMiddle(0)};
    Press(edge, {{int16_t((edge.x + c.toX) / 2), edge.y}, {c.toX, edge.y}});
    EXPECT_EQ(StoredDrumNameWidth(), c.expectedWidth);
    EXPECT_EQ(gEditorTimeOrigin, std::max<int16_t>(c.expectedWidth, kBaseTimeOrigin));
    EXPECT_EQ(gDocumentDirty != 0, c.expectedWidth != before);
  }
  EditorSlotAt(0)->laneKind = kLaneNotes;
  gCurrentSection->drumNameWidthLow = gCurrentSection->drumNameWidthHigh = 0;
}

// A press on a Drum Polyrhythms row's first cell drags its first accent
// period: a move more than 4 pixels above the cell's middle adds 2, one
// below takes 2 away (the pointer goes back to the middle after each),
// within 1..99.
TEST_F(EditorClicks, APolyrhythmCellDraggedStepsItsNumberWithinItsRange) {
  // Rows as high as a small font of 9 + 3 pixels makes them.
  const TbFontInfo keptFont = gSmallFontMeasures;
  gSmallFontMeasures = TbFontInfo{9, 3, 6, 0};
  DrumSet set{};
  for (const uint8_t p : {36, 38}) AddPitchToDrumSet(&set, p);
  SortDrumRowsByPitch(&set);
  const int32_t kFirstRow = 1;
  struct Case {
    uint8_t start;
    int16_t dy;  // from the cell's middle, every move
    uint8_t lowest, highest;  // where the value ends
  };
  const Case cases[] = {{3, -10, 5, 3 + 4 * 2}, {97, -10, 99, 99}, {4, 10, 1, 1}};
  constexpr int32_t kMoves = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.start));
    set.rowRecords[kFirstRow - 1][kPolyFirstAccentEvery] = c.start;
    Handle handle = 0;
    ASSERT_EQ(TbHandleFromBytes(&set, &handle, int32_t(sizeof set)), noErr);
    TrackAt(0)->drumSet = handle;
    EditorSlotAt(0)->laneKind = kLaneDrumPolyrhythms;
    gEditorTimeOrigin = DrumPolyHeaderWidth(TrackAt(0));
    const DrumRowLayout layout = DrumLaneLayout(TrackAt(0), kLaneDrumPolyrhythms);
    const Rect lane = EditorLaneRect(0);
    const Rect row = DrumRowRect(layout, kFirstRow, lane.top, lane.left, lane.right);
    const int16_t y = int16_t((row.top + row.bottom) / 2);
    int16_t left = -1;
    for (int16_t x = 0; x < lane.left && left < 0; ++x)
      if (DrumPolyCellAtPoint(0, Point{y, x}) == 0) left = x;
    ASSERT_GE(left, 0);
    const Rect cell = DrumPolyCellRect(row, left, 0);
    const POINT centre{(cell.left + cell.right + 1) / 2, (cell.top + cell.bottom + 1) / 2};
    // The pointer rests on the cell as the drag starts, then moves.
    std::vector<POINT> path = Resting(centre, 2);
    for (int32_t i = 0; i < kMoves; ++i) path.push_back(POINT{centre.x, centre.y + c.dy});
    Press(centre, path);
    const auto* after = static_cast<const DrumSet*>(TbHandleDeref(TrackAt(0)->drumSet));
    const uint8_t value = after->rowRecords[kFirstRow - 1][kPolyFirstAccentEvery];
    EXPECT_GE(value, c.lowest);
    EXPECT_LE(value, c.highest);
    if (value != 1 && value != 99) EXPECT_EQ((value - c.start) % 2, 0) << int(value);
    TbHandleDispose(TrackAt(0)->drumSet);
    TrackAt(0)->drumSet = 0;
  }
  EditorSlotAt(0)->laneKind = kLaneNotes;
  gEditorTimeOrigin = kOrigin;
  gSmallFontMeasures = keptFont;
}

TEST_F(EditorClicks, APressInALaneSelectsItsPaneAndShiftAddsOne) {
  struct Case {
    int16_t slot;
    uint16_t modifiers;
    uint32_t mask;             // of the three panes
    std::vector<bool> tracks;  // selected tracks 0 and 1
  };
  // Panes 1 and 2 show the same track: selecting one shows both selected.
  const Case cases[] = {
      {0, 0, 0b001, {true, false}},
      {1, 0, 0b110, {false, true}},
      {0, kModifierShift, 0b111, {true, true}},
      {2, 0, 0b110, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.modifiers);
    Click({kOrigin + 40, LaneMiddle(c.slot)}, c.modifiers);
    EXPECT_EQ(gTrackRowMask & 0b111, c.mask);
    EXPECT_EQ(gCurrentEditorTrackSlot, c.slot);
    for (int32_t n = 0; n < 2; ++n) EXPECT_EQ(IsSelectionBitSet(&gTrackSelection, n), c.tracks[size_t(n)]) << n;
  }
}

TEST_F(EditorClicks, ToolButtonsChooseTheToolAndItsSideEffects) {
  for (int16_t tool = 0; tool < int16_t(std::size(gEditorHeader.tools)); ++tool) {
    SCOPED_TRACE(tool);
    gNoteRangeLow = 60;
    gNoteRangeHigh = 72;
    Click(Centre(gEditorHeader.tools[tool]));
    EXPECT_EQ(gNoteFilterMode, tool);
    EXPECT_EQ(gEditorDrawVelocityStems != 0, tool == kToolVelocity);
    const bool keepsRange = tool == kToolStepEntry || tool == kToolForceps || tool == kToolVelocity;
    EXPECT_EQ(gNoteRangeLow, keepsRange ? 60 : kNoPitchRangeLow);
    EXPECT_EQ(gNoteRangeHigh, keepsRange ? 72 : kNoPitchRangeHigh);
  }
}

// In a data lane the palette chooses the data lane's own tool and leaves
// the note lanes' alone: the arrow and the pencil on their buttons, the two
// curves and the line on the forceps', velocity's and spray's buttons; the
// buttons without a data tool change nothing.
TEST_F(EditorClicks, ToolButtonsOverADataLaneChooseItsToolAndKeepTheNoteTool) {
  EditorSlotAt(0)->laneKind = kLaneController;
  gCurrentEditorTrackSlot = 0;
  SelectTool(kToolVelocity);
  gDataLaneTool = kDataToolPencil;
  const struct {
    int16_t button, dataTool;
  } cases[] = {{kToolArrow, kDataToolArrow},     {kToolForceps, kDataToolCurveSteep},
               {kToolStepEntry, kDataToolCurveSteep}, {kToolVelocity, kDataToolCurveFlat},
               {kToolBarMove, kDataToolCurveFlat},    {kToolSpray, kDataToolLine},
               {kToolCurve, kDataToolLine},           {kToolPencil, kDataToolPencil}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Click(Centre(gEditorHeader.tools[c.button]));
    EXPECT_EQ(gDataLaneTool, c.dataTool);
    EXPECT_EQ(gNoteFilterMode, kToolVelocity);
  }
  EditorSlotAt(0)->laneKind = kLaneNotes;
  Click(Centre(gEditorHeader.tools[kToolArrow]));
  EXPECT_EQ(gNoteFilterMode, kToolArrow);
  EXPECT_EQ(gDataLaneTool, kDataToolPencil);
}

TEST_F(EditorClicks, ZoomButtonsStepTheZoomAndShiftZoomsByOnePercentPerStepWhileHeld) {
  struct Case {
    int16_t button;
    uint16_t modifiers;
    int16_t levelStep, rowStep;
  };
  const Case cases[] = {
      {kZoomTimeIn, 0, -1, 0},
      {kZoomTimeOut, 0, 1, 0},
      {kZoomTimeOut, 0, 1, 0},
      {kZoomTimeIn, kModifierOption, 0, 1},  // Alt turns the time button into the rows'
      {kZoomRowsOut, 0, 0, -1},
  };
  const int16_t rowZoom = gEditorRowZoom;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.modifiers);
    const int16_t level = gEditorZoomLevel, rows = gEditorRowZoom;
    Click(Centre(gEditorHeader.zoom[c.button]), c.modifiers);
    EXPECT_EQ(gEditorZoomLevel, level + c.levelStep);
    EXPECT_EQ(gEditorRowZoom, rows + c.rowStep);
  }
  // Held with shift for a while: several steps of 1 percent each.
  const double before = gEditorPixelsPerClock;
  const int16_t level = gEditorZoomLevel;
  const POINT in = Centre(gEditorHeader.zoom[kZoomTimeIn]);
  Press(in, Resting(in, 15), kModifierShift);
  const double steps = std::log(gEditorPixelsPerClock / before) / std::log(1.0 + kFineZoomStep);
  EXPECT_GE(steps, 2.0 - 1e-6);
  EXPECT_NEAR(steps, std::round(steps), 1e-3);
  EXPECT_EQ(gEditorZoomLevel, level);
  gEditorRowZoom = rowZoom;
}

TEST_F(EditorClicks, ThePitchBendButtonBendsTheCurrentPanesNotesWhenLetGoInside) {
  SelectEditorTrackSlot(1);
  const bool before = SlotShowsBentNotes(1);
  const POINT button = Centre(gEditorHeader.pitchBendView);
  Press(button, {{button.x, kPanesTop + 30}});  // let go outside
  EXPECT_EQ(SlotShowsBentNotes(1), before);
  Click(button);
  EXPECT_EQ(SlotShowsBentNotes(1), !before);
  EXPECT_EQ(SlotShowsBentNotes(0), false);
  Click(button);
  EXPECT_EQ(SlotShowsBentNotes(1), before);
}

TEST_F(EditorClicks, DurationModifierBoxesToggleOneModifierOfTheNoteValue) {
  // The sixteenth's length in clocks from the meter, then what each
  // modifier makes of it.
  const float sixteenth = float(kSixteenth);
  struct Case {
    int index;  // "3", ".", "5", "7"
    uint16_t expectedSet;
    float expectedLength;
  };
  const Case cases[] = {
      {0, kSixteenthButton | kNoteValueTriplet, sixteenth * 2 / 3},
      {1, kSixteenthButton | kNoteValueDot, sixteenth * 3 / 2},  // the dot replaces the triplet
      {1, kSixteenthButton, sixteenth},                          // and goes again
      {2, kSixteenthButton | kNoteValueQuintuplet, sixteenth * 2 / 5},
      {3, kSixteenthButton | kNoteValueSeptuplet, sixteenth * 2 / 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Click(Centre(gEditorHeader.durationModifiers[c.index]));
    EXPECT_EQ(gNoteValueButtons, c.expectedSet);
    EXPECT_FLOAT_EQ(gStepNoteLength, c.expectedLength);
  }
}

// After a press on the header's velocity box the box takes typing: digits
// are the velocity (clamped into 0..127), a note name gives its note
// number, and the box then shows the name as it was spelt; Escape, a name
// without its octave or nothing typed keep the velocity. A later press
// applies what was typed before it acts.
TEST_F(EditorClicks, TheVelocityBoxTakesTypedDigitsOrANoteName) {
  constexpr uint8_t kBefore = 90;
  Str255 cSharp = {}, eFlat = {};
  FormatNoteName(cSharp, 61, kSpellSharp);
  FormatNoteName(eFlat, 63, kSpellFlat);
  const std::string sharpName(reinterpret_cast<const char*>(cSharp + 1), cSharp[0]),
      flatName(reinterpret_cast<const char*>(eFlat + 1), eFlat[0]);
  struct Case {
    std::string typed;
    uint8_t endKey;
    int16_t expected;
    std::string shown;  // the box's text afterwards; empty: not checked
  };
  const Case cases[] = {
      {"100", kCharReturn, 100, "100"},
      {"7", kCharTab, 7, "7"},
      {"200", kCharReturn, 127, "127"},
      {sharpName, kCharReturn, 61, sharpName},
      {flatName, kCharEnter, 63, flatName},
      {"64", kCharEscape, kBefore, ""},
      {"D#", kCharReturn, kBefore, ""},
      {"", kCharReturn, kBefore, ""},
  };
  const POINT box = Centre(gEditorHeader.velocity[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gStepVelocity = kBefore;
    Click(box);
    ASSERT_NE(gNumericEntry.flags & kNumericEntryOpen, 0u);
    for (char ch : c.typed) NumericEntryKey(uint8_t(ch));
    NumericEntryKey(c.endKey);
    EXPECT_EQ(gNumericEntry.flags, 0u);
    EXPECT_EQ(gStepVelocity, c.expected);
    if (!c.shown.empty()) EXPECT_EQ(std::string(reinterpret_cast<const char*>(gNumericEntry.text + 1), gNumericEntry.text[0]), c.shown);
  }
  // Typed, then a press on a tool button: the velocity is taken first.
  gStepVelocity = kBefore;
  Click(box);
  for (char ch : std::string("55")) NumericEntryKey(uint8_t(ch));
  Click(Centre(gEditorHeader.tools[kToolArrow]));
  EXPECT_EQ(gStepVelocity, 55);
  EXPECT_EQ(gNumericEntry.flags, 0u);
}

// A pane's measures box: on a track's pane the Tracks window's drag of the
// track's measures runs over the box with the pane's track current; on a
// mixer channel's pane the section's length is dragged in bars (a move more
// than 4 pixels up adds 2, one down takes 2 away), never below the bars its
// tracks and markers need, and the section then ends at that bar's start.
TEST_F(EditorClicks, TheMeasuresBoxDragsTheTracksOrTheSectionsBars) {
  gEditorWindows.DragTrackBars = RecordBarsDrag;
  gBarsDrag = BarsDragCall{};
  constexpr int16_t kPane = 1;
  Rect box{};
  ASSERT_TRUE(GetHeaderPartRect(kPane, kPaneMeasuresBox, &box));
  ASSERT_LT(box.left, box.right);
  PressHeaderPart(kPane, kPaneMeasuresBox);
  EXPECT_EQ(gBarsDrag.calls, 1);
  EXPECT_EQ(gBarsDrag.track, EditorSlotEntry(kPane).trackNumber);
  EXPECT_EQ(gBarsDrag.box.left, box.left);
  EXPECT_EQ(gBarsDrag.box.top, box.top);
  EXPECT_EQ(gBarsDrag.box.right, box.right);

  // The master's pane: the section from 6 bars.
  SetPaneLane(kPane, kSlotMaster, kLaneAudioVolume, 0);
  ASSERT_TRUE(GetHeaderPartRect(kPane, kPaneMeasuresBox, &box));
  const int32_t least = ComputeSectionLastBar(0);
  ASSERT_LT(least, 6);
  struct Case {
    int16_t dy;
    int32_t moves;
    int32_t lowest, highest;  // bars afterwards
  };
  const Case cases[] = {{-10, 4, 6 + 2, 6 + 4 * 2}, {10, 8, least, least}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    gCurrentSection->highestTick = BarToTicks(6);
    UpdateSectionEndBar();
    ASSERT_EQ(SectionLastBar(gCurrentSection), 6);
    gDocumentDirty = 0;
    const POINT at = Centre(box);
    // No second half of a double click with the press before.
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    std::vector<POINT> path = Resting(at, 2);
    for (int32_t i = 0; i < c.moves; ++i) path.push_back(POINT{at.x, at.y + c.dy});
    Press(at, path);
    const int32_t bars = SectionLastBar(gCurrentSection);
    EXPECT_GE(bars, c.lowest);
    EXPECT_LE(bars, c.highest);
    EXPECT_EQ(gCurrentSection->sectionLength, BarToTicks(bars));
    EXPECT_EQ(gDocumentDirty, 1);
    EXPECT_EQ(gBarsDrag.calls, 1);
  }
  SetPaneLane(kPane, kSlotTrack, kLaneNotes, 0);
}

// The status box shows its whole text in an alert; the watch over incoming
// time code tells a time code at 25 frames a second, where 30 are set, in
// another at its 256th pass, with the rates named.
TEST_F(EditorClicks, TheStatusBoxAndATimeCodeAtAnotherRateAreToldInAnAlert) {
  constexpr int32_t kAlertText = 4;
  std::vector<std::pair<int32_t, std::string>> shown;
  AnswerLiveDialogs([&](int32_t alert, HWND dialog) {
    shown.emplace_back(alert, DialogItemText(dialog, kAlertText));
    return int32_t(IDOK);
  });
  Click(Centre(gEditorHeader.status));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 520);
  EXPECT_EQ(shown[0].second, FormatStatusText(CurrentWarningFlags()));

  const uint16_t keptFormat = gSmpteFormat;
  const uint8_t keptSyncMode = gSyncMode.load();
  gSmpteFormat = 3;  // 30 frames
  gExternalSync.store(1);
  gSyncMode.store(kSyncMtc);
  gClockRunning.store(1);
  gMtcPosition.store(1000);
  gMtcFlags.store(kMtcFullTime);
  gMtcReceivedTime = SmpteTime{0x20, 0, 0, 0};  // rate code 1: 25 frames
  for (int pass = 1; pass <= 300; ++pass) {
    gMtcPosition.fetch_add(20);
    CheckTimeCodeLock();
    EXPECT_EQ(shown.size(), pass < 256 ? 1u : 2u) << pass;
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].first, 536);
  EXPECT_EQ(shown[1].second, "Incoming time code is 25 frames per second and Kestel is set to receive at 30.");
  EXPECT_EQ(gTransportRequest.load() & kTransportStop, 0u);
  StopAnsweringDialogs();
  gExternalSync.store(0);
  gClockRunning.store(0);
  gMtcPosition.store(0);
  gMtcFlags.store(0);
  CheckTimeCodeLock();  // the chase over
  gSyncMode.store(keptSyncMode);
  gSmpteFormat = keptFormat;
}

// The volume and pan boxes of the output the current track plays through:
// dragged up (a move more than 4 pixels above the box adds 2, one below
// takes 2 away; the pointer goes back to the box's middle after each) each new
// value goes to that output as the mixer sets it, within 0..127; a track
// that plays straight to a port has no such boxes.
TEST_F(EditorClicks, TheOutputBoxesDragTheVolumeAndPanOfTheTracksOutput) {
  MakeOutputs(3, 1);
  OnOutput(0, 2);
  SelectTrackNumber(0);
  gEditorWindows.SetOutputLevel = RecordOutputLevel;
  struct Case {
    const Rect* box;
    bool pan;
    uint8_t start;
    int16_t dy;
    int32_t lowest, highest;  // where the last call leaves the value
  };
  const Case cases[] = {{&gEditorHeader.outputVolume, false, 100, -10, 100 + 2, 100 + 4 * 2},
                        {&gEditorHeader.outputPan, true, 64, 10, 64 - 4 * 2, 64 - 2},
                        {&gEditorHeader.outputVolume, false, 125, -10, 127, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan ? "pan" : "volume");
    gOutputLevels.clear();
    gDocumentDirty = 0;
    OutputChannel* output = GetOutputRecord(2);
    output->volume = c.start;
    output->pan = c.start;
    TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
    const POINT at = Centre(*c.box);
    std::vector<POINT> path = Resting(at, 2);
    for (int i = 0; i < 4; ++i) path.push_back(POINT{at.x, at.y + c.dy});
    Press(at, path);
    ASSERT_FALSE(gOutputLevels.empty());
    for (const OutputLevelCall& call : gOutputLevels) {
      EXPECT_EQ(call.output, 2);
      EXPECT_EQ(call.pan, c.pan);
      EXPECT_GE(call.value, 0);
      EXPECT_LE(call.value, 127);
    }
    EXPECT_GE(gOutputLevels.back().value, c.lowest);
    EXPECT_LE(gOutputLevels.back().value, c.highest);
    EXPECT_EQ((gOutputLevels.back().value - c.start) % 2 == 0 || gOutputLevels.back().value == 127, true);
    EXPECT_EQ(gDocumentDirty, 1);
  }
  // Straight to a port: nothing.
  TrackAt(0)->playFlags &= uint8_t(~kTrackMultiOutput);
  gOutputLevels.clear();
  TimeAdvanceVirtual((uint64_t(GetDoubleClickTime()) + 1) * 1000);
  const POINT at = Centre(gEditorHeader.outputVolume);
  Press(at, {at, {at.x, at.y - 10}});
  EXPECT_TRUE(gOutputLevels.empty());
}

TEST_F(EditorClicks, StepEntryKeysChooseTheNoteValueItsModifiersAndTheTool) {
  // Lengths from the meter: a whole of four quarters halved per value.
  const auto valueLength = [](int bit) { return float(4 * kQuarter >> bit); };
  struct Case {
    uint8_t key;
    uint16_t modifiers;
    bool taken;
    uint16_t expectedSet;
    float expectedLength;
  };
  const Case cases[] = {
      {'8', 0, true, 0x08, valueLength(3)},
      {'3', 0, true, 0x08 | kNoteValueTriplet, valueLength(3) * 2 / 3},
      {'4', 0, true, 0x04 | kNoteValueTriplet, valueLength(2) * 2 / 3},  // the modifier stays
      {'3', 0, true, 0x04, valueLength(2)},
      {'6', kModifierShift, true, 0x14, valueLength(2) + valueLength(4)},  // added: a tied value
      {'.', 0, true, 0x14 | kNoteValueDot, (valueLength(2) + valueLength(4)) * 3 / 2},
      {'1', kModifierCommand, false, 0x14 | kNoteValueDot, (valueLength(2) + valueLength(4)) * 3 / 2},
      {'x', 0, false, 0x14 | kNoteValueDot, (valueLength(2) + valueLength(4)) * 3 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers);
    EXPECT_EQ(HandleStepEntryKey(c.key, c.modifiers), c.taken);
    EXPECT_EQ(gNoteValueButtons, c.expectedSet);
    EXPECT_FLOAT_EQ(gStepNoteLength, c.expectedLength);
  }
  const struct {
    uint8_t key;
    int16_t tool;
  } tools[] = {{'w', kToolPencil}, {'S', kToolStepEntry}, {'e', kToolVelocity}, {'Q', kToolArrow}};
  for (const auto& t : tools) {
    EXPECT_TRUE(HandleStepEntryKey(t.key, 0)) << t.key;
    EXPECT_EQ(gNoteFilterMode, t.tool) << t.key;
  }
  // A rest is taken only while step entry is the tool.
  EXPECT_FALSE(HandleStepEntryKey('r', 0));
}

TEST_F(EditorClicks, TheRulerSelectsWholeBarsOrBeats) {
  const auto inBar = [](int32_t bar) { return int16_t(XOf(BarStart(bar) + kBar / 3)); };
  struct Case {
    int32_t pressBar, dragBar;  // 0: no drag
    uint16_t modifiers;
    int32_t firstBar, endBar;
  };
  const Case cases[] = {
      {3, 0, 0, 3, 4},
      {2, 5, 0, 2, 6},
      {5, 2, 0, 2, 6},
      {4, 0, 0, 4, 5},
      // Shift moves the nearer end: bar 1 lies before the middle of 4..5.
      {1, 0, kModifierShift, 1, 5},
      {5, 0, kModifierShift, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pressBar << " " << c.dragBar << " " << c.modifiers);
    std::vector<POINT> through;
    if (c.dragBar != 0) through = {{inBar(c.dragBar), kRulerY}};
    Press({inBar(c.pressBar), kRulerY}, through, c.modifiers);
    EXPECT_EQ(gSelectionStartTick, BarStart(c.firstBar));
    EXPECT_EQ(gSelectionEndTick, BarStart(c.endBar));
  }
  // The same with a controller lane current.
  EditorSlotAt(0)->laneKind = kLaneController;
  SelectEditorTrackSlot(0);
  Click({inBar(2), kRulerY});
  EXPECT_EQ(gSelectionStartTick, BarStart(2));
  EXPECT_EQ(gSelectionEndTick, BarStart(3));
  EditorSlotAt(0)->laneKind = kLaneNotes;
  SelectEditorTrackSlot(0);
  // Zoomed in so far that a beat is 48 pixels: the ruler selects beats.
  constexpr int16_t kCloseLevel = 3;
  SetEditorZoom(kCloseLevel, 0.0);
  const int32_t beatStart = BarStart(2) + kQuarter;
  Click({int16_t(kOrigin + ((beatStart + 100 - gViewStartTick) >> kCloseLevel)), kRulerY});
  EXPECT_EQ(gSelectionStartTick, beatStart);
  EXPECT_EQ(gSelectionEndTick, beatStart + kQuarter);
  SetEditorZoom(kZoomLevel, 0.0);
}

TEST_F(EditorClicks, TheRubberBandSelectsTheNotesInsideItsRangeInTheSelectedPanes) {
  const uint8_t pitch = ShownPitch(3);
  std::vector<PaintedNote> notes;
  for (int k = 0; k < 8; ++k) notes.push_back({BarStart(1) + k * kQuarter + 8, pitch, 90, 48});
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), notes, std::vector<bool>(notes.size(), true)));
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(1), notes, std::vector<bool>(notes.size(), true)));
  const auto expectedIn = [&](int32_t start, int32_t end) {
    std::vector<int32_t> times;
    for (const PaintedNote& n : notes)
      if (n.time >= start && n.time < end) times.push_back(n.time);
    return times;
  };
  // Over empty rows of pane 0, from inside the second beat to inside the
  // sixth.
  const int16_t y = RowMiddle(0, ShownPitch(8));
  const int16_t x0 = XOf(BarStart(1) + kQuarter + 50), x1 = XOf(BarStart(1) + 5 * kQuarter + 30);
  const int32_t start = Snapped(TickAtX(x0), kSixteenth), end = Snapped(TickAtX(x1), kSixteenth);
  Press({x0, y}, {{int16_t((x0 + x1) / 2), y}, {x1, y}});
  EXPECT_EQ(gSelectionStartTick, start);
  EXPECT_EQ(gSelectionEndTick, end);
  EXPECT_EQ(SelectedTimes(0), expectedIn(start, end));
  EXPECT_EQ(SelectedTimes(1), expectedIn(0, kBar * 4));  // its pane was not selected
  EXPECT_EQ(gTrackRowMask & 0b111, 0b001u);

  // A shift-drag in pane 1 keeps pane 0 selected (pane 2, of the same
  // track, is not added); both tracks' notes in the new range are selected.
  const int16_t y1 = RowMiddle(1, ShownPitch(8));
  const int16_t x2 = XOf(BarStart(1) + 2 * kQuarter + 70), x3 = XOf(BarStart(1) + 7 * kQuarter + 20);
  const int32_t start2 = Snapped(TickAtX(x2), kSixteenth), end2 = Snapped(TickAtX(x3), kSixteenth);
  Press({x2, y1}, {{x3, y1}}, kModifierShift);
  EXPECT_EQ(gTrackRowMask & 0b111, 0b011u);
  EXPECT_EQ(SelectedTimes(0), expectedIn(start2, end2));
  EXPECT_EQ(SelectedTimes(1), expectedIn(start2, end2));
}

TEST_F(EditorClicks, ControlOrAltWithThePencilSelectsInsteadOfPaintingAndCommandMerges) {
  SelectTool(kToolPencil);
  const uint8_t high = ShownPitch(4), low = ShownPitch(9);
  const int16_t x0 = XOf(BarStart(2) + 100), x1 = XOf(BarStart(2) + kQuarter + 300);
  const int32_t start = Snapped(TickAtX(x0), kSixteenth), end = Snapped(TickAtX(x1), kSixteenth);
  // Control: the forceps, selecting the pitches between press and release.
  Press({x0, RowMiddle(0, low)}, {{x1, RowMiddle(0, high)}}, kModifierControl);
  EXPECT_TRUE(NotesOf(0).empty());
  EXPECT_EQ(gSelectionStartTick, start);
  EXPECT_EQ(gSelectionEndTick, end);
  EXPECT_EQ(gNoteRangeLow, low);
  EXPECT_EQ(gNoteRangeHigh, high);
  EXPECT_EQ(gNoteFilterMode, kToolPencil);
  // Alt: the arrow, which selects time alone.
  ResetPitchRange();
  const int16_t x2 = XOf(BarStart(3) + 50), x3 = XOf(BarStart(3) + kQuarter + 20);
  const int32_t start2 = Snapped(TickAtX(x2), kSixteenth), end2 = Snapped(TickAtX(x3), kSixteenth);
  Press({x2, RowMiddle(0, low)}, {{x3, RowMiddle(0, high)}}, kModifierOption);
  EXPECT_TRUE(NotesOf(0).empty());
  EXPECT_EQ(gSelectionStartTick, start2);
  EXPECT_EQ(gSelectionEndTick, end2);
  EXPECT_EQ(gNoteRangeLow, kNoPitchRangeLow);
  EXPECT_EQ(gNoteRangeHigh, kNoPitchRangeHigh);
  // Command with Alt: the range dragged is merged into the one before.
  Press({x0, RowMiddle(0, low)}, {{x1, RowMiddle(0, low)}}, kModifierOption | kModifierCommand);
  EXPECT_EQ(gSelectionStartTick, start);
  EXPECT_EQ(gSelectionEndTick, end2);
}

TEST_F(EditorClicks, TheSelectionDragScrollsWhileThePointerRestsRightOfTheLanes) {
  ASSERT_NO_FATAL_FAILURE(GiveTimeScrollBar());
  ASSERT_EQ(gViewStartTick, 1);
  const int16_t y = RowMiddle(0, ShownPitch(8));
  const int16_t x0 = kOrigin + 20;
  const int32_t start = Snapped(TickAtX(x0), kSixteenth);
  const int32_t lastShownTick = TickAtX(LanesRight() - 1);
  const POINT beyond{LanesRight() + 3, y};
  Press({x0, y}, Resting(beyond, 20));
  EXPECT_GT(gViewStartTick, 1);
  EXPECT_EQ(gSelectionStartTick, start);
  EXPECT_GT(gSelectionEndTick, lastShownTick);
  RemoveTimeScrollBar();
}

TEST_F(EditorClicks, AMarkerDraggedAlongTheStripMovesAsOneUndoStep) {
  ASSERT_TRUE(gCurrentSection->markerList != 0);
  const int32_t t0 = BarStart(2);
  ASSERT_EQ(AddMarker(reinterpret_cast<ConstStringPtr>("\x05Verse"), t0, kMarkerKindMarker, false, 0), noErr);
  const int16_t x0 = int16_t(XOf(t0) + 3);
  struct Case {
    int16_t grab;  // pixels into the label, apart enough to be no double click
    int16_t dx;
  };
  const Case cases[] = {{3, 37}, {10, -20}, {17, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    const int32_t expected = Snapped(t0 + c.dx * (1 << kZoomLevel), kSixteenth);
    const int16_t x = int16_t(XOf(t0) + c.grab);
    Press({x, kStripY}, {{int16_t(x + c.dx / 2), kStripY}, {int16_t(x + c.dx), kStripY}});
    ASSERT_EQ(GetMarkerCount(), 1);
    EXPECT_EQ(GetMarker(0)->time, expected);
    EXPECT_EQ(GetMarker(0)->flags & kMarkerHilited, 0);
    EXPECT_EQ(gCalls.markerEdits, 0);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(GetMarker(0)->time, t0);
  }
  // A press that does not move opens the marker's dialog; one on empty
  // strip the dialog for a new marker at the snapped time there.
  Click({x0, kStripY});
  EXPECT_EQ(gCalls.markerEdits, 1);
  EXPECT_EQ(gCalls.markerTime, t0);
  EXPECT_EQ(gCalls.markerIndex, 0);
  EXPECT_TRUE(gCalls.markerExisting);
  EXPECT_EQ(GetMarker(0)->time, t0);
  const int16_t empty = int16_t(XOf(BarStart(4)) + 13);
  Click({empty, kStripY});
  EXPECT_EQ(gCalls.markerEdits, 2);
  EXPECT_EQ(gCalls.markerTime, Snapped(TickAtX(empty), kSixteenth));
  EXPECT_FALSE(gCalls.markerExisting);
}

TEST_F(EditorClicks, TheMarkerFilterPopupOffersEachFilterWithTheOneInForceChecked) {
  const std::vector<std::string> texts = {"Show All Markers", "Show Only Selected Track Markers",
                                          "Show Only Lyric Markers", "Show Only Copyright Markers"};
  for (uint8_t filter = kMarkerFilterAll; filter <= kMarkerFilterCopyrights; ++filter) {
    gMarkerFilter = filter;
    const std::vector<PopupChoice> items = MarkerFilterItems();
    ASSERT_EQ(items.size(), texts.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].text, texts[i]);
      EXPECT_EQ(items[i].result, int16_t(i));
      EXPECT_EQ(items[i].checked, i == filter) << i;
    }
  }
  gMarkerFilter = kMarkerFilterAll;
}

TEST_F(EditorClicks, ADoubleClickOrAControlClickOnANoteOpensNoteEdit) {
  const PaintedNote note{BarStart(2) + kQuarter, ShownPitch(5), 90, 2 * kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {note}, {false}));
  const POINT at{int16_t(XOf(note.time) + 4), RowMiddle(0, note.pitch)};
  Click(at);
  EXPECT_EQ(gCalls.noteEdits, 0);
  Click(at);  // soon after, at the same place
  EXPECT_EQ(gCalls.noteEdits, 1);
  EXPECT_EQ(gCalls.noteTime, note.time);
  EXPECT_EQ(gCalls.notePitch, note.pitch);
  // A third press is a new first one.
  Click(at);
  EXPECT_EQ(gCalls.noteEdits, 1);
  Click(at, kModifierControl);
  EXPECT_EQ(gCalls.noteEdits, 2);
  const std::vector<PaintedNote> after = NotesOf(0);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].time, note.time);
  EXPECT_EQ(after[0].pitch, note.pitch);
  EXPECT_EQ(after[0].duration, note.duration);
}

int32_t gSprayDialogsRun = 0;
int32_t CountSprayDialog() {
  ++gSprayDialogsRun;
  return 0;
}

TEST_F(EditorClicks, ADoubleClickOnTheSprayToolButtonOpensItsSettings) {
  const DrumDialogHooks kept = gDrumDialogs;
  gDrumDialogs.RunSprayToolDialog = CountSprayDialog;
  gSprayDialogsRun = 0;
  const POINT spray = Centre(gEditorHeader.tools[kToolSpray]), pencil = Centre(gEditorHeader.tools[kToolPencil]);
  Click(pencil);
  Click(spray);  // chooses the tool
  EXPECT_EQ(gNoteFilterMode, kToolSpray);
  EXPECT_EQ(gSprayDialogsRun, 0);
  Click(spray);  // soon after, at the same place
  EXPECT_EQ(gSprayDialogsRun, 1);
  EXPECT_EQ(gNoteFilterMode, kToolSpray);
  // Another tool's double click opens nothing.
  Click(pencil);
  Click(pencil);
  EXPECT_EQ(gSprayDialogsRun, 1);
  gDrumDialogs = kept;
}

// A freeze leaves a track playing its rendering from its second audio slot
// (the render tests show it): until it is thawed the note tools refuse its
// notes, those that tell why showing "Frozen!" in the readout, and the
// status box warns while its note lane is current.
TEST_F(EditorClicks, AFrozenTracksNotesRefuseTheNoteToolsUntilItIsThawed) {
  const PaintedNote note{BarStart(2), ShownPitch(6), 80, uint16_t(kQuarter)};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {note}, {false}));
  TrackAt(0)->audioFlags |= kTrackAudioSecondSlot;
  const int16_t y = RowMiddle(0, note.pitch), yLower = RowMiddle(0, uint8_t(note.pitch - 2));
  const POINT onNote{XOf(note.time + kSixteenth), y};
  const int32_t emptyTick = BarStart(3) + kQuarter;
  const POINT empty{XOf(emptyTick), y};
  struct Case {
    const char* what;
    int16_t tool;
    POINT from;
    std::vector<POINT> through;
    uint16_t modifiers;
    bool tellsFrozen;
  };
  const Case cases[] = {
      {"pencil on empty lane", kToolPencil, empty, {}, 0, true},
      {"pencil dragged along", kToolPencil, empty, {{XOf(emptyTick + 2 * kQuarter), y}}, 0, true},
      {"pencil on the note", kToolPencil, onNote, {}, 0, true},
      {"velocity on the note", kToolVelocity, onNote, {{onNote.x, yLower}}, 0, true},
      {"spray", kToolSpray, empty, {{XOf(emptyTick + 3 * kQuarter), y}}, 0, true},
      {"step entry in the key column", kToolStepEntry, {kOrigin - 10, y}, {}, 0, true},
      {"arrow dragging the note", kToolArrow, onNote, {{XOf(note.time + kQuarter), yLower}}, 0, false},
      {"arrow copying the note", kToolArrow, onNote, {{XOf(note.time + kBar), y}}, kModifierOption, false},
      {"arrow toggling its selection", kToolArrow, onNote, {}, kModifierCommand, false},
      {"arrow opening Note Edit", kToolArrow, onNote, {}, kModifierControl, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectTool(c.tool);
    gEditorReadout = EditorReadout{};
    Press(c.from, c.through, c.modifiers);
    const std::vector<PaintedNote> after = NotesOf(0);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].time, note.time);
    EXPECT_EQ(after[0].pitch, note.pitch);
    EXPECT_EQ(after[0].velocity, note.velocity);
    EXPECT_EQ(after[0].duration, note.duration);
    EXPECT_TRUE(SelectedTimes(0).empty());
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(gCalls.noteEdits, 0);
    EXPECT_EQ(gEditorReadout.message, c.tellsFrozen ? "Frozen!" : "");
  }
  EXPECT_NE(FormatStatusText(CurrentWarningFlags()).find("Track frozen"), std::string::npos);

  // Thawed, the same pencil press paints.
  ASSERT_EQ(gCurrentTrack, TrackAt(0));
  UnfreezeTrack();
  EXPECT_EQ(TrackAt(0)->audioFlags & kTrackAudioSecondSlot, 0);
  SelectTool(kToolPencil);
  gEditorReadout = EditorReadout{};
  Press(empty, {});
  const std::vector<PaintedNote> painted = NotesOf(0);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[1].time, Snapped(TickAtX(empty.x), kSixteenth));
  EXPECT_EQ(painted[1].pitch, note.pitch);
  EXPECT_EQ(gEditorReadout.message, "");
  EXPECT_EQ(FormatStatusText(CurrentWarningFlags()).find("Track frozen"), std::string::npos);
}

}  // namespace
