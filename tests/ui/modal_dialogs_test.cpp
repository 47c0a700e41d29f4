// Modal dialogs run from templates with a context, answered like a user
// through the window layer's hook: what the dialog procedure reads on OK
// reaches the opener, Cancel and Esc change nothing, the modal state nests,
// and the item routines read and write items within their buffers.
#include "model/device_types.h"
#include "model/document_header.h"
#include "ui/modal_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "model/scale_choosers.h"
#include "platform/memory.h"
#include "platform/draw/text.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "tests/support/pascal_text.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/alerts.h"
#include "ui/control_buttons.h"
#include "ui/dialog_hooks.h"
#include "ui/dialog_items.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kFieldsTemplate = 9001, kPlainTemplate = 9002, kMissingTemplate = 9099;
// The radio buttons are items 5, 6 and 7 in a row; their index from 0 is the item number less
// kFirstRadio.
constexpr int32_t kNameItem = 3, kLoopItem = 4, kFirstRadio = 5, kRadioCount = 3;

// The opener's record of the fields dialog: the name in the context's data,
// the check box in word 0, the radio choice in word 1.
intptr_t FieldsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The context is fetched before the message is looked at. Without one the procedure returns 0,
  // which leaves the message to the dialog's default handling.
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  auto* name = static_cast<uint8_t*>(context->data);
  switch (message) {
    case WM_INITDIALOG:
      SetDialogItemPString(dialog, name, kNameItem);
      SetDialogCheck(dialog, kLoopItem, int32_t(context->words[0]));
      // The stored choice is an index from 0: word 1 holding 1 checks item 5 + 1 = 6, "Medium".
      CheckRadioButton(dialog, kFirstRadio, kFirstRadio + kRadioCount - 1, kFirstRadio + int32_t(context->words[1]));
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The text comes back in the shared gPascalScratch, so it is copied out before another
        // call can overwrite it. The copy takes the length byte and the characters, count + 1
        // bytes.
        GetDialogItemPString(dialog, kNameItem);
        std::memcpy(name, gPascalScratch, size_t(gPascalScratch[0]) + 1);
        context->words[0] = uint32_t(GetDialogCheck(dialog, kLoopItem));
        context->words[1] = uint32_t(GetCheckedRadioIndex(dialog, kFirstRadio, kRadioCount));
        // EndDialog comes last, after name, check box and choice have been read from the items.
        // The Cancel branch ends the dialog without touching the context.
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return 1;
    default: return 0;
  }
}

// Serves runs with and without a context, so the result of GetDialogContext is dropped and a null
// one does not stop OK or Cancel from ending the dialog.
intptr_t PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GetDialogContext(dialog, message, wParam, lParam);
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return message == WM_INITDIALOG ? 1 : 0;
}

// What the shell's hooks were asked.
int32_t gFloatingShown = 0;
std::vector<std::vector<int16_t>> gHelpPages;
int16_t gFrontKind = 0;
bool gInBackground = false;

class ModalDialogs : public DialogFixture {
 protected:
  // The templates are added once for the suite. kMissingTemplate is left out on purpose for the
  // failure test, and the plain template has no Cancel or help item.
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    AddTemplate(kFieldsTemplate, "Fields",
                {{1, DialogItemKind::kButton, {160, 300, 184, 380}, "OK"},
                 {2, DialogItemKind::kButton, {160, 210, 184, 290}, "Cancel"},
                 {kNameItem, DialogItemKind::kEditText, {16, 16, 40, 300}, ""},
                 {kLoopItem, DialogItemKind::kCheckBox, {50, 16, 70, 200}, "Loop"},
                 {5, DialogItemKind::kRadio, {80, 16, 100, 200}, "Slow"},
                 {6, DialogItemKind::kRadio, {100, 16, 120, 200}, "Medium"},
                 {7, DialogItemKind::kRadio, {120, 16, 140, 200}, "Fast"},
                 {kDialogHelpItem, DialogItemKind::kStaticText, {160, 16, 184, 40}, "?"}});
    AddTemplate(kPlainTemplate, "Plain", {{1, DialogItemKind::kButton, {160, 300, 184, 380}, "OK"}});
  }
  void SetUp() override {
    DialogFixture::SetUp();
    // Both hook tables are saved before the test's own functions go in, and TearDown puts them
    // back before the base class closes down.
    saved_ = gDialogShell;
    savedUi_ = gUserInterface;
    gFloatingShown = 0;
    gHelpPages.clear();
    gFrontKind = kKindTracks;
    gInBackground = false;
    // The replacements capture nothing, so what they are told goes into globals, and SetUp resets
    // these for each test. This one adds up its argument, so two requests to show would give 2.
    gDialogShell.ShowHideFloatingWindows = [](int16_t show) { gFloatingShown += show; };
    gDialogShell.IsProgramInBackground = [] { return gInBackground; };
    gUserInterface.GetFrontWindowKind = [] { return gFrontKind; };
    gUserInterface.OpenHelpPage = [](int16_t item, int32_t page, uint8_t* options) {
      // One row for a request: the item, the page and 1 or 0 for whether options were passed.
      gHelpPages.push_back({item, int16_t(page), int16_t(options != nullptr)});
    };
  }
  void TearDown() override {
    gDialogShell = saved_;
    gUserInterface = savedUi_;
    DialogFixture::TearDown();
  }
  DialogShellHooks saved_;
  UserInterfaceHooks savedUi_;
};

