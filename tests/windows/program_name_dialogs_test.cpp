// The program-name dialogs and the name editors, run through the program's
// dialog machinery and answered like a user with scripted clicks and keys:
// names typed in place (and cut at their field's length), Tab moving on to
// the next row, OK dropping the empty names at the end of a list, the
// Program Names dialog's changes taken back by Cancel or by one Undo, the
// Bank Selection dialog's clamped values, and the favourite controllers'
// marks and names kept in the program-name list or in the preferences.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/files/favourite_controllers.h"
#include "midi/files/program_names.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/windows/name_editor_input.h"
#include "ui/modal_dialogs.h"
#include "windows/favorite_controllers_dialog.h"
#include "windows/name_list_editor.h"
#include "windows/program_names_dialog.h"

namespace {

// The output port every fixture track starts on. The sort test uses kPort + 1 as a second
// destination whose lists must stay untouched.
constexpr uint8_t kPort = 3;
// Length of the beep that marks a clamped value, 32 ms. ClampBeepHeard finds it by this length
// alone, so it must match what the dialogs play.
constexpr uint16_t kClampBeepMs = 2 * 16;

// A Pascal string carries its length in byte 0 and needs no terminator: the bytes 3, 'O', 'n', 'e'
// give "One".
std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Returns a copy, so a snapshot taken before a dialog outlives the block it came from. A zero
// handle gives an empty vector.
std::vector<uint8_t> BytesOf(Handle h) {
  if (h == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

// Reads the 16-bit count at the front of the block, then fetches that many items by zero-based
// index. A zero handle and a list with count 0 both come back empty, so a test that cares which
// one it has must look at the handle itself.
std::vector<std::string> ItemsOf(Handle list) {
  std::vector<std::string> items;
  if (list == 0) return items;
  const int32_t count = LoadField<uint16_t>(TbHandleDeref(list), 0);
  for (int32_t i = 0; i < count; ++i) {
    Str255 item;
    GetPStringListItem(list, item, i);
    items.push_back(Text(item));
  }
  return items;
}

// Text past 511 characters would be cut by the buffer; the names checked here are far shorter.
std::string ItemText(HWND dialog, int32_t item) {
  char text[512] = {};
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

// Gives each test one track with a known destination, no program-name lists, an empty undo store
// and a new preferences file. The dialogs work on globals (the current track, gProgramNameList,
// the default favourites), so whatever a test leaves there has to be undone in TearDown.
class ProgramNameDialogs : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    gUserFeedback.Beep = PlayBeep;
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "program_name_dialogs"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(1);
    gCurrentTrack->deviceType = kDeviceTypeRewire;
    gCurrentTrack->outputPort = kPort;
    // Channels count from 0 here, so this is bit 9 of a channel mask (0x0200) and the box for
    // channel 10 in the dialog.
    gCurrentTrack->channel = 9;
    OpenDialogFrame();
    ASSERT_EQ(AllocUndoStore(4), noErr);
    // The preferences are closed, their file deleted and then opened anew, in that order, so that
    // favourites or names stored by an earlier test can't be read back. The test that expects no
    // names record depends on this.
    ClosePreferencesResources();
    const FileSpec* spec = GetPreferencesFileSpec();
    NativeFileDelete((Text(spec->name) + ".rsrc").c_str());
    UsePreferencesFileReadWrite();
    BeepJournalClear();
  }
  void TearDown() override {
    CloseDialogFrame();
    DropUndoRecords(1, false);
    // The slots run from 0 to gUndoLevels inclusive, one more than the number of levels.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    FreeProgramNameList(&gProgramNameList, true);
    // The current entry is an index into the list just freed, so it is reset before another test
    // can use it.
    SetCurrentProgramEntry(-1);
    if (gDefaultControllerNames != 0) TbHandleDispose(gDefaultControllerNames);
    // Zeroed after the dispose, so that the next TearDown doesn't free the same handle again.
    gDefaultControllerNames = 0;
    ClosePreferencesResources();
    TrackSong::TearDown();
  }

  // A list of the track's destination for the channels of the mask.
  static int32_t AddList(const std::string& name, uint16_t mask, const std::vector<std::string>& names) {
    // AddProgramNameEntry is given no port, so the destination is first taken from the current
    // track. A test that changes outputPort before calling AddList gets a list for that other
    // port.
    GetTrackDestination();
    int32_t index = -1;
    EXPECT_FALSE(AddProgramNameEntry(mask, &index, P(name).data()));
    ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
    // The entry owns its names handle: the one it was made with is released before the new one
    // takes its place.
    TbHandleDispose(entry.names);
    entry.names = StringListOf(names);
    return index;
  }
  // The reference points into the list's block, so fetch it again by index after anything that
  // adds, frees or restores lists. That is why the tests hold on to indices.
  static ProgramNameEntry& Entry(int32_t index) { return ProgramEntries(gProgramNameList)[index]; }

  // Other beeps are ignored. A test with several cases clears the journal before each one, or a
  // beep from an earlier case would count for the next.
  static bool ClampBeepHeard() {
    for (const BeepRecord& beep : BeepJournalRead())
      if (beep.milliseconds == kClampBeepMs) return true;
    return false;
  }

  // Shared by the whole suite: opened once in SetUpTestSuite, closed once in TearDownTestSuite.
  static inline ResFileRef program_ = -1;
};

TEST_F(ProgramNameDialogs, NamesAreTypedInPlaceCutAtTheCellAndOkDropsTheEmptyEnd) {
  std::vector<std::string> names;
  for (int32_t n = 1; n <= 10; ++n) names.push_back("Program " + std::to_string(n));
  const int32_t index = AddList("Synth", 0xFFFF, names);
  Entry(index).flags = kProgramFlagNumbersFromOne;
  // 300 characters are more than a Pascal string's length byte can express (255), so the text has
  // to be cut before it is stored.
  const std::string tooLong(300, 'x');
  std::vector<std::string> shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    EXPECT_EQ(templateId, kProgramNameEditorDialog);
    for (const auto& [row, column] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {127, 0}, {0, 1}, {10, 1}})
      shown.push_back(NameEditorCell(dialog, row, column));
    // The keys walk through the rows from row 2: Tab stores the long name and opens row 3 for
    // "Piano", two Shift+Tabs go back through row 2 to row 1, where Escape drops "Organ". With no
    // cell being edited any more, Return presses OK.
    const HWND list = GetDlgItem(dialog, kNameEditorList);
    const POINT third = NameEditorCellPoint(dialog, 2);
    UserInput()
        .DoubleClick(list, third.x, third.y)
        .Type(tooLong)
        .Key(VK_TAB)
        .Type("Piano")
        .Key(VK_TAB, true)
        .Key(VK_TAB, true)
        .Type("Organ")
        .Key(VK_ESCAPE)
        .Key(VK_RETURN);
    // Returning 0 presses no button; the scripted Return ends the dialog.
    return 0;
  });
  EXPECT_TRUE(RunNameListEditor(&Entry(index), kProgramNameEditorDialog));

  // Column 0 holds the number, counted from 1 because of the flag, and column 1 the name. Row 10
  // lies just past the ten names and shows "--".
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "128", "Program 1", "--"}));
  std::vector<std::string> expected = names;
  expected[2] = std::string(kNameCellLength, 'x');
  expected[3] = "Piano";  // row 1's edit was left with Escape
  EXPECT_EQ(ItemsOf(Entry(index).names), expected);
}

