// A note pane painted into a headless surface from a small three-track MIDI
// file: every note at the pixels its pitch and time give at three zooms,
// notes wholly left of the view left out and those reaching into it cut at
// the lane's left edge, very short notes two pixels wide, nothing painted
// right of the lane, the same pixels whether the paint starts from the
// remembered first event or from the list's start, bent notes following
// the channel's bend, a looped track's repeats in the ghost colour, a loop
// list's repeats as ghosts over the notes they cover, and
// the header column's piano keys at their rows.
#include "editors/note_lanes.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ui_hooks.h"
#include "docs/window_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_time_axis.h"
#include "editors/event_dialog_hooks.h"
#include "editors/editor_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/note_paint_cache.h"
#include "editors/pitch_grid.h"
#include "editors/pitch_keyboard.h"
#include "midi/files/smf_import.h"
#include "midi/ports/midi_settings.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "model/menu_switches.h"
#include "model/section_flags.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "tests/docs/document_test_song.h"
#include "tests/midi/event_rows.h"
#include "tests/midi/smf_file_builder.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"

namespace {

constexpr int16_t kWidth = 506, kHeight = 320;
constexpr int16_t kPaneTop = 20;
constexpr uint32_t kWhite = 0xFFFFFFFF;

struct SongNote {
  int32_t time, duration;
  int pitch, channel, velocity;
};

class NoteLanes : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    BuildSong();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    DrawSurfaceFill(port_->surface, kWhite);
    gScreenDepth = 32;
    savedOptionBits_ = gOptionBits;
    gOptionBits |= kOptionColorDrawing;
    gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
    auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
    table[1] = uint8_t(kSchemeColorCount);
    for (int n = 0; n < kSchemeColorCount; ++n) {  // entry n: (n, 7, 255 - n)
      table[2 + 4 * n] = uint8_t(n);
      table[3 + 4 * n] = 7;
      table[4 + 4 * n] = uint8_t(255 - n);
    }
    // Channel c's colour: (0x20 + 8c, 0x90, 0x40 + c), 16 bits a component.
    for (int c = 0; c < 16; ++c) {
      StoreField<uint16_t>(gSettingsBlock, size_t(6 * c), uint16_t((0x20 + 8 * c) << 8 | 0x55));
      StoreField<uint16_t>(gSettingsBlock, size_t(6 * c + 2), uint16_t(0x90 << 8 | 0x55));
      StoreField<uint16_t>(gSettingsBlock, size_t(6 * c + 4), uint16_t((0x40 + c) << 8 | 0x55));
    }
    gDisplayOptions = 0;
    gEditorDrawVelocityStems = 0;
    gNoteOutlines = false;
    ApplyZoomStep(0);
    gEditorTimeOrigin = 28;
    gEditorPanesEnd = kHeight;
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
    gEditorTrackSlotCount = 1;
    ForgetFirstVisibleEvents();
  }
  void TearDown() override {
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    gOptionBits = savedOptionBits_;
    TbHandleDispose(gSchemeColorTable);
    gSchemeColorTable = 0;
    TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    std::memset(gSettingsBlock, 0, sizeof gSettingsBlock);
    DocumentSong::TearDown();
  }

  // Imports three tracks of notes (96 clocks per quarter in the file, 384
  // in the song) and shows the track holding `pitch` in the pane.
  void ImportAndShow(const std::vector<SmfBytes>& chunks, int showPitch) {
    FileSpec spec = {};
    spec.name[0] = 8;
    std::memcpy(spec.name + 1, "Song.mid", 8);
    const SmfBytes file = SmfFileOf(1, 96, chunks);
    ASSERT_EQ(ImportStandardMidiFile(file.data(), int32_t(file.size()), false, nullptr, 0, &spec), noErr);
    for (int32_t n = 0; n < gCurrentSection->trackCount; ++n) {
      Track* t = TrackAt(n);
      for (const Row& r : Rows(t->eventList, 0, 0x7FFFFFFF))
        if (std::get<1>(r) >> 4 == 9 && std::get<2>(r) == showPitch) track_ = t;
    }
    ASSERT_NE(track_, nullptr);
    Slot().trackNumber = track_->number;
    Slot().laneKind = 0;
    Slot().slotKind = 0;
    Slot().laneTop = kPaneTop;
  }
  static EditorTrackSlot& Slot() { return static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots))[0]; }

  // The notes of the shown track as the song holds them.
  std::vector<SongNote> Notes() const {
    std::vector<SongNote> notes;
    for (const Row& r : Rows(track_->eventList, 0, 0x7FFFFFFF))
      if (std::get<1>(r) >> 4 == 9)
        notes.push_back({std::get<0>(r), std::get<4>(r), std::get<2>(r), std::get<1>(r) & 0x0F, std::get<3>(r)});
    return notes;
  }

  void Repaint() {
    DrawSurfaceFill(port_->surface, kWhite);
    PaintTrackEvents(0);
  }
  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(port_->surface, x, y); }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) all.push_back(PixelAt(x, y));
    return all;
  }
  static uint32_t ChannelPixel(int c) { return 0xFF000000u | uint32_t(0x20 + 8 * c) << 16 | 0x90u << 8 | uint32_t(0x40 + c); }
  static uint32_t GhostPixel() {
    const COLORREF ghost = GhostColour();
    return 0xFF000000u | uint32_t(GetRValue(ghost)) << 16 | uint32_t(GetGValue(ghost)) << 8 | GetBValue(ghost);
  }
  static uint32_t EntryPixel(int n) { return 0xFF000000u | uint32_t(n) << 16 | 7u << 8 | uint32_t(255 - n); }

  // The formulas: x of a tick at 2^-level pixels per clock from the origin;
  // a pitch's row a truncated twelfth of the octave per row below pitch 131
  // at the lane's top (the lane starts under the pane's header row).
  static int32_t XOf(int32_t tick, int level) { return 28 + ((tick - gViewStartTick) >> level); }
  static int32_t LaneTop() { return kPaneTop + gLaneHeaderRowHeight; }
  static int32_t RowTop(int pitch) { return LaneTop() + (131 - pitch) * gOctaveHeight / 12; }
  static int32_t LaneRight() { return EditorLanesRight(); }

  TbPort* port_ = nullptr;
  uint8_t savedOptionBits_ = 0;
  Track* track_ = nullptr;
};

