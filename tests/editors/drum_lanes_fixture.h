// A General MIDI drum track from a small MIDI file, shown in a drum pane
// painted into a headless surface, with the formulas the tests check its
// pixels by: the velocity steps' colours, a tick's x and a row's top.
#pragma once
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
#include "platform/win/manager/input.h"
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

  // The strike picture `id` of the program's resources drawn with its
  // top-left at (left, top): its set pixels in `ink`, its clear ones
  // leaving the white ground.
  void ExpectPicture(int32_t left, int32_t top, int16_t id, uint32_t ink) const {
    Handle bitmap = TbResourceGet(FourCC("BYBM"), int16_t(id));
    ASSERT_NE(bitmap, 0) << id;
    ASSERT_GE(TbHandleSize(bitmap), kPictureHeader + 2 * 8);
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(bitmap));
    // The row bytes' inverted mark says the pixels were flipped for drawing.
    uint16_t rowBytes = 0;
    std::memcpy(&rowBytes, bytes + 4, sizeof rowBytes);
    const bool flipped = (rowBytes & 0x8000) != 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool set = ((bytes[kPictureHeader + 2 * y] >> (7 - x)) & 1) != flipped;
        EXPECT_EQ(PixelAt(left + x, top + y), set ? ink : kWhite) << "picture " << id << " at " << x << "," << y;
      }
  }
  static constexpr int32_t kPictureHeader = 14;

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

}  // namespace
