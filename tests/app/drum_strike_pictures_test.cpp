// The drum panes' pictures as the program draws them, its resources
// converted as the program converts them: each strike's velocity picture
// on its drum's row at the x of its time, in its velocity colour (the
// selection colours in the selection-colour mode, black without colour
// drawing); a looping track's repeats as the dotted pictures of ghosts,
// after its own first pass or over what a loop list repeats; the raised
// style's toggles, lines, embossed tall-row arrows and the set's popup
// button. KESTEL_PICTURES_DIR names a folder to keep a picture of the
// whole pane in (the README's picture in screenshots/ is made so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/resource_swappers.h"
#include "tests/editors/drum_lanes_fixture.h"

namespace {

class DrumStrikePictures : public DrumLanes {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(RegisterResourceSwappers(), noErr);
    DocumentSong::SetUpTestSuite();
  }
};

TEST_F(DrumStrikePictures, StrikesLieOnTheirRowsAtTheirTimesInTheirVelocityColours) {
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
      // The picture of its step, 8 x 8 from x - 3, centred in the row.
      const int32_t top = RowTop(s.pitch, height) + (height - 6) / 2;
      ExpectPicture(x - 3, top, int16_t(350 + StepOf(s.velocity)), StepPixel(StepOf(s.velocity)));
      EXPECT_EQ(PixelAt(x + 5, top + 3), kWhite);
      EXPECT_EQ(PixelAt(x - 4, top + 3), kWhite);
    }
  }
}

// A selected note of a selected track shows its strike (or bar) with the
// red and blue of its velocity colour exchanged; on a track not selected,
// and for the notes not selected, the colour stays.
TEST_F(DrumStrikePictures, ASelectedTracksSelectedStrikesShowRedAndBlueExchanged) {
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
  // The top-left corner of the strike's picture, inked at both steps.
  const auto strikePixel = [this](int pitch, int32_t time) {
    const int32_t top = RowTop(pitch, kRowHeight) + (kRowHeight - 6) / 2;
    return PixelAt(XOf(time + 1) - 3, top);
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

// A track that loops as a whole shows its repeats after its first pass as
// ghosts: each strike's dotted picture in its velocity colour, at its time
// plus the loop's length; without the loop nothing shows there.
TEST_F(DrumStrikePictures, ALoopedTracksRepeatsShowTheirStrikesAsGhosts) {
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
      const int step = StepOf(s.velocity);
      ExpectPicture(own.left, own.top, int16_t(350 + step), StepPixel(step));
      if (looped)
        ExpectPicture(ghost.left, ghost.top, int16_t(358 + step), StepPixel(step));
      else
        ExpectPicture(ghost.left, ghost.top, int16_t(358 + step), kWhite);
    }
  }
}

// A track with a loop list shows what its loops play: a loop's first pass
// plainly, its repeats as ghosts of that pass over the ticks they cover
// (what the list holds there does not play and is not shown), and the
// track's own strikes again after the loop's last repeat.
TEST_F(DrumStrikePictures, ATrackWithALoopListShowsItsRepeatsAsGhostsInPlaceOfItsOwnStrikes) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  // Ticks 1 .. 384 (the kick at 1, the hat at 193) played twice.
  const LoopParameters loop{1, 385, 2};
  ASSERT_EQ(AddLoopEntry(&loop, track_), 0);
  Paint(kLaneDrumStrikes);
  const auto top = [this](int pitch) { return RowTop(pitch, kRowHeight) + (kRowHeight - 6) / 2; };
  struct Shown {
    int pitch;
    int32_t tick;
    int velocity;
    bool ghost;
  };
  for (const Shown& s : {Shown{36, 1, 127, false}, Shown{42, 193, 90, false}, Shown{36, 385, 127, true},
                         Shown{42, 577, 90, true}, Shown{36, 961, 60, false}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << s.pitch << " at " << s.tick);
    ExpectPicture(XOf(s.tick) - 3, top(s.pitch), int16_t((s.ghost ? 358 : 350) + StepOf(s.velocity)),
                  StepPixel(StepOf(s.velocity)));
  }
  // The snare's own strike at 385 lies in the repeat: not shown.
  ExpectPicture(XOf(385) - 3, top(38), 350, kWhite);
}

