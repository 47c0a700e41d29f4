// The graphic editor's pane headers drawn on an offscreen surface: the
// texts of the name, heading and output rows for track, tempo and mixer
// panes and for each lane kind with a parameter; the toggle cells; the two
// small buttons only with several panes; and every part a click can hit
// lying where it is drawn, inside the header row, apart from the others.
#include "editors/slot_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "ui/controller_names.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_popups.h"
#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "editors/track_output_labels.h"
#include "model/document_header.h"
#include "model/section_flags.h"
#include "model/track_names.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/win/choosers/common_dialogs.h"
#include "tests/editors/distinct_scheme_colours.h"
#include "tests/model/tempo_fixture.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kWidth = 900, kHeight = 300;
constexpr int16_t kPaneHeight = 90;

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

class SlotHeader : public TempoSong {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "slot-header"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  void SetUp() override {
    TempoSong::SetUp();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    window_.port = port_;
    savedWindow_ = gGraphicEditorWindow;
    gGraphicEditorWindow = &window_;
    InstallDistinctSchemeColours();
    gDrawFlags = 0;
    gListRowHeight = 15;
    gListFontMeasures.descent = 3;
    gStyleRecordKind = 0;
    SetLaneHeaderRowHeight();
    savedSlots_ = gEditorTrackSlots;
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize + kEditorTrackSlotSize);
    SetTrackName(gCurrentTrack, reinterpret_cast<ConstStringPtr>("\x04" "Bass"));
    gCurrentTrack->number = 0;
    gTrackRowMask = 0;
    gCurrentEditorTrackSlot = 0;
    Panes(1);
  }
  void TearDown() override {
    TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = savedSlots_;
    gEditorTrackSlotCount = 0;
    gGraphicEditorWindow = savedWindow_;
    RemoveDistinctSchemeColours();
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    TempoSong::TearDown();
  }

  EditorTrackSlot* Slot(int i) { return static_cast<EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots)) + i; }
  // n panes of kPaneHeight from y 40, every one showing track 0's notes.
  void Panes(int n) {
    gEditorTrackSlotCount = int16_t(n);
    for (int i = 0; i <= n; ++i) {
      EditorTrackSlot* s = Slot(i);
      std::memset(s, 0, sizeof *s);
      s->laneTop = int16_t(40 + i * kPaneHeight);
    }
    gEditorPanesEnd = int16_t(40 + n * kPaneHeight);
  }
  // The texts drawn by the header of slot 0, with their rectangles.
  std::vector<DrawTextRecord> Draw(int16_t slot = 0) {
    DrawTextJournalClear();
    DrawSlotHeader(slot);
    return DrawTextJournalRead();
  }
  static const DrawTextRecord* Find(const std::vector<DrawTextRecord>& drawn, const std::string& text) {
    for (const DrawTextRecord& r : drawn) {
      if (r.text == text) return &r;
    }
    return nullptr;
  }

  static int16_t resources_;
  TbPort* port_ = nullptr;
  WindowRecord window_;
  WindowRecord* savedWindow_ = nullptr;
  Handle savedSlots_ = 0;
};
int16_t SlotHeader::resources_ = -1;

TEST_F(SlotHeader, LaneHeadingsByKind) {
  const char* const names[kLaneKindCount] = {
      "Notes",   "Drum Strikes", "Pitch Bend", "Controller:", "Average Velocity", "After Touch",
      "Program Change", "Poly After Touch:", "", "Audio", "Audio Volume", "Audio Pan",
      "EFX",     "Send Vol:",    "Send Pan:",  "Master Volume", "Drum Bars", "Drum Polyrhythms"};
  for (uint8_t kind = 0; kind < kLaneKindCount; ++kind) {
    Str255 heading;
    EXPECT_EQ(Text(GetLaneHeading(kind, heading)), names[kind]) << int(kind);
  }
}