// The conductor's chunk of a format 1 file: 120 BPM.
SmfBytes Conductor() { return SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk(); }

// Three tracks; the middle one's notes lie apart in time and pitch: 72 at
// tick 1 for 192 clocks, 64 at 385 for 768, 60 at 1537 for 4, 67 at 2689
// for 3840.
std::vector<SmfBytes> ThreeTracks() {
  return {Conductor(), SmfTrack().Event(0, {0x90, 48, 90}).Event(96, {0x80, 48, 0}).Chunk(),
          SmfTrack()
              .Event(0, {0x91, 72, 100})
              .Event(48, {0x81, 72, 0})       // a quarter's half at 96 clocks per quarter
              .Event(48, {0x92, 64, 80})
              .Event(192, {0x82, 64, 0})      // two quarters
              .Event(96, {0x91, 60, 70})
              .Event(1, {0x81, 60, 0})        // one file clock: 4 song clocks
              .Event(287, {0x93, 67, 110})
              .Event(960, {0x83, 67, 0})      // ten quarters
              .Chunk(),
          SmfTrack().Event(24, {0x95, 84, 60}).Event(24, {0x85, 84, 0}).Chunk()};
}

TEST_F(NoteLanes, NotesLieAtThePixelsOfTheirPitchAndTimeAtThreeZooms) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  const std::vector<SongNote> notes = Notes();
  ASSERT_EQ(notes.size(), 4u);
  struct Zoom {
    int level;
    int32_t viewStart;
  };
  for (const Zoom zoom : {Zoom{1, 1}, Zoom{3, 200}, Zoom{6, 1}}) {
    SetEditorZoom(int16_t(zoom.level), 0);
    gViewStartTick = zoom.viewStart;
    Repaint();
    for (const SongNote& n : notes) {
      const int32_t top = RowTop(n.pitch), bottom = top + gSemitoneHeight;
      int32_t left = XOf(n.time, zoom.level), right = XOf(n.time + n.duration, zoom.level);
      if (right - left < 2) right = left + 2;  // the narrowest note
      const int32_t shownLeft = std::max(left, 28), shownRight = std::min(right, LaneRight());
      SCOPED_TRACE(testing::Message() << "level " << zoom.level << " note " << n.pitch << " at " << n.time);
      if (shownRight <= shownLeft) continue;  // out of the view
      for (int32_t y : {top - 1, top, bottom - 1, bottom}) {
        const bool inside = y >= top && y < bottom;
        EXPECT_EQ(PixelAt(shownLeft, y), inside ? ChannelPixel(n.channel) : kWhite) << y;
        EXPECT_EQ(PixelAt(shownRight - 1, y), inside ? ChannelPixel(n.channel) : kWhite) << y;
      }
      if (shownRight < LaneRight()) EXPECT_EQ(PixelAt(shownRight, top), kWhite);
      if (left > 28) EXPECT_EQ(PixelAt(shownLeft - 1, top), kWhite);
    }
    // Nothing of another track, nothing past the lane.
    for (int32_t y = 0; y < kHeight; ++y) {
      ASSERT_EQ(PixelAt(LaneRight(), y), kWhite) << y;
      ASSERT_EQ(PixelAt(27, y), kWhite) << y;
    }
    EXPECT_EQ(PixelAt(XOf(1, zoom.level) + 1, RowTop(48) + 1), kWhite);
  }
}