TEST_F(ModalDialogs, OkCarriesTheFieldsToTheOpenerAndCancelOrEscLeavesThem) {
  enum class Ending { kOk, kCancel, kEscape };
  struct Case {
    // What the opener should find afterwards. The dialog's fields are changed in the same way in
    // all three cases, so only the ending decides between the new values and the old ones.
    Ending ending;
    int32_t result;
    std::string name;
    uint32_t loop;
    uint32_t speed;
  };
  const Case cases[] = {{Ending::kOk, IDOK, "Bassline", 1, 2},
                        {Ending::kCancel, IDCANCEL, "Drums", 0, 1},
                        {Ending::kEscape, IDCANCEL, "Drums", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ending));
    std::vector<uint8_t> name = P("Drums");
    DialogContext context{};
    context.data = name.data();
    context.words[1] = 1;
    int32_t modalSeen = -1;
    uint8_t optionsSeen = 0;
    HWND ownerSeen = 0;
    // Called while the dialog is open; the number it returns is the item to press. The state seen
    // in here is copied out, since it is gone once RunModalDialog returns.
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kFieldsTemplate);
      modalSeen = gModalActive;
      optionsSeen = gShellOptionFlags;
      ownerSeen = GetWindow(dialog, GW_OWNER);
      EXPECT_EQ(ItemText(dialog, kNameItem), "Drums");
      SetDlgItemText(dialog, kNameItem, "Bassline");
      SendDlgItemMessage(dialog, kLoopItem, BM_CLICK, 0, 0);
      // Item 7 is "Fast", index 7 - 5 = 2, the speed expected after OK.
      SendDlgItemMessage(dialog, 7, BM_CLICK, 0, 0);
      if (c.ending == Ending::kOk) return IDOK;
      if (c.ending == Ending::kCancel) return IDCANCEL;
      // The key press and release are queued a few milliseconds ahead, and returning 0 presses no
      // item, so the dialog is still running when Escape arrives and ends it as Cancel does.
      WinScriptKey(TimeMilliseconds() + 5, VK_ESCAPE, true, 0);
      WinScriptKey(TimeMilliseconds() + 10, VK_ESCAPE, false, 0);
      return 0;
    });
    EXPECT_EQ(RunModalDialog(kFieldsTemplate, FieldsDialogProc, &context), c.result);
    // The run writes the template's number into the context, where it is held as a double.
    EXPECT_EQ(context.templateId, double(kFieldsTemplate));
    EXPECT_EQ(Text(name.data()), c.name);
    EXPECT_EQ(context.words[0], c.loop);
    EXPECT_EQ(context.words[1], c.speed);
    EXPECT_EQ(modalSeen, 1);
    EXPECT_EQ(optionsSeen & kOptionDialogRunning, kOptionDialogRunning);
    EXPECT_EQ(ownerSeen, frame_);
    EXPECT_EQ(gModalActive, 0);
    EXPECT_EQ(gShellOptionFlags & kOptionDialogRunning, 0);
  }
}

TEST_F(ModalDialogs, ANestedDialogRestoresTheOuterStateAndOnlyTheOuterShowsTheFloatingWindows) {
  struct Seen {
    int32_t innerResult = 0;
    int32_t modalAfterInner = -1;
    uint8_t optionsAfterInner = 0;
    int32_t floatingAfterInner = -1;
  } seen;
  // One function answers both dialogs and tells them apart by the template. For the outer one it
  // runs the inner dialog to its end and presses OK afterwards, so the inner run lies wholly
  // within the outer.
  AnswerLiveDialogs([&](int32_t templateId, HWND) {
    if (templateId == kPlainTemplate) return IDOK;
    DialogContext inner{};
    seen.innerResult = RunModalDialog(kPlainTemplate, PlainDialogProc, &inner);
    // Read between the end of the inner dialog and that of the outer. The modal state must still
    // be 1 here: an inner run that cleared it would leave the outer dialog open without it.
    seen.modalAfterInner = gModalActive;
    seen.optionsAfterInner = gShellOptionFlags;
    seen.floatingAfterInner = gFloatingShown;
    return IDOK;
  });
  std::vector<uint8_t> name = P("");
  DialogContext outer{};
  // FieldsDialogProc reads its name from data during WM_INITDIALOG, so even a test that ignores
  // the name has to supply a Pascal string, here an empty one.
  outer.data = name.data();
  EXPECT_EQ(RunModalDialog(kFieldsTemplate, FieldsDialogProc, &outer), IDOK);
  EXPECT_EQ(seen.innerResult, IDOK);
  EXPECT_EQ(seen.modalAfterInner, 1);
  EXPECT_EQ(seen.optionsAfterInner & kOptionDialogRunning, kOptionDialogRunning);
  EXPECT_EQ(seen.floatingAfterInner, 0);
  EXPECT_EQ(gFloatingShown, 1);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_EQ(gShellOptionFlags & kOptionDialogRunning, 0);
}

TEST_F(ModalDialogs, FloatingWindowsComeBackOnlyInFrontOfADocumentWindow) {
  struct Case {
    // Both conditions have to hold: the program is not in the background and the front window is
    // of a document kind. A jukebox window or no kind at all, 0, leaves the floating windows
    // hidden.
    bool background;
    int16_t front;
    int32_t shown;
  };
  for (const Case& c : {Case{false, kKindTracks, 1}, Case{true, kKindTracks, 0}, Case{false, kKindJukebox, 0},
                        Case{false, 0, 0}}) {
    gInBackground = c.background;
    gFrontKind = c.front;
    gFloatingShown = 0;
    AnswerDialogsWith(IDOK);
    EXPECT_EQ(RunModalDialog(kPlainTemplate, PlainDialogProc, nullptr), IDOK);
    EXPECT_EQ(gFloatingShown, c.shown) << c.background << " " << c.front;
  }
}

