// The Remote Control window headless: the commands' names, what each row
// shows, and its actions (add by kind, enable and mark by a click, delete
// the marked rows, choose the list, learn into the shown list).
#include "windows/remote_control_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/edit_commands.h"
#include "core/standin_app.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/win/manager/paint.h"
#include "core/user_feedback.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_list_file.h"
#include "model/undo_menu.h"
#include "model/document_header.h"
#include "model/undo_store.h"
#include "midi/input/remote_control_entry.h"
#include "platform/draw/text.h"
#include "platform/status.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window_ports.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"
#include "ui/file_choosers.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_display.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_ranges.h"
#include "windows/remote_control_storage.h"
#include "windows/remote_control_sysex.h"
#include "windows/wiring.h"

namespace {

class RemoteWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&program_, "remote_window"); }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gRemoteShownList = kRemoteListGlobal;
    // The Add menu's owner.
    frame_ = CreateWindowEx(0, "Static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    SetStandInFrameWindow(frame_);
  }
  void TearDown() override {
    SetStandInFrameWindow(0);
    DestroyWindow(frame_);
    for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
    gRemoteShownList = kRemoteListGlobal;
    gRemoteLearnArmed.store(false);
  }
  static uint8_t* Entry(int32_t row) { return GetRemoteList(gRemoteShownList).data() + row * kRemoteEntrySize; }
  // A point `into` pixels down row `row` (the first shown is 0).
  static int16_t RowY(int32_t row, int32_t into = 3) {
    return int16_t(RemoteControlHeaderHeight() + row * RemoteControlRowHeight() + into);
  }
  static void Click(int16_t h, int16_t v) {
    gMousePoint = Point{v, h};
    ClickRemoteControlWindow();
  }
  static inline int16_t program_ = -1;
  HWND frame_ = 0;
};

TEST_F(RemoteWindow, CommandNamesByNumber) {
  struct Case {
    int32_t command;
    const char* name;
  };
  for (const Case& c : {Case{0, "Play"}, Case{1, "Stop"}, Case{2, "Play and Stop"}, Case{19, "Tempo"},
                        Case{42, "Select Track (+/-)"}, Case{76, "Arp On/Off"}, Case{82, "Arp Select"},
                        Case{83, "Track Program (+/-)"}, Case{84, ""}, Case{-1, ""}})
    EXPECT_EQ(GetRemoteCommandName(c.command), c.name) << c.command;
}

TEST_F(RemoteWindow, RowsShowMessageCommandArgumentAndRanges) {
  ASSERT_EQ(AddRemoteControlEntry(0xB2, 7, 0xFF, kRcOutputVolume, 3 << kRemoteArgumentNumberShift, 0), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x90, 60, 0xFF, kRcMute, 0, 0), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0xE0, 0xFF, 0xFF, kRcTrackPanStep, 2 << kRemoteArgumentNumberShift, 0), noErr);
  ASSERT_EQ(AddRemoteControlEntry(kRemoteNoteBlocker, 0xFF, 0xFF, 0, 0, 0), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x91, 62, 0xFF, kRcArpPattern, 1 << kRemoteArgumentNumberShift, 0), noErr);
  Entry(2)[kRemoteFlagsAt] = kRemoteDisabled;
  Entry(1)[kRemoteFlagsAt] = 0;
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].message, "Controller 3 #7");
  EXPECT_EQ(rows[0].command, "Output Vol.");
  EXPECT_EQ(rows[0].argument, "Output 4");
  EXPECT_EQ(rows[0].input, "0-127");
  EXPECT_EQ(rows[0].output, "0-127");
  EXPECT_TRUE(rows[0].marked) << "a new entry is marked";
  EXPECT_EQ(rows[1].message, "Note on 1 C3") << "the program names middle C C3";
  EXPECT_EQ(rows[1].output, "Toggle") << "a switch without the map flag toggles";
  EXPECT_FALSE(rows[1].marked);
  EXPECT_EQ(rows[2].message, "Pitch Bend 1");
  EXPECT_EQ(rows[2].argument, "Track + 2");
  EXPECT_EQ(rows[2].input, "-8192-8191");
  EXPECT_EQ(rows[2].output, "-1-1");
  EXPECT_TRUE(rows[2].disabled);
  EXPECT_EQ(rows[3].message, "Block All Notes");
  EXPECT_EQ(rows[3].command + rows[3].input + rows[3].output, "") << "a blocker has no command";
  EXPECT_EQ(rows[4].argument, "Arp 2");
}