// In the program editor "" and "--" both count as empty, but only at the end of the list: {"One",
// "", "Three", "--", ""} loses its last two items, while the gap at index 1 stays so that "Three"
// keeps its program number. The device editor's items come in pairs, and its last pair stays even
// when the second half is empty.
TEST_F(ProgramNameDialogs, OkKeepsTheLastDevicesPairWholeAndFreesAListLeftEmpty) {
  struct Case {
    std::vector<std::string> items;
    int16_t dialog;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {{"Dev A", "Alpha", "Dev B", ""}, kDeviceNameEditorDialog, {"Dev A", "Alpha", "Dev B", ""}},
      {{"Dev A", "", "Dev B", "--"}, kDeviceNameEditorDialog, {"Dev A", "", "Dev B", "--"}},
      {{"One", "", "Three", "--", ""}, kProgramNameEditorDialog, {"One", "", "Three"}},
      {{}, kProgramNameEditorDialog, {}},
  };
  for (const Case& c : cases) {
    ProgramNameEntry entry{};
    entry.names = StringListOf(c.items);
    AnswerDialogsWith(kItemOk);
    AnswerLiveDialogs([](int32_t, HWND) { return kItemOk; });
    EXPECT_TRUE(RunNameListEditor(&entry, c.dialog));
    EXPECT_EQ(ItemsOf(entry.names), c.kept) << c.items.size();
    // ItemsOf can't tell a freed list from one with no items, so the handle is checked too.
    if (c.kept.empty()) EXPECT_EQ(entry.names, 0u);
    // This entry stands outside gProgramNameList, so TearDown won't free its names.
    if (entry.names != 0) TbHandleDispose(entry.names);
  }
}