TEST_F(ModalDialogs, AMissingTemplateFailsTheDialogAndTheAlert) {
  DialogContext context{};
  // The failed start returns -1 and must not leave the modal state set. The alert reports its
  // failure as 65535, which is -1 seen as an unsigned 16-bit number.
  EXPECT_EQ(RunModalDialog(kMissingTemplate, PlainDialogProc, &context), -1);
  EXPECT_EQ(gModalActive, 0);
  EXPECT_EQ(ShowAlert(kMissingTemplate, 0), 65535);
}

TEST_F(ModalDialogs, TheHelpIconOpensTheDialogsPageOnlyWithAContext) {
  // The command is sent to the dialog itself rather than through a click on the icon, so the plain
  // dialog receives it too, although its template has no help item.
  auto clickHelp = [](int32_t, HWND dialog) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kDialogHelpItem, BN_CLICKED), 0);
    return IDCANCEL;
  };
  AnswerLiveDialogs(clickHelp);
  std::vector<uint8_t> name = P("");
  DialogContext context{};
  context.data = name.data();
  EXPECT_EQ(RunModalDialog(kFieldsTemplate, FieldsDialogProc, &context), IDCANCEL);
  // The help page is the template's number, 9001, and no options are passed. The later run without
  // a context must leave this single entry as it is.
  EXPECT_EQ(gHelpPages, (std::vector<std::vector<int16_t>>{{kDialogHelpItem, kFieldsTemplate, 0}}));
  AnswerLiveDialogs(clickHelp);
  EXPECT_EQ(RunModalDialog(kPlainTemplate, PlainDialogProc, nullptr), IDCANCEL);
  EXPECT_EQ(gHelpPages.size(), 1u);
}

constexpr int32_t kUpDownItem = 25;

// The item routines on a modeless dialog of edits, a check box, radio
// buttons and an up-down control (its 32-bit range keeps the position
// inside it).
class DialogItems : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    DialogRecord record{0, "Items", WS_POPUP | WS_CAPTION | WS_VISIBLE, {10, 10, 410, 310}, {}};
    // The item number also places the edit: item 3 starts at 10 + 3 * 20 = 70, level with the
    // up-down control at its right edge. Item 8 is the second field, used where a test needs two.
    for (int32_t id : {3, 8}) record.items.push_back({"Edit", "", id, WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10 + id * 20, 200, 28 + id * 20}});
    for (int32_t id = kFirstRadio; id < kFirstRadio + kRadioCount; ++id)
      record.items.push_back({"Button", "", id, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, {220, id * 20, 300, id * 20 + 18}});
    record.items.push_back({UPDOWN_CLASS, "", kUpDownItem, WS_CHILD | WS_VISIBLE, {200, 70, 216, 88}});
    // The dialog is created modeless, so control returns at once and the tests can work on its
    // items without an answering function.
    dialog_ = CreateDialogIndirectParam(0, record, frame_, PlainDialogProc, 0);
    ASSERT_NE(dialog_, 0u);
  }
  HWND dialog_ = 0;
};

TEST_F(DialogItems, TheEditMenusTextCommandsReachAFocusedField) {
  const HWND field = GetDlgItem(dialog_, 3);
  EXPECT_TRUE(IsEditControl(field));
  EXPECT_FALSE(IsEditControl(GetDlgItem(dialog_, kFirstRadio)));
  SetDlgItemText(dialog_, 3, "tempo");
  struct Step {
    int16_t command;
    // The steps build on one another, so their order matters: Paste needs the text that Copy took,
    // and Undo and Redo go back and forth over that Paste.
    const char* text;  // the field's text after it
    bool dirty;        // the document marked changed
  };
  // Select all and copy; clear; paste it back; undo the paste, and redo it.
  const Step steps[] = {{kEditControlSelectAll, "tempo", false}, {kEditControlCopy, "tempo", false},
                        {kEditControlClear, "", true},         {kEditControlPaste, "tempo", true},
                        {kEditControlUndo, "", false},         {kEditControlRedo, "tempo", false},
                        {kEditControlSelectAll, "tempo", false}, {kEditControlCut, "", true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    // Cleared before each step, so the flag tells of that step alone. Clear, Paste and Cut set it,
    // while Undo and Redo change the text without setting it.
    gDocumentDirty = 0;
    EXPECT_TRUE(SendEditCommandToControl(field, s.command));
    EXPECT_EQ(ItemText(dialog_, 3), s.text);
    EXPECT_EQ(gDocumentDirty != 0, s.dirty);
  }
  // Duplicate (between Copy and Paste in the menu) is no text command.
  EXPECT_FALSE(SendEditCommandToControl(field, kEditControlCopy + 1));
  // The flag is global and is left cleared for the tests that follow.
  gDocumentDirty = 0;
}

TEST_F(DialogItems, NumbersAndTextsReadAndWrittenThroughItems) {
  // Whole numbers show no decimal point, and a value too small for the decimals shown, 1e-7, comes
  // out as a plain "0" with no exponent.
  for (const auto& [value, shown] : std::vector<std::pair<double, std::string>>{
           {2.5, "2.5"}, {3.0, "3"}, {-0.125, "-0.125"}, {1e-7, "0"}, {1200.0, "1200"}}) {
    SetDialogItemFloat(dialog_, value, 3);
    EXPECT_EQ(ItemText(dialog_, 3), shown) << value;
  }
  for (const auto& [text, trimmed] : std::vector<std::pair<std::string, std::string>>{
           {"12.500", "12.5"}, {"3.000", "3"}, {"100", "100"}, {"0.0", "0"}, {"250.05", "250.05"}}) {
    std::string buffer = text;
    // The text is cut in place by an earlier end mark, which does not change the size of the
    // std::string; the comparison therefore goes through c_str().
    TrimDecimalZeros(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), trimmed) << text;
  }
  char compact[32];
  // Two shapes: a whole number without decimals, and anything else with four, so 2.5 keeps its
  // zeros here.
  FormatFloatCompact(compact, 2.0);
  EXPECT_STREQ(compact, "2");
  FormatFloatCompact(compact, 2.5);
  EXPECT_STREQ(compact, "2.5000");

  // The value lies outside the 32-bit range, so a step through a 32-bit integer on the way in or
  // out would show.
  SetDialogItemInt64(dialog_, 3, -12345678901);
  EXPECT_EQ(GetDialogItemInt64(dialog_, 3), -12345678901);
  // The number is given in tenths: 1200 is written as 120.0, and the decimal stays even when it is
  // zero.
  SetDialogItemTenths(dialog_, 1200, 3);
  EXPECT_EQ(ItemText(dialog_, 3), "120.0");

  SetDlgItemText(dialog_, 3, "");
  EXPECT_EQ(GetDialogItemInt64(dialog_, 3), 0);
  // An empty field is an error for the Pascal form and leaves a length of 0 in the scratch string,
  // whereas the integer form just above reads it as 0.
  EXPECT_EQ(GetDialogItemPString(dialog_, 3), kErrParam);
  EXPECT_EQ(gPascalScratch[0], 0);
  // 300 characters do not fit a length byte; the text is cut to 255, the most it can count, and
  // that is not reported as an error.
  const std::string longText(300, 'k');
  SetDlgItemText(dialog_, 3, longText.c_str());
  EXPECT_EQ(GetDialogItemPString(dialog_, 3), noErr);
  EXPECT_EQ(Text(gPascalScratch), longText.substr(0, 255));
}

