// The Sections window on a real window of the headless window layer,
// pressed as a user presses: sections added up to the limit (the next one
// refused with the program's text), rows activated with the Tracks window
// following, empty rows made into sections, renamed in place and undone,
// rows dragged to another place and undone, deleted, stepped through and
// found by typing; the header's buttons, the timing options dialog, the
// chaining that playback asks for, and the rows' pixels and texts.
#include "windows/sections_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "midi/playback/playback.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/section_flags.h"
#include "model/subsection_refs.h"
#include "model/time_code.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "model/windows_hooks.h"
#include "platform/draw/rect.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "midi/clock/transport_state.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window_ports.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/song_window_fixture.h"
#include "ui/colour_math.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/main_windows.h"
#include "windows/wiring.h"

namespace {

constexpr int16_t kRowHeight = 16;
constexpr int16_t kWidth = 400;

// Each test starts with one section, "Intro", in slot 0, selected and current, in a document
// marked clean. Rows are slot numbers counted from 0, and the helpers below turn them into names
// and client points, so a test presses the window and then reads the slots, the selection and the
// current section.
class SectionsWindowTest : public SongWindowFixture {
 protected:
  static void SetUpTestSuite() { OpenResources("sections_program"); }
  static void TearDownTestSuite() { CloseResources(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpSong(1));
    gSectionsRowHeight = kRowHeight;
    gSectionPlayOptions = {};
    ClearSectionTypeAhead();
    // The window is as tall as the header plus all the rows a document can have, so every row is
    // in view without scrolling and RowY can work out a row's place with no scroll offset.
    const int16_t height = int16_t(SectionsListFixedHeight() + kMostSections * kRowHeight);
    OpenListWindow("Sections", kKindSections, kWidth, height, &gSectionsWindow);
    Name(0, "Intro");
    SetSectionRowSelected(0, true);
    UpdateSectionsScrollBar();
    // Cleared last, because naming and opening come before the test proper: a dirty flag of 1 seen
    // later was set by the action under test.
    gDocumentDirty = 0;
  }
  void TearDown() override {
    DropUndoStore();
    // Disposal acts on the current section, so each filled slot is made current first. The loop
    // runs from the highest slot down and stops before slot 0, the song's own section, which is
    // then current again when the windows close.
    for (int32_t slot = SectionSlotCount() - 1; slot > 0; --slot) {
      if (gSectionHandles[slot] == 0) continue;
      SelectSectionByIndex(slot);
      RelockCurrentSection();
      const DisposeSectionContext force = {1};
      DisposeCurrentSection(&force);
    }
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gPlaying = 0;
    CloseWindows();
  }