TEST_F(RemoteWindow, AddClickDeleteAndTheListShown) {
  struct Added {
    int32_t kind;
    uint8_t status, data1;
  };
  for (const Added& a : {Added{0, 0x90, 60}, Added{1, 0x80, 60}, Added{2, 0xB0, 1}, Added{3, 0xC0, 1},
                         Added{4, 0xE0, 0xFF}, Added{5, 0xD0, 0xFF}, Added{6, 0xA0, 60}, Added{7, 0x60, 0xFF}})
    ASSERT_EQ(AddRemoteEntryOfKind(a.kind), noErr) << a.kind;
  EXPECT_EQ(AddRemoteEntryOfKind(8), kErrParam);
  ASSERT_EQ(gGlobalRemoteList.size(), size_t(8 * kRemoteEntrySize));
  int32_t row = 0;
  for (const Added& a : {Added{0, 0x90, 60}, Added{1, 0x80, 60}, Added{2, 0xB0, 1}, Added{3, 0xC0, 1},
                         Added{4, 0xE0, 0xFF}, Added{5, 0xD0, 0xFF}, Added{6, 0xA0, 60}, Added{7, 0x60, 0xFF}}) {
    EXPECT_EQ(Entry(row)[kRemoteStatusAt], a.status) << a.kind;
    EXPECT_EQ(Entry(row)[kRemoteData1At], a.data1) << a.kind;
    EXPECT_EQ(Entry(row)[kRemoteData2At], 0xFF) << a.kind;
    EXPECT_EQ(RemoteCommand(Entry(row)), kRemoteDefaultCommand) << a.kind;
    ++row;
  }

  // A click in the third row's check box disables it; another enables it.
  Click(5, RowY(2, 3));
  EXPECT_TRUE(RemoteControlRows()[2].disabled);
  Click(5, RowY(2, 3));
  EXPECT_FALSE(RemoteControlRows()[2].disabled);
  // A click on a row marks it alone (the command popup it opens answered
  // with nothing); Delete removes the marked row.
  WinMenuAnswerNextPopup(0);
  Click(200, RowY(5, 1));
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  for (size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(rows[n].marked, n == 5) << n;
  HandleRemoteControlButton(kRemoteButtonDelete);
  ASSERT_EQ(gGlobalRemoteList.size(), size_t(7 * kRemoteEntrySize));
  EXPECT_EQ(Entry(5)[kRemoteStatusAt], 0xA0) << "the after touch entry went";
  Click(200, RowY(40, 0));  // below the rows: nothing (no popup)
  EXPECT_EQ(gGlobalRemoteList.size(), size_t(7 * kRemoteEntrySize));

  // The list button steps through the three lists; Add adds to the shown one.
  HandleRemoteControlButton(kRemoteButtonList);
  EXPECT_EQ(gRemoteShownList, kRemoteListDocument);
  WinMenuAnswerNextPopup(2 + 1);  // "Controller"
  HandleRemoteControlButton(kRemoteButtonAdd);
  EXPECT_EQ(gDocumentRemoteList.size(), size_t(kRemoteEntrySize));
  EXPECT_EQ(gDocumentRemoteList[kRemoteStatusAt], 0xB0);
  HandleRemoteControlButton(kRemoteButtonList);
  HandleRemoteControlButton(kRemoteButtonList);
  EXPECT_EQ(gRemoteShownList, kRemoteListGlobal);
}

// A click on a row's message offers the message kinds (the channel kept;
// a note's key or a controller's number set afresh when the kind changes
// what data 1 means) and the channels; a click on its command offers the
// commands by name. A note blocker's message and command stay.
TEST_F(RemoteWindow, TheMessageAndCommandPopupsChangeTheRow) {
  ASSERT_EQ(AddRemoteControlEntry(0xB2, 7, 0xFF, kRcOutputVolume, 0, kRemoteListGlobal), noErr);
  ASSERT_EQ(AddRemoteControlEntry(kRemoteNoteBlocker, 0xFF, 0xFF, 0, 0, kRemoteListGlobal), noErr);
  struct Case {
    UINT command;
    uint8_t status, data1;
    const char* shown;
  };
  // Entries: the kinds from 1 ("Note on"), the channels from 100.
  for (const Case& c : {Case{0, 0xB2, 7, "Controller 3 #7"}, Case{100 + 9, 0xB9, 7, "Controller 10 #7"},
                        Case{1, 0x99, 60, "Note on 10 C3"}, Case{7, 0xA9, 60, "Poly After Touch 10 C3"},
                        Case{5, 0xE9, 0xFF, "Pitch Bend 10"}, Case{4, 0xC9, 1, "Program 10 #1"}}) {
    WinMenuAnswerNextPopup(c.command);
    Click(40, RowY(0));
    EXPECT_EQ(Entry(0)[kRemoteStatusAt], c.status) << c.shown;
    EXPECT_EQ(Entry(0)[kRemoteData1At], c.data1) << c.shown;
    EXPECT_EQ(RemoteControlRows()[0].message, c.shown);
  }
  WinMenuAnswerNextPopup(19 + 1);
  Click(200, RowY(0));
  EXPECT_EQ(RemoteCommand(Entry(0)), 19);
  EXPECT_EQ(RemoteControlRows()[0].command, "Tempo");
  WinMenuAnswerNextPopup(0);
  EXPECT_EQ(ChooseRemoteEntryCommand(0), 1);
  EXPECT_EQ(RemoteCommand(Entry(0)), 19);
  // The argument: a fader type, a note, an arpeggiator; a command whose
  // argument has no popup refuses.
  struct Argument {
    uint16_t command;
    UINT entry;
    const char* shown;
  };
  for (const Argument& a : {Argument{kRcTrackVolume, 15 + 1, "Master"}, Argument{kRcTrackPan, 2 + 1, "Track + 2"},
                            Argument{kRemoteNote, 62 + 1, "D3"}, Argument{kRemoteController, 7 + 1, "#7"},
                            Argument{kRcArpPattern, 3 + 1, "Arp 4"}, Argument{kRcSoloTrack, 11 + 1, "Track 12"},
                            Argument{kRcOutputPan, 0 + 1, "Output 1"}}) {
    WinMenuAnswerNextPopup(a.command + 1U);
    Click(200, RowY(0));
    ASSERT_EQ(RemoteCommand(Entry(0)), a.command);
    WinMenuAnswerNextPopup(a.entry);
    Click(330, RowY(0));
    EXPECT_EQ(RemoteArgumentNumber(Entry(0)), int32_t(a.entry - 1)) << a.shown;
    EXPECT_EQ(RemoteControlRows()[0].argument, a.shown);
  }
  WinMenuAnswerNextPopup(19 + 1);
  Click(200, RowY(0));
  EXPECT_EQ(ChooseRemoteEntryArgument(0), kErrParam) << "Tempo takes no argument from a popup";
  EXPECT_EQ(ChooseRemoteEntryMessage(1), kErrParam);
  EXPECT_EQ(ChooseRemoteEntryCommand(1), kErrParam);
  EXPECT_EQ(ChooseRemoteEntryCommand(2), kErrParam);
}

// A keystroke row shows its key: the modifiers its flags hold, in the
// order Shift, Alt, Ctrl, then a digit or letter as itself or the key's
// name; its argument popup offers the named keys and keeps the rest of the
// argument.
TEST_F(RemoteWindow, AKeystrokeShowsItsModifiersAndKeyName) {
  ASSERT_EQ(AddRemoteControlEntry(0x90, 60, 0xFF, kRemoteKeystroke, 0, kRemoteListGlobal), noErr);
  struct Case {
    uint8_t flags;
    int32_t key;
    const char* shown;
  };
  for (const Case& c : {Case{0, 'A', "A"}, Case{0, '7', "7"}, Case{kRemoteKeyCtrl, 0x0D, "Ctrl+VK_RETURN"},
                        Case{kRemoteKeyShift | kRemoteKeyAlt | kRemoteKeyCtrl, 0x70, "Shift+Alt+Ctrl+VK_F1"},
                        Case{kRemoteKeyAlt, 0x87, "Alt+VK_F24"}, Case{0, 0x60, "VK_NUMPAD0"},
                        Case{0, 0x01, "VK_LBUTTON"}, Case{0, 0xE7, "VK_PACKET"}, Case{0, 0xBA, "VK_OEM_1"},
                        Case{0, 0x07, "0x07"}}) {
    Entry(0)[kRemoteKeyFlagsAt] = c.flags;
    SetRemoteField32(Entry(0), kRemoteArgumentAt, c.key);
    EXPECT_EQ(FormatRemoteKeyName(Entry(0)), c.shown);
    EXPECT_EQ(RemoteControlRows()[0].argument, c.shown);
  }
  Entry(0)[kRemoteKeyFlagsAt] = 0;
  SetRemoteField32(Entry(0), kRemoteArgumentAt, (5 << kRemoteArgumentNumberShift) | 'A');
  WinMenuAnswerNextPopup(0x1B);
  Click(330, RowY(0));
  EXPECT_EQ(RemoteField32(Entry(0), kRemoteArgumentAt), (5 << kRemoteArgumentNumberShift) | 0x1B);
  EXPECT_EQ(RemoteControlRows()[0].argument, "VK_ESCAPE");
}

// The Add menu's entries after the message kinds add feedback entries:
// status 0x51 (sent when the state turns on), the state code as data 1 and
// the command "Note"; the row names the entry. Codes as the menu gives
// them, in its order.
TEST_F(RemoteWindow, TheAddMenuAddsFeedbackEntriesForTheStatesItNames) {
  struct Feedback {
    const char* name;
    uint8_t code;
  };
  const Feedback menu[] = {{"RecArm LED", 7}, {"Mute LED", 8},       {"Solo LED", 9},      {"Any Solo LED", 10},
                           {"Loop LED", 11},  {"Punch LED", 12},     {"Rec LED", 13},      {"Option LED", 14},
                           {"Display", 16},   {"Fader", 18},         {"AutomPlay LED", 19}, {"AutomRec LED", 20},
                           {"Cue LED", 21},   {"Play LED", 22},      {"Stop LED", 23},     {"FF LED", 24}};
  int32_t place = 0;
  for (const Feedback& f : menu) {
    WinMenuAnswerNextPopup(100 + UINT(place));
    HandleRemoteControlButton(kRemoteButtonAdd);
    ASSERT_EQ(gGlobalRemoteList.size(), size_t(place + 1) * kRemoteEntrySize) << f.name;
    const uint8_t* entry = Entry(place);
    EXPECT_EQ(entry[kRemoteStatusAt], 0x51) << f.name;
    EXPECT_EQ(entry[kRemoteData1At], f.code) << f.name;
    EXPECT_EQ(RemoteCommand(entry), 24) << f.name;
    EXPECT_EQ(RemoteControlRows()[size_t(place)].message, f.name);
    EXPECT_EQ(RemoteControlRows()[size_t(place)].command, "Note") << f.name;
    ++place;
  }
  // A message kind from the same menu; nothing chosen adds nothing; a code
  // the menu does not offer is refused.
  WinMenuAnswerNextPopup(7 + 1);
  HandleRemoteControlButton(kRemoteButtonAdd);
  EXPECT_EQ(Entry(place)[kRemoteStatusAt], kRemoteNoteBlocker);
  WinMenuAnswerNextPopup(0);
  HandleRemoteControlButton(kRemoteButtonAdd);
  EXPECT_EQ(gGlobalRemoteList.size(), size_t(place + 1) * kRemoteEntrySize);
  EXPECT_EQ(AddRemoteFeedbackEntry(15), kErrParam);
  EXPECT_EQ(AddRemoteFeedbackEntry(17), kErrParam);
}

// A click on a row's ranges opens their dialog. What is typed is held
// within the limits of the entry's message kind (pitch bend -8192..8191, a
// relative input -64..63, else 0..127) and of its command's output (the
// step commands -n..n for the n entered, at most 127, "Select Track (+/-)"
// 31 and "Timeline Shuttle" 65535; "Select Track" 1..32 shown, one lower
// stored; "Set Mode" 0..16; "PitchBend" -8192..8191). A controller maps
// exactly when its ranges are not 0-127 to 0-127.
TEST_F(RemoteWindow, TheRangesDialogStoresRangesWithinTheLimitsOfTheEntry) {
  struct Case {
    const char* what;
    uint8_t status;
    uint16_t command;
    bool relative;
    int32_t typed[4];   // input low, high, output low, high
    int32_t stored[4];
    bool mapped;
  };
  const Case cases[] = {
      {"controller, input cut", 0xB0, 20, false, {-5, 300, 0, 127}, {0, 127, 0, 127}, false},
      {"controller, a narrower input maps", 0xB0, 20, false, {10, 100, 0, 127}, {10, 100, 0, 127}, true},
      {"pitch bend", 0xE0, 60, false, {-9000, 9000, -9000, 9000}, {-8192, 8191, -8192, 8191}, true},
      {"relative input, a step command", 0xB0, 28, true, {-100, 100, 0, 200}, {-64, 63, -127, 127}, true},
      {"select track step", 0xB0, 42, false, {0, 127, 0, -40}, {0, 127, -31, 31}, true},
      {"timeline shuttle", 0xB0, 75, false, {0, 127, 0, 70000}, {0, 127, -65535, 65535}, true},
      {"select track", 0xB0, 33, false, {0, 127, 0, 40}, {0, 127, 0, 31}, true},
      {"set mode", 0x90, 66, false, {0, 127, 3, 20}, {0, 127, 3, 16}, true},
  };
  int32_t row = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AddRemoteControlEntry(c.status, 1, 0xFF, c.command, 0, kRemoteListGlobal), noErr) << c.what;
    AnswerLiveDialog(kControllerRangesDialog, [&c](HWND dialog) {
      const int32_t items[] = {kRangesInLow, kRangesInHigh, kRangesOutLow, kRangesOutHigh};
      for (size_t i = 0; i < 4; ++i) SetDlgItemText(dialog, items[i], std::to_string(c.typed[i]).c_str());
      CheckDlgButton(dialog, kRangesMapToOutput, 1);
      CheckDlgButton(dialog, kRangesRelativeInput, c.relative ? 1 : 0);
      CheckDlgButton(dialog, kRangesPassOn, 1);
      return IDOK;
    });
    Click(430, RowY(row));
    const uint8_t* entry = Entry(row);
    const size_t fields[] = {kRemoteInLowAt, kRemoteInHighAt, kRemoteOutLowAt, kRemoteOutHighAt};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(RemoteField32(entry, fields[i]), c.stored[i]) << c.what << " " << i;
    EXPECT_EQ((entry[kRemoteFlagsAt] & kRemoteMapToOutput) != 0, c.mapped) << c.what;
    EXPECT_EQ((entry[kRemoteFlagsAt] & kRemoteRelativeInput) != 0, c.relative) << c.what;
    EXPECT_NE(entry[kRemoteFlagsAt] & kRemotePassOn, 0) << c.what;
    ++row;
  }
  // "Select Track" shows its stored range one higher; Cancel keeps it.
  AnswerLiveDialog(kControllerRangesDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kRangesOutLow), "1");
    EXPECT_EQ(DialogItemText(dialog, kRangesOutHigh), "32");
    SetDlgItemText(dialog, kRangesOutHigh, "5");
    return IDCANCEL;
  });
  EXPECT_EQ(EditRemoteEntryRanges(6), 1);
  EXPECT_EQ(RemoteField32(Entry(6), kRemoteOutHighAt), 31);
  // The document's list marks the song changed; a note blocker has no
  // ranges to edit.
  gRemoteShownList = kRemoteListDocument;
  gDocumentDirty = 0;
  ASSERT_EQ(AddRemoteControlEntry(0xB0, 7, 0xFF, 20, 0, kRemoteListDocument), noErr);
  ASSERT_EQ(AddRemoteControlEntry(kRemoteNoteBlocker, 0xFF, 0xFF, 0, 0, kRemoteListDocument), noErr);
  AnswerLiveDialog(kControllerRangesDialog, [](HWND) { return IDOK; });
  EXPECT_EQ(EditRemoteEntryRanges(0), noErr);
  EXPECT_EQ(gDocumentDirty, 1);
  EXPECT_EQ(EditRemoteEntryRanges(1), kErrParam);
  EXPECT_EQ(EditRemoteEntryRanges(2), kErrParam);
  StopAnsweringDialogs();
}