TEST_F(DialogItems, RadioGroupsReadAndCheckedFromTheRadioValue) {
  EXPECT_EQ(GetCheckedRadioIndex(dialog_, kFirstRadio, kRadioCount), 0);  // none checked reads as the first
  // gRadioValue holds an item number, not an index: 7 checks the third button, which reads back as
  // index 2.
  gRadioValue = 7;
  CheckRadioFromValue(dialog_, kFirstRadio, kFirstRadio + kRadioCount - 1);
  EXPECT_EQ(GetCheckedRadioIndex(dialog_, kFirstRadio, kRadioCount), 2);
  gRadioValue = 9;  // outside the group: the check stays
  CheckRadioFromValue(dialog_, kFirstRadio, kFirstRadio + kRadioCount - 1);
  EXPECT_EQ(GetCheckedRadioIndex(dialog_, kFirstRadio, kRadioCount), 2);
  gRadioValue = 0;
}

TEST_F(DialogItems, ValidationReportsOnlyTheFirstFieldOutOfRange) {
  AnswerDialogsWith(IDOK);
  SetDlgItemText(dialog_, 3, "200");
  SetDlgItemText(dialog_, 8, "-5");
  int32_t first = 11, second = 22;
  // Set to 1 before a round of checks. The first field out of range reports and takes the focus;
  // the second also returns 0, but adds no message and does not move the focus.
  gDialogValuesValid = 1;
  EXPECT_EQ(ValidateDialogIntItem(dialog_, 0, 127, &first, 3), 0);
  EXPECT_EQ(ValidateDialogIntItem(dialog_, 0, 127, &second, 8), 0);
  // A refused value is not stored, so both variables keep what they held before.
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 22);
  ASSERT_EQ(MessageJournalEntries().size(), 1u);
  EXPECT_EQ(MessageJournalEntries()[0].text, "Value out of range.");
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 3));

  SetDlgItemText(dialog_, 3, "127");
  // Without this a failure of the previous round would still count. The upper limit belongs to the
  // range, so 127 passes and is stored.
  gDialogValuesValid = 1;
  EXPECT_EQ(ValidateDialogIntItem(dialog_, 0, 127, &first, 3), 1);
  EXPECT_EQ(first, 127);
}

TEST_F(DialogItems, SpinStepsFollowThePartCodeWithinTheControlsRange) {
  struct Case {
    int32_t maximum;
    int64_t value;
    int16_t part;
    // Without a part code only the sign counts, so -3 moves 50 to 49. With an unknown part code
    // the whole delta is added: 50 + 5 = 55, and 98 + 5 is held at 100.
    int32_t delta;
    std::string shown;
    bool beeps;
  };
  const Case cases[] = {
      {100, 50, kPartStepUp, 0, "51", false},
      {100, 50, kPartSpinUp, 0, "51", false},
      {100, 50, kPartStepDown, 0, "49", false},
      {100, 50, kPartSpinDown, 0, "49", false},
      {100, 50, 0, -3, "49", false},
      {100, 50, 0, 0, "50", false},
      {100, 100, kPartStepUp, 0, "100", false},  // clamped by the control
      {100, 50, 7, 5, "55", true},               // no step part: a beep, and the delta
      {100, 98, 7, 5, "100", true},
      {INT32_MAX, INT32_MAX, kPartStepUp, 0, "2147483648", false},  // unbounded: past 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.part << " " << c.delta);
    // Sets the control's 32-bit range, from 0 to the maximum of the case. INT32_MAX stands for no
    // upper limit, so there the value may step on to 2147483648.
    SendDlgItemMessage(dialog_, kUpDownItem, WM_USER + 111, 0, c.maximum);
    SetDialogItemInt64(dialog_, 3, c.value);
    BeepJournalClear();
    StepDialogSpinValue(dialog_, kUpDownItem, c.delta, c.part, 3);
    EXPECT_EQ(ItemText(dialog_, 3), c.shown);
    EXPECT_EQ(BeepJournalRead().size(), c.beeps ? 1u : 0u);
  }
}