  // Null for an empty slot. Handles move between slots as rows are moved or deleted, so the tests
  // call this again after each action instead of keeping the pointer.
  static Section* At(int32_t row) {
    return gSectionHandles[row] ? static_cast<Section*>(TbHandleDeref(gSectionHandles[row])) : nullptr;
  }
  static void Name(int32_t row, const std::string& name) {
    Section* s = At(row);
    ASSERT_NE(s, nullptr);
    // A Pascal string: "Intro" is stored as the length byte 5 and then its five letters, with no
    // terminator. The name must fit the section's field, and its length must fit one byte.
    s->name[0] = uint8_t(name.size());
    std::memcpy(s->name + 1, name.data(), name.size());
  }
  static std::string NameOf(int32_t row) {
    const Section* s = At(row);
    // "-" stands for an empty slot and "" for a section that has no name yet. The expected lists
    // rely on the difference, for example where a newly added section shows as "".
    return s == nullptr ? "-" : std::string(reinterpret_cast<const char*>(s->name + 1), s->name[0]);
  }
  // Every row's name ("-" for an empty slot).
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t row = 0; row < kMostSections; ++row) names.push_back(NameOf(row));
    return names;
  }
  static std::vector<int32_t> SelectedRows() {
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < kMostSections; ++row)
      if (IsSectionRowSelected(row)) rows.push_back(row);
    return rows;
  }
  // Sections named in rows 1.. after Intro; "" leaves the row empty.
  void MakeSections(const std::vector<std::string>& names) {
    // Two passes keep names[i] in row i + 1. For {"A", "", "C"} rows 1, 2 and 3 are all made first
    // and row 2 is disposed of afterwards. Emptying it at once could let the next AddSection land
    // in the gap and shift the later names.
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(AddSection(), noErr);
      ASSERT_NO_FATAL_FAILURE(Name(int32_t(i) + 1, names[i]));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty()) continue;
      SelectSectionByIndex(int32_t(i) + 1);
      RelockCurrentSection();
      const DisposeSectionContext force = {1};
      DisposeCurrentSection(&force);
    }
    // Disposing left another section current and the document changed; the test must start from
    // Intro and a clean flag, as after SetUp.
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gDocumentDirty = 0;
  }

  // "Verse" after "Intro", dropped at tick 97 on Intro's first track as a
  // linked copy; that track is current.
  void DropVerseOnTheFirstTrack() {
    ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
    // The length is written before the drop because the drop places the section as it then is.
    // Intro's first track must be current too, since DropSectionIntoEditor takes the source row
    // and the tick but no target track.
    At(1)->sectionLength = 3841;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
    ASSERT_EQ(DropSectionIntoEditor(1, 97, false), noErr);
  }

  // A press at a client point through the window's click routine.
  void Click(int16_t x, int16_t y, uint16_t modifiers = 0, uint32_t when = 1000) {
    // The press is placed first, and the click routine then gets the global event record. Tests
    // that press rows one after another pass times 4000 apart so that two presses don't count as a
    // double click.
    PlacePress(x, y, modifiers, when);
    ClickSectionsWindow(&gEventRecord);
  }
  // The middle of a row (0-based from the first row shown), from the
  // list's geometry: rows start at the header's bottom, one row height each.
  static int16_t RowY(int32_t row) {
    // Row 0 lies 8 pixels below the header's bottom and row 2 lies 40 below it (2 * 16 + 8).
    return int16_t(SectionsListFixedHeight() + row * kRowHeight + kRowHeight / 2);
  }
  static constexpr int16_t kNameX = kSectionNameLeft + 20;
  static constexpr int16_t kNumberX = kSectionNumberLeft + 4;
  static constexpr int16_t kColourX = (kSectionColourLeft + kSectionColourRight) / 2;
  static int16_t ButtonX(int32_t button) {
    // Taken from the window's own button rectangle, so the presses still hit when the header's
    // layout changes.
    const Rect r = SectionsButtonRect(button);
    return int16_t((r.left + r.right) / 2);
  }
  static int16_t ButtonY() {
    // The first button's rectangle serves for them all, which holds as long as the buttons stand
    // in one line.
    const Rect r = SectionsButtonRect(0);
    return int16_t((r.top + r.bottom) / 2);
  }

  std::vector<std::string> Drawn() { return DrawnBy(DrawSectionsWindow); }
  // The next Error dialog's text goes to *shown; OK closes it.
  static void AnswerErrorDialog(std::string* shown) {
    // Must be set up before the press that raises the dialog, because that press doesn't return
    // until the dialog has been answered. The string is written through the pointer at that
    // moment, so it has to outlive the press.
    AnswerLiveDialog(kErrorDialogTemplate, [shown](HWND dialog) {
      char text[256];
      GetDlgItemText(dialog, kErrorDialogMessageItem, text, int32_t(sizeof text));
      *shown = text;
      return kItemOk;
    });
  }
  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y); }
};

TEST_F(SectionsWindowTest, TheNewButtonAddsSectionsUpToEightAndTheNinthIsRefusedWithTheText) {
  // Intro already fills slot 0, so seven presses fill slots 1 to 7 and the document then holds
  // eight.
  for (int32_t added = 1; added < kMostSections; ++added) {
    SCOPED_TRACE(added);
    Click(ButtonX(kSectionsButtonNew), ButtonY());
    EXPECT_EQ(CountSections(), added + 1);
    EXPECT_NE(At(added), nullptr);
    EXPECT_EQ(At(added)->trackCount, 1);
    EXPECT_NE(At(added)->conductorList, 0u);
  }
  EXPECT_EQ(gDocumentDirty, 1);
  // Adding never makes the new section current.
  EXPECT_EQ(gCurrentSectionIndex, 0);
  std::string shown;
  AnswerErrorDialog(&shown);
  // The whole slot table is compared, not just the count, so a refused press that swapped or
  // replaced a section would show up as well.
  std::vector<Handle> before(gSectionHandles, gSectionHandles + SectionSlotCount());
  gDocumentDirty = 0;
  Click(ButtonX(kSectionsButtonNew), ButtonY(), 0, 5000);
  EXPECT_EQ(shown, "This document already contains the maximum number of sections supported.");
  EXPECT_EQ(std::vector<Handle>(gSectionHandles, gSectionHandles + SectionSlotCount()), before);
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(SectionsWindowTest, AClickActivatesTheRowAndTheTracksWindowFollows) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse", "Chorus"}));
  // A Tracks window painted with a colour of its own: the activation draws
  // it again for the new section.
  WindowRecord tracks;
  // A plain window with a port and a kind is all the record is given. Filling its surface with one
  // odd colour makes a redraw visible: if the activation paints it, the pixel at (100, 50) no
  // longer has that colour.
  tracks.window = CreateWindowEx(0, "Static", "Tracks", WS_POPUP | WS_VISIBLE, 500, 30, 200, 100, 0, 0, 0, nullptr);
  tracks.port = TbPortCreateForWindow(tracks.window, nullptr, 0);
  tracks.kind = kKindTracks;
  gTrackWindow = &tracks;
  constexpr uint32_t kSentinel = 0xFF123456;
  DrawSurfaceFill(tracks.port->surface, kSentinel);
  Click(kNameX, RowY(2));
  // The record is a local variable, so the global pointer is dropped as soon as the press is over;
  // a later redraw would otherwise go through it after the window is destroyed.
  gTrackWindow = nullptr;
  EXPECT_EQ(gCurrentSectionIndex, 2);
  EXPECT_EQ(gCurrentSectionHandle, gSectionHandles[2]);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{2}));
  EXPECT_NE(DrawSurfacePixel(tracks.port->surface, 100, 50), kSentinel);
  DestroyWindow(tracks.window);
  // Shift extends from the first selected row, command toggles one.
  Click(kNameX, RowY(0), kModifierShift, 5000);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, 1, 2}));
  Click(kNameX, RowY(1), kModifierCommand, 9000);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{0, 2}));
  // Below the rows, nothing changes.
  const int32_t current = gCurrentSectionIndex;
  // RowY(8) + 16 is 152 pixels below the header, while the eight rows end at 128.
  Click(kNameX, int16_t(RowY(kMostSections) + kRowHeight), 0, 13000);
  EXPECT_EQ(gCurrentSectionIndex, current);
}

