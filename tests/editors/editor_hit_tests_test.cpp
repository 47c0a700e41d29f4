// What the graphic editor finds under the mouse, as one table: points on a
// note, at its end, on its velocity stalk, beside it, on the keyboard, on a
// pane's header row, on a drum pane's name edge and on the marker strip;
// the selection rectangle's highlight, which drawing twice takes away; the
// marker strip's filter. Geometry from the definitions: x = origin + (tick
// - view start) / 16 at zoom level 4; a pitch's row top lies (131 - pitch)
// x octave / 12 pixels (truncated) below the lane's top; a note is a
// semitone high; the stalk is 4 pixels wide round the note's left edge and
// 32 pixels tall above it. The help tags of such points name the part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/drum_lanes.h"
#include "editors/drum_poly_cells.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_help_tags.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_scrolling.h"
#include "editors/editor_follow.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_selection.h"
#include "editors/lane_kinds.h"
#include "editors/locate_views.h"
#include "editors/marker_strip.h"
#include "editors/pitch_grid.h"
#include "editors/scheme_drawing.h"
#include "editors/slot_header.h"
#include "midi/clock/transport_state.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/draw/fonts.h"
#include "platform/draw/rect.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

constexpr int16_t kPaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int16_t kDrumPane = 2;
struct TestNote {
  int32_t time;
  uint16_t duration;
  uint8_t pitch;
};
constexpr int32_t kBarClocks = 4 * 384;  // 4/4 at 384 clocks a quarter
constexpr TestNote kFirst{1 + 768, 384, 120}, kSecond{1 + 1536, 96, 124};

class EditorHitTests : public TrackSong, public EditorPanesWindow {
 protected:
  // The program's resources hold the default layout of a header row.
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "editor-hit-tests"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  static inline ResFileRef resources_ = -1;

  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    frame_ = OpenDialogFrame();
    ApplyZoomStep(0);
    // The header rows laid out for list rows of 15 pixels.
    gListRowHeight = 15;
    gListFontMeasures.descent = 3;
    gStyleRecordKind = 0;
    SetLaneHeaderRowHeight();
    LayoutEditorHeaderFields();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kPaneTracks));
    uint8_t state = 0;
    LockEditorTrackSlots(&state)[kDrumPane].laneKind = kLaneDrumStrikes;
    RestoreEditorTrackSlots(state);
    GiveNotes();
  }
  void TearDown() override {
    gMarkerFilter = kMarkerFilterAll;
    CloseEditor();
    CloseDialogFrame();
    TrackSong::TearDown();
  }

  // Track 0: the two notes with a controller between them.
  void GiveNotes() {
    std::vector<uint8_t> bytes;
    auto append = [&](const void* record, size_t size) {
      const auto* b = static_cast<const uint8_t*>(record);
      bytes.insert(bytes.end(), b, b + size);
    };
    for (const TestNote& n : {kFirst, kSecond}) {
      NoteEvent note{n.time, 0, kEventKindNote, n.pitch, 100, 64, 0, 0, kEventLongMarker, n.duration};
      append(&note, sizeof note);
      if (n.time == kFirst.time) {
        const uint8_t controller[kShortEventSize] = {0, 0, 0, 0, 0, kEventKindController, 7, 100};
        int32_t tick = kFirst.time + 400;
        bytes.insert(bytes.end(), controller, controller + kShortEventSize);
        std::memcpy(&bytes[bytes.size() - kShortEventSize], &tick, sizeof tick);
      }
    }
    ASSERT_TRUE(AttachTrackEvents(TrackAt(0), bytes));
  }

  static int16_t RowTop(int16_t slot, uint8_t pitch) {
    return int16_t(LaneTop(slot) + (131 - pitch) * gOctaveHeight / 12);
  }

  // A point of the pane's header row away from its parts (h -1 when none).
  static Point HeaderStripPoint(int16_t slot) {
    const int16_t rowY = int16_t(PaneTop(slot) + 5);
    for (int16_t x = int16_t(kWidth - 1); x >= 0; --x) {
      bool inPart = false;
      for (int16_t part = kPaneCloseBox; part <= kPanePluginBox; ++part) {
        Rect box;
        inPart = inPart || (GetHeaderPartRect(slot, part, &box) && TbPointInRect(Point{rowY, x}, &box));
      }
      if (!inPart) return Point{rowY, x};
    }
    return Point{rowY, -1};
  }

  HWND frame_ = 0;
};

enum class Ask { kLane, kLaneNotesOnly, kPane, kMarker };