TEST_F(DialogItems, WrappedTextBreaksAfterSlashesAndBlanksInFourLinesAtMost) {
  const HWND label = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 200, 120, 80, dialog_, 40, 0, nullptr);
  const HDC dc = GetDC(label);
  // Filled in by hand in place of a paint message, so the routine can be called directly with a
  // known rectangle of 120 by 80.
  DRAWITEMSTRUCT item{ODT_STATIC, 40, 0, ODA_DRAWENTIRE, 0, label, dc, {0, 0, 120, 80}, 0};
  struct Case {
    std::string text;
    // The slash or blank stays at the end of the line it closes. In the second case the text after
    // the fourth line is not drawn, although the buffer still receives all of it.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"/home/kestel/Songs/Bass line.ksd", {"/home/kestel/", "Songs/Bass ", "line.ksd"}},
      {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4/5/6/7/8/9/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p",
       {"/a/b/c/d/e/f/g/h/", "i/j/k/l/m/n/o/p/q/", "r/s/t/u/v/w/x/y/z/", "0/1/2/3/4/5/6/7/"}},
  };
  char buffer[261];
  for (const Case& c : cases) {
    SetWindowText(label, c.text.c_str());
    DrawTextJournalClear();
    DrawControlTextWrapped(&item, buffer);
    std::vector<std::string> lines;
    // Starts below 0 so that a first line at the very top passes; from then on a line must lie
    // lower than the one before it.
    int32_t lastTop = -1;
    for (const DrawTextRecord& drawn : DrawTextJournalRead()) {
      lines.push_back(drawn.text);
      EXPECT_GT(drawn.rect.top, lastTop);
      lastTop = drawn.rect.top;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(std::string(buffer), c.text);
  }
  // A line without a place to break is drawn whole, cut with an ellipsis.
  SetWindowText(label, "Averyveryveryverylongnamewithoutbreaks");
  DrawTextJournalClear();
  DrawControlTextWrapped(&item, buffer);
  ASSERT_EQ(DrawTextJournalRead().size(), 1u);
  EXPECT_NE(DrawTextJournalRead()[0].text.find("Avery"), std::string::npos);
  ReleaseDC(label, dc);
}

TEST_F(DialogItems, NoteLengthSpinStepsTheSharedIndexWithinTheTable) {
  FillNoteLengths(4 * 384);
  // The control's range is set to the table's indexes, 0 to kNoteLengthCount - 1, so that stepping
  // stops at both ends.
  SendDlgItemMessage(dialog_, kUpDownItem, WM_USER + 111, 0, kNoteLengthCount - 1);
  struct Case {
    int16_t index;
    int16_t part;
    // Up goes towards the start of the table: 5 becomes 4 with an up part and 6 with a down part.
    // At either end the index stays.
    int16_t after;
    bool beeps;
  };
  const Case cases[] = {{5, kPartStepUp, 4, false},   {5, kPartSpinUp, 4, false}, {5, kPartStepDown, 6, false},
                        {5, kPartSpinDown, 6, false}, {5, 0, 5, false},           {5, 7, 5, true},
                        {0, kPartStepUp, 0, false},   {kNoteLengthCount - 1, kPartStepDown, kNoteLengthCount - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.part);
    gNoteLengthIndex = c.index;
    // A marker text: the field is written only when the index moves, so the marker must survive
    // the cases where it does not.
    SetDlgItemText(dialog_, 3, "unchanged");
    BeepJournalClear();
    StepNoteLengthSpin(dialog_, kUpDownItem, c.part, 3, 8);
    EXPECT_EQ(gNoteLengthIndex, c.after);
    EXPECT_EQ(ItemText(dialog_, 3), c.after == c.index ? "unchanged" : std::to_string(gNoteLengths[c.after]));
    EXPECT_EQ(BeepJournalRead().size(), c.beeps ? 1u : 0u);
  }
}

TEST_F(DialogItems, ControllerMaskNamesJoinTheSetControllersUpToEightyCharacters) {
  // The list begins with its count of names in two bytes, low byte first, then holds a length byte
  // and the characters for each name in controller order.
  std::vector<uint8_t> list{uint8_t(128 & 0xFF), uint8_t(128 >> 8)};  // native order, little-endian
  for (int32_t n = 0; n < 128; ++n) {
    const std::string name = n == 1 ? "Modulation" : n == 7 ? "Volume" : n == 10 ? "Pan" : "Controller " + std::to_string(n);
    list.push_back(uint8_t(name.size()));
    list.insert(list.end(), name.begin(), name.end());
  }
  ASSERT_EQ(TbHandleFromBytes(list.data(), &gControllerNames, int32_t(list.size())), noErr);
  const HWND label = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 200, 280, 20, dialog_, 41, 0, nullptr);
  const HDC dc = GetDC(label);
  DRAWITEMSTRUCT item{ODT_STATIC, 41, 0, ODA_DRAWENTIRE, 0, label, dc, {0, 0, 280, 20}, 0};
  uint8_t mask[16] = {};
  // Controller n is bit n % 8 of byte n / 8: 0x82 has bits 1 and 7, and bit 2 of the second byte
  // is 8 + 2 = 10.
  mask[0] = 0x82;  // 1 and 7
  mask[1] = 0x04;  // 10
  DrawTextJournalClear();
  DrawControllerMaskNames(&item, mask);
  EXPECT_EQ(Text(gPascalScratch), "Modulation, Volume, Pan");
  ASSERT_EQ(DrawTextJournalRead().size(), 1u);
  EXPECT_EQ(DrawTextJournalRead()[0].text, "Modulation, Volume, Pan");
  // With all controllers set, the joined text grows to 12, 24, 38, 52, 66, 80 and then 94
  // characters. At exactly 80 another name is still added, so seven names appear.
  std::memset(mask, 0xFF, sizeof mask);
  DrawControllerMaskNames(&item, mask);
  // Names go on until the text passes 80 characters: the seventh does.
  EXPECT_EQ(Text(gPascalScratch), "Controller 0, Modulation, Controller 2, Controller 3, Controller 4, Controller 5, Controller 6");
  ReleaseDC(label, dc);
  TbHandleDispose(gControllerNames);
  // The global must not keep the handle just disposed of, or later code would read freed names.
  gControllerNames = 0;
}

