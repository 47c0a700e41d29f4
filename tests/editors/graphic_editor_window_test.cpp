// The graphic editor's drawing sequence on the headless window layer: a
// pane's lane is drawn within its own pane (the section's end marked two
// pixels after its last tick in the backdrop colour), its play cursor
// forgotten, and the whole window draws
// the header band's bottom line in the line colour. Colours come from a
// scheme whose every entry differs.
#include "editors/graphic_editor_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/editor_header_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_views.h"
#include "editors/grid_snapping.h"
#include "editors/header_controls.h"
#include "editors/position_readout.h"
#include "editors/step_entry_values.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "platform/draw/text.h"
#include "editors/slot_cursors.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"

namespace {

uint32_t Pixel(const TbRGBColor& c) {
  return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

class GraphicEditorWindowTest : public TrackSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    MakeSong(3);
    const int16_t tracks[kPaneCount] = {0, 1, 2};
    ASSERT_NO_FATAL_FAILURE(OpenEditor(tracks));
    gBackdropColor = TbRGBColor{0x1200, 0x3400, 0x5600};
    gTrackRowMask = 0;
  }
  void TearDown() override {
    CloseEditor();
    TrackSong::TearDown();
  }
};

TEST_F(GraphicEditorWindowTest, APaneDrawsOnlyItsOwnLaneAndMarksTheSectionsEnd) {
  const std::vector<uint32_t> before = Pixels();
  DrawSlotCursor(1, XOf(100));
  DrawEditorSlot(1);
  EXPECT_EQ(SlotCursorX(1), 0) << "the drawn lane has no cursor on it";
  const int16_t end = int16_t(XOf(gCurrentSection->sectionLength) + 2);
  const int16_t y = LaneMiddle(1);
  EXPECT_EQ(PixelAt(end, y), Pixel(gBackdropColor));
  // The other panes keep every pixel.
  for (const int16_t other : {0, 2}) {
    for (int16_t x = kOrigin; x < LanesRight(); x += 7) {
      const int32_t row = LaneMiddle(other);
      EXPECT_EQ(PixelAt(x, row), before[size_t(row * kWidth + x)]) << "pane " << other << " x " << x;
    }
  }
}

TEST_F(GraphicEditorWindowTest, TheWholeWindowDrawsTheHeadersBottomLine) {
  DrawGraphicEditor();
  // Between the legato box and the program box no box covers the line.
  EXPECT_EQ(PixelAt(300, kHeaderHeight - 1), SchemeEntryPixel(kEditorLineColor));
  // The lanes are drawn again: the section's end shows in every pane.
  const int16_t end = int16_t(XOf(gCurrentSection->sectionLength) + 2);
  for (int16_t slot = 0; slot < kPaneCount; ++slot) EXPECT_EQ(PixelAt(end, LaneMiddle(slot)), Pixel(gBackdropColor));
}

// The position readout's four boxes have a ground of their own (scheme
// entry 104) inside their frames, in the whole window's drawing and when
// the readout alone is drawn again; the band around them keeps its own.
TEST_F(GraphicEditorWindowTest, TheReadoutsBoxesShowTheirOwnGround) {
  constexpr int16_t kReadoutBandHeight = 40;
  const Rect* boxes[] = {&gEditorHeader.readoutMessage, &gEditorHeader.readoutPitch, &gEditorHeader.readoutValue,
                         &gEditorHeader.readoutTime};
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Rect* box : boxes) {
      ASSERT_LT(box->left + 2, box->right);
      EXPECT_EQ(PixelAt(box->left + 1, box->top + 1), SchemeEntryPixel(kReadoutGroundColor));
      EXPECT_EQ(PixelAt(box->left, box->top + 1), SchemeEntryPixel(kEditorLineColor)) << "the frame";
    }
    // Left of the first box, the band's own ground.
    EXPECT_EQ(PixelAt(gEditorHeader.readoutMessage.left - 1, gEditorHeader.readoutMessage.top + 1),
              SchemeEntryPixel(kEditorHeaderColor));
  };
  // A band tall enough for the readout's two rows.
  gEditorHeaderHeight = kReadoutBandHeight;
  gRulerHeight = int16_t(kPanesTop - kReadoutBandHeight);
  DrawGraphicEditor();
  check("the whole window");
  DrawReadoutField(100, 60, 0, 90, false);
  check("the readout alone");
  gEditorHeaderHeight = kHeaderHeight;
  gRulerHeight = int16_t(kPanesTop - kHeaderHeight);
  LayoutEditorHeader(0, 0, kWidth);
}