TEST_F(ProgramNameDialogs, ADamagedNamesListOpensWholeAndLosesNoReadableName) {
  // A count far past the block and a last name that runs off its end.
  const std::vector<uint8_t> damaged = {0xEA, 0x60, 3, 'O', 'n', 'e', 40, 'T', 'w'};
  ProgramNameEntry entry{};
  ASSERT_EQ(TbHandleFromBytes(damaged.data(), &entry.names, int32_t(damaged.size())), noErr);
  // Stores the count again as the program's own 16-bit field, so that it reads as 60000 whatever
  // byte order the literal bytes are in. The block itself is 9 bytes: "One" is complete, while the
  // next name claims 40 characters and has two.
  StoreField<uint16_t>(TbHandleDeref(entry.names), 0, 60000);
  std::vector<std::string> shown;
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    shown = {NameEditorCell(dialog, 0, 1), NameEditorCell(dialog, 1, 1), NameEditorCell(dialog, 127, 1)};
    return kItemOk;
  });
  EXPECT_TRUE(RunNameListEditor(&entry, kProgramNameEditorDialog));
  EXPECT_EQ(shown, (std::vector<std::string>{"One", "--", "--"}));
  // OK writes back only what could be read: the cut-off name showed as "--" and is dropped as an
  // empty end.
  EXPECT_EQ(ItemsOf(entry.names), (std::vector<std::string>{"One"}));
  TbHandleDispose(entry.names);
}

// Both lists cover the track's channel (0x0200 is bit 9), so the Assign button shows whichever
// comes first.
TEST_F(ProgramNameDialogs, CancelAfterClearAllGivesBackEveryList) {
  AddList("First", 0xFFFF, {"a", "b"});
  AddList("Second", 0x0200, {"c"});
  const std::vector<uint8_t> before = BytesOf(gProgramNameList);
  std::vector<std::vector<uint8_t>> names = {BytesOf(Entry(0).names), BytesOf(Entry(1).names)};
  std::string assigned;
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    assigned = ItemText(dialog, kNamesAssign);
    SendDlgItemMessage(dialog, kNamesClearAll, BM_CLICK, 0, 0);
    // Clear All empties the global list while the dialog is still open, so Cancel has to restore
    // the lists and can't merely skip storing a change.
    EXPECT_EQ(ProgramEntryCount(gProgramNameList), 0);
    return kItemCancel;
  });
  RunProgramNamesDialog();
  EXPECT_EQ(assigned, "First");  // the first list of the track's channel
  // Every list is back: its record as it was (its blocks are copies) and its names.
  std::vector<uint8_t> after = BytesOf(gProgramNameList);
  ASSERT_EQ(after.size(), before.size());
  std::vector<uint8_t> kept = before;
  // The handle fields are zeroed in both copies, since restored blocks have handles of their own.
  // Everything else in the record must match byte for byte, and the names are compared by content
  // below.
  for (std::vector<uint8_t>* bytes : {&after, &kept})
    for (size_t entry = 0; entry < bytes->size(); entry += kProgramEntrySize)
      for (size_t field : {offsetof(ProgramNameEntry, names), offsetof(ProgramNameEntry, bankSelect),
                           offsetof(ProgramNameEntry, controllerNames)})
        std::memset(bytes->data() + entry + field, 0, sizeof(Handle));
  EXPECT_EQ(after, kept);
  EXPECT_EQ(BytesOf(Entry(0).names), names[0]);
  EXPECT_EQ(BytesOf(Entry(1).names), names[1]);
}