TEST_F(SectionsWindowTest, AClickOnAnEmptyRowMakesASectionThereUnlessTheSongPlays) {
  gPlaying = 1;
  gPlaySectionHandle = gSectionHandles[0];
  Click(kNameX, RowY(4));
  EXPECT_EQ(At(4), nullptr);
  EXPECT_EQ(gCurrentSectionIndex, 0);
  gPlaying = 0;
  gPlaySectionHandle = 0;
  // The same press now makes the section in the row pressed, row 4, although rows 1 to 3 are empty
  // too: the place clicked decides, not the first free slot.
  Click(kNameX, RowY(4), 0, 5000);
  ASSERT_NE(At(4), nullptr);
  EXPECT_EQ(gCurrentSectionIndex, 4);
  EXPECT_EQ(At(4)->trackCount, 1);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{4}));
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(SectionsWindowTest, AltClickRenamesInPlaceEscapeKeepsTheNameAndUndoPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
  struct Case {
    const char* what;
    int32_t endKey;
    std::string expected;
  };
  const Case cases[] = {{"Escape keeps the name", VK_ESCAPE, "Verse"}, {"Return stores it", VK_RETURN, "Bridge"}};
  uint32_t when = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are scripted before the click because the rename reads them while the click is
    // still running. Five backspaces remove the five letters of "Verse", then "Bridge" is typed
    // and the end key decides. In the Escape case the same typing is thrown away.
    uint32_t at = TimeMilliseconds() + 10;
    for (int i = 0; i < 5; ++i) WinScriptKey(at += 10, VK_BACK, true, 0);
    for (char ch : std::string("Bridge")) WinScriptCharacter(at += 10, uint32_t(ch));
    WinScriptKey(at += 10, c.endKey, true, 0);
    Click(kNameX, RowY(1), kModifierOption, when += 4000);
    EXPECT_EQ(NameOf(1), c.expected);
  }
  EXPECT_EQ(gDocumentDirty, 1);
  ASSERT_TRUE(CanUndo());
  // One step brings back the whole name, so the typed letters are not separate undo steps.
  UndoLastStep();
  EXPECT_EQ(NameOf(1), "Verse");
}

TEST_F(SectionsWindowTest, ADragOfTheNumberCellMovesTheSelectedRowsAndUndoPutsThemBack) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"A", "B", "C"}));
  const std::vector<std::string> start = Names();
  // B dragged by its number onto row 3: the rows after it close up.
  const POINT target = Screen(kNumberX, RowY(3));
  // The script presses on row 2, moves to row 3 and lets go there. Advancing the clock by 10 makes
  // all of it due, and the Click that follows starts the drag which reads it.
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now, Screen(kNumberX, RowY(2)).x, Screen(kNumberX, RowY(2)).y);
  WinScriptButton(now, WinButton::kLeft, true);
  WinScriptMouseMove(now + 1, target.x, target.y);
  WinScriptButton(now + 2, WinButton::kLeft, false);
  TimeAdvanceVirtual(10);
  Click(kNumberX, RowY(2));
  // B leaves row 2, C closes up from 3 to 2, and B lands in row 3. The current section moves with
  // its row, so index and handle must both name slot 3 afterwards.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Intro", "A", "C", "B", "-", "-", "-", "-"}));
  EXPECT_EQ(gCurrentSectionIndex, 3);
  EXPECT_EQ(gCurrentSectionHandle, gSectionHandles[3]);
  EXPECT_EQ(gDocumentDirty, 1);
  UndoLastStep();
  EXPECT_EQ(Names(), start);
}