// A combo box as far as the popup routines use it: the entries added and
// the selection.
struct ComboProbe {
  std::vector<std::string> entries;
  int32_t selected = -1;
} gCombo;
// Takes the add messages of a combo box and of a list box alike, so one probe serves both kinds of
// fill. The text is copied into a string, since the sender's pointer is good only during the call.
LRESULT ComboProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case 0x0143: gCombo.entries.push_back(reinterpret_cast<const char*>(lParam)); return 0;  // CB_ADDSTRING
    case 0x0180: gCombo.entries.push_back(reinterpret_cast<const char*>(lParam)); return 0;  // LB_ADDSTRING
    case 0x014B: gCombo.entries.clear(); return 0;                                            // CB_RESETCONTENT
    case 0x014E: gCombo.selected = int32_t(wParam); return 0;                                  // CB_SETCURSEL
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

bool RegisterComboProbe() {
  // A window class name can be registered once in a process, so the static keeps the first result
  // for the second test that asks.
  static const bool registered = [] {
    WNDCLASS combo{0, ComboProbeProc, 0, 0, 0, 0, 0, 0, nullptr, "KestelComboProbe"};
    return RegisterClass(&combo) != 0;
  }();
  return registered;
}

TEST_F(DialogItems, TheOutputPopupListsEveryOutputAndSelectsTheFirstOfTheDestination) {
  ASSERT_TRUE(RegisterComboProbe());
  CreateWindowEx(0, "KestelComboProbe", "", WS_CHILD, 0, 0, 10, 10, dialog_, 42, 0, nullptr);
  gOutputsHandle = TbHandleNewZeroed(3 * kOutputChannelSize);
  ASSERT_NE(gOutputsHandle, 0u);
  auto* outputs = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
  const char* names[] = {"Piano-1", "Strings-2", "Master"};
  // Two outputs share port 5, so a search for it shows that the first match, index 1, is selected
  // and not the last.
  const uint8_t ports[] = {3, 5, 5};
  for (int32_t n = 0; n < 3; ++n) {
    outputs[n].name[0] = uint8_t(std::strlen(names[n]));
    std::memcpy(outputs[n].name + 1, names[n], outputs[n].name[0]);
    outputs[n].slotType[0] = kDeviceTypeMidiPort;
    outputs[n].slotPort[0] = ports[n];
  }
  // The program works through a pointer taken from the handle, so it has to be taken again when
  // the handle changes, here and after the handle is disposed of below.
  TakeOutputsPointer();
  struct Case {
    uint8_t type, port;
    int32_t selected;
  };
  // A destination needs both type and port to match: type 20 with port 5 fits none of the outputs,
  // and the selection stays at -1 while the list is filled all the same.
  for (const Case& c : {Case{22, 5, 1}, Case{22, 3, 0}, Case{20, 5, -1}}) {
    gCombo = ComboProbe{};
    FillOutputPopup(dialog_, 42, c.type, c.port);
    EXPECT_EQ(gCombo.entries, (std::vector<std::string>{"Piano-1", "Strings-2", "Master"}));
    EXPECT_EQ(gCombo.selected, c.selected) << int(c.type) << " " << int(c.port);
  }
  TbHandleDispose(gOutputsHandle);
  gOutputsHandle = 0;
  TakeOutputsPointer();
}

TEST_F(DialogItems, ChoicesFromTheStringTableSkipMissingTexts) {
  ASSERT_TRUE(RegisterComboProbe());
  const HWND probe = CreateWindowEx(0, "KestelComboProbe", "", WS_CHILD, 0, 0, 10, 10, dialog_, 43, 0, nullptr);
  const std::vector<std::string> keys = {"F10", "F11", "F12", "Middle Mouse Button", "Mouse Button 4",
                                         "Mouse Button 5"};
  gCombo = ComboProbe{};
  FillKeyChoiceList(probe);
  EXPECT_EQ(gCombo.entries, keys);
  struct Case {
    int32_t index;
    int32_t selected;
  };
  for (const Case& c : {Case{2, 2}, Case{5, 5}, Case{7, -1}}) {
    // The old entry shows that the routine empties the list before it fills it.
    gCombo = ComboProbe{{"old entry"}, -1};
    // Ids 440 to 445 give the six texts. The index counts from 0 within the filled list, so 7 is
    // past its end and selects nothing.
    FillPopupFromStringTable(probe, 440, 447, c.index);  // 446 and 447 do not exist
    EXPECT_EQ(gCombo.entries, keys);
    EXPECT_EQ(gCombo.selected, c.selected) << c.index;
  }
}

