// A General MIDI drum track from a small MIDI file painted in each drum
// lane kind into a headless surface: every strike on its drum's row at the
// x of its time, coloured by its velocity step (Drum Strikes, Drum
// Polyrhythms), or as a bar over its beat (Drum Bars), the velocity's
// share of a tall row's height; a note whose pitch has no row is not
// drawn. KESTEL_PICTURES_DIR names a folder to keep a picture of the whole
// pane in (the README's picture in screenshots/ is made so). The Drum
// Polyrhythms lane shows each row's accent periods, tuplet and pulse in
// cells before the drum's name, and the time origin makes room for them.
#include "editors/drum_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docs/window_layout.h"
#include "commands/transpose.h"
#include "editors/drum_poly_cells.h"
#include "editors/editor_panes.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "midi/files/smf_import.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "core/pascal_strings.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/menu_switches.h"
#include "model/resolution.h"
#include "model/time_ruler.h"
#include "platform/draw/text.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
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

namespace {

constexpr int16_t kWidth = 506, kHeight = 320;
constexpr int16_t kPaneTop = 20, kTimeOrigin = 28;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr TbFontInfo kSmallFont = {9, 3, 6, 0};
constexpr int kRowHeight = 12;  // the small font's ascent and descent

// The velocity colours by step, 16 bits a component, and a bar's
// brightening.
constexpr uint16_t kStepColors[6][3] = {{0xFFFF, 0x4000, 0x4000}, {0xFFFF, 0, 0}, {0xBBBB, 0, 0},
                                        {0x7777, 0, 0},           {0x3333, 0, 0}, {0, 0, 0}};
constexpr int kBrightening = 6000;

uint32_t Pixel(uint16_t r, uint16_t g, uint16_t b) { return 0xFF000000u | (r >> 8) << 16 | (g >> 8) << 8 | (b >> 8); }
uint32_t StepPixel(int step, int add = 0) {
  auto c = [&](int i) { return uint16_t(std::min(kStepColors[step][i] + add, 0xFFFF)); };
  return Pixel(c(0), c(1), c(2));
}
int StepOf(int velocity) {
  int step = 0;
  for (int threshold : {122, 100, 78, 56, 34}) step += threshold > velocity ? 1 : 0;
  return step;
}

struct Strike {
  int32_t time;
  int pitch, velocity;
};

class DrumLanes : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    BuildSong();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    savedOptionBits_ = gOptionBits;
    gOptionBits |= kOptionColorDrawing;
    gScreenDepth = 32;
    savedFont_ = gSmallFontMeasures;
    gSmallFontMeasures = kSmallFont;
    gDrawFlags = 0;
    ApplyZoomStep(0);
    gEditorTimeOrigin = kTimeOrigin;
    gEditorPanesEnd = kHeight;
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
    gEditorTrackSlotCount = 1;
  }
  void TearDown() override {
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    gOptionBits = savedOptionBits_;
    gSmallFontMeasures = savedFont_;
    TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = 0;
    gEditorTrackSlotCount = 0;
    if (track_ != nullptr && track_->drumSet != 0) TbHandleDispose(track_->drumSet);
    if (track_ != nullptr) track_->drumSet = 0;
    DocumentSong::TearDown();
  }

  // A drum track on channel 10 from a file at 96 clocks per quarter (384
  // in the song); the set has a row for 36, 38 and 42, not for 49, which
  // gets the fourth row when the strikes are first drawn.
  void ImportDrums() {
    FileSpec spec = {};
    spec.name[0] = 9;
    std::memcpy(spec.name + 1, "Drums.mid", 9);
    SmfTrack drums;
    int32_t at = 0;
    for (const Strike& s : Strikes()) {
      drums.Event(s.time / 4 - at, {0x99, uint8_t(s.pitch), uint8_t(s.velocity)}).Event(12, {0x89, uint8_t(s.pitch), 0});
      at = s.time / 4 + 12;
    }
    const SmfBytes file = SmfFileOf(1, 96, {SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Chunk(), drums.Chunk()});
    ASSERT_EQ(ImportStandardMidiFile(file.data(), int32_t(file.size()), false, nullptr, 0, &spec), noErr);
    track_ = nullptr;
    for (int32_t n = 0; n < gCurrentSection->trackCount; ++n)
      for (const Row& r : Rows(TrackAt(n)->eventList, 0, 0x7FFFFFFF))
        if (std::get<1>(r) == 0x99) track_ = TrackAt(n);
    ASSERT_NE(track_, nullptr);
    DrumSet set{};
    const uint8_t thresholds[] = {122, 100, 78, 56, 34};
    std::copy(std::begin(thresholds), std::end(thresholds), set.strikeThresholds);
    for (const uint8_t p : {42, 36, 38}) AddPitchToDrumSet(&set, p);
    SortDrumRowsByPitch(&set);
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(&set, &h, int32_t(sizeof set)), noErr);
    track_->drumSet = h;
    Slot().trackNumber = track_->number;
    Slot().slotKind = 0;
    Slot().laneTop = kPaneTop;
  }
  static std::vector<Strike> Strikes() {
    return {{0, 36, 127}, {192, 42, 90}, {384, 38, 121}, {576, 42, 33}, {768, 49, 100}, {960, 36, 60}};
  }
  static EditorTrackSlot& Slot() { return static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots))[0]; }
  DrumSet* Set() { return static_cast<DrumSet*>(TbHandleDeref(track_->drumSet)); }

  void Paint(uint8_t kind) {
    Slot().laneKind = kind;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintTrackEvents(0);
  }
  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(port_->surface, x, y); }

  // The formulas: x of a tick at one pixel per clock shifted by the zoom
  // level from the origin; rows below the lane's top, a header row above
  // them; the row of pitch p is its place among 36, 38, 42.
  static int32_t XOf(int32_t tick) { return gEditorTimeOrigin + ((tick - gViewStartTick) >> gEditorZoomLevel); }
  static int32_t LaneTop() { return EditorLaneRect(0).top; }
  static int RowOf(int pitch) { return pitch == 36 ? 1 : pitch == 38 ? 2 : pitch == 42 ? 3 : 4; }
  int32_t RowTop(int pitch, int height) const {
    int32_t top = LaneTop() + 1 + height * RowOf(pitch);
    // Tall rows above take three more heights.
    for (const int p : {36, 38})
      if (RowOf(p) < RowOf(pitch) && (tallPitch_ == p)) top += 3 * height;
    return top;
  }

  TbPort* port_ = nullptr;
  uint8_t savedOptionBits_ = 0;
  TbFontInfo savedFont_{};
  Track* track_ = nullptr;
  int tallPitch_ = -1;
};