TEST_F(SectionsWindowTest, ABlockMovesOnlyWhereItFitsInTheEightRows) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"A", "B", "C"}));
  struct Case {
    const char* what;
    std::vector<int32_t> selected;
    int32_t row;
    bool moves;
    std::vector<std::string> expected;
  };
  // The second number is the row where the block's first section lands. Two rows fit at 6 (rows 6
  // and 7) but not at 7, which would need a row 8. The sections left behind close up: with {1, 2}
  // moved to 6, C goes from row 3 to row 1. Row 0 can't stay empty, so when everything moves away
  // an unnamed section, "", takes it.
  const Case cases[] = {
      {"two rows onto the last row", {1, 2}, 7, false, {"Intro", "A", "B", "C", "-", "-", "-", "-"}},
      {"two rows onto the row before it", {1, 2}, 6, true, {"Intro", "C", "-", "-", "-", "-", "A", "B"}},
      {"a block onto itself", {1, 2}, 1, false, {"Intro", "A", "B", "C", "-", "-", "-", "-"}},
      {"the first row down between others", {0}, 2, true, {"A", "B", "Intro", "C", "-", "-", "-", "-"}},
      {"every section away from the first row: a new one fills it", {0, 1, 2, 3}, 4, true,
       {"", "-", "-", "-", "Intro", "A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one document, so the selection is set afresh for each one, and a move that
    // took place is undone below to bring back the opening order. A refused move has nothing to
    // undo.
    for (int32_t row = 0; row < kMostSections; ++row) SetSectionRowSelected(row, false);
    for (int32_t row : c.selected) SetSectionRowSelected(row, true);
    EXPECT_EQ(MoveSectionBlock(c.row, true), c.moves);
    EXPECT_EQ(Names(), c.expected);
    if (c.moves) UndoLastStep();
  }
}

TEST_F(SectionsWindowTest, ClearDeletesTheSelectedSectionsInOneUndoStep) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"A", "B", "C"}));
  // A press on row 2 and a shift-press on row 3 select both. With them gone the current section
  // falls back to row 1, the nearest one left before them, and a single undo returns both names to
  // their rows.
  Click(kNameX, RowY(2));
  Click(kNameX, RowY(3), kModifierShift, 5000);
  Click(ButtonX(kSectionsButtonClear), ButtonY(), 0, 9000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Intro", "A", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(gCurrentSectionIndex, 1);
  EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{1}));
  UndoLastStep();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Intro", "A", "B", "C", "-", "-", "-", "-"}));
}

TEST_F(SectionsWindowTest, AdvancingWrapsOverTheRowsAndSkipsEmptyOnes) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"A", "", "C"}));
  // Pairs of a direction and the row then expected, each starting where the one before ended. With
  // row 2 empty, going forward runs 1, 3 and then round past rows 4 to 7 to 0; going back from 0
  // gives 3 and then 1.
  const int32_t steps[][2] = {{1, 1}, {1, 3}, {1, 0}, {-1, 3}, {-1, 1}};
  for (const auto& step : steps) {
    AdvanceSection(step[0]);
    EXPECT_EQ(gCurrentSectionIndex, step[1]);
    EXPECT_EQ(SelectedRows(), (std::vector<int32_t>{step[1]}));
  }
  // The chain's step is the same routine.
  gWindows.StepChainSection(1);
  EXPECT_EQ(gCurrentSectionIndex, 3);
}

TEST_F(SectionsWindowTest, TypingPicksTheShortestNameThatBeginsWithTheLetters) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse 2", "Chorus", "Verse", "Va", "Vb"}));
  struct Case {
    const char* typed;
    int32_t row;
  };
  // "Va" and "Vb" are equally short: the earlier one.
  const Case cases[] = {{"v", 4}, {"ve", 3}, {"verse ", 1}, {"c", 2}, {"x", 0}, {"#", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from row 0, so a result of 0 means nothing was picked. The letters
    // gathered so far are cleared too, or "ve" would be read as a continuation of the case before
    // it.
    SectionRowClick(0, false, 0);
    ClearSectionTypeAhead();
    for (const char* p = c.typed; *p != 0; ++p) SectionTypeAhead(uint8_t(*p));
    EXPECT_EQ(gCurrentSectionIndex, c.row);
  }
}