TEST_F(EditorHitTests, EachPointGivesItsAnswer) {
  ASSERT_EQ(gOctaveHeight, 38);
  ASSERT_EQ(gSemitoneHeight, 3);
  ASSERT_EQ(AddMarker(PStringLiteral("Verse"), kSecond.time, kMarkerKindMarker, false, 0), noErr);
  const int16_t noteLeft = XOf(kFirst.time), noteRight = XOf(kFirst.time + kFirst.duration);
  const int16_t noteTop = RowTop(0, kFirst.pitch), noteBottom = int16_t(noteTop + gSemitoneHeight);
  const int16_t strip = MarkerStripRect().top;
  const int16_t labelWidth = TbTextWidth(GetMarkerLabel(0, GetMarker(0)));
  struct Case {
    const char* what;
    Ask ask;
    Point where;
    int16_t answer;
    int16_t slot;  // the pane found, for Ask::kPane
  };
  const Case cases[] = {
      {"the note's middle", Ask::kLane, {int16_t(noteTop + 1), int16_t(noteLeft + 10)}, kLaneHitNote, 0},
      {"the note's first column", Ask::kLane, {noteTop, noteLeft}, kLaneHitNote, 0},
      {"the note's last column, its end", Ask::kLane, {noteTop, int16_t(noteRight - 1)}, kLaneHitNote, 0},
      {"right of its end", Ask::kLane, {noteTop, noteRight}, kLaneHitNothing, 0},
      {"left of it", Ask::kLane, {noteTop, int16_t(noteLeft - 1)}, kLaneHitNothing, 0},
      {"its last row", Ask::kLane, {int16_t(noteBottom - 1), noteLeft}, kLaneHitNote, 0},
      {"under it", Ask::kLane, {noteBottom, int16_t(noteLeft + 3)}, kLaneHitNothing, 0},
      {"10 above its start: the stalk", Ask::kLane, {int16_t(noteTop - 10), noteLeft}, kLaneHitVelocityStalk, 0},
      {"32 above its start: the stalk's top", Ask::kLane, {int16_t(noteTop - 32), int16_t(noteLeft + 1)},
       kLaneHitVelocityStalk, 0},
      {"the stalk's left column", Ask::kLane, {int16_t(noteTop - 1), int16_t(noteLeft - 2)}, kLaneHitVelocityStalk, 0},
      {"right of the stalk", Ask::kLane, {int16_t(noteTop - 1), int16_t(noteLeft + 2)}, kLaneHitNothing, 0},
      {"the stalk unasked", Ask::kLaneNotesOnly, {int16_t(noteTop - 10), noteLeft}, kLaneHitNothing, 0},
      {"the second note", Ask::kLane, {int16_t(RowTop(0, kSecond.pitch) + 1), int16_t(XOf(kSecond.time) + 2)},
       kLaneHitNote, 0},
      {"the keyboard beside the note", Ask::kLane, {noteTop, int16_t(kOrigin - 10)}, kLaneHitNothing, 0},
      {"the keyboard: inside the pane", Ask::kPane, {noteTop, int16_t(kOrigin - 10)}, kPaneInside, 0},
      {"the lane: inside the pane", Ask::kPane, {noteTop, noteLeft}, kPaneInside, 0},
      {"pane 1's top boundary", Ask::kPane, {int16_t(PaneTop(1) + 1), 200}, kPaneInside, 1},
      {"the drum pane's name edge", Ask::kPane, {LaneMiddle(kDrumPane), int16_t(kOrigin - 2)}, kPaneDrumNameEdge,
       kDrumPane},
      {"left of the name edge", Ask::kPane, {LaneMiddle(kDrumPane), int16_t(kOrigin - 5)}, kPaneInside, kDrumPane},
      {"the note pane's edge is no drum edge", Ask::kPane, {LaneMiddle(0), int16_t(kOrigin - 2)}, kPaneInside, 0},
      {"under the panes", Ask::kPane, {int16_t(PaneTop(kPaneCount) + 2), 200}, kPaneNone, -1},
      {"the marker's label", Ask::kMarker, {int16_t(strip + 1), int16_t(XOf(kSecond.time) + labelWidth + 7)}, 0, 0},
      {"right of the label and its flag", Ask::kMarker, {int16_t(strip + 1), int16_t(XOf(kSecond.time) + labelWidth + 8)},
       -1, 0},
      {"left of the label", Ask::kMarker, {int16_t(strip + 1), int16_t(XOf(kSecond.time) - 1)}, -1, 0},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Each part of pane 1's header row at the middle of the rectangle it is
  // drawn in.
  static const char* const kPartNames[] = {"", "", "close box", "track popup", "view popup", "output popup", "record",
                                           "mute", "solo", "loop", "measures box", "zoom box", "plug-in box"};
  int32_t parts = 0;
  for (int16_t part = kPaneCloseBox; part <= kPanePluginBox; ++part) {
    Rect box;
    if (!GetHeaderPartRect(1, part, &box)) continue;
    ASSERT_FALSE(TbRectIsEmpty(&box)) << kPartNames[part];
    all.push_back({kPartNames[part], Ask::kPane,
                   {int16_t((box.top + box.bottom) / 2), int16_t((box.left + box.right) / 2)}, part, 1});
    ++parts;
  }
  EXPECT_GE(parts, 9) << "the parts of a track's header";
  // Where no part lies the row is the pane's selection strip.
  const Point strip1 = HeaderStripPoint(1);
  ASSERT_GE(strip1.h, 0);
  all.push_back({"pane 1's header row, away from its parts", Ask::kPane, strip1, kPaneHeaderStrip, 1});
  for (const Case& c : all) {
    gMousePoint = c.where;
    gCurrentEditorTrackSlot = 0;
    switch (c.ask) {
      case Ask::kLane:
      case Ask::kLaneNotesOnly: {
        const uint16_t mask = c.ask == Ask::kLane ? kHitNotes | kHitVelocityStalks : kHitNotes;
        gCurrentEvent = nullptr;
        int16_t value = 0;
        EXPECT_EQ(HitTestLaneEvents(mask, &value), c.answer) << c.what;
        if (c.answer != kLaneHitNothing) EXPECT_NE(gCurrentEvent, nullptr) << c.what;
        break;
      }
      case Ask::kPane: {
        int16_t slot = -1;
        EXPECT_EQ(HitTestEditorTracks(&slot), c.answer) << c.what;
        EXPECT_EQ(slot, c.slot) << c.what;
        break;
      }
      case Ask::kMarker: {
        int32_t index = -1;
        EXPECT_EQ(MarkerUnderMouse(c.where.h, &index), c.answer >= 0) << c.what;
        EXPECT_EQ(index, c.answer) << c.what;
        break;
      }
    }
  }
}

// The walk names the note it found: of two notes at the same place the one
// drawn last, later in the list.
TEST_F(EditorHitTests, TheNoteFoundIsTheCurrentEvent) {
  gMousePoint = {int16_t(RowTop(0, kSecond.pitch) + 1), int16_t(XOf(kSecond.time) + 1)};
  int16_t value = 0;
  ASSERT_EQ(HitTestLaneEvents(kHitNotes, &value), kLaneHitNote);
  EXPECT_EQ(+gCurrentEvent->time, kSecond.time);
  EXPECT_EQ(+reinterpret_cast<const NoteEvent*>(gCurrentEvent)->pitch, kSecond.pitch);
}

// With the lyric filter a copyright line is neither drawn nor hit; the
// lead marks of a selected track pass the selected-track filter only.
TEST_F(EditorHitTests, TheMarkerFilterChoosesTheKinds) {
  ASSERT_EQ(AddMarker(PStringLiteral("Words"), 1 + 384, kMarkerKindLyric, false, 0), noErr);
  ASSERT_EQ(AddMarker(PStringLiteral("(c) Us"), 1 + 1536, kMarkerKindCopyright, false, 0), noErr);
  gMarkerFilter = kMarkerFilterLyrics;
  int32_t index = -1;
  EXPECT_FALSE(MarkerUnderMouse(int16_t(XOf(1 + 1536) + 2), &index));
  EXPECT_TRUE(MarkerUnderMouse(int16_t(XOf(1 + 384) + 2), &index));
  EXPECT_EQ(index, 0);
  TbPortCurrentSet(editor_.port);
  const std::vector<uint32_t> before = Pixels();
  gMarkerFilter = kMarkerFilterLyrics;
  DrawMarkerStrip(-1);
  const std::vector<uint32_t> lyricsOnly = Pixels();
  // Nothing of the copyright line is drawn right of its time.
  const Rect stripRect = MarkerStripRect();
  const int16_t copyrightX = XOf(1 + 1536);
  ASSERT_LT(copyrightX + 40, stripRect.right);
  gMarkerFilter = kMarkerFilterCopyrights;
  DrawMarkerStrip(-1);
  const std::vector<uint32_t> copyrightsOnly = Pixels();
  bool differs = false;
  for (int16_t y = stripRect.top; y < stripRect.bottom; ++y)
    for (int16_t x = copyrightX; x < copyrightX + 40; ++x)
      differs = differs || lyricsOnly[y * kWidth + x] != copyrightsOnly[y * kWidth + x];
  EXPECT_TRUE(differs) << "the copyright label shows under its own filter";
  EXPECT_NE(lyricsOnly, before);

  Marker* lead = GetMarker(1);
  lead->kind = kMarkerKindLeadTrack;
  lead->forTrack = 1 + 1;  // track 1
  gMarkerFilter = kMarkerFilterSelectedTrackLeads;
  EXPECT_FALSE(MarkerPassesFilter(lead));
  SetTrackSelectedBit(1);
  EXPECT_TRUE(MarkerPassesFilter(lead));
  EXPECT_FALSE(MarkerPassesFilter(GetMarker(0)));
}

// The selection in the selected panes: highlighted, and the same drawing
// again gives every pixel back; a pitch range limits a note pane's
// rectangle to its rows; an empty selection is a line in colour 76.
TEST_F(EditorHitTests, TheSelectionHighlightTakesItselfAway) {
  gSelectionStartTick = kFirst.time;
  gSelectionEndTick = kSecond.time;
  gTrackRowMask = 0b101;
  TbPortCurrentSet(editor_.port);
  // The lanes in the selection's background colour, every third column
  // left as it was (as a note would be): the highlight swaps the
  // background and the highlight colour and leaves other colours alone.
  SetSchemeForeColor(27);
  for (int16_t slot = 0; slot < kPaneCount; ++slot)
    for (int16_t x = kOrigin; x < LanesRight(); ++x) {
      if (x % 3 == 0) continue;
      const Rect column{LaneTop(slot), x, PaneTop(int16_t(slot + 1)), int16_t(x + 1)};
      TbRectPaint(&column);
    }
  const std::vector<uint32_t> before = Pixels();
  DrawSelectionForSlots();
  const std::vector<uint32_t> drawn = Pixels();
  ASSERT_NE(drawn, before);
  const int16_t left = XOf(kFirst.time), right = XOf(kSecond.time);
  ASSERT_NE(left % 3, 0);
  ASSERT_NE((right - 1) % 3, 0);
  const int16_t y = LaneMiddle(0);
  // A pattern column inside stays; the header row above the lane stays.
  const int16_t kept = int16_t(left + 3 - left % 3);
  EXPECT_EQ(drawn[y * kWidth + kept], before[y * kWidth + kept]);
  EXPECT_EQ(drawn[(LaneTop(0) - 1) * kWidth + left], before[(LaneTop(0) - 1) * kWidth + left]);
  EXPECT_NE(drawn[y * kWidth + left], before[y * kWidth + left]);
  EXPECT_NE(drawn[y * kWidth + right - 1], before[y * kWidth + right - 1]);
  EXPECT_EQ(drawn[y * kWidth + right], before[y * kWidth + right]);
  EXPECT_EQ(drawn[y * kWidth + left - 1], before[y * kWidth + left - 1]);
  EXPECT_EQ(drawn[LaneMiddle(1) * kWidth + left], before[LaneMiddle(1) * kWidth + left]) << "pane 1 is not selected";
  EXPECT_NE(drawn[LaneMiddle(2) * kWidth + left], before[LaneMiddle(2) * kWidth + left]);
  EraseSelectionForSlots();
  EXPECT_EQ(Pixels(), before);

  // Pitches 118..122 in pane 0: from the high pitch's row top - 1 to the
  // low pitch's row top + a semitone.
  gNoteRangeLow = 118;
  gNoteRangeHigh = 122;
  gCurrentEditorTrackSlot = 0;
  EXPECT_EQ(GetSlotSelectionRect(), right);
  EXPECT_EQ(gScratchRect.top, RowTop(0, 122) - 1);
  EXPECT_EQ(gScratchRect.bottom, RowTop(0, 118) + gSemitoneHeight);
  EXPECT_EQ(gScratchRect.left, left);
  gNoteRangeLow = 0;
  gNoteRangeHigh = 127;

  gSelectionEndTick = gSelectionStartTick;
  gCurrentEditorTrackSlot = 0;
  GetSlotSelectionRect();
  EXPECT_EQ(gScratchRect.right - gScratchRect.left, 1);
  FillEmptySelection();
  const uint8_t* line = GetSchemeColorEntry(76);
  const uint32_t lineColour = 0xFF000000u | uint32_t(line[0]) << 16 | uint32_t(line[1]) << 8 | line[2];
  EXPECT_EQ(PixelAt(left, LaneMiddle(0)), lineColour);
  EXPECT_EQ(PixelAt(left, LaneMiddle(2)), lineColour);
  EXPECT_EQ(PixelAt(left + 1, LaneMiddle(0)), before[LaneMiddle(0) * kWidth + left + 1]);
  gTrackRowMask = 0;
}

// A rubber band dragged from one selection to a wider one shows what the
// wider selection drawn alone shows: the pixels both cover are swapped twice
// and stay. Dragged back to nothing, the lanes are as they were.
TEST_F(EditorHitTests, TheRubberBandChangesOnlyTheDifference) {
  gTrackRowMask = 0b011;
  TbPortCurrentSet(editor_.port);
  SetSchemeForeColor(27);
  for (int16_t slot = 0; slot < kPaneCount; ++slot) {
    const Rect lane{LaneTop(slot), kOrigin, PaneTop(int16_t(slot + 1)), LanesRight()};
    TbRectPaint(&lane);
  }
  const std::vector<uint32_t> before = Pixels();
  auto drawnAlone = [&](int32_t start, int32_t end) {
    gSelectionStartTick = start;
    gSelectionEndTick = end;
    DrawSelectionForSlots();
    std::vector<uint32_t> pixels = Pixels();
    EraseSelectionForSlots();
    EXPECT_EQ(Pixels(), before);
    return pixels;
  };
  const std::vector<uint32_t> narrow = drawnAlone(kFirst.time, kSecond.time);
  const std::vector<uint32_t> wide = drawnAlone(1 + 384, kSecond.time + 768);
  BeginRubberBand();
  gSelectionStartTick = kFirst.time;
  gSelectionEndTick = kSecond.time;
  UpdateRubberBand();
  EXPECT_EQ(Pixels(), narrow);
  gSelectionStartTick = 1 + 384;
  gSelectionEndTick = kSecond.time + 768;
  UpdateRubberBand();
  EXPECT_EQ(Pixels(), wide);
  gTrackRowMask = 0;
  UpdateRubberBand();
  EXPECT_EQ(Pixels(), before);
}

// Locating the editor to a time outside its view turns its page there;
// a time inside the view leaves the view where it is. Either way the song
// position is the time; a relocate does the same.
TEST_F(EditorHitTests, LocatingBringsTheEditorToTheTime) {
  constexpr int32_t kFar = 1 + 40 * 1536;  // bar 41
  gCurrentSection->sectionLength = kFar + 8 * 1536;
  gCurrentSection->lastBarLow = 48;
  gCurrentSection->lastBarHigh = 0;
  gEditors.SetEditorScrollRange(1000, 10);
  const int32_t viewEnd = EditorXToClocks(LanesRight(), false);
  ASSERT_GT(kFar, viewEnd);
  LocateViewsToTime(kSecond.time, kLocateGraphicEditor);
  EXPECT_EQ(gSongPosition.tick, kSecond.time);
  EXPECT_EQ(gViewStartTick, 1);
  LocateViewsToTime(kFar, kLocateGraphicEditor);
  EXPECT_EQ(gSongPosition.tick, kFar);
  EXPECT_GT(gViewStartTick, 1);
  EXPECT_LE(gViewStartTick, kFar);
  EXPECT_GE(EditorXToClocks(LanesRight(), false), kFar);
  // The transport's relocate: to the start of the song, or to the edit
  // selection's start, the editor coming along.
  LocateViewsForRelocate(1);
  EXPECT_EQ(gSongPosition.tick, 1);
  EXPECT_EQ(gViewStartTick, 1);
  gSelectionStartTick = kFar;
  LocateViewsForRelocate(0);
  EXPECT_EQ(gSongPosition.tick, kFar);
  EXPECT_GT(gViewStartTick, 1);
  EXPECT_LE(gViewStartTick, kFar);
  gSelectionStartTick = 1;
  gEditors.SetEditorScrollRange(0, 0);
}

}  // namespace