TEST_F(NoteLanes, NotesLeftOfTheViewAreLeftOutOrCutAtTheLanesEdge) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  const std::vector<SongNote> notes = Notes();
  const SongNote half = notes[0];  // 72: ticks 1..193
  const SongNote tenQuarters = notes[3];
  SetEditorZoom(2, 0);
  gViewStartTick = half.time + half.duration + 1;  // the first note wholly left of the view
  Repaint();
  for (int32_t x = 28; x < LaneRight(); ++x) ASSERT_EQ(PixelAt(x, RowTop(72) + 1), kWhite) << x;
  gViewStartTick = tenQuarters.time + 400;  // the long note reaches into the view
  Repaint();
  EXPECT_EQ(PixelAt(28, RowTop(67)), ChannelPixel(tenQuarters.channel));
  EXPECT_EQ(PixelAt(27, RowTop(67)), kWhite);
  EXPECT_EQ(PixelAt(std::min(XOf(tenQuarters.time + tenQuarters.duration, 2), LaneRight()) - 1, RowTop(67)),
            ChannelPixel(3));
}

TEST_F(NoteLanes, TheRememberedFirstEventPaintsWhatAFullWalkPaints) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  SetEditorZoom(3, 0);
  // Right, further right, then left of where the walk first began: each
  // paint equals one that walks from the list's start.
  for (int32_t viewStart : {1, 900, 1400, 300, 2000, 1}) {
    gViewStartTick = viewStart;
    Repaint();
    const std::vector<uint32_t> remembered = Pixels();
    ForgetFirstVisibleEvents();
    Repaint();
    ASSERT_EQ(remembered, Pixels()) << viewStart;
  }
}

TEST_F(NoteLanes, VelocityStalksStandOnTheirNotes) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  gEditorDrawVelocityStems = 1;
  SetEditorZoom(3, 0);
  gViewStartTick = 1;
  Repaint();
  for (const SongNote& n : Notes()) {
    const int32_t x = XOf(n.time, 3), top = RowTop(n.pitch);
    const int32_t stalk = std::min(n.velocity / 4, 31);
    SCOPED_TRACE(n.pitch);
    EXPECT_EQ(PixelAt(x, top - stalk), ChannelPixel(n.channel));
    EXPECT_EQ(PixelAt(x, top - stalk - 1), kWhite);
    EXPECT_EQ(PixelAt(x + 1, top - 1), kWhite);
  }
}