TEST_F(ProgramNameDialogs, TheSortChoiceHoldsForTheDestinationsListsAndForPortShowsAnother) {
  const int32_t first = AddList("First", 0xFFFF, {"a"});
  const int32_t second = AddList("Second", 0xFFFF, {"b"});
  // The track is moved to the next port just long enough to make a list there, then moved back, so
  // the dialog opens on the port with two lists.
  gCurrentTrack->outputPort = kPort + 1;
  const int32_t elsewhere = AddList("Elsewhere", 0xFFFF, {"c"});
  gCurrentTrack->outputPort = kPort;
  struct Shown {
    std::string assigned;
    bool newEnabled;
  };
  std::vector<Shown> shown;
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    CheckDlgButton(dialog, kNamesSort, 1);
    // CheckDlgButton changes the mark without notifying the dialog, so the click's WM_COMMAND is
    // sent by hand.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kNamesSort, BN_CLICKED), LPARAM(GetDlgItem(dialog, kNamesSort)));
    shown.push_back({ItemText(dialog, kNamesAssign), IsWindowEnabled(GetDlgItem(dialog, kNamesNew))});
    // "Off" names no programs: no list is shown and none can be made.
    SendDlgItemMessage(dialog, kNamesForPort, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE either; without this message the dialog wouldn't learn
    // of the new port.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kNamesForPort, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, kNamesForPort)));
    shown.push_back({ItemText(dialog, kNamesAssign), IsWindowEnabled(GetDlgItem(dialog, kNamesNew))});
    return kItemCancel;
  });
  RunProgramNamesDialog();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].assigned, "First");
  EXPECT_TRUE(shown[0].newEnabled);
  EXPECT_EQ(shown[1].assigned, "");
  EXPECT_FALSE(shown[1].newEnabled);
  // Cancel took the sort choice back too; with OK it holds for both lists of the port.
  EXPECT_EQ(Entry(first).flags & kProgramFlagSortByName, 0);
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    CheckDlgButton(dialog, kNamesSort, 1);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kNamesSort, BN_CLICKED), LPARAM(GetDlgItem(dialog, kNamesSort)));
    return kItemOk;
  });
  RunProgramNamesDialog();
  EXPECT_EQ(Entry(first).flags & kProgramFlagSortByName, kProgramFlagSortByName);
  EXPECT_EQ(Entry(second).flags & kProgramFlagSortByName, kProgramFlagSortByName);
  // The list on the other port keeps its own order: the choice spreads across one destination
  // only.
  EXPECT_EQ(Entry(elsewhere).flags & kProgramFlagSortByName, 0);
}