// A click on a SysEx entry's argument opens its message: the bytes typed
// with "VV" where the display text goes are stored from byte 56 (the "VV"
// byte as 00), their count as the argument, the "VV" place in bytes 12-13,
// the display's characters and lines held within 1..63; the dialog shows
// the message again with "VV" in its place. Cancel keeps what was there.
TEST_F(RemoteWindow, TheSysExDialogStoresADisplayEntrysMessage) {
  ASSERT_EQ(AddRemoteControlEntry(0xB0, 1, 0xFF, kRemoteSysex, 0, kRemoteListGlobal), noErr);
  AnswerLiveDialog(kRemoteSysExDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kSysExText), "");
    SetDlgItemText(dialog, kSysExText, "F0 43 10 vv 00 F7");
    SetDlgItemText(dialog, kSysExLines, "2");
    SetDlgItemText(dialog, kSysExMostCharacters, "100");
    return IDOK;
  });
  Click(330, RowY(0));
  const uint8_t* entry = Entry(0);
  const uint8_t expected[] = {0xF0, 0x43, 0x10, 0x00, 0x00, 0xF7};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), entry + 56));
  EXPECT_EQ(entry[56 + 6], 0);
  EXPECT_EQ(RemoteArgumentNumber(entry), 6);
  EXPECT_EQ(entry[12] * 256 + entry[13], 3);
  EXPECT_EQ(entry[10], 63);
  EXPECT_EQ(entry[11], 2);
  AnswerLiveDialog(kRemoteSysExDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kSysExText), "F0 43 10 VV 00 F7");
    EXPECT_EQ(DialogItemText(dialog, kSysExLines), "2");
    SetDlgItemText(dialog, kSysExText, "F0 VV F7");
    return IDCANCEL;
  });
  EXPECT_EQ(EditRemoteEntrySysEx(0), 1);
  EXPECT_EQ(RemoteArgumentNumber(Entry(0)), 6);
  EXPECT_EQ(EditRemoteEntrySysEx(1), kErrParam);
  StopAnsweringDialogs();
}

