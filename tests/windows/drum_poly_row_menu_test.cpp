// A drum row's context menu in the Drum Polyrhythms pane of the graphic
// editor, pressed by scripted mouse input with Control on the row's name
// and answered as a system menu: each choice stores its value in the row's
// record (the other bits kept), a shift in pulses or typed in clocks in the
// Drum Shift Clocks dialog (limited to a signed 16-bit shift), and the
// generation over the selection strikes the row's pulses (accents every
// n pulses) as one undo step. Pulses from the note-length table x the
// tuplet; rows of the small font's height plus 3 below a header row.
#include "windows/drum_poly_row_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/toolbox_windows.h"
#include "tests/editors/note_editing_fixture.h"
#include "tests/support/dialog_answers.h"
#include "ui/layout_sizes.h"

namespace {

// Pane 0 shows track 0 in the Drum Polyrhythms lane, the track's set with
// rows on 36, 38 and 42; the menu is reached through the window layer's
// hook as the program wires it.
class DrumPolyRowMenu : public NoteEditing {
 protected:
  void SetUp() override {
    NoteEditing::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // looked for here before the pane is built on an incomplete fixture.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(GiveDrumPane({36, 38, 42}, kLaneDrumPolyrhythms));
    // The whole table is copied before one entry is replaced, so the other hooks stay in force
    // during the test and TearDown can put everything back with one assignment.
    keptHooks_ = gDrumDialogs;
    gDrumDialogs.RunPolyRowMenu = RunDrumPolyRowMenu;
  }
  // Undoes SetUp in reverse, the base fixture last. Dialog answering is stopped here too, since a
  // test that leaves early may not have reached its own StopAnsweringDialogs.
  void TearDown() override {
    gDrumDialogs = keptHooks_;
    StopAnsweringDialogs();
    TakeDrumPane();
    NoteEditing::TearDown();
  }
  // Rows count from 1 because the header takes the place of row 0. With an ascent of 9 and a
  // descent of 2 a row is 14 high, so the middle of row 2 is LaneTop(0) + 1 + 28 + 7.
  static int16_t PolyRowMiddle(int row) {
    const int32_t height = gSmallFontMeasures.ascent + kPolyRowExtra + gSmallFontMeasures.descent;
    return int16_t(LaneTop(0) + 1 + height * row + height / 2);
  }
  // Goes through the handle on each call, so a test that calls it again after a press reads the
  // set where it is then.
  DrumSet* Set() { return static_cast<DrumSet*>(TbHandleDeref(GetTrackByIndex(0)->drumSet)); }
  // Rows are numbered from 1 but rowRecords from 0; row 0 would index before the array.
  // rowToPitch, in contrast, is indexed by the row number itself.
  uint8_t* Row(int row) { return Set()->rowRecords[row - 1]; }
  // The row pulses in triplet eighths.
  void GiveTripletEighths(int row) {
    Row(row)[kPolyTupletNumerator] = 2;
    Row(row)[kPolyTupletDenominator] = 3;
    Row(row)[kPolyPulseLength] = kEighthIndex;
  }
  // Multiplies before dividing to keep the integer result exact: an eighth of 240 clocks gives 480
  // / 3 = 160.
  static int32_t TripletEighth() { return gNoteLengths[kEighthIndex - 1] * 2 / 3; }
  // The answer is queued before the press because the menu opens and waits for its choice while
  // the press is being handled.
  void ChooseFromMenu(int row, uint32_t command) {
    WinMenuAnswerNextPopup(command);
    Press({kNameX, PolyRowMiddle(row)}, {}, kModifierControl);
  }