TEST_F(SectionsWindowTest, TheChainButtonsSetTheModePlaybackAsksFor) {
  struct Case {
    int32_t button;
    uint8_t flags;
    int32_t mode;
  };
  // The cases depend on their order, since the mode set by one press is still there at the next:
  // on, off, the other button, then the looping form, then off again.
  const Case cases[] = {
      {kSectionsButtonAdvancePlay, 0, kSectionChainAdvanceAndPlay},
      {kSectionsButtonAdvancePlay, 0, kSectionChainNone},
      {kSectionsButtonAdvanceNext, 0, kSectionChainAdvanceToNext},
      {kSectionsButtonAdvancePlay, kSectionOverallLoop, kSectionChainLooping},
      // The looping form counts as on: the button turns it off.
      {kSectionsButtonAdvancePlay, kSectionOverallLoop, kSectionChainNone},
  };
  uint32_t when = 1000;
  for (const Case& c : cases) {
    gSectionPlayOptions.flags = c.flags;
    gSectionPlayOptions.waitSeconds = 7;
    Click(ButtonX(c.button), ButtonY(), 0, when += 4000);
    // The -1 values are no valid answer here, so a hook that left either of them unwritten would
    // fail the checks.
    int32_t mode = -1, pause = -1;
    gWindows.GetNextChainSection(&mode, &pause);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(pause, 7);
  }
}

TEST_F(SectionsWindowTest, TheTimingDialogStoresOnOkClampsTheWaitAndCancelKeepsAll) {
  struct Case {
    const char* what;
    const char* wait;
    int32_t display, pressed;
    SectionPlayOptions expected;
  };
  // Each case starts from what the one before stored. The cancelled dialog is filled in with a
  // wait of 5 and display 0, and the expected values are still those of the second case, 200 and
  // 1.
  const Case cases[] = {
      {"every option", "12", 2, kItemOk, {0, 12, kSectionShowTotalRemaining | kSectionOverallLoop, 2}},
      {"a wait past 200", "300", 1, kItemOk, {0, 200, kSectionShowTotalRemaining | kSectionOverallLoop, 1}},
      {"cancel", "5", 0, kItemCancel, {0, 200, kSectionShowTotalRemaining | kSectionOverallLoop, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDocumentDirty = 0;
    AnswerLiveDialog(kSectionTimingDialog, [&](HWND dialog) {
      SetDlgItemText(dialog, kSectionTimingWait, c.wait);
      // BM_CLICK toggles a check box, so it is sent only to a box that is still off. From the
      // second case on the dialog opens with both already checked.
      if (!IsDlgButtonChecked(dialog, kSectionTimingShowTotal))
        SendDlgItemMessage(dialog, kSectionTimingShowTotal, BM_CLICK, 0, 0);
      if (!IsDlgButtonChecked(dialog, kSectionTimingOverallLoop))
        SendDlgItemMessage(dialog, kSectionTimingOverallLoop, BM_CLICK, 0, 0);
      // The three time display choices have consecutive item numbers starting at
      // kSectionTimingNoTimes, so the stored value 0, 1 or 2 is also the offset of its button.
      SendDlgItemMessage(dialog, kSectionTimingNoTimes + c.display, BM_CLICK, 0, 0);
      return c.pressed;
    });
    Click(ButtonX(kSectionsButtonTiming), ButtonY());
    EXPECT_EQ(gSectionPlayOptions.waitSeconds, c.expected.waitSeconds);
    EXPECT_EQ(gSectionPlayOptions.flags, c.expected.flags);
    EXPECT_EQ(gSectionPlayOptions.timeDisplay, c.expected.timeDisplay);
    EXPECT_EQ(gDocumentDirty, c.pressed == kItemOk ? 1 : 0);
  }
}

TEST_F(SectionsWindowTest, RowsShowNumberNameTimesAndPlayedSectionsAsDashes) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse", "", "A name longer than what fits in the row for sure"}));
  // 30 frames a second: 2400 subframes a second.
  At(0)->lengthSubframes = 2400 * 62 + 80 * 3;  // 0:01:02:03
  At(1)->lengthSubframes = 2400 * 3600;         // 1:00:00:00
  gSectionPlayOptions.timeDisplay = kSectionTimesTotal;
  std::vector<std::string> texts = Drawn();
  // The list is captured by reference, so after the second drawing below the same check looks at
  // the new texts.
  auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
  EXPECT_TRUE(has("Sections"));
  EXPECT_TRUE(has("Each"));
  EXPECT_TRUE(has("1)"));
  EXPECT_TRUE(has("0:01:02:03"));
  EXPECT_TRUE(has("1:00:00:00"));
  EXPECT_TRUE(has("Empty"));
  // The full name must not be among the texts, because a name too wide for its column is shortened
  // before it is drawn.
  EXPECT_FALSE(has("A name longer than what fits in the row for sure"));
  // Remaining times while the second section plays: the first has played.
  gSectionPlayOptions.timeDisplay = kSectionTimesRemaining;
  gPlaying = 1;
  gPlaySectionHandle = gSectionHandles[1];
  texts = Drawn();
  EXPECT_TRUE(has("Each Remain"));
  EXPECT_TRUE(has("-----"));
  // -1 marks a section already played and is drawn as dashes. Row 2 is the empty one and gives 0,
  // so an empty row is not taken for a played one.
  EXPECT_EQ(SectionRowTime(0), -1);
  EXPECT_EQ(SectionRowTime(2), 0);
  gPlaying = 0;
  gPlaySectionHandle = 0;
}

TEST_F(SectionsWindowTest, TheTotalRemainingCountsEachSectionAndItsWait) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse", "Chorus"}));
  At(0)->lengthSubframes = 2400 * 10;
  At(1)->lengthSubframes = 2400 * 20;
  At(2)->lengthSubframes = 0x7FFFFFFF;  // no end: counts nothing
  gSectionPlayOptions.waitSeconds = 2;
  gSectionPlayOptions.flags = kSectionShowTotalRemaining;
  // The endless section adds no length but still adds its wait: 30 seconds plus three waits of 2
  // are 36 seconds, or 86400 subframes.
  EXPECT_EQ(TotalRemainingTime(), 2400 * (10 + 20) + 3 * 2 * 2400);
  // While the second plays, the first counts nothing.
  gPlaying = 1;
  gPlaySectionHandle = gSectionHandles[1];
  // Tick 1 is the section's start, so all 20 seconds of the second one are still to come. One wait
  // is counted now instead of three, which makes 22 seconds.
  gSongPosition.tick = 1;
  EXPECT_EQ(TotalRemainingTime(), 2400 * 20 + 2400 * 2);
  gPlaying = 0;
  gPlaySectionHandle = 0;
  const std::vector<std::string> texts = Drawn();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Total Remain"), texts.end());
}