// A "Display" entry's argument is its rectangle: a click on it opens the
// dialog, OK stores the four values (kept within their ranges, a size never
// negative) and the row shows them; they come back in the dialog and
// survive the list's way to a file and back. Other entries have none.
TEST_F(RemoteWindow, TheDisplayRectangleDialogStoresAndShowsADisplayEntrysRectangle) {
  constexpr uint8_t kDisplayCode = 16;
  ASSERT_EQ(AddRemoteFeedbackEntry(kDisplayCode), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0xB0, 1, 0xFF, kRemoteSysex, 0, kRemoteListGlobal), noErr);
  EXPECT_EQ(RemoteControlRows()[0].argument, "R=0,0,0,0");
  AnswerLiveDialog(kDisplayRectangleDialog, [](HWND dialog) {
    SetDlgItemText(dialog, kDisplayRectX, "-12");
    SetDlgItemText(dialog, kDisplayRectY, "40");
    SetDlgItemText(dialog, kDisplayRectWidth, "200");
    SetDlgItemText(dialog, kDisplayRectHeight, "-5");
    return IDOK;
  });
  Click(330, RowY(0));
  EXPECT_EQ(RemoteControlRows()[0].argument, "R=-12,40,200,0") << "a height below 0 is kept at 0";
  // Shown again as stored; Cancel keeps it.
  AnswerLiveDialog(kDisplayRectangleDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kDisplayRectX), "-12");
    EXPECT_EQ(DialogItemText(dialog, kDisplayRectWidth), "200");
    SetDlgItemText(dialog, kDisplayRectX, "7");
    return IDCANCEL;
  });
  EXPECT_EQ(EditRemoteDisplayRect(0), 1);
  EXPECT_EQ(RemoteControlRows()[0].argument, "R=-12,40,200,0");
  EXPECT_EQ(EditRemoteDisplayRect(1), kErrParam) << "a SysEx entry has no rectangle";
  StopAnsweringDialogs();
  // In file order the four values stand big-endian from byte 16, x first.
  std::vector<uint8_t> file(Entry(0), Entry(0) + kRemoteEntrySize);
  SwapRemoteControlList(file.data(), kRemoteEntrySize);
  const uint8_t expected[] = {0xFF, 0xF4, 0x00, 40, 0x00, 200, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), file.begin() + 16));
  SwapRemoteControlList(file.data(), kRemoteEntrySize);
  EXPECT_EQ(GetRemoteDisplayRect(file.data()).x, -12);
}

