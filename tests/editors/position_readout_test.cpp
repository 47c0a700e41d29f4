// The graphic editor's position readout: what DrawReadoutField shows in
// each of its boxes and that the texts are drawn inside them, and what a
// note drag and an end stretched with Shift show while they run (the
// dragged note's position and pitch, its length). Expected texts from the
// definitions: a position is bar:beat:clock from 1, 1 and 0 (beat two
// digits, clock three); a length counts whole bars, beats and clocks of
// the 4/4 meter of 384 clocks a quarter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "editors/editor_clicks.h"
#include "editors/editor_header_layout.h"
#include "editors/position_readout.h"
#include "model/track_event.h"
#include "platform/draw/text.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/editors/note_editing_fixture.h"

namespace {

constexpr int16_t kBandHeight = 40;

std::string Position(int32_t bar, int32_t beat, int32_t clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%03d", bar, beat, clock);
  return text;
}
std::string NoteName(int16_t pitch) {
  Str255 name;
  FormatNoteName(name, pitch, 0);
  return StringFromPascal(name);
}

class PositionReadout : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    if (HasFatalFailure()) return;
    GiveHeaderBand(kBandHeight);
    gEditorReadout = EditorReadout{};
  }
  // The position of tick t from bar 1 in 4/4.
  static std::string PositionOf(int32_t t) {
    return Position((t - 1) / kBar + 1, (t - 1) % kBar / kQuarter + 1, (t - 1) % kQuarter);
  }
};

TEST_F(PositionReadout, EachBoxShowsItsPartAndTheTextsAreDrawnInsideTheirBoxes) {
  const int32_t start = BarStart(3) + kQuarter + 5;
  struct Case {
    int16_t pitch;
    int32_t end;
    int32_t value;
    bool suppress;
    int16_t mode;
    EditorReadout expected;
    std::string hook;  // the caller's text, none when empty
  };
  const Case cases[] = {
      {61, 0, 100, false, kReadoutShowEnd, {"", NoteName(61), "100", Position(3, 2, 5)}},
      {61, 0, 100, true, kReadoutShowEnd, {"", NoteName(61), "", Position(3, 2, 5)}},
      {kReadoutNoPitch, 0, kReadoutNoValue, false, kReadoutShowEnd, {"", "", "", Position(3, 2, 5)}},
      // A length: a bar, a quarter and 7 clocks; the end is the position
      // shown unless the start is kept.
      {60, start + kBar + kQuarter + 7, 90, false, kReadoutShowEnd,
       {"", NoteName(60), Position(1, 1, 7), Position(4, 3, 12)}},
      {60, start + kBar + kQuarter + 7, 90, false, kReadoutKeepStart,
       {"", NoteName(60), Position(1, 1, 7), Position(3, 2, 5)}},
      // An end before the start: the shortest length, one clock.
      {60, start - 3, kReadoutNoValue, false, kReadoutKeepStart, {"", NoteName(60), Position(0, 0, 1), Position(3, 2, 5)}},
      {128, kReadoutLongNote, kReadoutNoValue, false, kReadoutShowEnd, {"Long note!", "", "", Position(3, 2, 5)}},
      {60, kReadoutFrozen, kReadoutNoValue, false, kReadoutShowEnd, {"Frozen!", NoteName(60), "", Position(3, 2, 5)}},
      // The caller's text takes the message box, unless a message needs it;
      // the widest a lane gives (a bend of two octaves) fits.
      {kReadoutNoPitch, 0, kReadoutNoValue, true, kReadoutShowEnd, {"-2400 ct", "", "", Position(3, 2, 5)},
       "-2400 ct"},
      {kReadoutNoPitch, 0, kReadoutNoValue, true, kReadoutShowEnd, {"300.5 BPM", "", "", Position(3, 2, 5)},
       "300.5 BPM"},
      {60, kReadoutFrozen, kReadoutNoValue, false, kReadoutShowEnd, {"Frozen!", NoteName(60), "", Position(3, 2, 5)},
       "120 BPM"},
  };
  const EditorHeaderLayout& h = gEditorHeader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.time + " " + c.expected.value + " " + c.expected.message);
    DrawTextJournalClear();
    DrawReadoutField(start, c.pitch, c.end, c.value, c.suppress, c.mode, c.hook);
    EXPECT_EQ(gEditorReadout.message, c.expected.message);
    EXPECT_EQ(gEditorReadout.pitch, c.expected.pitch);
    EXPECT_EQ(gEditorReadout.value, c.expected.value);
    EXPECT_EQ(gEditorReadout.time, c.expected.time);
    // Each non-empty text drawn on the editor inside its own box.
    const std::pair<const std::string*, const Rect*> boxes[] = {{&c.expected.message, &h.readoutMessage},
                                                                {&c.expected.pitch, &h.readoutPitch},
                                                                {&c.expected.value, &h.readoutValue},
                                                                {&c.expected.time, &h.readoutTime}};
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    for (const auto& [text, box] : boxes) {
      if (text->empty()) continue;
      bool found = false;
      for (const DrawTextRecord& r : drawn) {
        if (r.owner != editor_.window || r.text != *text) continue;
        found = r.rect.left >= box->left && r.rect.right <= box->right && r.rect.top >= box->top - 1 &&
                r.rect.bottom <= box->bottom + 1;
        if (found) break;
      }
      EXPECT_TRUE(found) << *text;
    }
  }
}