// With colour drawing off every strike is black (its picture tells its
// velocity); in the selection-colour mode a selected note of a selected
// track takes the editor's second colour and every other strike its
// first, a repeat's ghost in the raised style the ghost colour: the
// scheme's ghost base lifted by 56 a component.
TEST_F(DrumStrikePictures, StrikesTakeBlackOrTheSelectionColoursByTheEditorsMode) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  InstallDistinctSchemeColours();
  const TbRGBColor keptFirst = SettingsRgb(0), keptSecond = SettingsRgb(1);
  const uint8_t keptDisplay = gDisplayOptions;
  SetSettingsRgb(0, TbRGBColor{0x1100, 0x2200, 0x3300});
  SetSettingsRgb(1, TbRGBColor{0x4400, 0x5500, 0x6600});
  SetTrackSelectedBit(track_->number);
  const EventBlock block = EventBlockOf(track_->eventList);
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0;) {
    if ((e->status & 0xF0) == kEventKindNote && reinterpret_cast<NoteEvent*>(e)->pitch == 38) e->flags |= kEventSelected;
    e = reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(e) + GetEventLength(e));
  }
  const auto top = [this](int pitch) { return RowTop(pitch, kRowHeight) + (kRowHeight - 6) / 2; };
  const int32_t loop = 4 * gCurrentSection->defaultClocksPerBeat;
  track_->endTick = loop + 1;

  gOptionBits = uint8_t(gOptionBits & ~kOptionColorDrawing);
  Paint(kLaneDrumStrikes);
  ExpectPicture(XOf(385) - 3, top(38), int16_t(350 + StepOf(121)), Pixel(0, 0, 0));
  ExpectPicture(XOf(1) - 3, top(36), int16_t(350 + StepOf(127)), Pixel(0, 0, 0));

  gOptionBits |= kOptionColorDrawing;
  gDisplayOptions |= kDisplaySelectionInColour;
  track_->playFlags |= kTrackLoops;
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised);
    gDrawFlags = raised ? kDrawFlagAltLayout : 0;
    const TbFontInfo keptList = gListFontMeasures;
    gListFontMeasures = kSmallFont;
    Paint(kLaneDrumStrikes);
    gListFontMeasures = keptList;
    const int height = kRowHeight + (raised ? 3 : 0);
    const int32_t headerExtra = raised ? 9 : 0;
    const auto rowTop = [&](int pitch) {
      return LaneTop() + 1 + headerExtra + height * RowOf(pitch) + (height - 6) / 2;
    };
    ExpectPicture(XOf(385) - 3, rowTop(38), int16_t(350 + StepOf(121)), Pixel(0x4400, 0x5500, 0x6600));
    ExpectPicture(XOf(1) - 3, rowTop(36), int16_t(350 + StepOf(127)), Pixel(0x1100, 0x2200, 0x3300));
    // The kick's repeat in the next bar.
    const uint32_t ghost = raised ? 0xFF000000u | uint32_t((28 + 56) & 0xFF) << 16 | uint32_t((255 + 56) & 0xFF) << 8 |
                                        uint32_t((255 - 28 + 56) & 0xFF)
                                  : Pixel(0x1100, 0x2200, 0x3300);
    ExpectPicture(XOf(1 + loop) - 3, rowTop(36), int16_t(358 + StepOf(127)), ghost);
  }
  gDrawFlags = 0;
  gDisplayOptions = keptDisplay;
  SetSettingsRgb(0, keptFirst);
  SetSettingsRgb(1, keptSecond);
  gTrackSelection = TrackSelection{};
  RemoveDistinctSchemeColours();
}