// Edit > Clear in front of the window deletes the marked entries of the
// shown list and drops the undo history.
TEST_F(RemoteWindow, ClearDeletesTheMarkedEntriesAndTheUndoHistory) {
  WireWindows();
  const auto savedFront = gUserInterface.GetFrontWindowKind;
  gUserInterface.GetFrontWindowKind = [] { return int16_t(kKindRemoteControl); };
  constexpr int16_t kEditClearItem = 8;
  ASSERT_EQ(AllocUndoStore(4), noErr);
  UndoRecord* step = BeginUndoRecord();
  ASSERT_NE(step, nullptr);
  step->kind = kUndoKindClear;
  ASSERT_TRUE(CanUndo());
  for (int32_t kind : {0, 2, 3}) ASSERT_EQ(AddRemoteEntryOfKind(kind), noErr);
  ASSERT_EQ(MarkRemoteEntry(1, true), noErr);
  ASSERT_EQ(DoEditMenuCommand(kEditClearItem), noErr);
  ASSERT_EQ(gGlobalRemoteList.size(), size_t(2 * kRemoteEntrySize));
  EXPECT_EQ(Entry(0)[kRemoteStatusAt], 0x90);
  EXPECT_EQ(Entry(1)[kRemoteStatusAt], 0xC0) << "the controller entry went";
  EXPECT_FALSE(CanUndo());
  gUserInterface.GetFrontWindowKind = savedFront;
}

