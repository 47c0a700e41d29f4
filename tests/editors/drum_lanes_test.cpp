// A General MIDI drum track from a small MIDI file painted in each drum
// lane kind into a headless surface: Drum Bars' bars over their beat, the
// velocity's share of a tall row's height; the header column's mute and
// solo cells, the set's name and the row under the pointer; the pointer's
// shape over the editor. The Drum Polyrhythms lane shows each row's accent
// periods, tuplet and pulse in cells before the drum's name, and the time
// origin makes room for them. The strikes' pictures are checked where the
// program's resources are converted as the program does
// (tests/app/drum_strike_pictures_test.cpp).
#include "editors/drum_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/transpose.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/window_layout.h"
#include "editors/drum_lanes.h"
#include "editors/drum_poly_cells.h"
#include "editors/drum_row_marking.h"
#include "editors/editor_clicks.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "midi/files/smf_import.h"
#include "midi/ports/midi_settings.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/loops.h"
#include "model/menu_switches.h"
#include "model/resolution.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/win/manager/window.h"
#include "tests/docs/document_test_song.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/smf_file_builder.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"
#include "ui/toolkit/cursors.h"
#include "ui/window_records.h"
#include "tests/editors/drum_lanes_fixture.h"

namespace {

TEST_F(DrumLanes, DrumBarsCoverTheirBeatAndATallRowShowsTheVelocity) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(3, 0);
  tallPitch_ = 36;
  Set()->pitchFlags[36] |= kDrumPitchTallRow;
  Paint(kLaneDrumBars);
  const int32_t beat = gCurrentSection->defaultClocksPerBeat;
  ASSERT_GT(beat, 0);
  for (const Strike& s : Strikes()) {
    if (s.pitch == 49) continue;
    SCOPED_TRACE(testing::Message() << "pitch " << s.pitch << " at " << s.time);
    const int32_t tick = s.time + 1;
    const int32_t snapped = 1 + (tick - 1 + beat / 2) / beat * beat;
    const int32_t left = XOf(snapped) + 1, right = XOf(snapped + beat);
    const int span = s.pitch == tallPitch_ ? 4 * kRowHeight : kRowHeight;
    const int32_t rowTop = RowTop(s.pitch, kRowHeight), rowBottom = rowTop + span;
    const int32_t barTop =
        s.pitch == tallPitch_ ? rowBottom - (span * s.velocity + 63) / 127 : rowTop + 1;
    const int step = StepOf(s.velocity);
    // The velocity part in the brighter colour, inside the frame.
    EXPECT_EQ(PixelAt((left + right) / 2, (barTop + rowBottom) / 2), StepPixel(step, kBrightening));
    // The frame of the step in the plain colour.
    EXPECT_EQ(PixelAt(left, rowBottom - 1), StepPixel(step));
    EXPECT_EQ(PixelAt(right - 1, rowTop + 1), StepPixel(step));
    if (s.pitch == tallPitch_ && barTop > rowTop + 2)
      EXPECT_EQ(PixelAt((left + right) / 2, rowTop + 2), kWhite);  // above a softer bar
  }
}

// A Drum Bars bar spans the beat of the meter in force at its note: after
// a change to eighth-note beats the kick's last bar is half as wide, its
// bar before the change keeps the quarter.
TEST_F(DrumLanes, ADrumBarSpansTheBeatOfTheMeterInForceAtItsNote) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  const int32_t beat = gCurrentSection->defaultClocksPerBeat;
  ASSERT_GT(beat, 1);
  const ConductorState kept = gConductorState;
  gConductorState.beatsPerBar = 6;
  gConductorState.clocksPerBeat = beat / 2;
  gConductorState.clocksPerBar = 6 * (beat / 2);
  const int32_t change = 2 * beat + 1;  // the third beat, before the kick's last note
  ASSERT_EQ(SetTimeSignatureAt(change), noErr);
  gConductorState = kept;
  EXPECT_EQ(GetDrumBarsStep(change - 1), beat);
  EXPECT_EQ(GetDrumBarsStep(change), beat / 2);
  Paint(kLaneDrumBars);
  struct Bar {
    int32_t tick, step;
    int velocity;
  };
  for (const Bar& b : {Bar{1, beat, 127}, Bar{961, beat / 2, 60}}) {
    SCOPED_TRACE(b.tick);
    const int32_t snapped = 1 + (b.tick - 1 + b.step / 2) / b.step * b.step;
    const int32_t right = XOf(snapped + b.step);
    const int32_t y = RowTop(36, kRowHeight) + kRowHeight / 2;
    EXPECT_EQ(PixelAt(right - 1, y), StepPixel(StepOf(b.velocity))) << "the frame's right edge";
    EXPECT_EQ(PixelAt(right + 1, y), kWhite);
  }
}