// The help tags name what a click would reach: inside a note lane the
// pitch and bar:beat:clock under the pointer (4/4 at 384 clocks a quarter,
// tick 1 the first bar's start), a pane's header parts by the list's
// pairs, the drum name edge and a marker's label by their own texts.
// The keys' scrolling: a page of the horizontal bar, one of its arrow
// steps, and a line of the current pane's own bar, each within its bar and
// each holding the view still against following for a while.
TEST_F(EditorHitTests, KeysScrollTheViewAndTheCurrentPane) {
  gCurrentSection->sectionLength = 1 + 200 * 1536;
  gCurrentSection->lastBarLow = 200;
  gCurrentSection->lastBarHigh = 0;
  constexpr int32_t kMaximum = 150, kPage = 12;
  gEditors.SetEditorScrollRange(kMaximum, kPage);
  gEditors.SetEditorScrollValue(kMaximum / 2);
  // The bar the page is read from.
  const HWND bar = CreateScrollBarControl(editor_.port, 1);
  ASSERT_NE(bar, HWND(0));
  editor_.control2 = bar;
  SetScrollBarMax(&editor_, 0, kAxisHorizontal, kMaximum);
  SetScrollBarPage(&editor_, 0, kAxisHorizontal, kPage);
  ASSERT_EQ(GetScrollBarPage(&editor_, 0, kAxisHorizontal), kPage);
  const int32_t step = EditorLineScrollStep();
  // The scrolls are stamped with the platform tick: a second in.
  constexpr uint64_t kSecondUs = 1000000;
  TimeUseVirtualClock(true);
  TimeAdvanceVirtual(kSecondUs);
  struct Case {
    const char* what;
    void (*scroll)(int32_t);
    int32_t direction, moved;
  };
  const Case cases[] = {
      {"a page right", ScrollEditorByPage, 1, kPage},     {"a page left", ScrollEditorByPage, -1, -kPage},
      {"a step right", ScrollEditorByStep, 1, step},      {"a step left", ScrollEditorByStep, -1, -step},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t before = gEditors.GetEditorScrollValue();
    const int32_t viewStart = gViewStartTick;
    gLastViewScrollTick = 0;
    c.scroll(c.direction);
    EXPECT_EQ(gEditors.GetEditorScrollValue(), before + c.moved);
    EXPECT_EQ(gViewStartTick > viewStart, c.direction > 0) << gViewStartTick << " from " << viewStart;
    EXPECT_EQ(gLastViewScrollTick, TbTicks());
    EXPECT_EQ(gCurrentSection->editorScroll, before + c.moved) << "the section keeps the scroll";
  }
  // At the start a page left stays there.
  gEditors.SetEditorScrollValue(0);
  ScrollEditorByPage(-1);
  EXPECT_EQ(gEditors.GetEditorScrollValue(), 0);

  // The current pane's rows: a line within 0..the bar's largest position.
  constexpr int32_t kRows = 40, kRowsPage = 10;
  const HWND paneBar = CreateScrollBarControl(editor_.port, 0);
  ASSERT_NE(paneBar, HWND(0));
  gEditorLaneWindows[1] = paneBar;
  gCurrentEditorTrackSlot = 1;
  SetScrollBarPage(&editor_, paneBar, kAxisVertical, kRowsPage);
  SetScrollBarMax(&editor_, paneBar, kAxisVertical, kRows - kRowsPage);
  const int32_t largest = GetScrollBarMax(&editor_, paneBar, kAxisVertical);
  struct LineCase {
    int32_t from, direction, to;
  };
  const LineCase lines[] = {{5, 1, 6}, {5, -1, 4}, {0, -1, 0}, {largest, 1, largest}};
  for (const LineCase& l : lines) {
    SCOPED_TRACE(testing::Message() << "line " << l.direction << " from " << l.from);
    SetScrollBarValue(&editor_, paneBar, kAxisVertical, l.from);
    ASSERT_EQ(GetScrollBarValue(&editor_, paneBar, kAxisVertical), l.from);
    ScrollCurrentPaneByLine(l.direction);
    EXPECT_EQ(GetScrollBarValue(&editor_, paneBar, kAxisVertical), l.to);
  }
  gEditorLaneWindows[1] = 0;
  gCurrentEditorTrackSlot = 0;
  editor_.control2 = 0;
  DestroyWindow(paneBar);
  DestroyWindow(bar);
  gEditors.SetEditorScrollRange(0, 0);
  TimeUseVirtualClock(false);
}