TEST_F(RemoteWindow, LearnMakesAnEntryOfTheShownList) {
  InputEvent stale = {};
  while (TakeRemoteCommandRecord(&stale)) {
  }
  gRemoteShownList = kRemoteListArpeggiator;
  HandleRemoteControlButton(kRemoteButtonLearn);
  EXPECT_TRUE(gRemoteLearnArmed.load());
  InputEvent moved = {};
  moved.status = 0xB5, moved.data1 = 74, moved.data2 = 3;
  EXPECT_EQ(MatchRemoteControl(nullptr, &moved), 1);
  RunRemoteCommands();
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].message, "Controller 6 #74");
  EXPECT_EQ(rows[0].command, "Play and Stop");
  EXPECT_EQ(rows[0].output, "0-127");
}

// The window itself, with its own vertical bar as the program makes it,
// ten rows high below its header.
class RemoteWindowOnScreen : public RemoteWindow {
 protected:
  static constexpr int16_t kRow = 16;
  static constexpr int32_t kRowsShown = 10;
  void SetUp() override {
    RemoteWindow::SetUp();
    savedRowHeight_ = gListRowHeight;
    gListRowHeight = kRow;
    record_.window = CreateWindowEx(0, "Static", "Remote Control", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 40, 30, 640,
                                    RemoteControlHeaderHeight() + kRowsShown * kRow, 0, 0, 0, nullptr);
    record_.port = TbPortCreateForWindow(record_.window, nullptr, 0);
    record_.kind = kKindRemoteControl;
    record_.control1 = CreateScrollBarControl(record_.port, 0);
    gRemoteControlWindow = &record_;
  }
  void TearDown() override {
    gRemoteControlWindow = nullptr;
    TbPortCurrentSet(nullptr);
    TbPortDisposeForWindow(record_.port);
    DestroyWindow(record_.window);
    gListRowHeight = savedRowHeight_;
    RemoteWindow::TearDown();
  }
  std::vector<std::string> Drawn() {
    DrawTextJournalClear();
    TbPortCurrentSet(record_.port);
    DrawRemoteControlList();
    ShowRemoteControlWindow();
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead()) texts.push_back(r.text);
    return texts;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  WindowRecord record_{};
  int16_t savedRowHeight_ = 0;
};

// A change of the port table draws the window again, except while the
// program quits.
TEST_F(RemoteWindowOnScreen, AChangedPortTableDrawsTheWindowAgainUnlessQuitting) {
  const uint8_t quitting = gQuitRequested;
  RECT update{};
  ValidateRect(record_.window, nullptr);
  gQuitRequested = 1;
  RefreshRemoteControlPorts(1);
  EXPECT_FALSE(GetUpdateRect(record_.window, &update, false));
  gQuitRequested = 0;
  RefreshRemoteControlPorts(1);
  EXPECT_TRUE(GetUpdateRect(record_.window, &update, false));
  gQuitRequested = quitting;
}