// In the raised style a tall Drum Bars row has a ground of its own where
// no bar covers it; the other rows, and the plain style, keep the lane's.
TEST_F(DrumLanes, InTheRaisedStyleATallDrumBarsRowHasAGroundOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  InstallDistinctSchemeColours();
  const TbFontInfo keptList = gListFontMeasures;
  gListFontMeasures = kSmallFont;
  Set()->pitchFlags[36] |= kDrumPitchTallRow;
  for (const bool raised : {true, false}) {
    SCOPED_TRACE(raised);
    gDrawFlags = raised ? kDrawFlagAltLayout : 0;
    Slot().laneKind = kLaneDrumBars;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintLaneContent(0);
    const DrumRowLayout layout = DrumLaneLayout(track_, kLaneDrumBars);
    const Rect lane = EditorLaneRect(0);
    const Rect tall = DrumRowRect(layout, 1, lane.top, lane.left, lane.right);
    const Rect plain = DrumRowRect(layout, 2, lane.top, lane.left, lane.right);
    ASSERT_EQ(tall.bottom - tall.top, 4 * (plain.bottom - plain.top));
    const int32_t x = XOf(700);  // between the kick's bars, off the beat lines
    EXPECT_EQ(PixelAt(x, tall.top + 2) == SchemeEntryPixel(65), raised);
    EXPECT_EQ(PixelAt(x, tall.bottom - 3) == SchemeEntryPixel(65), raised);
    EXPECT_NE(PixelAt(x, plain.top + 2), SchemeEntryPixel(65));
  }
  gDrawFlags = 0;
  gListFontMeasures = keptList;
  RemoveDistinctSchemeColours();
}

// A row the Drum Polyrhythms lane shows without settings (added since the
// lane was chosen) gets the defaults of its class before its cells show:
// step 1/1 and the accent period of a drum of no class, 4.
TEST_F(DrumLanes, APolyrhythmRowWithoutSettingsShowsItsDefaults) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  ASSERT_EQ(Set()->rowRecords[0][kPolyTupletDenominator], 0) << "a row never classified";
  Slot().laneKind = kLaneDrumPolyrhythms;
  DrawSurfaceFill(port_->surface, kWhite);
  PaintLaneContent(0);
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Set()->rowRecords[row - 1][kPolyTupletNumerator], 1);
    EXPECT_EQ(Set()->rowRecords[row - 1][kPolyTupletDenominator], 1);
  }
  // The rows have no drum names: no class, whose first accent period is 4.
  EXPECT_EQ(DrumPolyCellText(*Set(), 1, 0), "4");
  EXPECT_EQ(DrumPolyCellText(*Set(), 1, 4), "1");
}

// The header row above the rows names the set (in bold), in every drum
// lane: the row holds the name's ink beside what a set without a name
// leaves there.
TEST_F(DrumLanes, TheHeaderRowNamesTheSet) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  // The rows and their header column, drawn as the pane draws them.
  const auto draw = [this](uint8_t kind) {
    Slot().laneKind = kind;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintLaneContent(0);
  };
  const auto inked = [this](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kWidth; ++x) count += PixelAt(x, y) != kWhite;
    return count;
  };
  for (const uint8_t kind : {kLaneDrumStrikes, kLaneDrumBars, kLaneDrumPolyrhythms}) {
    SCOPED_TRACE(int(kind));
    const int height = kind == kLaneDrumPolyrhythms ? kRowHeight + 3 : kRowHeight;
    // The header row: one row height from the lane's top.
    Set()->name[0] = 0;
    draw(kind);
    const int blank = inked(LaneTop() + 1, LaneTop() + 1 + height);
    PascalFromString("Rock Kit", Set()->name);
    draw(kind);
    const int named = inked(LaneTop() + 1, LaneTop() + 1 + height);
    EXPECT_GT(named, blank + 20) << "the set's name";
    EXPECT_EQ(inked(LaneTop() + 1 + height, LaneTop() + 1 + 2 * height), [&] {
      Set()->name[0] = 0;
      draw(kind);
      return inked(LaneTop() + 1 + height, LaneTop() + 1 + 2 * height);
    }()) << "the first row is the same either way";
  }
}