// The editor's own bars. The horizontal one moves the view with its value:
// in bars of 4/4 at 384 clocks a quarter, value v shows tick 1 + v x 1536
// at the time origin, so a note's x is origin + (time - that tick) / 16. A
// pane's bar moves its rows by one, by twelve (an octave) or to the thumb,
// within the bar; a bar that belongs to no pane moves nothing.
TEST_F(EditorHitTests, TheEditorsBarsMoveTheViewAndThePaneRows) {
  gCurrentSection->sectionLength = 1 + 200 * kBarClocks;
  gCurrentSection->lastBarLow = 200;
  gCurrentSection->lastBarHigh = 0;
  constexpr int32_t kMaximum = 150, kPage = 12, kStart = 40;
  const HWND bar = CreateScrollBarControl(editor_.port, 1);
  ASSERT_NE(bar, HWND(0));
  editor_.control2 = bar;
  gEditors.SetEditorScrollRange(kMaximum, kPage);
  SetScrollBarMax(&editor_, 0, kAxisHorizontal, kMaximum);
  SetScrollBarPage(&editor_, 0, kAxisHorizontal, kPage);
  ASSERT_EQ(GetScrollBarPage(&editor_, 0, kAxisHorizontal), kPage);
  gEditors.SetEditorScrollValue(kStart);
  SyncViewStartFromScroll();
  const int32_t step = EditorLineScrollStep();
  struct TimeCase {
    const char* what;
    int16_t part;
    int32_t thumb, value;
  };
  const TimeCase times[] = {
      {"an arrow right", kPartLineDown, 0, kStart + step},
      {"an arrow left", kPartLineUp, 0, kStart},
      {"a page right", kPartPageDown, 0, kStart + kPage},
      {"a page left", kPartPageUp, 0, kStart},
      {"the thumb", kPartThumb, 90, 90},
      {"the thumb past the end", kPartThumb, 1000, kMaximum},
      {"the thumb to the start", kPartThumb, 0, 0},
      {"a page left at the start", kPartPageUp, 0, 0},
  };
  for (const TimeCase& c : times) {
    SCOPED_TRACE(c.what);
    EditorHorizontalScroll(c.part, c.thumb);
    EXPECT_EQ(gEditors.GetEditorScrollValue(), c.value);
    const int32_t shown = 1 + c.value * kBarClocks;
    EXPECT_EQ(gViewStartTick, shown) << "the view moves with the bar";
    EXPECT_EQ(ClocksToEditorX(shown + 32 * 16, gViewStartTick), kOrigin + 32);
    EXPECT_EQ(gCurrentSection->editorScroll, c.value) << "the section keeps the scroll";
  }
  EXPECT_FALSE(EditorHorizontalScroll(kPartThumb, 0)) << "already there";

  constexpr int32_t kRows = 60, kRowsPage = 10;
  const HWND paneBar = CreateScrollBarControl(editor_.port, 0);
  const HWND strayBar = CreateScrollBarControl(editor_.port, 0);
  ASSERT_NE(paneBar, HWND(0));
  ASSERT_NE(strayBar, HWND(0));
  gEditorLaneWindows[1] = paneBar;
  for (const HWND b : {paneBar, strayBar}) {
    SetScrollBarPage(&editor_, b, kAxisVertical, kRowsPage);
    SetScrollBarMax(&editor_, b, kAxisVertical, kRows - kRowsPage);
  }
  const int32_t largest = GetScrollBarMax(&editor_, paneBar, kAxisVertical);
  struct RowCase {
    const char* what;
    int16_t part;
    int32_t from, thumb, to;
  };
  const RowCase rows[] = {
      {"an arrow down", kPartLineDown, 20, 0, 21},  {"an arrow up", kPartLineUp, 20, 0, 19},
      {"a page down", kPartPageDown, 20, 0, 32},    {"a page up", kPartPageUp, 20, 0, 8},
      {"a page up at the top", kPartPageUp, 5, 0, 0}, {"a page down at the end", kPartPageDown, largest - 3, 0, largest},
      {"the thumb", kPartThumb, 20, 33, 33},        {"the thumb past the end", kPartThumb, 20, 500, largest},
  };
  for (const RowCase& c : rows) {
    SCOPED_TRACE(c.what);
    SetScrollBarValue(&editor_, paneBar, kAxisVertical, c.from);
    SetScrollBarValue(&editor_, strayBar, kAxisVertical, c.from);
    EditorVerticalScroll(paneBar, c.part, c.thumb);
    EXPECT_EQ(NotePaneFirstRow(1), c.to);
    EditorVerticalScroll(strayBar, c.part, c.thumb);
    EXPECT_EQ(GetScrollBarValue(&editor_, strayBar, kAxisVertical), c.from) << "no pane's bar";
  }
  gEditorLaneWindows[1] = 0;
  editor_.control2 = 0;
  for (const HWND b : {paneBar, strayBar, bar}) DestroyWindow(b);
  gEditors.SetEditorScrollRange(0, 0);
}