TEST_F(ProgramNameDialogs, ANewListIsNamedAndStoredOnOkAndOneUndoTakesItBack) {
  const std::string longName(40, 'n');
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    // New opens the name editor on top of the Program Names dialog, and the same callback answers
    // both; the template id tells them apart.
    if (templateId == kProgramNameEditorDialog) {
      const HWND list = GetDlgItem(dialog, kNameEditorList);
      const POINT first = NameEditorCellPoint(dialog, 0);
      // The first Return ends the cell's edit, the second presses OK.
      UserInput().DoubleClick(list, first.x, first.y).Type("Grand").Key(VK_RETURN).Key(VK_RETURN);
      return 0;
    }
    EXPECT_EQ(templateId, kProgramNamesDialog);
    SendDlgItemMessage(dialog, kNamesNone, BM_CLICK, 0, 0);
    // Channels 1 and 10 become bits 0 and 9, the mask 0x0201 expected below.
    for (int32_t channel : {1, 10}) CheckDlgButton(dialog, kNamesFirstChannel + channel - 1, 1);
    CheckDlgButton(dialog, kNamesFromOne, 1);
    SetDlgItemText(dialog, kNamesAbbreviation, "ABCDEFGH");
    SendDlgItemMessage(dialog, kNamesNew, BM_CLICK, 0, 0);
    // Rename: the name typed over the Assign button.
    UserInput().Type(longName).Key(VK_RETURN);
    // The name's keys are queued before this click, because the typing takes place inside it: the
    // next line already reads the finished name, cut to kProgramNameLength.
    SendDlgItemMessage(dialog, kNamesRename, BM_CLICK, 0, 0);
    EXPECT_EQ(ItemText(dialog, kNamesAssign), std::string(kProgramNameLength, 'n'));
    return kItemOk;
  });
  RunProgramNamesDialog();

  ASSERT_EQ(ProgramEntryCount(gProgramNameList), 1);
  const ProgramNameEntry& made = Entry(0);
  EXPECT_EQ(Text(made.name), std::string(kProgramNameLength, 'n'));
  EXPECT_EQ(made.channelMask, 0x0201);
  EXPECT_EQ(made.flags & kProgramFlagNumbersFromOne, kProgramFlagNumbersFromOne);
  // Eight letters were typed; the abbreviation keeps five.
  EXPECT_EQ(Text(made.abbreviation), "ABCDE");
  EXPECT_EQ(made.bound, 1);
  EXPECT_EQ(ItemsOf(made.names), (std::vector<std::string>{"Grand"}));
  // The user's companion file holds the list.
  FreeProgramNameList(&gProgramNameList, true);
  // The list in memory was just freed, so what is found now can only have come from the file.
  ASSERT_EQ(ReadProgramNamesFile(), noErr);
  ASSERT_EQ(ProgramEntryCount(gProgramNameList), 1);
  EXPECT_EQ(ItemsOf(Entry(0).names), (std::vector<std::string>{"Grand"}));

  // The dialog was one step: Undo gives back the lists it found (none).
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(ProgramEntryCount(gProgramNameList), 0);
}