// A list longer than the window: the bar ranges over the rows that do not
// fit, and scrolled to its end the window shows and clicks the last rows.
TEST_F(RemoteWindowOnScreen, ALongListScrolledToItsEndShowsAndClicksTheLastRows) {
  constexpr int32_t kEntries = 60;
  for (int32_t n = 0; n < kEntries; ++n)
    ASSERT_EQ(AddRemoteControlEntry(0xB0, uint8_t(n), 0xFF, kRemoteDefaultCommand, 0, kRemoteListGlobal), noErr);
  for (int32_t n = 0; n < kEntries; ++n) Entry(n)[kRemoteFlagsAt] = 0;
  UpdateRemoteControlScrollBar();
  EXPECT_EQ(VisibleRemoteControlRows(), kRowsShown);
  EXPECT_EQ(GetScrollBarPage(gRemoteControlWindow, 0, kAxisVertical), kRowsShown);
  EXPECT_EQ(GetScrollBarMax(gRemoteControlWindow, 0, kAxisVertical), kEntries - kRowsShown);
  std::vector<std::string> drawn = Drawn();
  EXPECT_TRUE(Has(drawn, "Controller 1 #0"));
  EXPECT_FALSE(Has(drawn, "Controller 1 #59")) << "the last row is out of reach unscrolled";

  SetScrollBarValue(gRemoteControlWindow, 0, kAxisVertical, kEntries);
  ASSERT_EQ(FirstVisibleRemoteControlRow(), kEntries - kRowsShown) << "the bar stops at the last page";
  drawn = Drawn();
  for (int32_t n = kEntries - kRowsShown; n < kEntries; ++n)
    EXPECT_TRUE(Has(drawn, "Controller 1 #" + std::to_string(n))) << n;
  EXPECT_FALSE(Has(drawn, "Controller 1 #" + std::to_string(kEntries - kRowsShown - 1)));
  EXPECT_FALSE(Has(drawn, "Controller 1 #0"));

  // The last row shown is the last entry: its box disables it; a click on
  // the first row shown marks entry 50 alone.
  Click(5, RowY(kRowsShown - 1));
  EXPECT_EQ(Entry(kEntries - 1)[kRemoteFlagsAt] & kRemoteDisabled, kRemoteDisabled);
  EXPECT_EQ(Entry(kRowsShown - 1)[kRemoteFlagsAt] & kRemoteDisabled, 0) << "not the row at the same place unscrolled";
  WinMenuAnswerNextPopup(0);
  Click(40, RowY(0));
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  for (int32_t n = 0; n < kEntries; ++n) EXPECT_EQ(rows[size_t(n)].marked, n == kEntries - kRowsShown) << n;

  // Fewer entries than the rows shown: nothing to scroll.
  ASSERT_EQ(InstallRemoteList(kRemoteListGlobal, std::vector<uint8_t>(size_t(3 * kRemoteEntrySize)), false), noErr);
  UpdateRemoteControlScrollBar();
  EXPECT_EQ(GetScrollBarMax(gRemoteControlWindow, 0, kAxisVertical), 0);
  EXPECT_EQ(FirstVisibleRemoteControlRow(), 0);
}

// The header's list popup shows the list chosen from its first row; the
// presets popup names the preset shown.
TEST_F(RemoteWindowOnScreen, TheHeaderChoosesTheListShown) {
  for (int32_t n = 0; n < 30; ++n)
    ASSERT_EQ(AddRemoteControlEntry(0xB0, uint8_t(n), 0xFF, kRemoteDefaultCommand, 0, kRemoteListGlobal), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0x91, 64, 0xFF, kRemoteDefaultCommand, 0, kRemoteListArpeggiator), noErr);
  UpdateRemoteControlScrollBar();
  SetScrollBarValue(gRemoteControlWindow, 0, kAxisVertical, 15);
  ASSERT_EQ(FirstVisibleRemoteControlRow(), 15);
  std::vector<std::string> drawn = Drawn();
  EXPECT_TRUE(Has(drawn, "Global"));
  EXPECT_TRUE(Has(drawn, "Presets"));
  EXPECT_TRUE(Has(drawn, "Add"));

  Rect list;
  GetRemoteHeaderPopupRect(kRemotePopupList, &list);
  WinMenuAnswerNextPopup(kRemoteListArpeggiator + 1);
  Click(int16_t(list.left + 5), int16_t(list.top + 3));
  EXPECT_EQ(gRemoteShownList, kRemoteListArpeggiator);
  EXPECT_EQ(FirstVisibleRemoteControlRow(), 0);
  drawn = Drawn();
  EXPECT_TRUE(Has(drawn, "Arpeggiator"));
  EXPECT_TRUE(Has(drawn, "Note on 2 E3"));
  EXPECT_EQ(GetScrollBarMax(gRemoteControlWindow, 0, kAxisVertical), 0);
}

// The presets popup lists the preset files of "Remote Control Presets":
// one chosen replaces the shown list, with Shift held its entries follow
// the shown ones; "Save Preset As..." writes the shown list where the
// chooser says, proposing the shown preset's name.
std::string gPresetsFolder;
OSErr PresetsFolderSpec(FileSpec* out, ConstStringPtr subfolder) {
  *out = FileSpec{};
  PascalFromString(gPresetsFolder + "/" + StringFromPascal(subfolder) + "/", out->name);
  return noErr;
}
std::string gChosenSavePath;
std::vector<std::string> gProposedNames;
OSErr AnswerSaveChooser(const OSType*, int16_t, int16_t, ConstStringPtr proposed, FileReply* reply, const FileSpec*,
                        int16_t slot, SaveRoutine save, uint8_t* context) {
  gProposedNames.push_back(StringFromPascal(proposed) + "@" + std::to_string(slot));
  *reply = FileReply{};
  reply->good = 1;
  PascalFromString(gChosenSavePath, reply->spec.name);
  return save(reply, context);
}