// In row-selection mode the selected rows of a selected track show by
// their highlighted names; an unselected track's names stay plain.
TEST_F(DrumLanes, InRowSelectionModeASelectedTracksSelectedRowsShowByTheirNames) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  const auto draw = [this] {
    Slot().laneKind = kLaneDrumStrikes;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintLaneContent(0);
  };
  // The pixels of a row's band left of the events.
  const auto rowPixels = [this](int pitch) {
    std::vector<uint32_t> pixels;
    const int32_t top = RowTop(pitch, kRowHeight);
    for (int y = top; y < top + kRowHeight - 1; ++y)
      for (int x = 0; x < EditorLaneRect(0).left; ++x) pixels.push_back(PixelAt(x, y));
    return pixels;
  };
  draw();
  const std::vector<uint32_t> plainSnare = rowPixels(38), plainKick = rowPixels(36);
  Set()->flags |= kDrumSetRowSelectionMode;
  Set()->pitchFlags[38] |= kDrumPitchRowSelected;
  gTrackSelection = TrackSelection{};
  draw();
  EXPECT_EQ(rowPixels(38), plainSnare) << "the track is not selected";
  SetTrackSelectedBit(track_->number);
  ASSERT_TRUE(IsTrackSelected(track_));
  draw();
  EXPECT_NE(rowPixels(38), plainSnare) << "the selected row's name is highlighted";
  EXPECT_EQ(rowPixels(36), plainKick) << "a row not selected stays plain";
  Set()->flags &= uint8_t(~kDrumSetRowSelectionMode);
  draw();
  EXPECT_EQ(rowPixels(38), plainSnare) << "outside row-selection mode";
}

// A row's mute cell shows whether its notes are silent: muted, or left
// out while another row is soloed; the solo cell shows its own solo.
TEST_F(DrumLanes, TheMuteCellsShowEverySilentRow) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  InstallDistinctSchemeColours();
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint8_t>> flags;
    std::vector<int> silent;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"the snare muted", {{38, kDrumPitchMuted}}, {38}},
      {"the kick soloed", {{36, kDrumPitchSolo}}, {38, 42}},
      {"kick and hat soloed", {{36, kDrumPitchSolo}, {42, kDrumPitchSolo}}, {38}},
      {"the kick soloed and muted", {{36, kDrumPitchSolo | kDrumPitchMuted}}, {36, 38, 42}},
  };
  for (const uint8_t kind : {kLaneDrumStrikes, kLaneDrumBars}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " in lane " << int(kind));
      for (const int p : {36, 38, 42}) Set()->pitchFlags[p] = 0;
      for (const auto& [pitch, flags] : c.flags) Set()->pitchFlags[pitch] = flags;
      Paint(kind);
      DrawSurfaceFill(port_->surface, kWhite);
      PaintLaneContent(0);
      for (const int pitch : {36, 38, 42}) {
        const int32_t top = RowTop(pitch, kRowHeight);
        const Rect row{int16_t(top), 0, int16_t(top + kRowHeight), EditorLaneRect(0).left};
        const Rect mute = DrumMuteCellRect(row, kind), solo = DrumSoloCellRect(row, kind);
        const bool silent = std::find(c.silent.begin(), c.silent.end(), pitch) != c.silent.end();
        const bool soloed = (Set()->pitchFlags[pitch] & kDrumPitchSolo) != 0;
        EXPECT_EQ(PixelAt((mute.left + mute.right) / 2, (mute.top + mute.bottom) / 2) == SchemeEntryPixel(73), silent)
            << pitch;
        EXPECT_EQ(PixelAt((solo.left + solo.right) / 2, (solo.top + solo.bottom) / 2) == SchemeEntryPixel(73), soloed)
            << pitch;
        // The two cells lie apart, left of the name.
        EXPECT_LE(mute.right, solo.left);
      }
    }
  }
  RemoveDistinctSchemeColours();
}