TEST_F(DialogItems, ScrollBarCodesMoveTheBarWithinItsRange) {
  const HWND bar = CreateWindowEx(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 300, 10, 16, 200, dialog_, 44,
                                  0, nullptr);
  struct Case {
    int16_t code;
    int32_t from;
    int32_t to;
  };
  const Case cases[] = {{SB_LINEUP, 50, 49}, {SB_LINEDOWN, 50, 51}, {SB_PAGEUP, 50, 40}, {SB_PAGEDOWN, 50, 60},
                        {SB_TOP, 50, 0},     {SB_BOTTOM, 50, 91},   {SB_LINEUP, 0, 0},   {SB_PAGEDOWN, 85, 91},
                        {SB_ENDSCROLL, 50, 50}};
  for (const Case& c : cases) {
    // A range of 0 to 100 with a page of 10 has 100 - 10 + 1 = 91 as its greatest position, which
    // is why SB_BOTTOM, and a page down from 85, both end at 91.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, c.from, 0};
    SetScrollInfo(bar, SB_CTL, &info, false);
    ScrollDialogScrollBar(dialog_, 3, c.code, bar);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.to) << c.code << " from " << c.from;
  }
}

TEST_F(DialogItems, SpinAndWheelMessagesGiveTheirStep) {
  // Laid out like the notification an up-down control sends before it moves: the common header,
  // then position and delta. The step comes from iDelta, -3, and not from the position 4.
  struct UpDownNotice {
    NMHDR hdr;
    int32_t iPos;
    int32_t iDelta;
  } notice{{dialog_, 25, UINT(-722)}, 4, -3};
  int32_t sender = -1;
  EXPECT_EQ(GetSpinOrWheelDelta(WM_NOTIFY, 25, LPARAM(&notice), &sender), -3);
  EXPECT_EQ(sender, 25);
  // The wheel's movement is in the high word as a signed 16-bit number, so it must come back as
  // -120 and not 65416. There is no sending control, and the sender is set to 0.
  EXPECT_EQ(GetSpinOrWheelDelta(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), 0, &sender), -120);
  EXPECT_EQ(sender, 0);
  notice.hdr.code = UINT(-2);
  // A value of its own, to show that a message without a step returns 0 and leaves the sender
  // untouched.
  sender = 7;
  EXPECT_EQ(GetSpinOrWheelDelta(WM_NOTIFY, 25, LPARAM(&notice), &sender), 0);
  EXPECT_EQ(GetSpinOrWheelDelta(WM_COMMAND, 25, 0, &sender), 0);
  EXPECT_EQ(sender, 7);
}

// Key fields and the scale button beside them, on the items dialog with a
// push button and a scale menu of three scales (ids 1, 2 and 7).
class KeyItems : public DialogItems {
 protected:
  static constexpr int32_t kKeyItem = 3, kScaleButton = 40;
  void SetUp() override {
    DialogItems::SetUp();
    CreateWindowEx(0, WC_BUTTON, "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 220, 200, 80, 20, dialog_,
                   kScaleButton, gAppInstance, nullptr);
    saved_ = gScaleChooser;
    gScaleChooser.menu = CreatePopupMenuWithId(gScaleChooser.menuId);
    UINT command = 1;  // commands are the item positions, as in a menu built from a resource
    for (const char* name : {"Major", "Minor", "Dorian"}) AppendMenuPString(gScaleChooser.menu, P(name).data(), command++);
    // Menu item n finds its scale id at index n, so the third item, "Dorian", is scale 7. The
    // entry at index 0 is not the id of an item.
    const uint8_t ids[] = {4, kScaleMajor, kScaleMinor, 7};
    std::copy(std::begin(ids), std::end(ids), gScaleChooser.itemIds);
  }
  void TearDown() override {
    // The test's menu is destroyed while the chooser still holds it; the saved chooser then brings
    // back the earlier handle. The other globals are set to 0 because the key routines read and
    // write them.
    DestroyMenu(gScaleChooser.menu);
    gScaleChooser = saved_;
    gKeyByte = 0;
    gSpellingPreference = 0;
    gEditingOptions = 0;
    gScaleDisplayFlags = 0;
    DialogItems::TearDown();
  }
  HWND Button() const { return GetDlgItem(dialog_, kScaleButton); }
  static bool Checked(int32_t position) {
    return (GetMenuState(gScaleChooser.menu, UINT(position - 1), MF_BYPOSITION) & MF_CHECKED) != 0;
  }
  TableChooser saved_{};
};

TEST_F(KeyItems, KeyBytesShowTheirMajorTonicSpelledByTheirSide) {
  struct Case {
    // In these cases the low four bits count fifths up from C, 0x40 picks the flat name and 0x80
    // marks minor without changing the name. 0x4A is ten fifths, 70 semitones or 10 above a C, and
    // reads "Bb"; 0x0A is the same tone as "A#".
    uint8_t key;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{0x00, "C"},  {0x01, "G"},  {0x06, "F#"}, {0x46, "Gb"}, {0x07, "C#"},
                                        {0x47, "Db"}, {0x05, "B"},  {0x45, "Cb"}, {0x4B, "F"},  {0x0A, "A#"},
                                        {0x4A, "Bb"}, {0x80, "C"},  {0x83, "A"},  {0xC9, "Eb"}, {0x89, "D#"}}) {
    gScaleDisplayFlags = 0;
    SetDialogItemKeyName(dialog_, c.key, kKeyItem);
    EXPECT_EQ(ItemText(dialog_, kKeyItem), c.shown) << int(c.key);
    EXPECT_EQ(gKeyByte, c.key);
    EXPECT_EQ(gScaleDisplayFlags, kScaleDisplayKeyNames);
  }
  // Stepping a key field names the key of the new pitch class on its
  // natural side, whatever spelling was preferred before.
  SetDlgItemText(dialog_, kKeyItem, "60");
  gSpellingPreference = kPreferFlats;
  // The field holds a note number here: 60 steps to 61, and its key is named "C#" although flats
  // are preferred.
  StepDialogNoteField(dialog_, kKeyItem, kPartSpinUp, true);
  EXPECT_EQ(ItemText(dialog_, kKeyItem), "C#");
  SetDlgItemText(dialog_, kKeyItem, "70");
  StepDialogNoteField(dialog_, kKeyItem, kPartStepUp, true);
  EXPECT_EQ(ItemText(dialog_, kKeyItem), "B");
  SetDlgItemText(dialog_, kKeyItem, "127");
  // 127 is the highest note number, so there is no step, and the field keeps its number instead of
  // turning into a key name.
  StepDialogNoteField(dialog_, kKeyItem, kPartStepUp, true);
  EXPECT_EQ(ItemText(dialog_, kKeyItem), "127");
}