// The header's texts stand apart, with the total time shown or not: the
// title, the total's label and time, the time column's title.
TEST_F(SectionsWindowTest, TheHeadersTitleNeverOverlapsTheTotalTime) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
  At(0)->lengthSubframes = 2400 * 10;
  gSectionPlayOptions.timeDisplay = kSectionTimesTotal;
  for (uint8_t flags : {uint8_t(0), kSectionShowTotalRemaining}) {
    SCOPED_TRACE(int(flags));
    gSectionPlayOptions.flags = flags;
    // Only the drawing matters here. The texts with their rectangles are then read from the
    // journal, and those above the rows and to the right of the last button are kept: two with the
    // total hidden, four with its label and time added.
    Drawn();
    std::vector<DrawTextRecord> header;
    for (const DrawTextRecord& r : DrawTextJournalRead())
      if (r.rect.bottom <= SectionsListFixedHeight() && r.rect.left >= SectionsButtonRect(kSectionsButtonCount - 1).right) header.push_back(r);
    EXPECT_EQ(header.size(), flags != 0 ? 4u : 2u);
    for (size_t i = 0; i < header.size(); ++i)
      for (size_t j = i + 1; j < header.size(); ++j)
        EXPECT_TRUE(header[i].rect.right <= header[j].rect.left || header[j].rect.right <= header[i].rect.left)
            << header[i].text << " overlaps " << header[j].text;
    EXPECT_LE(header.back().rect.right, kWidth) << header.back().text;
  }
}

TEST_F(SectionsWindowTest, TheSelectedRowIsPaintedInTheHighlightAndEachRowHasItsPaletteTriangle) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse", "Chorus"}));
  Click(kNameX, RowY(1));
  // This test calls the drawing routine directly instead of through DrawnBy, so it first makes
  // current the port whose surface PixelAt reads.
  TbPortCurrentSet(record_.port);
  DrawSectionsWindow();
  TbRGBColor highlight{};
  GetHighlightColor(&highlight);
  // The highlight has 16 bits a channel and the surface 8, so the high byte of each is kept below
  // a full alpha byte: a red of 0x3399 would count as 0x33. The palette's channels further down
  // are used without a shift.
  const uint32_t lit = 0xFF000000u | uint32_t(highlight.red >> 8) << 16 | uint32_t(highlight.green >> 8) << 8 |
                       uint32_t(highlight.blue >> 8);
  const int16_t x = kWidth - 40;
  EXPECT_EQ(PixelAt(x, RowY(1)), lit);
  EXPECT_NE(PixelAt(x, RowY(0)), lit);
  EXPECT_NE(PixelAt(x, RowY(2)), lit);
  for (int32_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    PaletteColor colour{};
    // Palette entries are counted from 1 here, so row 0 has entry 1.
    GetPaletteColor(&colour, row + 1);
    const uint32_t expected = 0xFF000000u | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
    EXPECT_EQ(PixelAt(kSectionColourLeft + 3, RowY(row)), expected);
  }
  // An empty row has no triangle.
  EXPECT_NE(PixelAt(kSectionColourLeft + 3, RowY(3)) & 0xFFFFFF,
            PixelAt(kSectionColourLeft + 3, RowY(1)) & 0xFFFFFF);
}