// Dragging a pane's header row moves the boundary above it: the pane above
// ends where the mouse is let go and this one starts there, each keeping
// its header row, and the pane's bar follows its lane. The first pane has
// no boundary above it; a move of a pixel changes nothing.
TEST_F(EditorHitTests, DraggingAPanesHeaderMovesTheBoundaryAboveIt) {
  TimeUseVirtualClock(true);
  const HWND paneBar = CreateScrollBarControl(editor_.port, 0);
  ASSERT_NE(paneBar, HWND(0));
  gEditorLaneWindows[1] = paneBar;
  const auto Drag = [&](int16_t slot, int16_t by) {
    // A point of the pane's header row where it now lies.
    Point from = HeaderStripPoint(slot);
    from.v = int16_t(EditorSlotRect(slot).top + 5);
    uint32_t at = TimeMilliseconds() + 10;
    POINT p{from.h, from.v};
    ClientToScreen(editor_.window, &p);
    WinScriptMouseMove(at, p.x, p.y);
    WinScriptButton(at, WinButton::kLeft, true);
    WinScriptMouseMove(at += 20, p.x, p.y + by / 2);
    WinScriptMouseMove(at += 20, p.x, p.y + by);
    WinScriptButton(at + 20, WinButton::kLeft, false);
    MSG message{};
    while (GetMessage(&message, 0, 0, 0) && message.message != WM_LBUTTONDOWN) DispatchMessage(&message);
    gMousePoint = from;
    TbPortCurrentSet(editor_.port);
    return DragSlotHeight(slot);
  };
  struct Case {
    const char* what;
    int16_t slot, by;
    bool moved;
    int16_t top1;  // the second pane's top afterwards
  };
  const int16_t header = gLaneHeaderRowHeight;
  const Case cases[] = {
      {"down", 1, 20, true, int16_t(PaneTop(1) + 20)},
      {"back up", 1, -20, true, PaneTop(1)},
      {"a pixel", 1, 1, false, PaneTop(1)},
      {"up past the pane above", 1, -kPaneHeight, true, int16_t(PaneTop(0) + header)},
      {"down past its own lane", 1, 120, true, int16_t(PaneTop(2) - header)},
      {"the first pane", 0, 20, false, int16_t(PaneTop(2) - header)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int16_t topBefore = EditorSlotRect(1).top;
    EXPECT_EQ(Drag(c.slot, c.by), c.moved);
    EXPECT_EQ(EditorSlotRect(1).top, c.moved ? c.top1 : topBefore);
    EXPECT_EQ(EditorSlotRect(0).bottom, EditorSlotRect(1).top) << "the pane above ends there";
    EXPECT_EQ(EditorSlotRect(2).top, PaneTop(2)) << "the pane below stays";
    // The bar beside the lane, hidden when the lane has no height left.
    const Rect lane = EditorLaneRect(1);
    EXPECT_EQ(IsWindowVisible(paneBar), lane.bottom - lane.top > kSmallestLaneWithBar);
    RECT placed{};
    GetWindowRect(paneBar, &placed);
    POINT barTop{placed.left, placed.top};
    ScreenToClient(editor_.window, &barTop);
    if (IsWindowVisible(paneBar)) EXPECT_EQ(barTop.y, lane.top) << "the bar beside the lane";
  }
  gEditorLaneWindows[1] = 0;
  DestroyWindow(paneBar);
  WinInputReset();
  TimeUseVirtualClock(false);
}

// In a drum pane the tag begins with the row's drum and its pitch when
// the drum has a name; across a Drum Polyrhythms row's cells each tells
// what it is for, in the cells' order.
TEST_F(EditorHitTests, ADrumPanesTagsNameTheRowsDrumAndThePolyrhythmCells) {
  DrumSet set{};
  for (const uint8_t p : {36, 38}) AddPitchToDrumSet(&set, p);
  SortDrumRowsByPitch(&set);
  Handle handle = 0;
  ASSERT_EQ(TbHandleFromBytes(&set, &handle, int32_t(sizeof set)), noErr);
  TrackAt(1)->drumSet = handle;
  Str255 kick;
  PascalFromString("Kick", kick);
  const uint8_t index = AddCustomDrumName(handle, kick);
  ASSERT_NE(index, 0);
  static_cast<DrumSet*>(TbHandleDeref(handle))->nameIndex[36] = index;
  // Rows as high as a small font of 9 + 3 pixels makes them.
  const TbFontInfo keptFont = gSmallFontMeasures;
  gSmallFontMeasures = TbFontInfo{9, 3, 6, 0};
  const auto Text = [](ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); };

  for (const uint8_t kind : {kLaneDrumStrikes, kLaneDrumPolyrhythms}) {
    SCOPED_TRACE(int(kind));
    EditorSlotAt(kDrumPane)->laneKind = kind;
    const Rect lane = EditorLaneRect(kDrumPane);
    const DrumRowLayout layout = DrumLaneLayout(TrackAt(1), kind);
    const int16_t x = int16_t(XOf(kFirst.time) + 10);
    const int32_t tick = gViewStartTick + ((x - kOrigin) << kZoomLevel) - 1;
    char position[32];
    std::snprintf(position, sizeof position, "%d:%02d:%03d", tick / kBarClocks + 1, tick % kBarClocks / 384 + 1,
                  tick % 384);
    const struct {
      int32_t row;
      std::string title;
    } rows[] = {{1, "Kick;" + Text(FormatNoteName(nullptr, 36, 0)) + "," + position}, {2, position}};
    for (const auto& r : rows) {
      const Rect row = DrumRowRect(layout, r.row, lane.top, lane.left, lane.right);
      HelpTagRecord record;
      ASSERT_TRUE(GetEditorHelpTag(Point{int16_t((row.top + row.bottom) / 2), x}, &record));
      EXPECT_EQ(Text(record.title), r.title) << r.row;
    }
    // Along the header column of the first row, as wide as the pane asks:
    // the cells' tags in order.
    gEditorTimeOrigin = std::max<int16_t>(kOrigin, DrumPolyHeaderWidth(TrackAt(1)));
    const Rect row = DrumRowRect(layout, 1, lane.top, lane.left, lane.right);
    std::vector<std::string> cells;
    int32_t widthOfFirst = 0;
    for (int16_t cx = 0; cx < int16_t(gEditorTimeOrigin - 4); ++cx) {
      HelpTagRecord record;
      ASSERT_TRUE(GetEditorHelpTag(Point{int16_t((row.top + row.bottom) / 2), cx}, &record));
      const std::string title = Text(record.title);
      if (title.empty() || title.find(':') != std::string::npos) continue;  // a position: no cell
      if (cells.empty() || cells.back() != title) cells.push_back(title);
      if (title == PolyCellHelp(0)) ++widthOfFirst;
    }
    gEditorTimeOrigin = kOrigin;
    if (kind == kLaneDrumStrikes) {
      EXPECT_TRUE(cells.empty());
      continue;
    }
    std::vector<std::string> expected;
    for (int32_t cell = 0; cell < kDrumPolyCellCount; ++cell) expected.push_back(PolyCellHelp(cell));
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(expected.front(), "1st Accents Every");
    EXPECT_EQ(expected.back(), "Pulse");
    EXPECT_EQ(widthOfFirst, kDrumPolyNumberWidth - 1);
  }
  gSmallFontMeasures = keptFont;
  TbHandleDispose(handle);
  TrackAt(1)->drumSet = 0;
}