// On a display of one bit plane the mute cell is an oval: a silent row's
// fills its middle and leaves the box's corners; a deeper display fills
// the box.
TEST_F(DrumLanes, AShallowDisplayShowsTheMuteCellAsAnOval) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  Set()->pitchFlags[38] = kDrumPitchMuted;
  for (const int16_t depth : {int16_t(1), int16_t(32)}) {
    SCOPED_TRACE(depth);
    gScreenDepth = depth;
    const TbRGBColor black{0, 0, 0};
    TbColorForeSet(&black);
    Paint(kLaneDrumStrikes);
    DrawSurfaceFill(port_->surface, kWhite);
    PaintLaneContent(0);
    const int32_t top = RowTop(38, kRowHeight);
    const Rect row{int16_t(top), 0, int16_t(top + kRowHeight), EditorLaneRect(0).left};
    const Rect mute = DrumMuteCellRect(row, kLaneDrumStrikes);
    EXPECT_NE(PixelAt((mute.left + mute.right) / 2, (mute.top + mute.bottom) / 2), kWhite);
    EXPECT_EQ(PixelAt(mute.left, mute.top) == kWhite, depth == 1) << "the corner";
    EXPECT_EQ(PixelAt(mute.right - 1, mute.bottom - 1) == kWhite, depth == 1);
  }
  gScreenDepth = 32;
}

// While the pointer moves over a selected track's drum pane the name of
// the row under it lies on scheme ground 17 and every other name on the
// lane's ground (80); above the rows, on a track not selected and once
// the pointer left, no row is marked.
TEST_F(DrumLanes, TheRowUnderThePointerIsMarkedOnASelectedTrack) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  InstallDistinctSchemeColours();
  gEditorTimeOrigin = 120;
  Paint(kLaneDrumStrikes);
  DrawSurfaceFill(port_->surface, kWhite);
  PaintLaneContent(0);
  // A pixel of a row's name ground, right of any name.
  const auto ground = [this](int pitch) { return PixelAt(EditorLaneRect(0).left - 2, RowTop(pitch, kRowHeight) + 1); };
  const auto middle = [this](int pitch) { return int16_t(RowTop(pitch, kRowHeight) + kRowHeight / 2); };
  const auto marked = [&](int markedPitch) {
    for (const int pitch : {36, 38, 42})
      EXPECT_EQ(ground(pitch), SchemeEntryPixel(pitch == markedPitch ? 17 : 80)) << pitch << " for " << markedPitch;
  };
  gTrackSelection = TrackSelection{};
  TrackDrumRowUnderMouse(middle(38));
  EXPECT_EQ(DrumRowUnderMouse().slot, -1) << "the track is not selected";
  SetTrackSelectedBit(track_->number);
  TrackDrumRowUnderMouse(middle(38));
  EXPECT_EQ(DrumRowUnderMouse().row, RowOf(38));
  marked(38);
  TrackDrumRowUnderMouse(middle(42));
  marked(42);
  TrackDrumRowUnderMouse(int16_t(LaneTop() + 2));  // the header row
  marked(-1);
  TrackDrumRowUnderMouse(middle(36));
  marked(36);
  ForgetDrumRowUnderMouse();
  marked(-1);
  EXPECT_EQ(DrumRowUnderMouse().slot, -1);
  gTrackSelection = TrackSelection{};
  RemoveDistinctSchemeColours();
}