// Each byte is held to 0..127 and the bank is msb * 128 + lsb: "200" and "3" give 127 * 128 + 3 =
// 16259 with a beep, "1" and "-4" give 128 with a beep, "2" and "5" give 261 without one. The
// cases share one entry and depend on their order, as each opens on what the one before it stored.
TEST_F(ProgramNameDialogs, BankSelectionClampsToMidiBytesAndClearsTheSequence) {
  const int32_t index = AddList("Banked", 0xFFFF, {"a"});
  struct Case {
    int32_t radio;
    const char* msb;
    const char* lsb;
    bool hasSequence;
    uint16_t bank;
    bool clampBeep;
  };
  const std::vector<Case> cases = {
      {kBankStandard, "200", "3", true, 127 * 128 + 3, true},
      {kBankStandard, "1", "-4", true, 128, true},
      {kBankStandard, "2", "5", true, 2 * 128 + 5, false},
      {kBankClear, "0", "0", false, 0, false},
  };
  bool hadSequence = false;
  for (const Case& c : cases) {
    BeepJournalClear();
    // RunBankSelectDialog takes no argument; it works on the current entry.
    SetCurrentProgramEntry(index);
    int32_t shownRadio = 0;
    AnswerLiveDialogs([&](int32_t, HWND dialog) {
      shownRadio = IsDlgButtonChecked(dialog, kBankStandard) ? kBankStandard : kBankUseSelection;
      SetDlgItemText(dialog, kBankMsb, c.msb);
      SetDlgItemText(dialog, kBankLsb, c.lsb);
      // The first case opens on the selection's button and doesn't press another, yet expects a
      // standard sequence, so setting the byte texts must itself choose the standard button. Clear
      // is therefore checked after the texts, or they would override it.
      if (c.radio != kBankStandard) CheckRadioButton(dialog, kBankUseSelection, kBankStandard, c.radio);
      return kItemOk;
    });
    RunBankSelectDialog();
    const ProgramNameEntry& entry = Entry(index);
    EXPECT_EQ(entry.bankSelect != 0, c.hasSequence) << c.msb;
    if (c.hasSequence) {
      EXPECT_EQ(TbHandleSize(entry.bankSelect), kStandardBankSelectSize);
      uint8_t msb = 0, lsb = 0;
      ASSERT_TRUE(ParseBankSelect(entry.bankSelect, &msb, &lsb));
      EXPECT_EQ(msb * 128 + lsb, c.bank) << c.msb;
    }
    EXPECT_EQ(ClampBeepHeard(), c.clampBeep) << c.msb;
    // A standard sequence opens on its own radio button, none on the selection's.
    EXPECT_EQ(shownRadio, hadSequence ? kBankStandard : kBankUseSelection) << c.msb;
    hadSequence = c.hasSequence;
  }
}

TEST_F(ProgramNameDialogs, DefaultFavoritesToggleWithAClickAndADoubleClickEditsTheNameCut) {
  std::string title;
  const std::string longName(41, 'c');
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    char text[128] = {};
    GetWindowText(dialog, text, int32_t(sizeof text));
    title = text;
    const HWND list = GetDlgItem(dialog, kFavoritesList);
    const HDC dc = GetDC(dialog);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    ReleaseDC(dialog, dc);
    // Height of a row in the list, which has to agree with how the list measures its own rows. Row
    // n is clicked in its middle, at n * row + row / 2: with a height of 16, row 1 is at 24 and
    // row 3 at 56.
    const int32_t row = metrics.tmHeight + metrics.tmExternalLeading + 2;
    // Row 1: one click marks it. Row 3: a double click marks it and edits its name.
    UserInput()
        .Click(list, 100, row + row / 2)
        .Pause()
        .DoubleClick(list, 100, 3 * row + row / 2)
        .Type(longName)
        .Key(VK_RETURN)
        .Key(VK_RETURN);
    return 0;
  });
  RunFavoriteControllersDialog();

  EXPECT_EQ(title, "(Default) Favorite Controllers");
  // The marks are loaded from the preferences rather than taken from memory, which shows that OK
  // stored them. The caller disposes of the loaded handle.
  const Handle marks = LoadBmidRecord(kFavoriteControllersId);
  ASSERT_NE(marks, 0u);
  ASSERT_EQ(TbHandleSize(marks), kFavoriteBytes);
  EXPECT_TRUE(IsFavoriteController(static_cast<const uint8_t*>(TbHandleDeref(marks)), 1));
  // The second click of a double click must not take back the mark set by the first.
  EXPECT_TRUE(IsFavoriteController(static_cast<const uint8_t*>(TbHandleDeref(marks)), 3));
  EXPECT_FALSE(IsFavoriteController(static_cast<const uint8_t*>(TbHandleDeref(marks)), 2));
  TbHandleDispose(marks);
  const Handle names = LoadBmidRecord(kControllerNamesId);
  ASSERT_NE(names, 0u);
  const std::vector<std::string> stored = ItemsOf(names);
  // One rename stores the names of all controllers, not just the changed one.
  ASSERT_EQ(stored.size(), size_t(kControllerNameCount));
  EXPECT_EQ(stored[3], std::string(kControllerNameLength, 'c'));
  TbHandleDispose(names);
}