// The palette's buttons name their tools; while a data pane is current,
// the data lane's: both curves as the curve tool, the line, and nothing on
// the buttons that hold no data tool.
TEST_F(EditorHitTests, ThePalettesTagsNameTheToolsOfTheCurrentPane) {
  const auto Text = [](ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); };
  const EditorHeaderLayout kept = gEditorHeader;
  LayoutEditorHeader(0, 0, kWidth);
  const std::vector<std::string> noteTools = {"Arrow Tool",    "Pencil Tool",   "Step Entry Tool", "Forceps Tool",
                                              "Velocity Tool", "Bar Move Tool", "Spray Can Tool",  "Curve Tool"};
  const std::vector<std::string> dataTools = {"Arrow Tool", "Pencil Tool", "", "Curve Tool",
                                              "Curve Tool", "",            "Line Tool", ""};
  for (const uint8_t kind : {kLaneNotes, kLaneController}) {
    EditorSlotAt(0)->laneKind = kind;
    gCurrentEditorTrackSlot = 0;
    const std::vector<std::string>& expected = kind == kLaneNotes ? noteTools : dataTools;
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(testing::Message() << int(kind) << " button " << i);
      const Rect& button = gEditorHeader.tools[i];
      HelpTagRecord record;
      const bool tagged = GetEditorHelpTag(Point{int16_t(button.top + 1), int16_t(button.left + 1)}, &record);
      EXPECT_EQ(tagged, !expected[i].empty());
      if (tagged) EXPECT_EQ(Text(record.title), expected[i]);
    }
  }
  EditorSlotAt(0)->laneKind = kLaneNotes;
  gEditorHeader = kept;
}