TEST_F(SectionsWindowTest, APressOnAnotherSectionsTriangleWhileASubsectionShowsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
  // A subsection cannot take a section: nesting is refused.
  std::string shown;
  AnswerErrorDialog(&shown);
  // 0 says the first subsection is showing and -1 that none is. It is put back right after the
  // press, before the checks and the teardown, which work on ordinary sections.
  gCurrentSubsectionRef = 0;
  Click(kColourX, RowY(1));
  gCurrentSubsectionRef = -1;
  EXPECT_EQ(shown, "Sorry, SubSection nesting not supported!");
  EXPECT_EQ(gCurrentSectionIndex, 0);
}


TEST_F(SectionsWindowTest, ARightClickSelectsTheRowAndItsMenuAddsOrClears) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse", "Chorus"}));
  // The menu's answer is queued before the press, since the menu opens and closes inside it.
  WinMenuAnswerNextPopup(kSectionsContextAdd);
  Click(kNameX, RowY(2), kModifierControl);
  EXPECT_EQ(gCurrentSectionIndex, 2);
  EXPECT_EQ(CountSections(), 4);
  WinMenuAnswerNextPopup(kSectionsContextClear);
  Click(kNameX, RowY(1), kModifierControl, 5000);
  // Clearing leaves a gap: Chorus stays in row 2 and doesn't move up. The "" in row 3 is the
  // section added from the menu before, which did not become current.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Intro", "-", "Chorus", "", "-", "-", "-", "-"}));
  EXPECT_EQ(gCurrentSectionIndex, 0);
}

TEST_F(SectionsWindowTest, HelpTagsNameThePartUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
  struct Case {
    const char* what;
    int16_t x, y;
    const char* tag;  // null: no tag
  };
  // Only another section's colour offers the drag. The current section's own colour gets the same
  // tag as a name.
  const Case cases[] = {
      {"the first chaining button", ButtonX(kSectionsButtonAdvancePlay), ButtonY(), "Advance and play sections"},
      {"the second chaining button", ButtonX(kSectionsButtonAdvanceNext), ButtonY(), "Advance to next section"},
      {"the timing button", ButtonX(kSectionsButtonTiming), ButtonY(), "Section timing options"},
      {"an empty row", kNameX, RowY(3), "Click to create new section"},
      {"another section's colour", kColourX, RowY(1), "Click and drag to Graphic Editor to create subsection"},
      {"the current section's colour", kColourX, RowY(0), "Click to select section, Alt-click to rename section"},
      {"a section's name", kNameX, RowY(1), "Click to select section, Alt-click to rename section"},
      {"the title", int16_t(kWidth / 2), ButtonY(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 text;
    Rect area{};
    // The point is given with its vertical part first, hence y before x; the area returned must
    // contain that same point.
    const bool found = SectionsHelpTag({c.y, c.x}, text, &area);
    ASSERT_EQ(found, c.tag != nullptr);
    if (!found) continue;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.tag);
    EXPECT_TRUE(TbPointInRect({c.y, c.x}, &area));
  }
}


TEST_F(SectionsWindowTest, ASectionDroppedOnATrackBecomesItsSubsectionUnlessTheTrackPlaysAudio) {
  ASSERT_NO_FATAL_FAILURE(DropVerseOnTheFirstTrack());
  EXPECT_EQ(gCurrentTrack->subsectionRefCount, 1);
  const EventBlock block = CurrentTrackEventBlock();
  ASSERT_NE(block.start, nullptr);
  const auto* placed = reinterpret_cast<const TrackEvent*>(block.start);
  // The kind is in the upper four bits of the status byte, so the lower four are masked off before
  // the comparison.
  EXPECT_EQ(placed->status & 0xF0, kEventKindSubsection);
  EXPECT_EQ(placed->time, 97);
  EXPECT_EQ(gDocumentDirty, 1);

  std::string shown;
  AnswerErrorDialog(&shown);
  gCurrentTrack->kind = kTrackKindAudio;
  gCurrentTrack->audioData = TbHandleNewZeroed(16);
  // A refusal returns 1 and leaves the subsection count as it was. The track is then turned back
  // into a plain one, with its audio handle disposed of, before the fixture takes the song down.
  EXPECT_EQ(DropSectionIntoEditor(1, 97, false), 1);
  EXPECT_EQ(shown, "Only MIDI Tracks can accept subsections.");
  EXPECT_EQ(gCurrentTrack->subsectionRefCount, 1);
  DisposeHandleAndClear(&gCurrentTrack->audioData);
  gCurrentTrack->kind = 0;
}

TEST_F(SectionsWindowTest, ARowClickWritesAChangedSubsectionCopyBackIntoItsSectionKeepingItsData) {
  ASSERT_NO_FATAL_FAILURE(DropVerseOnTheFirstTrack());
  // The order matters: reference 0 belongs to the current track, so Intro and its first track have
  // to be chosen before the copy can be entered.
  auto enterCopy = [] {
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(0);
    SelectSubsectionRef(0);
    RelockCurrentSection();
  };
  auto verseTrack = [] { return SectionFirstTrack(At(1)); };

  // Unchanged, the copy writes nothing back.
  enterCopy();
  ASSERT_NE(gCurrentSection->sectionFlags & kSectionIsSubsection, 0);
  // A byte for byte snapshot of Verse: with nothing changed in the copy, the write-back must leave
  // the section's whole block alone as well as the dirty flag.
  const std::vector<uint8_t> before(static_cast<uint8_t*>(TbHandleDeref(gSectionHandles[1])),
                                    static_cast<uint8_t*>(TbHandleDeref(gSectionHandles[1])) +
                                        TbHandleSize(gSectionHandles[1]));
  gDocumentDirty = 0;
  CopyBackSubsectionSettings();
  EXPECT_EQ(gDocumentDirty, 0);
  EXPECT_EQ(std::memcmp(TbHandleDeref(gSectionHandles[1]), before.data(), before.size()), 0);

  // A setting of the copy's track changed; meanwhile the section gained a
  // list of its own, which it keeps.
  gCurrentTrack->transpose = -12;
  gCurrentSection->listColumns[3] = 377;
  const Handle gained = TbHandleNewZeroed(kEventEndRecordSize);
  ASSERT_NE(gained, 0u);
  ASSERT_NE(verseTrack()->eventList, gained);
  const Handle shared = verseTrack()->eventList;
  if (shared != 0) TbHandleDispose(shared);
  // Verse now holds an event list that the copy doesn't know. The row click below leaves the copy
  // and writes its settings back; transpose and column width must arrive, while this list handle,
  // the name and the section's own kind must survive.
  verseTrack()->eventList = gained;
  SectionRowClick(0, false, 0);
  EXPECT_EQ(verseTrack()->transpose, -12);
  EXPECT_EQ(At(1)->listColumns[3], 377);
  EXPECT_EQ(verseTrack()->eventList, gained);
  EXPECT_EQ(At(1)->sectionFlags & kSectionIsSubsection, 0) << "the section stays a section";
  EXPECT_EQ(NameOf(1), "Verse");
  EXPECT_EQ(gDocumentDirty, 1);
}

}  // namespace