// Each row's text for a table of panes: a track's notes, its controller
// and poly-aftertouch lanes, the tempo pane and the master's.
TEST_F(SlotHeader, RowTextsOfTrackTempoAndMixerPanes) {
  Str255 controller, key, output;
  GetControllerName(7, controller);
  FormatNoteName(key, 60, 0);
  TrackOutputLabel(gCurrentTrack, output);
  const struct {
    const char* what;
    uint8_t slotKind, laneKind;
    int16_t parameter;
    std::string name, heading, output;
    std::vector<std::string> toggles;
  } cases[] = {
      {"notes", kSlotTrack, kLaneNotes, 0, "1.Bass", "Notes", Text(output), {"R", "M", "S"}},
      {"controller", kSlotTrack, kLaneController, 7, "1.Bass", "Controller:7 " + Text(controller), Text(output),
       {"R", "M", "S"}},
      {"poly aftertouch", kSlotTrack, kLanePolyAfterTouch, 60, "1.Bass", "Poly After Touch:" + Text(key),
       Text(output), {"R", "M", "S"}},
      {"drum polyrhythms", kSlotTrack, kLaneDrumPolyrhythms, 0, "1.Bass", "Drum Polyrhythms", Text(output),
       {"R", "M", "S"}},
      {"tempo", kSlotTempo, kLaneTempo, 0, "Tempo", "", "", {}},
      {"master", kSlotMaster, kLaneMasterVolume, 0, "Master", "Master Volume", "", {"M", "S"}},
  };
  for (const auto& c : cases) {
    EditorTrackSlot* s = Slot(0);
    s->slotKind = c.slotKind;
    s->laneKind = c.laneKind;
    s->parameter = c.parameter;
    s->trackNumber = 0;
    const std::vector<DrawTextRecord> drawn = Draw();
    SetHeaderFieldRect(0, kHeaderFieldName);
    const Rect nameField = gScratchRect;
    SetHeaderFieldRect(0, kHeaderFieldHeading);
    const Rect headingField = gScratchRect;
    SetHeaderFieldRect(0, kHeaderFieldOutput);
    const Rect outputField = gScratchRect;
    std::vector<std::string> name, heading, out, toggles;
    for (const DrawTextRecord& r : drawn) {
      if (r.text.size() == 1 && std::string("RMSL").find(r.text) != std::string::npos) {
        toggles.push_back(r.text);
      } else if (r.rect.left == nameField.left + 2) {
        name.push_back(r.text);
      } else if (r.rect.left == headingField.left + 2) {
        heading.push_back(r.text);
      } else if (r.rect.left == outputField.left + 2) {
        out.push_back(r.text);
      }
    }
    // The master is named by its record or, without a name, by default.
    if (c.slotKind == kSlotMaster) {
      ASSERT_EQ(name.size(), 1u) << c.what;
      EXPECT_NE(name[0], "") << c.what;
    } else {
      EXPECT_EQ(name, c.name.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.name}) << c.what;
    }
    EXPECT_EQ(heading, c.heading.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.heading})
        << c.what;
    EXPECT_EQ(out, c.output.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.output}) << c.what;
    EXPECT_EQ(toggles, c.toggles) << c.what;
  }
}

