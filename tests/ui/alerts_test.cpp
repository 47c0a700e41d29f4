// Alerts from the program's templates with their parameters and buttons,
// the error alert over the status codes, and the error texts looked up in
// tables and lists that may be damaged.
#include "ui/alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/files/error_texts.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/win_keys.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/dialog_hooks.h"
#include "ui/toolkit/app_messages.h"
#include "ui/window_records.h"

namespace {

// Raises dialogs through the alert calls and answers them from a callback that runs while the call
// is still modal. What a dialog showed is copied into the test's variables there and checked once
// the call has returned, so the callback has to be installed before the alert is raised. The shell
// hooks, the system version and the generator window pointer belong to the whole process, and the
// tests that replace them put them back. The error-text tests open no dialog: they choose a
// resource file and look a code up directly.
constexpr int16_t kSaveAlert = 510, kWarningAlert = 520, kClearAlert = 539, kUnlinkAlert = 543;
constexpr int32_t kTextItem = 4;

class Alerts : public DialogFixture {};

// A Pascal string holds at most 255 bytes, and é takes two in UTF-8. The fixed text up to the
// opening quote is 32 bytes, so 111 of the 127 é fit: 32 + 222 = 254. The byte left over could
// hold only half of the next é, so the text stops at 254 and the rest of the sentence is dropped.
TEST_F(Alerts, ParametersFillTheTextOnceAndNeverSplitACharacter) {
  std::string manyE;
  for (int i = 0; i < 127; ++i) manyE += "é";
  std::string cutE;
  for (int i = 0; i < 111; ++i) cutE += "é";
  struct Case {
    int16_t alert;
    std::vector<const char*> params;  // null: no text for the slot
    std::string shown;
  };
  // Markers inside a parameter's own text must come out as typed: the first song name keeps its ^1
  // although slot 1 holds "closing", and "^0^0 stays" would keep growing if its result were
  // scanned again. A null slot becomes empty text, which is why the unlink alert ends in "because
  // .".
  const Case cases[] = {
      {kSaveAlert, {"My ^1 Song", "closing", nullptr, "three"}, "Do you want to save changes to \"My ^1 Song\" before closing?"},
      {kSaveAlert, {"A^xB^", "quitting", nullptr, nullptr}, "Do you want to save changes to \"A^xB^\" before quitting?"},
      {kUnlinkAlert, {"MIDI", "Take 1", nullptr, nullptr}, "Can’t load MIDI data file named \"Take 1\" because ."},
      {kClearAlert, {"unused", nullptr, nullptr, nullptr}, "Are you sure you want to clear these recent items?"},
      {kWarningAlert, {"^0^0 stays", nullptr, nullptr, nullptr}, "^0^0 stays"},
      {kSaveAlert, {manyE.c_str(), "x", nullptr, nullptr}, "Do you want to save changes to \"" + cutE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::vector<uint8_t>> texts;
    ConstStringPtr slots[4] = {};
    // A case has to list four parameters, because this loop reads indexes 0 to 3 without looking
    // at the list's length.
    for (size_t n = 0; n < 4; ++n) {
      texts.push_back(P(c.params[n] != nullptr ? c.params[n] : ""));
      // The slot points into a buffer owned by texts. When the outer vector grows it moves the
      // inner ones, and their buffers stay in place, so pointers taken in earlier rounds still
      // hold when the alert reads them.
      slots[n] = c.params[n] != nullptr ? texts.back().data() : nullptr;
    }
    SetAlertParams(slots[0], slots[1], slots[2], slots[3]);
    std::string shown;
    AnswerLiveDialogs([&](int32_t, HWND dialog) {
      shown = ItemText(dialog, kTextItem);
      return IDOK;
    });
    EXPECT_EQ(ShowAlert(c.alert, 0), IDOK);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(Alerts, EachButtonIsTheAnswerAndEscIsCancel) {
  struct Case {
    int16_t kind;
    int32_t press;  // 0: Esc
    uint16_t result;
    bool secondShown;
  };
  // Esc must give 2, the same answer as pressing the second button. With the generator kind that
  // button is hidden, yet the other two still answer with 1 and 3; they are not renumbered.
  const Case cases[] = {{0, 1, 1, true}, {0, 3, 3, true}, {0, 2, 2, true}, {0, 0, 2, true},
                        {kAlertKindGenerator, 3, 3, false}, {kAlertKindGenerator, 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.press);
    bool secondShown = false;
    // Starts at a value that neither check expects, so the test fails if the callback never runs.
    // The flag must read 1 while the alert is up and 0 again after it.
    int32_t modal = -1;
    AnswerLiveDialogs([&](int32_t, HWND dialog) {
      secondShown = IsWindowVisible(GetDlgItem(dialog, 2));
      modal = gModalActive;
      if (c.press != 0) return c.press;
      // Esc goes through the scripted keyboard, down 5 ms and up 10 ms from now. The callback then
      // returns 0, which presses no item, so it is the key that has to end the alert.
      WinScriptKey(TimeMilliseconds() + 5, VK_ESCAPE, true, 0);
      WinScriptKey(TimeMilliseconds() + 10, VK_ESCAPE, false, 0);
      return 0;
    });
    EXPECT_EQ(ShowAlert(kSaveAlert, c.kind), c.result);
    EXPECT_EQ(secondShown, c.secondShown);
    EXPECT_EQ(modal, 1);
    EXPECT_EQ(gModalActive, 0);
  }
}

TEST_F(Alerts, KindFourSitsOverTheGeneratorWindowAndHigherKindsOverTheActiveWindow) {
  WindowRecord generator;
  // The two windows have centres far apart, (850, 500) here and (190, 360) for the active one, so
  // an alert placed over the wrong window cannot pass by chance.
  generator.window = CreateWindowEx(0, "Static", "Generator", WS_POPUP | WS_VISIBLE, 600, 300, 500, 400, frame_, 0, 0,
                                    nullptr);
  const HWND active = CreateWindowEx(0, "Static", "Active", WS_POPUP | WS_VISIBLE, 40, 60, 300, 600, frame_, 0, 0,
                                     nullptr);
  WindowRecord* const savedGenerator = gGeneratorWindow;
  gGeneratorWindow = &generator;
  struct Case {
    int16_t kind;
    HWND over;
  };
  for (const Case& c : {Case{kAlertKindGenerator, generator.window}, Case{5, active}}) {
    // Set again for each case, so that both alerts start from the same active window whatever the
    // previous alert did to the activation.
    SetActiveWindow(active);
    RECT alert{}, target{};
    AnswerLiveDialogs([&](int32_t, HWND dialog) {
      // The alert's rectangle has to be read here, since the dialog is gone by the time ShowAlert
      // returns.
      GetWindowRect(dialog, &alert);
      return IDOK;
    });
    EXPECT_EQ(ShowAlert(kSaveAlert, c.kind), IDOK);
    GetWindowRect(c.over, &target);
    // One pixel of slack covers the halves lost when a width or height is odd.
    EXPECT_NEAR((alert.left + alert.right) / 2, (target.left + target.right) / 2, 1) << c.kind;
    EXPECT_NEAR((alert.top + alert.bottom) / 2, (target.top + target.bottom) / 2, 1) << c.kind;
  }
  // The global points at a record on this test's stack, so it must be put back before the function
  // returns.
  gGeneratorWindow = savedGenerator;
}

TEST_F(Alerts, TheFirstLinkOpensItsAddressAndEndsTheAlertWithTheLinksItem) {
  const DialogShellHooks saved = gDialogShell;
  // Static because the hook is a plain function pointer and its lambda can capture nothing. A
  // static outlives the test, hence the clear before use.
  static std::vector<std::string> opened;
  opened.clear();
  gDialogShell.OpenAddress = [](const char* address) { opened.push_back(address); };
  // Has the layout of the Windows link notification: the common header, then the link's mask,
  // index, states, id and UTF-16 address. The dialog reads it through the LPARAM as raw memory, so
  // field order and array sizes must not change.
  struct LinkNotice {
    NMHDR hdr;
    UINT mask;
    int32_t iLink;
    UINT state, stateMask;
    char16_t szID[48];
    char16_t szUrl[2084];
  };
  AnswerLiveDialogs([](int32_t, HWND dialog) {
    LinkNotice notice{};
    notice.hdr = {GetDlgItem(dialog, 5), 5, UINT(-2)};
    notice.iLink = 1;  // a second link does nothing
    const std::u16string address = u"https://example.com/qt\u00e9";
    std::copy(address.begin(), address.end(), notice.szUrl);
    SendMessage(dialog, WM_NOTIFY, 5, LPARAM(&notice));
    // SendMessage returns only after the notice is handled, so this already shows that link 1 left
    // the alert open.
    EXPECT_TRUE(IsWindow(dialog));
    notice.iLink = 0;
    notice.hdr.code = UINT(-4);
    SendMessage(dialog, WM_NOTIFY, 5, LPARAM(&notice));
    // No button is pressed, so the result 5 can only come from the link item. The address arrives
    // as UTF-16 and must reach the hook as UTF-8, é included.
    return 0;
  });
  EXPECT_EQ(ShowAlert(805, 0), 5);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/qt\u00e9"});
  gDialogShell = saved;
}

// A button that keeps the style it was last given.
uint32_t gStyleGiven = 0;
// Stands in for a button's window procedure so that the style message can be observed. Both probes
// share the one variable, so it tells the last style given but not which item received it.
LRESULT StyleProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x00F4) gStyleGiven = uint32_t(wParam);  // BM_SETSTYLE
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(Alerts, SplitButtonsOnlyFromVistaOnAndOnlyOnItemsThatExist) {
  // A class name can be registered once per process; the static keeps a repeated run of the test
  // from registering it again and failing.
  static const bool registered = [] {
    WNDCLASS probe{0, StyleProbeProc, 0, 0, 0, 0, 0, 0, nullptr, "KestelStyleProbe"};
    return RegisterClass(&probe) != 0;
  }();
  ASSERT_TRUE(registered);
  DialogRecord record{0, "Split", WS_POPUP, {0, 0, 200, 100}, {}};
  for (int32_t id : {3, 4}) record.items.push_back({"KestelStyleProbe", "", id, WS_CHILD, {0, 0, 10, 10}});
  const HWND dialog = CreateDialogIndirectParam(0, record, 0, nullptr, 0);
  const int16_t savedVersion = gOsVersion;
  struct Case {
    int16_t version;
    uint32_t style;
  };
  // Version 0x51 must send no message, which leaves the style at the 0 set before the call. From
  // 0x60 on, item 3 gets 0xC.
  for (const Case& c : {Case{0x51, 0}, Case{0x60, 0xC}, Case{0xA0, 0xC}}) {
    gOsVersion = c.version;
    gStyleGiven = 0;
    // The list of item ids ends at the 0. Item 4 exists but is not listed.
    const uint8_t items[] = {3, 9, 0};  // 9 is no item
    MakeSplitButtons(dialog, items);
    EXPECT_EQ(gStyleGiven, c.style) << c.version;
  }
  gOsVersion = savedVersion;
  DestroyWindow(dialog);
}

// The texts the Error dialog showed, read from its message item.
std::vector<std::string> gShown;
// Call it before each group of alerts: it empties the list and installs the callback that presses
// OK. One entry is added per dialog, so an empty list afterwards means that no dialog came up.
void RecordErrorDialogs() {
  gShown.clear();
  AnswerLiveDialogs([](int32_t templateId, HWND dialog) {
    EXPECT_EQ(templateId, kErrorDialogTemplate);
    char text[512];
    GetDlgItemText(dialog, kErrorDialogMessageItem, text, int32_t(sizeof text));
    gShown.push_back(text);
    return IDOK;
  });
}

TEST_F(Alerts, TheErrorAlertShowsTheMessageOfEachCode) {
  struct Case {
    OSErr code;
    int32_t asioType;
    std::vector<std::string> shown;
  };
  // The empty lists are codes that must stay silent. The code for an unsupported operation has two
  // texts, chosen by whether an ASIO type is stored, and a code without any text is shown as its
  // digits and a carriage return.
  const Case cases[] = {
      {27, 0, {"Value out of range."}},
      {11, 0, {"Sorry, not enough memory to Undo."}},
      {kMsgUnsupportedInputFormat, 0, {"Unsupported audio input format."}},  // the engine's error 4
      {kErrnoBase + 1, 0, {strerrordesc_np(1)}},
      {kErrnoBase + 2, 0, {strerrordesc_np(2)}},
      {kErrUserCanceled, 0, {}},
      {kErrProgressStopped, 0, {}},
      {kErrNotHandled, 0, {}},
      {kErrPathTooLong, 0, {"Path Too Long!"}},
      {kErrMemFull, 0, {" Insufficient Memory    -108"}},
      {kErrFileNotFound, 0, {"The file was not found."}},
      {kErrDiskFull, 0, {"The disk is full."}},
      {0, 0, {"No error."}},
      {kErrUnimplemented, 3, {"Error: ASIO Type 3 Unsupported!"}},
      {kErrUnimplemented, 0, {"This operation is not supported."}},
      {-31000, 0, {"-31000\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gUnsupportedAsioType = c.asioType;
    RecordErrorDialogs();
    ShowErrorAlert(c.code);
    EXPECT_EQ(gShown, c.shown);
    EXPECT_EQ(gUnsupportedAsioType.load(), 0);
    EXPECT_EQ(gModalActive, 0);
  }
}

// A file that cannot be opened: the message names it and says what is
// wrong in words, the error table's where it has them, the program's own
// where not; never a bare number.
TEST_F(Alerts, TheFileErrorAlertNamesTheFileAndSaysWhatIsWrong) {
  const FileSpec spec = SpecOfPath("/songs/My Song.bysq");
  const std::string cannot = "\"My Song.bysq\" cannot be opened. ";
  struct Case {
    OSErr code;
    std::vector<std::string> shown;
  };
  // Unlike the plain error alert, this one says nothing for noErr, and it puts an unknown status
  // inside a sentence. Only the last part of the path appears in the message.
  const Case cases[] = {
      {kErrFileNotFound, {cannot + "The file was not found."}},
      {kErrEndOfFile, {cannot + "The end of the file was reached unexpectedly."}},
      {kErrRecordBadSize, {cannot + "The file is damaged: a record in it has the wrong size."}},
      {kErrRecordTooShort, {cannot + "The file is damaged: a record in it is cut short."}},
      {-31000, {cannot + "The file is damaged or is not a file this program reads (status -31000)."}},
      {27, {cannot + "Value out of range."}},
      {kErrnoBase + 2, {cannot + strerrordesc_np(2)}},
      {kErrUserCanceled, {}},
      {noErr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RecordErrorDialogs();
    ShowFileErrorAlert(&spec, c.code);
    EXPECT_EQ(gShown, c.shown);
    EXPECT_EQ(gModalActive, 0);
  }
}

TEST_F(Alerts, AStoredAsioTypeWaitsForItsOwnCode) {
  gUnsupportedAsioType = 7;
  // Called once for both alerts, so the list keeps their order. The first must leave the type 7
  // alone; the second uses it and sets it back to 0.
  RecordErrorDialogs();
  ShowErrorAlert(kErrFileNotFound);
  EXPECT_EQ(gUnsupportedAsioType.load(), 7);
  ShowErrorAlert(kErrUnimplemented);
  EXPECT_EQ(gShown, (std::vector<std::string>{"The file was not found.", "Error: ASIO Type 7 Unsupported!"}));
  EXPECT_EQ(gUnsupportedAsioType.load(), 0);
}

TEST_F(Alerts, TheFlaggedErrorAlertKeepsThePumpAndResetsTheRecordInputAfterMessage110) {
  const DialogShellHooks saved = gDialogShell;
  static int resets;
  resets = 0;
  gDialogShell.ResetRecordInputSelection = [] { ++resets; };
  AnswerDialogsWith(IDOK);
  gAlertFlags = 0;
  // Error 27 must not touch the record input; 110 must reset it exactly once. In both cases the
  // no-pump flag has to be clear after the call.
  ShowErrorAlertWithFlag(27);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(gAlertFlags & kAlertNoPump, 0);
  ShowErrorAlertWithFlag(110);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(gAlertFlags, 0);
  gDialogShell = saved;
}

// Error texts from resource files made here: a lower file with "Misc" and
// two 'SERR' lists, a file with the table above it, and a damaged table on
// top.
std::vector<uint8_t> ErrorTable(const std::vector<std::pair<int16_t, std::string>>& entries) {
  std::vector<uint8_t> head{uint8_t(entries.size() >> 8), uint8_t(entries.size()), 0, 0}, texts;
  // Offsets count from the start of the table, past the 4-byte head and 4 bytes per entry. With
  // two entries the first text is at 12; if it has 26 characters and a NUL, the second is at 39.
  size_t at = 4 + 4 * entries.size();
  for (const auto& [code, text] : entries) {
    const size_t offset = at + texts.size();
    // Numbers are stored high byte first: code -50 is 0xFFCE and becomes FF CE.
    head.insert(head.end(), {uint8_t(uint16_t(code) >> 8), uint8_t(code), uint8_t(offset >> 8), uint8_t(offset)});
    texts.insert(texts.end(), text.begin(), text.end());
    texts.push_back(0);
  }
  head.insert(head.end(), texts.begin(), texts.end());
  return head;
}

// The three files stay open together, and a lookup starts at the file in use and goes on to those
// opened before it. That lets one set of files serve for a good table, no table and a damaged one.
class ErrorTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = MakeTestFolder("error_texts");
    lists_ = CreateResourceFile(folder + "/lists");
    std::vector<std::string> misc(72, "entry");
    misc[71] = "Out of memory";
    AddResource(FourCC("STR#"), 129, StringListBytes(misc));
    // A list's id is the code of its first text and the following texts take the next codes up, so
    // this one covers -300 and -299 and nothing else.
    AddResource(FourCC("SERR"), -300, StringListBytes({"List -300", "List -299"}));
    AddResource(FourCC("SERR"), -50, StringListBytes({"Bad parameter, from the list"}));
    table_ = CreateResourceFile(folder + "/table");
    AddResource(FourCC("SERR"), 128, ErrorTable({{-50, "A parameter was not valid."}, {-43, "Not found."}}));
    damaged_ = CreateResourceFile(folder + "/damaged");
    // Claims 32767 entries; its one entry points past the end; a text
    // without its NUL ends at the table's end.
    AddResource(FourCC("SERR"), 128, {0x7F, 0xFF, 0, 0, 0xFF, 0xD5, 0xFF, 0xF0, 0xFF, 0xCE, 0, 12, 'N', 'o', 'N', 'U', 'L'});
  }
  static void TearDownTestSuite() {
    // Closes in the reverse of the opening order and skips files that were never created, which
    // still hold -1.
    for (ResFileRef* file : {&damaged_, &table_, &lists_})
      if (*file != -1) TbResourceFileClose(*file), *file = -1;
  }
  static std::string Of(ResFileRef file, OSErr code) {
    TbResourceFileUse(file);
    Str255 text;
    return Text(GetErrorText(code, text));
  }
  static inline ResFileRef lists_ = -1, table_ = -1, damaged_ = -1;
};

TEST_F(ErrorTexts, TheTableComesFirstThenTheListsThenTheDigits) {
  struct Case {
    ResFileRef* file;
    OSErr code;
    std::string text;
  };
  // The damaged table hides the good one below it, so -43 falls to its digits there instead of
  // "Not found.". A lookup that fails in a table still reaches the lists, as -299 shows with both
  // tables.
  const Case cases[] = {
      {&table_, -50, "A parameter was not valid."},  // the table wins over the list covering -50
      {&table_, -43, "Not found."},
      {&table_, -299, "List -299"},
      {&table_, -300, "List -300"},
      {&table_, -298, "-298\r"},  // past the list's end
      {&table_, -301, "-301\r"},
      {&lists_, -43, "Out of memory"},  // no table at all
      {&damaged_, -43, "-43\r"},       // its entry's text lies outside it
      {&damaged_, -50, "NoNUL"},
      {&damaged_, -299, "List -299"},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(*c.file, c.code), c.text) << c.code;
}

}  // namespace