TEST_F(EditorHitTests, HelpTagsNameThePartUnderThePointer) {
  ASSERT_EQ(AddMarker(PStringLiteral("Verse"), kSecond.time, kMarkerKindMarker, false, 0), noErr);
  const auto Text = [](ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); };
  const int16_t noteTop = RowTop(0, kFirst.pitch), x = int16_t(XOf(kFirst.time) + 10);
  const int32_t tick = gViewStartTick + ((x - kOrigin) << kZoomLevel) - 1;
  char position[32];
  std::snprintf(position, sizeof position, "%d:%02d:%03d", tick / (4 * 384) + 1, tick % (4 * 384) / 384 + 1,
                tick % 384);
  Rect mute{};
  ASSERT_TRUE(GetHeaderPartRect(1, kPaneMuteButton, &mute));
  struct Case {
    const char* what;
    Point where;
    std::string title;
  };
  std::vector<Case> cases = {
      {"a note lane", {int16_t(noteTop + 1), x}, Text(FormatNoteName(nullptr, kFirst.pitch, 0)) + "," + position},
      {"the first pane's header row", HeaderStripPoint(0), "Select"},
      {"another pane's header row", HeaderStripPoint(1), "Select, resize pane"},
      {"a mute button", {int16_t((mute.top + mute.bottom) / 2), int16_t((mute.left + mute.right) / 2)}, "Mute"},
      {"the drum name edge", {LaneMiddle(kDrumPane), int16_t(kOrigin - 2)}, "Resize drum name area"},
      {"a marker's label", {int16_t(MarkerStripRect().top + 1), int16_t(XOf(kSecond.time) + 2)}, "Verse"},
  };
  for (int16_t i = 0; i < kZoomButtons; ++i) {
    const Rect& zoom = gEditorHeader.zoom[i];
    if (TbRectIsEmpty(&zoom)) continue;
    cases.push_back({"a zoom button", {int16_t((zoom.top + zoom.bottom) / 2), int16_t((zoom.left + zoom.right) / 2)},
                     i < kZoomButtons / 2 ? "Zoom In" : "Zoom Out"});
  }
  // The status box in the header band, above the ruler.
  const Rect savedStatus = gEditorHeader.status;
  gEditorHeader.status = Rect{2, 300, int16_t(kHeaderHeight - 2), 400};
  const Rect& status = gEditorHeader.status;
  cases.push_back({"the status box", {int16_t((status.top + status.bottom) / 2), int16_t((status.left + status.right) / 2)},
                   "All Systems Go"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HelpTagRecord record;
    ASSERT_TRUE(GetEditorHelpTag(c.where, &record));
    EXPECT_EQ(Text(record.title), c.title);
    EXPECT_TRUE(TbPointInRect(c.where, &gScratchRect)) << "the tag's area holds the point";
  }
  gEditorHeader.status = savedStatus;
  HelpTagRecord record;
  EXPECT_FALSE(GetEditorHelpTag(Point{int16_t(PaneTop(kPaneCount) + 2), 200}, &record)) << "under the panes";
}