TEST_F(NoteLanes, BentNotesFollowTheirChannelsBend) {
  // One note of two quarters on channel 1, bent fully up after a quarter.
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(
      {Conductor(), SmfTrack().Event(0, {0x90, 48, 90}).Event(96, {0x80, 48, 0}).Chunk(),
       SmfTrack().Event(0, {0x91, 70, 100}).Event(96, {0xE1, 0x7F, 0x7F}).Event(96, {0x81, 70, 0}).Chunk()},
      70));
  track_->bendRange = 2;
  gCurrentEditorTrackSlot = 0;
  TogglePitchBendDisplay();  // the Switches menu's item, for the current pane
  ASSERT_TRUE(IsPitchBendShown());
  SetEditorZoom(3, 0);
  gViewStartTick = 1;
  Repaint();
  const int32_t scale = (gOctaveHeight * 2 + 6) / 12;  // the bend range in pixels, rounded
  const int32_t top = RowTop(70), bendX = XOf(1 + 384, 3), endX = XOf(1 + 768, 3);
  // Before the bend the line fills the note's row, after it the row
  // `scale` pixels higher; it stops a pixel short of the note's end.
  for (int32_t y = top - scale - 1; y <= top + gSemitoneHeight; ++y) {
    const bool before = y >= top && y < top + gSemitoneHeight;
    const bool after = y >= top - scale && y < top - scale + gSemitoneHeight;
    EXPECT_EQ(PixelAt(28 + 5, y), before ? ChannelPixel(1) : kWhite) << y;
    EXPECT_EQ(PixelAt(bendX + 3, y), after ? ChannelPixel(1) : kWhite) << y;
    EXPECT_EQ(PixelAt(endX - 1, y), kWhite) << y;
  }
  EXPECT_EQ(PixelAt(endX - 2, top - scale), ChannelPixel(1));
  // Never in the tempo pane; switched off, the note is a block again.
  Slot().slotKind = kSlotTempo;
  EXPECT_FALSE(IsPitchBendShown());
  Slot().slotKind = kSlotTrack;
  TogglePitchBendDisplay();
  EXPECT_FALSE(IsPitchBendShown());
  Repaint();
  EXPECT_EQ(PixelAt(bendX + 3, top), ChannelPixel(1));
}

TEST_F(NoteLanes, ALoopedTracksRepeatsAreGhosts) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  track_->playFlags |= kTrackLoops;
  track_->endTick = 1537;  // a loop of 1536 clocks
  SetEditorZoom(3, 0);
  gViewStartTick = 4000;
  Repaint();
  // The repeat holding the view start begins at 3072, the next at 4608:
  // its note at 64 (tick 385 of the track) lies at 4608 + 385, in the
  // ghost colour.
  const uint32_t ghostPixel = GhostPixel();
  const SongNote second = Notes()[1];
  ASSERT_EQ(second.time, 385);
  EXPECT_EQ(PixelAt(XOf(4608 + 385, 3), RowTop(64)), ghostPixel);
  EXPECT_EQ(PixelAt(XOf(4608 + 385, 3) - 1, RowTop(64)), kWhite);
  // The first repeat's note is cut at the lane's left edge, a ghost too.
  EXPECT_EQ(PixelAt(28, RowTop(64)), ghostPixel);
}

// A track with a loop list: the loop over 385..1536 plays twice, so its
// second pass (from 1537 to 2688) repeats the note at 385 as a ghost at
// 385 + 1152, while the list's own note at 1537, which that repeat covers,
// does not play and is not shown; after the loop, from 2689, the track's
// own notes play again in their colours.
TEST_F(NoteLanes, ALoopListsRepeatsAreGhostsOverWhatTheyCover) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  constexpr int32_t kStart = 385, kEnd = 1537, kCount = 2, kLength = kEnd - kStart;
  track_->loopRecord = TbHandleNewZeroed(kLoopRecordHeaderSize + kLoopEntrySize);
  ASSERT_NE(track_->loopRecord, Handle(0));
  const LoopRecordView loops = ViewLoopRecord(track_->loopRecord);
  loops.header->count = 1;
  loops.entries[0].start = kStart;
  loops.entries[0].end = kEnd;
  loops.entries[0].count = kCount;
  ComputeLoopSpan(&loops.entries[0]);
  constexpr int kLevel = 3;
  SetEditorZoom(kLevel, 0);
  gViewStartTick = 1;
  Repaint();
  const uint32_t ghostPixel = GhostPixel();
  const std::vector<SongNote> notes = Notes();
  ASSERT_EQ(notes.size(), 4u);
  struct Case {
    const char* what;
    int32_t tick;
    int pitch;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"the first note, before the loop", notes[0].time, notes[0].pitch, ChannelPixel(notes[0].channel)},
      {"the loop's own pass", notes[1].time, notes[1].pitch, ChannelPixel(notes[1].channel)},
      {"its repeat", notes[1].time + kLength, notes[1].pitch, ghostPixel},
      {"the note the repeat covers", notes[2].time, notes[2].pitch, kWhite},
      {"the note after the loop", notes[3].time, notes[3].pitch, ChannelPixel(notes[3].channel)},
  };
  ASSERT_EQ(notes[2].time, kEnd);
  ASSERT_EQ(notes[3].time, kStart + kLength * kCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PixelAt(XOf(c.tick, kLevel), RowTop(c.pitch)), c.pixel);
  }
  TbHandleDispose(track_->loopRecord);
  track_->loopRecord = 0;
}