TEST_F(RemoteWindowOnScreen, ThePresetsPopupLoadsAppendsAndSavesPresets) {
  gPresetsFolder = MakeTestFolder("remote_presets_popup");
  const std::string folder = gPresetsFolder + "/" + kRemotePresetFolderName;
  std::filesystem::create_directories(folder);
  const auto savedFolders = gPresetFolders.MakePresetFolderSpec;
  const auto savedChooser = gUserInterface.ChooseFileToSave;
  gPresetFolders.MakePresetFolderSpec = PresetsFolderSpec;
  gUserInterface.ChooseFileToSave = AnswerSaveChooser;
  // Two presets of one and two entries, and a file that is no preset.
  ASSERT_EQ(AddRemoteControlEntry(0xB0, 1, 0xFF, kRemoteDefaultCommand, 0, kRemoteListDocument), noErr);
  ASSERT_EQ(WriteRemoteControlFile(kRemoteListDocument, folder + "/Beta.rc"), noErr);
  ASSERT_EQ(AddRemoteControlEntry(0xB0, 2, 0xFF, kRemoteDefaultCommand, 0, kRemoteListDocument), noErr);
  ASSERT_EQ(WriteRemoteControlFile(kRemoteListDocument, folder + "/Alpha.rc"), noErr);
  std::ofstream(folder + "/notes.txt") << "not a preset";
  ASSERT_EQ(AddRemoteControlEntry(0x90, 60, 0xFF, kRemoteDefaultCommand, 0, kRemoteListGlobal), noErr);

  std::vector<RemotePresetFile> files = RemotePresetFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "Alpha");
  EXPECT_EQ(files[1].name, "Beta");
  Rect presets;
  GetRemoteHeaderPopupRect(kRemotePopupPresets, &presets);
  const Point at{int16_t(presets.top + 3), int16_t(presets.left + 5)};
  const auto firstFeedback = gUserFeedback;
  gUserFeedback.Ask = [](int16_t) -> uint16_t { return kSaveChangesDontSave; };
  WinMenuAnswerNextPopup(2);  // Beta
  RemoteControlWindowClick(at, 0);
  gUserFeedback = firstFeedback;
  ASSERT_EQ(RemoteControlRows().size(), 1u) << "Beta replaced the shown entry";
  EXPECT_EQ(RemoteControlRows()[0].message, "Controller 1 #1");
  EXPECT_EQ(gRemotePresetName, "Beta.rc");
  EXPECT_TRUE(Has(Drawn(), "Beta.rc"));
  WinMenuAnswerNextPopup(1);  // Alpha, appended
  RemoteControlWindowClick(at, kModifierShift);
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].message + "|" + rows[1].message + "|" + rows[2].message,
            "Controller 1 #1|Controller 1 #1|Controller 1 #2");

  // Save Preset As... follows the presets and the separator.
  gChosenSavePath = folder + "/Gamma.rc";
  WinMenuAnswerNextPopup(3);
  RemoteControlWindowClick(at, 0);
  EXPECT_EQ(gProposedNames, std::vector<std::string>{"Alpha.rc@" + std::to_string(kPresetFolderSlot)});
  EXPECT_EQ(gRemotePresetName, "Gamma.rc");
  const std::vector<uint8_t> shown = gGlobalRemoteList;
  gGlobalRemoteList.clear();
  ASSERT_EQ(ReadRemoteControlFile(kRemoteListGlobal, gChosenSavePath, true, false), noErr);
  EXPECT_EQ(gGlobalRemoteList, shown);
  files = RemotePresetFiles();
  EXPECT_EQ(files.size(), 3u);

  // An edit in the window, then a preset chosen: "Save?" first; Cancel
  // keeps the entries, Don't Save lets the preset replace them, and with
  // nothing changed since, nothing is asked.
  const auto savedFeedback = gUserFeedback;
  static std::vector<uint16_t> answers;
  static int32_t asked = 0;
  asked = 0;
  gUserFeedback.Ask = [](int16_t alert) -> uint16_t {
    ++asked;
    if (alert != kSaveChangesAlert || answers.empty()) return kItemCancel;
    const uint16_t answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  EXPECT_FALSE(RemoteListHasUnsavedChanges(kRemoteListGlobal)) << "a save leaves nothing unsaved";
  Click(5, RowY(0));
  EXPECT_TRUE(RemoteListHasUnsavedChanges(kRemoteListGlobal));
  answers = {uint16_t(kItemCancel)};
  WinMenuAnswerNextPopup(2);  // Beta
  RemoteControlWindowClick(at, 0);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(RemoteControlRows().size(), 3u) << "Cancel keeps the edited entries";
  EXPECT_TRUE(RemoteControlRows()[0].disabled);
  answers = {kSaveChangesDontSave};
  WinMenuAnswerNextPopup(2);
  RemoteControlWindowClick(at, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(RemoteControlRows().size(), 1u);
  WinMenuAnswerNextPopup(1);
  RemoteControlWindowClick(at, 0);
  EXPECT_EQ(asked, 2) << "nothing unsaved: nothing asked";
  EXPECT_EQ(RemoteControlRows().size(), 2u);
  gUserFeedback = savedFeedback;
  gPresetFolders.MakePresetFolderSpec = savedFolders;
  gUserInterface.ChooseFileToSave = savedChooser;
}

}  // namespace