TEST_F(ProgramNameDialogs, TheFavoritesListScrollsByKeysOnceItHasTheFocus) {
  int32_t page = 0;
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    const HWND list = GetDlgItem(dialog, kFavoritesList);
    const HDC dc = GetDC(dialog);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    ReleaseDC(dialog, dc);
    RECT client{};
    GetClientRect(list, &client);
    // The number of whole rows that fit in the list, which is how far Page Down is expected to
    // scroll.
    page = client.bottom / (metrics.tmHeight + metrics.tmExternalLeading + 2);
    // The first row, then a page down and the first row shown again, then
    // two rows down from there.
    UserInput()
        .Click(list, 100, 2)
        .Pause()
        .Key(VK_NEXT)
        .Click(list, 100, 2)
        .Pause()
        .Key(VK_DOWN)
        .Key(VK_DOWN)
        .Click(list, 100, 2)
        .Key(VK_RETURN);
    return 0;
  });
  RunFavoriteControllersDialog();
  // With a page of one row or less the expected marks would no longer show a page's scroll
  // clearly.
  ASSERT_GT(page, 1);
  std::vector<int32_t> marked;
  for (int32_t controller = 0; controller < kControllerNameCount; ++controller)
    if (IsFavoriteController(gDefaultFavoriteControllers, controller)) marked.push_back(controller);
  // Each click lands on the topmost visible row, so the marks record the scroll position: 0 at
  // first, page after Page Down, page + 2 after two Downs.
  EXPECT_EQ(marked, (std::vector<int32_t>{0, page, page + 2}));
}

TEST_F(ProgramNameDialogs, FavoritesWithoutARenameWriteNoNamesAndAListKeepsItsOwn) {
  // The program-wide lists: a single click on a favourite removes its mark,
  // and without a rename no names record is written.
  ASSERT_EQ(LoadDefaultControllerNames(), noErr);
  SetFavoriteController(gDefaultFavoriteControllers, 0, true);
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    UserInput().Click(GetDlgItem(dialog, kFavoritesList), 100, 2).Key(VK_RETURN);
    return 0;
  });
  RunFavoriteControllersDialog();
  EXPECT_FALSE(IsFavoriteController(gDefaultFavoriteControllers, 0));
  EXPECT_EQ(LoadBmidRecord(kControllerNamesId), 0u);

  // A list of the destination carries its own marks; Cancel leaves them.
  const int32_t index = AddList("Kit", 0xFFFF, {"a"});
  // Two names only, fewer than the dialog has rows, so that a list filled up on OK can be told
  // from one left alone.
  Entry(index).controllerNames = StringListOf(std::vector<std::string>{"Bank", "Wheel"});
  std::string title;
  // Cancel goes first, while the list is still unmarked and has two names; OK then changes the
  // same list.
  for (const int32_t ending : {kItemCancel, kItemOk}) {
    AnswerLiveDialogs([&](int32_t, HWND dialog) {
      char text[128] = {};
      GetWindowText(dialog, text, int32_t(sizeof text));
      title = text;
      UserInput().Click(GetDlgItem(dialog, kFavoritesList), 100, 2).Key(ending == kItemOk ? VK_RETURN : VK_ESCAPE);
      return 0;
    });
    RunFavoriteControllersDialog();
    EXPECT_EQ(title, "Kit Favorite Controllers");
    EXPECT_EQ(IsFavoriteController(Entry(index).favorites, 0), ending == kItemOk);
    // Marking controller 0 in the list must not reach the program-wide marks, where it was cleared
    // above.
    EXPECT_FALSE(IsFavoriteController(gDefaultFavoriteControllers, 0));
    const std::vector<std::string> kept = ItemsOf(Entry(index).controllerNames);
    // OK fills the names up to the full count and keeps "Wheel" at index 1; Cancel leaves the two
    // as they were.
    EXPECT_EQ(kept.size(), ending == kItemOk ? size_t(kControllerNameCount) : 2u);
    EXPECT_EQ(kept[1], "Wheel");
  }
}

}  // namespace