TEST_F(NoteLanes, TheHeaderKeysLieAtTheirRows) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  DrawLaneRowHeader(0);
  const int32_t laneBottom = kHeight;
  for (int pitch = 131; pitch >= 0 && RowTop(pitch) + 1 < laneBottom; --pitch) {
    const int32_t top = RowTop(pitch), bottom = LaneTop() + (132 - pitch) * gOctaveHeight / 12;
    const bool black = (0xAB5 >> (pitch % 12) & 1) == 0;
    SCOPED_TRACE(pitch);
    // Every key framed along its top (a neighbour's frame shares its
    // bottom line), its inside in the key's colour.
    EXPECT_EQ(PixelAt(10, top), EntryPixel(82));
    EXPECT_EQ(PixelAt(0, top + 1), EntryPixel(82));
    EXPECT_EQ(PixelAt(27, top + 1), EntryPixel(82));
    if (bottom - top > 2 && bottom < laneBottom) EXPECT_EQ(PixelAt(10, top + 1), EntryPixel(black ? 81 : 80));
  }
  EXPECT_EQ(PixelAt(28, LaneTop() + 1), kWhite);  // the lane is left alone
}

TEST_F(NoteLanes, SysExMarksShowWhileTheSettingsAskForThem) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(
      {Conductor(), SmfTrack().Event(0, {0x90, 72, 90}).Sysex(96, 0xF0, {0x43, 0x10, 0xF7}).Event(96, {0x80, 72, 0}).Chunk()},
      72));
  SetEditorZoom(3, 0);
  gViewStartTick = 1;
  const int32_t x = XOf(1 + 384, 3);
  Repaint();
  EXPECT_EQ(PixelAt(x, LaneTop() + 2), kWhite);
  gSettingsBlock[kSettingSysexDisplay] = 1;
  Repaint();
  // The box: 5 wide from 2 to 9 below the lane's top, framed in black, its
  // inside in the unselected selection colour (settings colour 0).
  EXPECT_EQ(PixelAt(x, LaneTop() + 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(x + 4, LaneTop() + 8), 0xFF000000u);
  EXPECT_EQ(PixelAt(x + 2, LaneTop() + 5), ChannelPixel(0));
  EXPECT_EQ(PixelAt(x + 5, LaneTop() + 5), kWhite);
  EXPECT_EQ(PixelAt(x, LaneTop() + 9), kWhite);
  EXPECT_EQ(PixelAt(x, LaneTop() + 1), kWhite);
  gSettingsBlock[kSettingSysexDisplay] = 0;
}

// A press on a shown SysEx mark opens that event's editor; beside the mark,
// or with the marks hidden, the press finds nothing there.
TEST_F(NoteLanes, APressOnASysExMarkOpensItsEditor) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(
      {Conductor(), SmfTrack().Event(0, {0x90, 72, 90}).Sysex(96, 0xF0, {0x43, 0x10, 0xF7}).Event(96, {0x80, 72, 0}).Chunk()},
      72));
  SetEditorZoom(3, 0);
  gViewStartTick = 1;
  gCurrentEditorTrackSlot = 0;
  const int32_t x = XOf(1 + 384, 3);
  static std::vector<int32_t> opened;
  opened.clear();
  const EventDialogHooks saved = gEventDialogs;
  gEventDialogs.RunSysExEditDialog = [](int32_t offset) {
    opened.push_back(offset);
    return int32_t(kItemOk);
  };
  struct Case {
    bool shown;
    int32_t h, v;
    int16_t answer;
  };
  const Case cases[] = {
      {true, x + 2, LaneTop() + 5, kLaneHitSysex},
      {true, x + 6, LaneTop() + 5, kLaneHitNothing},
      {true, x + 2, LaneTop() + 10, kLaneHitNothing},
      {false, x + 2, LaneTop() + 5, kLaneHitNothing},
  };
  for (const Case& c : cases) {
    gSettingsBlock[kSettingSysexDisplay] = c.shown ? 1 : 0;
    gMousePoint = {int16_t(c.v), int16_t(c.h)};
    int16_t value = 0;
    EXPECT_EQ(HitTestLaneEvents(kHitNotes | kHitSysexMarks, &value), c.answer) << c.h << "," << c.v;
  }
  gSettingsBlock[kSettingSysexDisplay] = 0;
  gEventDialogs = saved;
  ASSERT_EQ(opened.size(), 1u);
  const EventBlock block = EventBlockOf(track_->eventList);
  const auto* event = reinterpret_cast<const TrackEvent*>(block.start + opened[0]);
  EXPECT_EQ(event->status & 0xF0, kEventKindSysex);
  EXPECT_EQ(+event->time, 1 + 384);
}