// Over the graphic editor the pointer takes the current tool's cursor in
// a pane's events (the pencil's 502, shown as number 5; the bar-move
// tool's 506, number 17; the spray's 1053; the arrow for the others),
// the hand (9) with the copy modifier over a selected track inside the
// edit range, the arrow in the header column; moving over a drum pane
// marks the row under it; over another window the arrow, and no row
// stays marked.
TEST_F(DrumLanes, ThePointerTakesTheToolsShapeAndMarksTheDrumRowUnderIt) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  Paint(kLaneDrumStrikes);
  WindowRecord editor{};
  editor.port = port_;
  editor.window = CreateWindowEx(0, "Static", "Editor", WS_POPUP, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
  editor.kind = kKindGraphicEditor;
  WindowRecord* const keptEditor = gGraphicEditorWindow;
  gGraphicEditorWindow = &editor;
  const int16_t keptTool = gNoteFilterMode;
  const int32_t keptStart = gSelectionStartTick, keptEnd = gSelectionEndTick;
  SetTrackSelectedBit(track_->number);
  gSelectionStartTick = 1;
  gSelectionEndTick = 385;
  const auto choose = [&](int32_t x, int32_t y, uint16_t modifiers) {
    // The event record holds the pointer in screen coordinates; the
    // editor's window lies at the screen's corner.
    gEventRecord.where = Point{int16_t(y), int16_t(x)};
    gEventRecord.modifiers = modifiers;
    int16_t cursor = -1;
    EXPECT_TRUE(ChoosePointerShape(editor.window, &cursor));
    return cursor;
  };
  const int32_t y = RowTop(38, kRowHeight) + kRowHeight / 2;
  struct Case {
    int16_t tool;
    int16_t cursor;
  };
  for (const Case c : {Case{kToolArrow, 0}, Case{kToolPencil, 5}, Case{kToolBarMove, 17}, Case{kToolSpray, 1053},
                       Case{kToolVelocity, 0}}) {
    gNoteFilterMode = c.tool;
    EXPECT_EQ(choose(XOf(500), y, 0), c.cursor) << c.tool;
  }
  gNoteFilterMode = kToolPencil;
  EXPECT_EQ(choose(XOf(200), y, kModifierOption), kCursorHand) << "inside the edit range";
  EXPECT_EQ(choose(XOf(600), y, kModifierOption), 5) << "after it";
  EXPECT_EQ(choose(EditorLaneRect(0).left - 5, y, 0), kCursorArrow) << "the header column";
  EXPECT_EQ(DrumRowUnderMouse().row, RowOf(38));
  const HWND other = CreateWindowEx(0, "Static", "Other", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_FALSE(ChoosePointerShape(other, nullptr));
  EXPECT_EQ(DrumRowUnderMouse().slot, -1);
  DestroyWindow(other);
  DestroyWindow(editor.window);
  gGraphicEditorWindow = keptEditor;
  gNoteFilterMode = keptTool;
  gSelectionStartTick = keptStart;
  gSelectionEndTick = keptEnd;
  gTrackSelection = TrackSelection{};
}

TEST_F(DrumLanes, TheTransposeMovesNotesByTheRowsOfADrumPane) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  Track* const savedTrack = gCurrentTrack;
  const uint8_t savedKind = gLaneKind;
  gCurrentTrack = track_;
  struct Case {
    uint8_t kind;
    bool rows;
  };
  for (const Case c : {Case{kLaneDrumStrikes, true}, Case{kLaneDrumBars, true}, Case{kLaneNotes, false}}) {
    gLaneKind = c.kind;
    DrumRows rows{};
    ASSERT_EQ(CurrentTrackDrumRows(&rows), c.rows) << int(c.kind);
    if (!c.rows) continue;
    EXPECT_EQ(rows.count, 3);
    EXPECT_EQ(rows.pitchOfRow[1], 36);
    EXPECT_EQ(rows.pitchOfRow[3], 42);
    EXPECT_EQ(rows.rowOfPitch[38], 2);
    // A step of one moves each drum to the next row's pitch, the last row
    // wrapping to the first.
    BuildDrumRowMap(rows, 1);
    EXPECT_EQ(gTransposeMap[36], 38);
    EXPECT_EQ(gTransposeMap[38], 42);
    EXPECT_EQ(gTransposeMap[42], 36);
  }
  gLaneKind = savedKind;
  gCurrentTrack = savedTrack;
}

TEST_F(DrumLanes, APressOnAStrikeOrABarFindsItsNote) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  for (const uint8_t kind : {kLaneDrumStrikes, kLaneDrumBars}) {
    SCOPED_TRACE(int(kind));
    Slot().laneKind = kind;
    const int32_t beat = gCurrentSection->defaultClocksPerBeat;
    ASSERT_GT(beat, 0);
    for (const Strike& s : Strikes()) {
      // A strike's box, or the middle of the bar over the beat nearest it.
      const int32_t tick = s.time + 1, snapped = 1 + (tick - 1 + beat / 2) / beat * beat;
      const int32_t x = kind == kLaneDrumBars ? (XOf(snapped) + XOf(snapped + beat)) / 2 : XOf(tick) + 1;
      const int32_t y = RowTop(s.pitch == 49 ? 36 : s.pitch, kRowHeight) + kRowHeight / 2;
      const TrackEvent* hit = HitDrumStrike(0, Point{int16_t(y), int16_t(x)});
      if (s.pitch == 49) {  // no row: the kick's row at its time holds nothing
        EXPECT_EQ(hit, nullptr);
        continue;
      }
      ASSERT_NE(hit, nullptr) << s.pitch;
      // Copies: the records are packed.
      const uint8_t pitch = reinterpret_cast<const NoteEvent*>(hit)->pitch;
      const int32_t time = reinterpret_cast<const NoteEvent*>(hit)->time;
      EXPECT_EQ(pitch, s.pitch);
      if (kind == kLaneDrumStrikes) EXPECT_EQ(time, s.time + 1);
    }
    // The snare's row where it has no strike.
    EXPECT_EQ(HitDrumStrike(0, Point{int16_t(RowTop(38, kRowHeight) + 2), int16_t(XOf(1) + 1)}), nullptr);
  }
}

}  // namespace