TEST_F(KeyItems, ATypedTonicGivesTheKeyByteOfTheChosenMode) {
  struct Case {
    const char* typed;
    // The mode comes from the scale chooser, not from the text. Minor adds 0x80 to the key byte,
    // while scale 7 gives the same byte as major would, 0x03 for "A". An octave digit, as in
    // "F#3", has no effect.
    int32_t scale;
    uint8_t key;
  };
  for (const Case& c : std::vector<Case>{{"C", kScaleMajor, 0x00},
                                        {"D", kScaleMajor, 0x02},
                                        {"Bb", kScaleMajor, 0x4A},
                                        {"F#3", kScaleMajor, 0x06},
                                        {"C", kScaleMinor, 0x80},
                                        {"Eb", kScaleMinor, 0xC9},
                                        {"A", 7, 0x03}}) {
    // A preference and the minor-key option left by someone else count for
    // nothing: the field holds the tonic the signature is named by.
    gSpellingPreference = kPreferFlats;
    gEditingOptions = kEditingMinorKey;
    gScaleChooser.currentId = c.scale;
    SetDlgItemText(dialog_, kKeyItem, c.typed);
    // Starts at a value none of the cases expects, so a call that stored nothing would be noticed.
    uint8_t key = 0xFF;
    GetDialogItemKeySignature(dialog_, &key, kKeyItem);
    EXPECT_EQ(key, c.key) << c.typed << " scale " << c.scale;
    EXPECT_EQ(gEditingOptions & kEditingMinorKey, 0);
    // The way back: the name written for the key must read as the same byte again, under the same
    // scale.
    SetDialogItemKeyName(dialog_, key, kKeyItem);
    uint8_t again = 0xFF;
    GetDialogItemKeySignature(dialog_, &again, kKeyItem);
    EXPECT_EQ(again, key) << c.typed << " shown as " << ItemText(dialog_, kKeyItem);
  }
}

TEST_F(KeyItems, TheScaleButtonShowsAndChecksTheModeOfTheKey) {
  for (const auto& [key, shown, position] :
       std::vector<std::tuple<uint8_t, std::string, int32_t>>{{0x83, "Minor", 2}, {0x03, "Major", 1}}) {
    gKeyByte = key;
    // Starts at a scale that neither key stands for, so the binding has to replace it from
    // gKeyByte, where the minor bit decides between the two.
    gScaleChooser.currentId = 7;
    BindPopupToDialogItem(dialog_, kScaleButton);
    // Major and minor have ids equal to their menu positions, 1 and 2, so one expected number
    // serves for the id, the control's value and the checked item.
    EXPECT_EQ(gScaleChooser.currentId, position);
    // The low four bits of a button's style are its type: the plain push button made in SetUp has
    // become a split button, and its user data now carries the menu.
    EXPECT_EQ(GetWindowLongPtr(Button(), GWL_STYLE) & 0xF, BS_SPLITBUTTON);
    EXPECT_EQ(HMENU(GetWindowLongPtr(Button(), GWLP_USERDATA)), gScaleChooser.menu);
    EXPECT_EQ(ItemText(dialog_, kScaleButton), shown);
    EXPECT_EQ(GetChoiceControlValue(Button()), position);
    for (int32_t item = 1; item <= 3; ++item) EXPECT_EQ(Checked(item), item == position) << item;
  }
}

TEST_F(KeyItems, AScaleChosenFromTheButtonsMenuBecomesTheCurrentScale) {
  // gKeyByte is 0 at this point, a major key, so the binding makes major the current scale from
  // which the choice below departs.
  BindPopupToDialogItem(dialog_, kScaleButton);
  WinMenuAnswerNextPopup(3);
  // A notification other than a press leaves the menu untracked: the answer
  // waits for the press.
  EXPECT_EQ(RunScalePopupOnButton(dialog_, kScaleButton, MAKEWPARAM(kScaleButton, 7)), 0);
  EXPECT_EQ(gScaleChooser.currentId, kScaleMajor);
  // The waiting answer 3 is a menu position; the chooser's table turns it into scale id 7, while
  // the call itself returns the position.
  EXPECT_EQ(RunScalePopupOnButton(dialog_, kScaleButton, MAKEWPARAM(kScaleButton, BN_CLICKED)), 3);
  EXPECT_EQ(gScaleChooser.currentId, 7);
  EXPECT_EQ(ItemText(dialog_, kScaleButton), "Dorian");
  // Nothing chosen keeps the scale.
  WinMenuAnswerNextPopup(0);
  EXPECT_EQ(RunScalePopupOnButton(dialog_, kScaleButton, MAKEWPARAM(kScaleButton, 6)), 0);
  EXPECT_EQ(gScaleChooser.currentId, 7);
  EXPECT_EQ(ItemText(dialog_, kScaleButton), "Dorian");
}

}  // namespace