// In the raised style the header column draws the mute and solo cells as
// lettered toggles (on: the toggle colours 55 and 56 inside, off: the
// cells' fill 71), a line of colour 86 under every row, the tall-row
// toggle embossed on its ground (83, the picture 84 over a lighter copy
// 85 a pixel higher), the set's name embossed over a copy in 73 and a popup
// button (fill 71, frame 73) at the header row's right end over the line
// closing the header. Outside it a frame of colour 23 holds the rows.
TEST_F(DrumStrikePictures, TheRaisedStyleDrawsTogglesLinesAndTheSetsPopupButton) {
  ASSERT_NO_FATAL_FAILURE(ImportDrums());
  gViewStartTick = 1;
  SetEditorZoom(2, 0);
  InstallDistinctSchemeColours();
  const TbFontInfo keptList = gListFontMeasures;
  gListFontMeasures = kSmallFont;
  gEditorTimeOrigin = 120;
  PascalFromString("Rock Kit", Set()->name);
  Set()->pitchFlags[38] = kDrumPitchMuted;
  Set()->pitchFlags[36] = kDrumPitchSolo;
  const auto count = [this](const Rect& r, uint32_t pixel) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelAt(x, y) == pixel;
    return n;
  };
  for (const bool raised : {true, false}) {
    SCOPED_TRACE(raised);
    gDrawFlags = raised ? kDrawFlagAltLayout : 0;
    Slot().laneKind = kLaneDrumBars;
    DrawSurfaceFill(port_->surface, kWhite);
    PaintLaneContent(0);
    const DrumRowLayout layout = DrumLaneLayout(track_, kLaneDrumBars);
    const Rect lane = EditorLaneRect(0);
    for (const int pitch : {36, 38, 42}) {
      SCOPED_TRACE(pitch);
      const Rect r = DrumRowRect(layout, RowOf(pitch), lane.top, lane.left, lane.right);
      const Rect mute = DrumMuteCellRect(r, kLaneDrumBars), solo = DrumSoloCellRect(r, kLaneDrumBars);
      const Rect tall = DrumTallToggleRect(r);
      ASSERT_LE(solo.right, lane.left);
      if (!raised) {
        EXPECT_EQ(PixelAt(0, r.top + 2), SchemeEntryPixel(23)) << "the frame's left side";
        EXPECT_EQ(PixelAt(lane.left - 1, r.top + 2), SchemeEntryPixel(23)) << "its right side";
        continue;
      }
      const bool silent = pitch != 36, soloed = pitch == 36;
      EXPECT_EQ(PixelAt(mute.left + 1, mute.top + 1), SchemeEntryPixel(silent ? 55 : 71));
      EXPECT_EQ(PixelAt(solo.left + 1, solo.top + 1), SchemeEntryPixel(soloed ? 56 : 71));
      EXPECT_EQ(PixelAt(mute.left, mute.top), SchemeEntryPixel(73)) << "the toggle's frame";
      EXPECT_EQ(PixelAt(lane.left - 1, r.bottom - 1), SchemeEntryPixel(86)) << "the line under the row";
      // The arrow of a row of one height: its fifth line is full.
      EXPECT_EQ(PixelAt(tall.left + 8, tall.bottom - 1), SchemeEntryPixel(83)) << "the toggle's ground";
      EXPECT_EQ(PixelAt(tall.left, tall.top + 4), SchemeEntryPixel(84));
      EXPECT_EQ(PixelAt(tall.left + 8, tall.top + 3), SchemeEntryPixel(85)) << "the lighter copy above";
    }
    const Rect header = DrumRowRect(layout, 0, lane.top, lane.left, lane.right);
    // Above the line closing the header, left of the button: the name's
    // ink on the lane's ground, embossed (a copy in 73 a pixel higher)
    // only in the raised style.
    const Rect nameArea{header.top, 0, int16_t(header.bottom - 1), int16_t(lane.left - 20)};
    const int area = (nameArea.bottom - nameArea.top) * (nameArea.right - nameArea.left);
    EXPECT_GT(area - count(nameArea, SchemeEntryPixel(80)), 20) << "the set's name";
    EXPECT_EQ(count(nameArea, SchemeEntryPixel(73)) > 3, raised) << "its embossing";
    const Rect button{int16_t(header.top + 1), int16_t(lane.left - 17), int16_t(header.bottom - 2),
                      int16_t(lane.left - 2)};
    EXPECT_EQ(PixelAt(button.left, button.top) == SchemeEntryPixel(73), raised) << "the button's frame";
    EXPECT_EQ(PixelAt(button.left + 1, button.top + 1) == SchemeEntryPixel(71), raised) << "its fill";
    EXPECT_EQ(PixelAt(1, header.bottom - 1) == SchemeEntryPixel(86), raised) << "the line closing the header";
  }
  gDrawFlags = 0;
  gListFontMeasures = keptList;
  RemoveDistinctSchemeColours();
}

TEST_F(DrumStrikePictures, APictureOfTheWholePane) {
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
  EXPECT_EQ(PixelAt(XOf(385) - 3, top), StepPixel(StepOf(121)));
  const char* folder = std::getenv("KESTEL_PICTURES_DIR");
  if (folder != nullptr)
    EXPECT_TRUE(DrawSurfaceWritePng(port_->surface, (std::string(folder) + "/drum-editor.png").c_str()));
}

}  // namespace