// The loop cell shows in the raised style only; an on cell is erased in
// its colour (mute 55).
// A press on the heading row: on the lanes that show a parameter, right of
// the kind's name it chooses the parameter and on the name it opens the
// kind list; other lanes open the list anywhere in the row; the tempo
// pane's heading and a press outside the row do nothing.
TEST_F(SlotHeader, APressOnTheHeadingChoosesTheKindOrTheParameter) {
  using P = HeadingPress;
  const struct {
    const char* what;
    uint8_t slotKind, laneKind;
    P onName, rightOfName;
  } cases[] = {
      {"notes", kSlotTrack, kLaneNotes, P::kKindList, P::kKindList},
      {"pitch bend", kSlotTrack, kLanePitchBend, P::kKindList, P::kKindList},
      {"controller", kSlotTrack, kLaneController, P::kKindList, P::kParameter},
      {"poly aftertouch", kSlotTrack, kLanePolyAfterTouch, P::kKindList, P::kParameter},
      {"effect", kSlotTrack, kLaneEffect, P::kKindList, P::kParameter},
      {"send pan", kSlotTrack, kLaneSendPan, P::kKindList, P::kParameter},
      {"master volume", kSlotMaster, kLaneMasterVolume, P::kKindList, P::kKindList},
      {"drum bars", kSlotTrack, kLaneDrumBars, P::kKindList, P::kKindList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorTrackSlot* s = Slot(0);
    s->slotKind = c.slotKind;
    s->laneKind = c.laneKind;
    s->parameter = 7;
    SetHeaderFieldRect(0, kHeaderFieldHeading);
    const Rect field = gScratchRect;
    // The name is drawn two pixels into the field.
    Str255 name;
    GetLaneHeading(c.laneKind, name);
    const int16_t nameEnd = int16_t(field.left + 2 + TbTextWidth(name));
    ASSERT_LT(nameEnd, field.right);
    const int16_t y = int16_t((field.top + field.bottom) / 2);
    EXPECT_EQ(ClassifyHeadingPress(0, Point{y, field.left}), c.onName);
    EXPECT_EQ(ClassifyHeadingPress(0, Point{y, int16_t(nameEnd - 1)}), c.onName);
    EXPECT_EQ(ClassifyHeadingPress(0, Point{y, nameEnd}), c.rightOfName);
    EXPECT_EQ(ClassifyHeadingPress(0, Point{y, int16_t(field.right - 1)}), c.rightOfName);
    EXPECT_EQ(ClassifyHeadingPress(0, Point{y, field.right}), P::kNothing) << "right of the row";
    EXPECT_EQ(ClassifyHeadingPress(0, Point{int16_t(field.bottom), nameEnd}), P::kNothing) << "below the row";
  }
  Slot(0)->slotKind = kSlotTempo;
  Slot(0)->laneKind = kLaneTempo;
  SetHeaderFieldRect(0, kHeaderFieldHeading);
  EXPECT_EQ(ClassifyHeadingPress(0, Point{int16_t(gScratchRect.top + 1), int16_t(gScratchRect.left + 1)}), P::kNothing);
}

// The colour chip: a colour confirmed in the chooser becomes the pane's
// track's own, and the document is changed; a cancel changes nothing; a
// pane of no track runs no chooser.
TEST_F(SlotHeader, TheColourChipSetsTheTracksColour) {
  int32_t asked = 0;
  struct Case {
    const char* what;
    uint8_t slotKind;
    ChooserAnswer answer;
    int32_t asked;
    uint8_t colour[4];
    uint8_t dirty;
  };
  const Case cases[] = {
      {"confirmed", kSlotTrack, {true, "", 0, {}, RGB(10, 20, 30)}, 1, {10, 20, 30, 0}, 1},
      {"cancelled", kSlotTrack, {false, "", 0, {}, RGB(10, 20, 30)}, 1, {1, 2, 3, 4}, 0},
      {"the tempo pane", kSlotTempo, {true, "", 0, {}, RGB(10, 20, 30)}, 0, {1, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooserRequest request;
    asked = 0;
    WinSetChooserHook([&](const ChooserRequest& r, ChooserAnswer* answer) {
      request = r;
      ++asked;
      *answer = c.answer;
      return true;
    });
    const uint8_t before[4] = {1, 2, 3, 4};
    std::memcpy(gCurrentTrack->colour, before, sizeof before);
    gDocumentDirty = 0;
    Slot(0)->slotKind = c.slotKind;
    Slot(0)->trackNumber = 0;
    ChooseSlotColor(0);
    WinSetChooserHook(nullptr);
    EXPECT_EQ(asked, c.asked);
    if (c.asked > 0) EXPECT_EQ(request.colour, RGB(1, 2, 3)) << "the chooser starts at the track's colour";
    EXPECT_EQ(std::vector<uint8_t>(gCurrentTrack->colour, gCurrentTrack->colour + 4),
              std::vector<uint8_t>(c.colour, c.colour + 4));
    EXPECT_EQ(gDocumentDirty, c.dirty);
  }
  gDocumentDirty = 0;
}

TEST_F(SlotHeader, TogglesShowTheTracksFlags) {
  gCurrentTrack->playFlags |= kTrackMute;
  std::vector<DrawTextRecord> drawn = Draw();
  Rect mute{};
  ASSERT_TRUE(GetHeaderPartRect(0, kPaneMuteButton, &mute));
  const uint32_t muteOn = SchemeEntryPixel(55);
  EXPECT_EQ(DrawSurfacePixel(port_->surface, mute.left + 1, mute.top + 1), muteOn);
  Rect solo{};
  ASSERT_TRUE(GetHeaderPartRect(0, kPaneSoloButton, &solo));
  EXPECT_NE(DrawSurfacePixel(port_->surface, solo.left + 1, solo.top + 1), SchemeEntryPixel(56));
  // The loop cell (on: colour 75) in the raised style only.
  gCurrentTrack->playFlags |= kTrackLoops;
  const uint32_t loopOn = SchemeEntryPixel(75);
  Rect loop{};
  ASSERT_TRUE(GetHeaderPartRect(0, kPaneLoopButton, &loop));
  EXPECT_NE(DrawSurfacePixel(port_->surface, loop.left + 2, loop.top + 2), loopOn);
  gDrawFlags = kDrawFlagAltLayout;
  SetLaneHeaderRowHeight();
  drawn = Draw();
  ASSERT_TRUE(GetHeaderPartRect(0, kPaneLoopButton, &loop));
  EXPECT_EQ(DrawSurfacePixel(port_->surface, loop.left + 2, loop.top + 2), loopOn);
  gDrawFlags = 0;
}

TEST_F(SlotHeader, SmallButtonsOnlyWithSeveralPanes) {
  EXPECT_EQ(HeaderButtonSize(), 0);
  std::vector<DrawTextRecord> drawn = Draw();
  EXPECT_EQ(Find(drawn, "B"), nullptr);
  EXPECT_EQ(Find(drawn, "I"), nullptr);
  Panes(2);
  EXPECT_EQ(HeaderButtonSize(), 15 - 6);
  drawn = Draw(1);
  const DrawTextRecord* a = Find(drawn, "B");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(Find(drawn, "I"), nullptr);
  // Both buttons lie in the second pane's header row.
  const Rect row = HeaderRowRect(1);
  EXPECT_GE(a->rect.top, row.top);
  EXPECT_LE(a->rect.bottom, row.bottom);
  gListRowHeight = 30;
  EXPECT_EQ(HeaderButtonSize(), 13);
}

// Every part a click can hit: inside the header row, none overlapping
// another, the drawn texts inside theirs; and the parts a kind of pane
// does not have.
TEST_F(SlotHeader, HitPartsLieWhereTheyAreDrawnAndApart) {
  Panes(3);
  Slot(1)->slotKind = kSlotTempo;
  Slot(1)->laneKind = kLaneTempo;
  Slot(2)->slotKind = kSlotMaster;
  Slot(2)->laneKind = kLaneMasterVolume;
  const struct {
    int16_t slot;
    std::vector<int16_t> has, hasNot;
  } cases[] = {
      {0,
       {kPaneSelectBox, kPaneCloseBox, kPaneTrackPopup, kPaneViewPopup, kPaneOutputPopup, kPaneRecordButton,
        kPaneMuteButton, kPaneSoloButton, kPaneLoopButton, kPaneMeasuresBox, kPanePluginBox},
       {kPaneInside, kPaneHeaderStrip, kPaneDrumNameEdge}},
      {1,
       {kPaneSelectBox, kPaneCloseBox, kPaneTrackPopup, kPaneViewPopup},
       {kPaneOutputPopup, kPaneRecordButton, kPaneMuteButton, kPaneMeasuresBox, kPanePluginBox}},
      {2,
       {kPaneSelectBox, kPaneCloseBox, kPaneTrackPopup, kPaneViewPopup, kPaneMuteButton, kPaneSoloButton,
        kPaneMeasuresBox},
       {kPaneRecordButton, kPaneOutputPopup}},
  };
  for (const auto& c : cases) {
    const Rect row = HeaderRowRect(c.slot);
    EXPECT_EQ(row.top, 40 + c.slot * kPaneHeight);
    EXPECT_EQ(row.bottom - row.top, gLaneHeaderRowHeight);
    EXPECT_EQ(row.right, kWidth);
    std::vector<Rect> parts;
    for (int16_t part : c.has) {
      Rect r{};
      ASSERT_TRUE(GetHeaderPartRect(c.slot, part, &r)) << c.slot << " part " << part;
      EXPECT_LT(r.left, r.right) << part;
      EXPECT_LT(r.top, r.bottom) << part;
      EXPECT_TRUE(Inside(r, row)) << c.slot << " part " << part;
      for (const Rect& other : parts) {
        Rect common{};
        // Neighbouring cells may share their frame's column.
        EXPECT_FALSE(TbRectIntersect(&r, &other, &common) && common.right - common.left > 1)
            << c.slot << " part " << part;
      }
      parts.push_back(r);
    }
    for (int16_t part : c.hasNot) {
      Rect r{};
      EXPECT_FALSE(GetHeaderPartRect(c.slot, part, &r)) << c.slot << " part " << part;
    }
  }
  // The name is drawn in the track part, the heading in the view part, the
  // R cell's letter in the record part.
  const std::vector<DrawTextRecord> drawn = Draw(0);
  const struct {
    std::string text;
    int16_t part;
  } placed[] = {{"1.Bass", kPaneTrackPopup}, {"Notes", kPaneViewPopup}, {"R", kPaneRecordButton},
                {"M", kPaneMuteButton}, {"S", kPaneSoloButton}};
  for (const auto& p : placed) {
    const DrawTextRecord* r = Find(drawn, p.text);
    ASSERT_NE(r, nullptr) << p.text;
    Rect part{};
    ASSERT_TRUE(GetHeaderPartRect(0, p.part, &part));
    EXPECT_GE(r->rect.left, part.left) << p.text;
    EXPECT_LE(r->rect.left, part.right) << p.text;
  }
}

// A header outside the visible region is not drawn; a pane's header draws
// its own row only.
TEST_F(SlotHeader, DrawsOnlyItsOwnRow) {
  Panes(2);
  const Rect all{0, 0, kHeight, kWidth};
  const TbRGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  TbColorBackSet(&white);
  TbRectErase(&all);
  DrawSlotHeader(1);
  const Rect row = HeaderRowRect(1);
  for (int y = 0; y < kHeight; ++y) {
    if (y >= row.top && y < row.bottom) continue;
    for (int x = 0; x < kWidth; x += 7) {
      ASSERT_EQ(DrawSurfacePixel(port_->surface, x, y), 0xFFFFFFFFu) << x << "," << y;
    }
  }
  EXPECT_NE(DrawSurfacePixel(port_->surface, row.left, row.top + 1), 0xFFFFFFFFu);  // its frame
}

}  // namespace