TEST_F(DrumLanes, StrikesLieOnTheirRowsAtTheirTimesInTheirVelocityColours) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  for (const uint8_t kind : {kLaneDrumStrikes, kLaneDrumPolyrhythms}) {
    SCOPED_TRACE(int(kind));
    const int height = kind == kLaneDrumPolyrhythms ? kRowHeight + 3 : kRowHeight;
    Paint(kind);
    // The note without a row got one as its strikes were drawn.
    EXPECT_EQ(Set()->pitchToRow[49], 4);
    for (const Strike& s : Strikes()) {
      const int32_t x = XOf(s.time + 1);
      SCOPED_TRACE(testing::Message() << "pitch " << s.pitch << " at " << s.time);
      // The 8 x 8 box from x - 3, centred in the row.
      const int32_t top = RowTop(s.pitch, height) + (height - 6) / 2;
      EXPECT_EQ(PixelAt(x, top + 3), StepPixel(StepOf(s.velocity)));
      EXPECT_EQ(PixelAt(x - 3, top), StepPixel(StepOf(s.velocity)));
      EXPECT_EQ(PixelAt(x + 4, top + 7), StepPixel(StepOf(s.velocity)));
      EXPECT_EQ(PixelAt(x + 5, top + 3), kWhite);
      EXPECT_EQ(PixelAt(x - 4, top + 3), kWhite);
    }
  }
}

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