// While a note is dragged the readout shows where its start and pitch go;
// while its end is stretched (Shift), its length and its end.
TEST_F(PositionReadout, DragsShowTheDraggedNotesPositionPitchAndLength) {
  const PaintedNote start{BarStart(2) + kSixteenth, ShownPitch(6), 90, 2 * kSixteenth};
  SelectTool(kToolArrow);
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {start}, {false}));
  const int16_t x0 = int16_t(XOf(start.time) + 3), y0 = RowMiddle(0, start.pitch);
  const int16_t x1 = int16_t(x0 + 20), y1 = RowMiddle(0, uint8_t(start.pitch + 2));
  Press({x0, y0}, {{int16_t(x0 + 10), y0}, {x1, y1}});
  const int32_t moved = Snapped(TickAtX(x1) - (TickAtX(x0) - start.time), kSixteenth);
  EXPECT_EQ(gEditorReadout.time, PositionOf(moved));
  EXPECT_EQ(gEditorReadout.pitch, NoteName(int16_t(start.pitch + 2)));
  EXPECT_EQ(gEditorReadout.value, "");
  ASSERT_EQ(NotesOf(0).size(), 1u);
  EXPECT_EQ(NotesOf(0)[0].time, moved);

  // The end stretched with Shift: the note's length and its end.
  const PaintedNote shortNote{BarStart(2), ShownPitch(6), 90, kSixteenth};
  ASSERT_NO_FATAL_FAILURE(GiveNotes(TrackAt(0), {shortNote}, {false}));
  gEditorReadout = EditorReadout{};
  TimeAdvanceVirtual(1000000);
  const int16_t xs = int16_t(XOf(shortNote.time) + 2), ys = RowMiddle(0, shortNote.pitch);
  const int16_t xe = int16_t(XOf(shortNote.time + 3 * kSixteenth) + 1);
  Press({xs, ys}, {{xe, ys}, {xe, ys}, {xe, ys}}, kModifierShift);
  const int32_t end = Snapped(TickAtX(xe), kSixteenth);
  const int32_t length = end - shortNote.time;
  EXPECT_EQ(gEditorReadout.value, Position(length / kBar, length % kBar / kQuarter, length % kQuarter));
  EXPECT_EQ(gEditorReadout.time, PositionOf(end));
  EXPECT_EQ(gEditorReadout.pitch, NoteName(shortNote.pitch));
}

}  // namespace