// The whole pane: the lane and the header column in the ground colour,
// the keys in the header column, the notes over the background.
TEST_F(NoteLanes, ThePaneShowsKeysGroundAndNotesInThatOrder) {
  ASSERT_NO_FATAL_FAILURE(ImportAndShow(ThreeTracks(), 72));
  SetEditorZoom(3, 0);
  gViewStartTick = 1;
  DrawSurfaceFill(port_->surface, kWhite);
  PaintLaneContent(0);
  EXPECT_EQ(PixelAt(10, RowTop(131)), EntryPixel(82));  // a key's frame
  EXPECT_EQ(PixelAt(10, RowTop(72) + 1), EntryPixel(80));  // a white key
  EXPECT_EQ(PixelAt(XOf(1, 3) + 5, RowTop(72) + 1), ChannelPixel(1));
  EXPECT_EQ(PixelAt(LaneRight() - 1, RowTop(100) + 1), EntryPixel(kLaneGroundColor));  // the ground
  EXPECT_EQ(PixelAt(LaneRight(), RowTop(100) + 1), kWhite);
}

// The pitch grid's three kinds across a lane: octave lines at the top of
// each B's row with the black keys' bands shaded, alternate octaves tinted
// under their lines, and the white keys' bands filled but for E and B.
TEST_F(NoteLanes, ThePitchGridsKindsLieOnThePitchRows) {
  const Rect lane{40, 28, 300, 400};
  const int32_t axis = 40 - 17 * gOctaveHeight / 12;  // scrolled to row 17
  const int16_t topKey = TopKeyOfLane(17);
  auto rowTop = [&](int pitch) { return axis + (131 - pitch) * gOctaveHeight / 12; };
  auto rowInside = [&](int pitch) { return rowTop(pitch) + 1; };
  for (const uint8_t kind : {kPitchGridOctaves, kPitchGridOctaveBands, kPitchGridShaded}) {
    SCOPED_TRACE(int(kind));
    gSettingsBlock[kSettingGridKind] = kind;
    DrawSurfaceFill(port_->surface, kWhite);
    DrawPitchGridLines(lane, axis, topKey);
    for (int pitch = 107; pitch >= 48; --pitch) {
      const int pitchClass = pitch % 12;
      const bool black = (0xAB5 >> pitchClass & 1) == 0;
      const bool evenOctave = (pitch / 12) % 2 == 0;
      uint32_t inside = kWhite;
      if (kind == kPitchGridOctaves && black) inside = EntryPixel(25);
      if (kind == kPitchGridOctaveBands && evenOctave) inside = EntryPixel(25);
      if (kind == kPitchGridShaded && !black && pitchClass != 4 && pitchClass != 11) inside = EntryPixel(25);
      if (pitchClass == 11 && kind != kPitchGridShaded) {
        const uint32_t line = kind == kPitchGridOctaves || evenOctave ? EntryPixel(28) : EntryPixel(29);
        EXPECT_EQ(PixelAt(200, rowTop(pitch)), line) << pitch;
        EXPECT_EQ(PixelAt(399, rowTop(pitch)), line) << pitch;
        EXPECT_EQ(PixelAt(400, rowTop(pitch)), kWhite) << pitch;
      }
      EXPECT_EQ(PixelAt(200, rowInside(pitch)), inside) << pitch;
    }
    EXPECT_EQ(PixelAt(200, 39), kWhite);  // above the lane
  }
  gSettingsBlock[kSettingGridKind] = kPitchGridNone;
}

}  // namespace