// A selected note of a selected track shows its strike (or bar) with the
// red and blue of its velocity colour exchanged; on a track not selected,
// and for the notes not selected, the colour stays.
TEST_F(DrumLanes, ASelectedTracksSelectedStrikesShowRedAndBlueExchanged) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  // The snare's note (velocity 121, step 1) selected.
  const EventBlock block = EventBlockOf(track_->eventList);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
    if ((e->status & 0xF0) == kEventKindNote && reinterpret_cast<NoteEvent*>(e)->pitch == 38) e->flags |= kEventSelected;
    e = reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(e) + GetEventLength(e));
  }
  const auto swapped = [](int step) {
    return Pixel(kStepColors[step][2], kStepColors[step][1], kStepColors[step][0]);
  };
  const auto strikePixel = [this](int pitch, int32_t time) {
    const int32_t top = RowTop(pitch, kRowHeight) + (kRowHeight - 6) / 2;
    return PixelAt(XOf(time + 1), top + 3);
  };
  for (const bool trackSelected : {false, true}) {
    SCOPED_TRACE(trackSelected);
    gTrackSelection = TrackSelection{};
    if (trackSelected) SetTrackSelectedBit(track_->number);
    Paint(kLaneDrumStrikes);
    EXPECT_EQ(strikePixel(38, 384), trackSelected ? swapped(StepOf(121)) : StepPixel(StepOf(121)));
    EXPECT_EQ(strikePixel(36, 0), StepPixel(StepOf(127))) << "a note not selected";
  }
  EXPECT_NE(swapped(StepOf(121)), StepPixel(StepOf(121)));
  gTrackSelection = TrackSelection{};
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

// A track that loops as a whole shows its repeats after its first pass as
// ghosts: each strike's outline in its velocity colour, at its time plus
// the loop's length; without the loop nothing shows there.
TEST_F(DrumLanes, ALoopedTracksRepeatsShowTheirStrikesAsGhosts) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  const int32_t beat = gCurrentSection->defaultClocksPerBeat;
  ASSERT_GT(beat, 0);
  const int32_t loop = 4 * beat;  // one bar of 4/4: the track ends at its second bar
  track_->endTick = loop + 1;
  ASSERT_LT(XOf(1 + loop + 192) + 5, EditorLaneRect(0).right) << "the second pass's first strikes are in view";
  const auto box = [this](int pitch, int32_t tick) {
    const int32_t top = RowTop(pitch, kRowHeight) + (kRowHeight - 6) / 2;
    return Rect{int16_t(top), int16_t(XOf(tick) - 3), int16_t(top + 8), int16_t(XOf(tick) + 5)};
  };
  for (const bool looped : {true, false}) {
    SCOPED_TRACE(looped);
    track_->playFlags = looped ? uint8_t(track_->playFlags | kTrackLoops) : uint8_t(track_->playFlags & ~kTrackLoops);
    Paint(kLaneDrumStrikes);
    for (const Strike& s : {Strike{0, 36, 127}, Strike{192, 42, 90}}) {
      SCOPED_TRACE(s.pitch);
      const Rect own = box(s.pitch, s.time + 1), ghost = box(s.pitch, s.time + 1 + loop);
      EXPECT_EQ(PixelAt(own.left + 3, own.top + 3), StepPixel(StepOf(s.velocity))) << "the first pass, filled";
      EXPECT_EQ(PixelAt(ghost.left, ghost.top), looped ? StepPixel(StepOf(s.velocity)) : kWhite) << "the outline";
      EXPECT_EQ(PixelAt(ghost.right - 1, ghost.bottom - 1), looped ? StepPixel(StepOf(s.velocity)) : kWhite);
      EXPECT_EQ(PixelAt(ghost.left + 3, ghost.top + 3), kWhite) << "a ghost is not filled";
    }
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

TEST_F(DrumLanes, APictureOfTheWholePane) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  Set()->pitchFlags[38] |= kDrumPitchSolo;
  // The rows named as a drummer's set names them.
  const char* names[] = {"Kick", "Snare", "Closed Hat"};
  const uint8_t pitches[] = {36, 38, 42};
  for (int i = 0; i < 3; ++i) {
    Str255 name;
    PascalFromString(names[i], name);
    const uint8_t index = AddCustomDrumName(track_->drumSet, name);
    Set()->nameIndex[pitches[i]] = index;
  }
  gEditorTimeOrigin = 96;
  Slot().laneKind = kLaneDrumStrikes;
  DrawSurfaceFill(port_->surface, kWhite);
  PaintLaneContent(0);
  // The strike of the snare is where the other test finds it.
  const int32_t top = RowTop(38, kRowHeight) + (kRowHeight - 6) / 2;
  EXPECT_EQ(PixelAt(XOf(385), top + 3), StepPixel(StepOf(121)));
  const char* folder = std::getenv("KESTEL_PICTURES_DIR");
  if (folder != nullptr)
    EXPECT_TRUE(DrawSurfaceWritePng(port_->surface, (std::string(folder) + "/drum-editor.png").c_str()));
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