// Left of the ruler, over the pane headers' column, a box shows the "+"
// that adds a pane: framed and filled in the raised style's colours, framed
// in the plain colour on the erased ground otherwise.
TEST_F(GraphicEditorWindowTest, TheBoxLeftOfTheRulerShowsThePlusThatAddsAPane) {
  const Rect box{kHeaderHeight, 0, kPanesTop, kOrigin};
  const Rect asked = AddPaneBoxRect();
  ASSERT_TRUE(asked.top == box.top && asked.left == box.left && asked.bottom == box.bottom && asked.right == box.right);
  const uint8_t savedFlags = gDrawFlags;
  struct Style {
    const char* name;
    uint8_t drawFlags;
    uint32_t frame, inside;
  };
  const Style styles[] = {
      {"raised", kDrawFlagAltLayout, SchemeEntryPixel(kAddPaneFrameColor), SchemeEntryPixel(kAddPaneGroundColor)},
      {"plain", 0, SchemeEntryPixel(kAddPanePlainColor), 0},
  };
  for (const Style& style : styles) {
    SCOPED_TRACE(style.name);
    gDrawFlags = style.drawFlags;
    DrawTextJournalClear();
    DrawEditorLanes();
    EXPECT_EQ(PixelAt(box.left, int16_t(box.top + 3)), style.frame);
    EXPECT_EQ(PixelAt(int16_t(box.left + 3), int16_t(box.bottom - 1)), style.frame);
    if (style.inside != 0) EXPECT_EQ(PixelAt(int16_t(box.left + 2), int16_t(box.top + 2)), style.inside);
    bool plus = false;
    for (const DrawTextRecord& record : DrawTextJournalRead()) {
      plus = plus || (record.text == "+" && record.rect.left >= box.left && record.rect.right <= box.right &&
                      record.rect.top >= box.top && record.rect.bottom <= box.bottom);
    }
    EXPECT_TRUE(plus) << "the sign inside the box";
  }
  gDrawFlags = savedFlags;
}

// In the plain style every lane ends in a line of the line colour, from
// the keys across the lane; the raised style's headers set the panes apart
// without it.
TEST_F(GraphicEditorWindowTest, InThePlainStyleALineEndsEveryLane) {
  const uint8_t savedFlags = gDrawFlags;
  const uint32_t line = SchemeEntryPixel(kEditorLineColor);
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised ? "raised" : "plain");
    gDrawFlags = raised ? kDrawFlagAltLayout : 0;
    DrawEditorLanes();
    for (int16_t slot = 0; slot < kPaneCount; ++slot) {
      const int16_t last = int16_t(LaneEnd(slot) - 1);
      for (const int16_t x : {int16_t(kOrigin / 2), int16_t(kOrigin - 1), int16_t(kOrigin + 33), int16_t(LanesRight() - 1)}) {
        if (raised) {
          EXPECT_NE(PixelAt(x, last), line) << "pane " << slot << " x " << x;
        } else {
          EXPECT_EQ(PixelAt(x, last), line) << "pane " << slot << " x " << x;
        }
      }
      // The row above belongs to the lane.
      EXPECT_NE(PixelAt(kOrigin + 33, last - 1), line) << "pane " << slot;
    }
  }
  gDrawFlags = savedFlags;
}

// The header band's boxes show the step-entry note value with its set
// modifier pressed, and the current track's channel and program.
TEST_F(GraphicEditorWindowTest, TheHeaderShowsTheNoteValueAndTheTracksChannelAndProgram) {
  const uint16_t saved = gNoteValueButtons;
  constexpr uint16_t kEighth = 0x08;
  gNoteValueButtons = kEighth | kNoteValueTriplet;
  gCurrentTrack->program = 4;
  DrawTextJournalClear();
  DrawGraphicEditor();
  gNoteValueButtons = saved;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  const auto inside = [](const Rect& text, const Rect& box) {
    return text.left >= box.left && text.right <= box.right && text.top >= box.top - 1 && text.bottom <= box.bottom + 1;
  };
  struct Expected {
    std::string text;
    Rect box;
  };
  const Expected expected[] = {{"1/8", gEditorHeader.noteDuration},
                               {"3", gEditorHeader.durationModifiers[0]},
                               {".", gEditorHeader.durationModifiers[1]},
                               {std::to_string(channel % 16 + 1), gEditorHeader.channel},
                               {"5", gEditorHeader.program}};
  const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
  for (const Expected& e : expected) {
    bool found = false;
    for (const DrawTextRecord& record : drawn) found = found || (record.text == e.text && inside(record.rect, e.box));
    EXPECT_TRUE(found) << "\"" << e.text << "\" in its box";
  }
  // The triplet box is pressed (inverted), the dot's is not: compare a
  // pixel inside each, clear of the frame and the text.
  const Rect& triplet = gEditorHeader.durationModifiers[0];
  const Rect& dot = gEditorHeader.durationModifiers[1];
  EXPECT_EQ(PixelAt(int16_t(dot.left + 1), int16_t(dot.top + 1)), SchemeEntryPixel(kEditorHeaderColor));
  EXPECT_NE(PixelAt(int16_t(triplet.left + 1), int16_t(triplet.top + 1)), SchemeEntryPixel(kEditorHeaderColor));
}