  static constexpr int32_t kPolyRowExtra = 3;
  static constexpr int32_t kEighthIndex = 10;  // 1-based in the note-length table
  static constexpr int16_t kNameX = 30;        // in the header column, past the cells
  DrumDialogHooks keptHooks_{};
};

TEST_F(DrumPolyRowMenu, EachChoiceStoresItsValueInTheRowsRecordLeavingTheOtherBits) {
  const auto level = [](uint32_t l) { return kPolyAccentLevelStride * l; };
  struct Case {
    const char* label;
    uint32_t command;
    int32_t byte;
    uint8_t before, after;
  };
  // Velocity items step by 8, so item 5 gives 40, and item 16 gives 127 instead of 128, which
  // would spill into the top bit. That bit is a flag beside the value: random, crescendo or lock.
  // Lead In is the flag with value 0, so it replaces the 60. Offsets take a nibble each and
  // gradual modes two bits each: mode 2 for the 4th level turns 0xFF into 0x3F | 0x80 = 0xBF.
  const Case cases[] = {
      {"accent 5th item keeps random", kPolyAccentVelocityCommands + 5, kPolyAccentVelocity, 0x80 | 100, 0x80 | 5 * 8},
      {"accent Random toggles", kPolyAccentVelocityCommands + kPolyRandomItem, kPolyAccentVelocity, 100, 0x80 | 100},
      {"last velocity item is 127", kPolyPlainVelocityCommands + 16, kPolyPlainVelocity, 20, 127},
      {"Crescendo kept by a value", kPolyPlainVelocityCommands + 2, kPolyPlainVelocity, 128 + 50, 128 + 16},
      {"Lead In", kPolyPlainVelocityCommands + kPolyLeadInItem, kPolyPlainVelocity, 60, 128},
      {"Crescendo toggles", kPolyPlainVelocityCommands + kPolyCrescendoItem, kPolyPlainVelocity, 60, 128 + 60},
      {"alternate keeps the lock", kPolyAlternateVelocityCommands + 3, kPolyAlternateVelocity, 0x80 | 9, 0x80 | 24},
      {"1st offset in the low nibble", kPolyAccentLevelCommands + 7, kPolyFirstOffsets, 0x5A, 0x57},
      {"2nd offset in the high nibble", kPolyAccentLevelCommands + level(1) + 15, kPolyFirstOffsets, 0x5A, 0xFA},
      {"3rd offset", kPolyAccentLevelCommands + level(2) + 0, kPolySecondOffsets, 0x33, 0x30},
      {"4th offset", kPolyAccentLevelCommands + level(3) + 9, kPolySecondOffsets, 0x33, 0x93},
      {"4th gradual in bits 6-7", kPolyAccentGradualCommands + level(3) + 2, kPolyGradualModes, 0xFF, 0xBF},
      {"1st All Silence", kPolyAccentGradualCommands + 3, kPolyGradualModes, 0x00, 0x03},
      {"exclusion group 14", kPolyExclusionCommands + 14, kPolyExclusionGroup, 1, 14},
      {"exclusion All", kPolyExclusionCommands + kPolyExclusionGroups + 1, kPolyExclusionGroup, 1, kPolyAllGroups},
      {"Lock on", kPolyLockCommand, kPolyAlternateVelocity, 40, 0x80 | 40},
      {"Lock off", kPolyLockCommand, kPolyAlternateVelocity, 0x80 | 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so the changed flag tested below can only come from this case's
    // choice.
    Set()->flags = 0;
    Row(2)[c.byte] = c.before;
    const uint8_t otherRow = Row(1)[c.byte];
    ChooseFromMenu(2, c.command);
    EXPECT_EQ(Row(2)[c.byte], c.after);
    EXPECT_EQ(Row(1)[c.byte], otherRow) << "only the pressed row";
    EXPECT_NE(Set()->flags & kDrumSetChanged, 0);
  }
  EXPECT_TRUE(NotesOf(0).empty()) << "the press paints no note";
}

TEST_F(DrumPolyRowMenu, TheMenuChecksTheRowsCurrentValues) {
  GiveTripletEighths(2);
  SetDrumRowDuration(Set(), 2, 2, true);  // two pulses
  uint8_t* r = Row(2);
  r[kPolyAccentVelocity] = 0x80 | 100;  // random, up to 100
  r[kPolyPlainVelocity] = kPolyLeadIn;
  r[kPolyAlternateVelocity] = 0x80 | 127;  // locked
  r[kPolyFirstOffsets] = 0x3 | (0xC << 4);
  r[kPolySecondOffsets] = 0x0 | (0xF << 4);
  // Four two-bit modes packed from the 1st level upwards: 0x01 | 0x00 | 0x30 | 0x80 = 0xB1.
  r[kPolyGradualModes] = 1 | (0 << 2) | (3 << 4) | (2 << 6);
  r[kPolyExclusionGroup] = kPolyAllGroups;
  const auto level = [](uint32_t l) { return kPolyAccentLevelStride * l; };
  // The velocity items within 4 of v: item i has min(8 i, 127).
  const auto velocityItemsNear = [](uint32_t base, int v) {
    // A value midway between two items checks both: 100 is 4 away from item 12 (96) and from item
    // 13 (104). For 127 only item 16 matches, as item 15 (120) is 7 away.
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < kPolyVelocityItems; ++i)
      if (std::abs(std::min<int>(int(i * kPolyVelocityStep), 127) - v) <= 4) items.push_back(base + i);
    return items;
  };
  // Lead In adds no plain velocity item, while Random is checked together with the items near its
  // value of 100.
  std::vector<uint32_t> want = {kPolyShiftCommands + 2,
                                kPolyAccentVelocityCommands + kPolyRandomItem,
                                kPolyPlainVelocityCommands + kPolyLeadInItem,
                                kPolyAccentLevelCommands + 3,
                                kPolyAccentLevelCommands + level(1) + 0xC,
                                kPolyAccentLevelCommands + level(2) + 0,
                                kPolyAccentLevelCommands + level(3) + 0xF,
                                kPolyAccentGradualCommands + 1,
                                kPolyAccentGradualCommands + level(1) + 0,
                                kPolyAccentGradualCommands + level(2) + 3,
                                kPolyAccentGradualCommands + level(3) + 2,
                                kPolyExclusionCommands + kPolyExclusionGroups + 1,
                                kPolyLockCommand};
  for (const uint32_t c : velocityItemsNear(kPolyAccentVelocityCommands, 100)) want.push_back(c);
  for (const uint32_t c : velocityItemsNear(kPolyAlternateVelocityCommands, 127)) want.push_back(c);
  // The scan below collects commands in ascending order and the vectors are compared element by
  // element, so the expected list must be sorted as well.
  std::sort(want.begin(), want.end());
  const HMENU menu = BuildDrumPolyRowMenu(*Set(), 2);
  std::vector<uint32_t> checked;
  for (uint32_t command = 1; command <= kPolyGenerateCommand; ++command) {
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    // GetMenuState returns -1 for an id the menu doesn't hold. That value has the MF_CHECKED bit
    // set, so it must be ruled out first or gaps between the commands would count as checked.
    if (state != UINT(-1) && (state & MF_CHECKED) != 0) checked.push_back(command);
  }
  DestroyMenu(menu);
  EXPECT_EQ(checked, want);
}

TEST_F(DrumPolyRowMenu, AShiftIsStoredInClocksAsPulsesOrTypedInTheShiftClocksDialog) {
  GiveTripletEighths(2);
  ChooseFromMenu(2, kPolyShiftCommands + 3);
  EXPECT_EQ(DrumRowShiftClocks(*Set(), 2), 3 * TripletEighth());
  struct Case {
    const char* typed;
    int32_t button;
    int32_t shift;  // after the dialog
    std::string shown;
  };
  const int32_t threePulses = 3 * TripletEighth();
  // The cases depend on their order: each one's shown text is the shift left by the case before,
  // the first being the three pulses chosen from the menu. Typed values beyond the limit are cut
  // to plus or minus kMaxDrumShiftClocks, and Cancel leaves the shift alone although 12 was typed.
  const Case cases[] = {
      {"-500", kItemOk, -500, std::to_string(threePulses)},
      {"40000", kItemOk, kMaxDrumShiftClocks, "-500"},
      {"-40000", kItemOk, -kMaxDrumShiftClocks, std::to_string(kMaxDrumShiftClocks)},
      {"12", kItemCancel, -kMaxDrumShiftClocks, std::to_string(-kMaxDrumShiftClocks)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string shown;
    // Installed before the menu choice, as the dialog runs inside it. The field is read before it
    // is overwritten, and the returned item is the button that ends the dialog.
    AnswerLiveDialog(kDrumShiftClocksDialog, [&](HWND dialog) {
      char text[32] = "";
      GetDlgItemText(dialog, kDrumShiftClocksField, text, int32_t(sizeof text));
      shown = text;
      SetDlgItemText(dialog, kDrumShiftClocksField, c.typed);
      return c.button;
    });
    ChooseFromMenu(2, kPolyShiftClocksCommand);
    // The answering function refers to locals of this pass of the loop, so it must be removed
    // before they go out of scope.
    StopAnsweringDialogs();
    EXPECT_EQ(shown, c.shown) << "the dialog opens on the shift in clocks";
    EXPECT_EQ(DrumRowShiftClocks(*Set(), 2), c.shift);
  }
}

TEST_F(DrumPolyRowMenu, GenerationFromTheSelectionStrikesTheRowsPulsesAsOneUndoStep) {
  // Triplet eighths on the snare's row with an accent every 4 pulses.
  constexpr uint8_t kAccent = 120, kPlain = 50;
  GiveTripletEighths(2);
  Row(2)[kPolyFirstAccentEvery] = 4;
  Row(2)[kPolyAccentVelocity] = kAccent;
  Row(2)[kPolyPlainVelocity] = kPlain;
  const int32_t from = BarStart(2), to = BarStart(3);
  gSelectionStartTick = from;
  gSelectionEndTick = to;
  ChooseFromMenu(2, kPolyGenerateCommand);
  std::vector<PaintedNote> want;
  const int32_t pulse = TripletEighth();
  // The end of the selection is exclusive. In a bar of 1920 clocks with pulses of 160, k runs from
  // 0 to 11 with accents at 0, 4 and 8; the pulse at 1920 belongs to the next bar.
  for (int32_t k = 0; from + k * pulse < to; ++k)
    want.push_back({from + k * pulse, Set()->rowToPitch[2], uint8_t(k % 4 == 0 ? kAccent : kPlain), uint16_t(pulse)});
  const std::vector<PaintedNote> got = NotesOf(0);
  // Fatal on purpose: with fewer notes than expected the loop below would read past the end of
  // got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].time, want[i].time) << i;
    EXPECT_EQ(got[i].pitch, want[i].pitch) << i;
    EXPECT_EQ(got[i].velocity, want[i].velocity) << i;
    EXPECT_EQ(got[i].duration, want[i].duration) << i;
  }
  // UndoSteps takes the steps back as it counts them, which is why the notes were copied into got
  // beforehand and the track is expected to be empty afterwards.
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(NotesOf(0).empty());
}

}  // namespace