// While a section plays and the rows show remaining times, the idle pass
// draws its row again once 59 ticks have passed since the last time, and
// not sooner; with the times hidden it draws nothing.
TEST_F(SectionsWindowTest, TheRemainingTimesCountDownWhileASectionPlays) {
  // A tick a little longer than 1/60 s, so that n of them make n whole ticks.
  constexpr uint64_t kTickMicroseconds = 1000000 / 60 + 1;
  ASSERT_NO_FATAL_FAILURE(MakeSections({"Verse"}));
  TimeUseVirtualClock(true);
  gPlaying = 1;
  gPlaySectionHandle = gSectionHandles[1];
  const Rect row = SectionRowRect(1);
  struct Case {
    const char* what;
    uint8_t display;
    uint32_t ticks;  // advanced before the pass
    bool drawn;
  };
  // The count runs from the last drawing, not from the last pass: the second pass comes after 30
  // ticks and draws nothing, and 29 more make 59, so the third draws. The last two wait long
  // enough but show no remaining times.
  const Case cases[] = {
      {"59 ticks after the start", kSectionTimesRemaining, 59, true},
      {"30 ticks later", kSectionTimesRemaining, 30, false},
      {"59 ticks after the last", kSectionTimesRemaining, 29, true},
      {"times hidden", kSectionTimesHidden, 59, false},
      {"totals only", kSectionTimesTotal, 59, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSectionPlayOptions.timeDisplay = c.display;
    // 1000000 / 60 is cut to 16666, and 59 of those fall just short of 59 ticks. With 16667 they
    // make 983353 microseconds, just over the 983333 needed.
    TimeAdvanceVirtual(c.ticks * kTickMicroseconds + 1);
    // Clears whatever was waiting to be painted, so an update area found after the pass can only
    // come from the pass itself.
    ValidateRect(gSectionsWindow->window, nullptr);
    CountDownSectionTimes();
    RECT update{};
    const bool any = GetUpdateRect(gSectionsWindow->window, &update, false);
    EXPECT_EQ(any, c.drawn);
    if (c.drawn) {
      // The update area has to cover the playing row from top to bottom but may be larger.
      EXPECT_LE(update.top, row.top);
      EXPECT_GE(update.bottom, row.bottom);
    }
  }
  gPlaySectionHandle = 0;
  // The clock is shared by all tests, so the real one is put back.
  TimeUseVirtualClock(false);
}