// The step entry's velocity and legato and the page's swing, each in its
// box, for a table of values.
TEST_F(GraphicEditorWindowTest, TheHeaderShowsTheStepVelocityLegatoAndSwing) {
  const uint8_t savedVelocity = gStepVelocity;
  const int16_t savedLegato = gStepLegatoPercent;
  const auto inside = [](const Rect& text, const Rect& box) {
    return text.left >= box.left && text.right <= box.right && text.top >= box.top - 1 && text.bottom <= box.bottom + 1;
  };
  const struct {
    uint8_t velocity;
    int16_t legato;
  } cases[] = {{kDefaultStepVelocity, kFullLegato}, {0, 1}, {127, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.velocity));
    gStepVelocity = c.velocity;
    gStepLegatoPercent = c.legato;
    DrawTextJournalClear();
    DrawGraphicEditor();
    const struct {
      std::string text;
      Rect box;
    } expected[] = {{"Vel " + std::to_string(c.velocity), gEditorHeader.velocity[0]},
                    {std::to_string(c.legato), gEditorHeader.legato},
                    {std::to_string(CurrentPageSwing()), gEditorHeader.swing}};
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    for (const auto& e : expected) {
      bool found = false;
      for (const DrawTextRecord& record : drawn) found = found || (record.text == e.text && inside(record.rect, e.box));
      EXPECT_TRUE(found) << "\"" << e.text << "\" in its box";
    }
  }
  gStepVelocity = savedVelocity;
  gStepLegatoPercent = savedLegato;
}

// Each tool button carries its name (cut to the button when it is longer),
// and the output channel a track plays through shows its volume and pan in
// their boxes; a track played straight to a port shows neither.
TEST_F(GraphicEditorWindowTest, TheHeaderNamesTheToolsAndShowsTheOutputsVolumeAndPan) {
  const auto inside = [](const Rect& text, const Rect& box) {
    return text.left >= box.left && text.right <= box.right && text.top >= box.top - 1 && text.bottom <= box.bottom + 1;
  };
  const auto drawnIn = [&](const Rect& box) {
    std::vector<std::string> texts;
    for (const DrawTextRecord& record : DrawTextJournalRead())
      if (!record.text.empty() && inside(record.rect, box)) texts.push_back(record.text);
    return texts;
  };
  MakeOutputs(2, 0);
  struct Case {
    const char* what;
    bool onOutput;
    int16_t volume;
    uint8_t pan;
  };
  const Case cases[] = {{"centred", true, 100, 64}, {"hard left, silent", true, 0, 0}, {"straight to a port", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCurrentTrack->playFlags = uint8_t(c.onOutput ? gCurrentTrack->playFlags | kTrackMultiOutput
                                                  : gCurrentTrack->playFlags & ~kTrackMultiOutput);
    gCurrentTrack->outputCount = 1;
    gCurrentTrack->outputs[0] = uint16_t(1 << 8);
    GetOutputRecord(1)->volume = c.volume;
    GetOutputRecord(1)->pan = c.pan;
    DrawTextJournalClear();
    DrawGraphicEditor();
    const std::vector<std::string> volume = drawnIn(gEditorHeader.outputVolume);
    const std::vector<std::string> pan = drawnIn(gEditorHeader.outputPan);
    if (c.onOutput) {
      EXPECT_EQ(volume, std::vector<std::string>{"Vol " + std::to_string(c.volume)});
      EXPECT_EQ(pan, std::vector<std::string>{"Pan " + std::to_string(c.pan)});
    } else {
      EXPECT_TRUE(volume.empty());
      EXPECT_TRUE(pan.empty());
    }
    // Every tool button holds one name, distinct from the others'.
    std::vector<std::string> names;
    for (const Rect& tool : gEditorHeader.tools) {
      const std::vector<std::string> texts = drawnIn(tool);
      ASSERT_EQ(texts.size(), 1u);
      names.push_back(texts[0]);
    }
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
    for (const std::string& name : names) EXPECT_EQ(name.find("..."), std::string::npos) << name << " is cut";
  }
}

}  // namespace