namespace {

// The polyrhythm cells stand between the solo cell and the name, each
// number on the cells' ground, the pulse as its note length; the header
// column the lane asks for holds the cells and the widest name.
TEST_F(DrumLanes, ThePolyrhythmLaneShowsEachRowsCellsBeforeItsName) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  InstallDistinctSchemeColours();
  FillNoteLengths(4 * 384);
  uint8_t* record = Set()->rowRecords[1];  // the snare's row
  const uint8_t values[] = {3, 5, 7, 9, 2, 3};
  for (size_t i = 0; i < std::size(values); ++i) record[kDrumPolyCellBytes[i]] = values[i];
  const int32_t sixteenth = 13;  // the thirteenth length, 1-based
  record[kPolyPulseLength] = uint8_t(sixteenth);
  for (int32_t cell = 0; cell < kDrumPolyPulseCell; ++cell)
    EXPECT_EQ(DrumPolyCellText(*Set(), 2, cell), std::to_string(values[cell])) << cell;
  EXPECT_EQ(gNoteLengths[sixteenth - 1], 384 / 4);
  EXPECT_EQ(DrumPolyCellText(*Set(), 2, kDrumPolyPulseCell), "16");

  gEditorTimeOrigin = 200;
  Slot().laneKind = kLaneDrumPolyrhythms;
  DrawSurfaceFill(port_->surface, kWhite);
  const Rect lane = EditorLaneRect(0);
  DrawDrumRowHeaders(lane, track_, kLaneDrumPolyrhythms);
  const int height = kRowHeight + 3;
  const Rect row{int16_t(RowTop(38, height)), 0, int16_t(RowTop(38, height) + height), lane.right};
  int16_t left = -1;
  for (int16_t x = 0; x < lane.left && left < 0; ++x)
    if (PixelAt(x, row.top + 1) == SchemeEntryPixel(27)) left = x;
  ASSERT_GT(left, 0);
  // Each cell's top-left corner on the ground, the cells side by side.
  for (int32_t cell = 0; cell < kDrumPolyCellCount; ++cell) {
    const Rect r = DrumPolyCellRect(row, left, cell);
    EXPECT_EQ(r.left, left + cell * kDrumPolyNumberWidth);
    EXPECT_EQ(PixelAt(r.left, r.top + 1), SchemeEntryPixel(27)) << cell;
    EXPECT_EQ(DrumPolyCellAt(row, left, Point{int16_t(r.top + 1), int16_t(r.left + 1)}), cell);
  }
  // Nothing of the name within the cells.
  const Rect cells{row.top, left, row.bottom, int16_t(left + kDrumPolyCellsWidth)};
  for (int16_t x = cells.left; x < cells.right; ++x)
    for (int16_t y = cells.top; y < cells.bottom; ++y) EXPECT_NE(PixelAt(x, y), SchemeEntryPixel(78)) << x << "," << y;

  // The header column: the cells, then room for the widest name (at
  // least 60 pixels) and a margin.
  int16_t widest = 60;
  for (const uint8_t pitch : {36, 38, 42}) {
    Str255 name;
    GetDrumRowName(track_->drumSet, pitch, name);
    widest = std::max(widest, TbTextWidth(name));
  }
  const int16_t width = DrumPolyHeaderWidth(track_);
  EXPECT_GE(width, left + kDrumPolyCellsWidth + widest);
  EXPECT_LE(width, left + kDrumPolyCellsWidth + widest + 8);
  Slot().slotKind = kSlotTrack;
  gEditorTimeOrigin = 0;
  ComputeEditorTimeOrigin();
  EXPECT_EQ(gEditorTimeOrigin, width);
  RemoveDistinctSchemeColours();
}

}  // namespace
