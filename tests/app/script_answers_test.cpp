// The answers a script gives a dialog's items reach the dialog as a user's
// clicks and choices do, and an item that cannot take its answer is named;
// the steps that give them, select tracks and time and wait for a render
// refuse words they cannot use, saying why.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/script_dialog_answers.h"
#include "app/script_steps.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "tests/app/script_lines.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// The items of the test dialog, numbered as dialog 594 numbers its own.
enum : int32_t {
  kDestination = 3,  // combo box; its third entry cannot be kept
  kRate = 4,         // combo box, disabled
  kAutoCheck = 12,   // auto check box
  kPlainCheck = 13,  // check box the dialog procedure checks itself
  kStubbornCheck = 14,  // check box the dialog procedure never checks
  kQuality = 10,     // slider 0..2
  kFirstRadio = 20,
  kSecondRadio = 21,
  kName = 30,        // edit
};

// What the dialog procedure was told.
struct Told {
  int32_t item;
  int32_t code;
  int32_t position;  // of WM_HSCROLL, else 0
  bool operator==(const Told& o) const { return item == o.item && code == o.code && position == o.position; }
};
std::vector<Told> gTold;
constexpr int32_t kScrolled = 0x10000;  // a WM_HSCROLL code, told apart from WM_COMMAND codes

intptr_t AnsweredDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    for (const char* entry : {"To Track", "To File", "Locate MP3 Library..."})
      SendDlgItemMessage(dialog, kDestination, CB_ADDSTRING, 0, LPARAM(entry));
    SendDlgItemMessage(dialog, kDestination, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kRate, CB_ADDSTRING, 0, LPARAM("48kHz"));
    SendDlgItemMessage(dialog, kQuality, TBM_SETRANGE, 0, MAKELPARAM(0, 2));
    return 1;
  }
  if (message == WM_HSCROLL) {
    gTold.push_back({GetDlgCtrlID(HWND(lParam)), kScrolled | LOWORD(wParam), HIWORD(wParam)});
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam), code = HIWORD(wParam);
  gTold.push_back({item, code, 0});
  if (item == kPlainCheck && code == BN_CLICKED)
    CheckDlgButton(dialog, kPlainCheck, IsDlgButtonChecked(dialog, kPlainCheck) == BST_CHECKED ? 0 : 1);
  // As the mix dialog does when the MP3 library cannot be loaded.
  if (item == kDestination && code == CBN_SELCHANGE &&
      SendDlgItemMessage(dialog, kDestination, CB_GETCURSEL, 0, 0) == 2)
    SendDlgItemMessage(dialog, kDestination, CB_SETCURSEL, 0, 0);
  return 1;
}

DialogItemRecord Item(const char* className, int32_t id, uint32_t style, int32_t row) {
  return {className, "", id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, {10, 10 + row * 24, 200, 30 + row * 24}};
}

class ScriptAnswers : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WinControlClassesRegister();
    gTold.clear();
    const DialogRecord record{
        0,
        "Answered",
        WS_POPUP | WS_CAPTION | WS_VISIBLE,
        {20, 20, 420, 320},
        {Item(WC_COMBOBOX, kDestination, CBS_DROPDOWNLIST, 0), Item(WC_COMBOBOX, kRate, CBS_DROPDOWNLIST | WS_DISABLED, 1),
         Item(WC_BUTTON, kAutoCheck, BS_AUTOCHECKBOX, 2), Item(WC_BUTTON, kPlainCheck, BS_CHECKBOX, 3),
         Item(WC_BUTTON, kStubbornCheck, BS_CHECKBOX, 4), Item(TRACKBAR_CLASS, kQuality, 0, 5),
         Item(WC_BUTTON, kFirstRadio, BS_AUTORADIOBUTTON | WS_GROUP, 6),
         Item(WC_BUTTON, kSecondRadio, BS_AUTORADIOBUTTON, 7), Item(WC_EDIT, kName, 0, 8)}};
    dialog_ = CreateDialogIndirectParam(0, record, 0, AnsweredDialogProc, 0);
    ASSERT_NE(dialog_, 0u);
    CheckRadioButton(dialog_, kFirstRadio, kSecondRadio, kFirstRadio);
    gTold.clear();
  }

  bool Checked(int32_t item) const { return IsDlgButtonChecked(dialog_, item) == BST_CHECKED; }
  LRESULT Send(int32_t item, UINT message) const { return SendDlgItemMessage(dialog_, item, message, 0, 0); }

  HWND dialog_ = 0;
};

// Each answer reaches the dialog as the user's action would, leaves the
// item as asked, and an answer the item cannot take is named, with what
// the item offers.
TEST_F(ScriptAnswers, EachItemTakesItsAnswerAsFromAUserOrSaysWhyNot) {
  const struct Case {
    ItemAnswerKind kind;
    int32_t item;
    const char* value;
    std::string problem;
    std::vector<Told> told;
  } cases[] = {
      {ItemAnswerKind::kChoice, kDestination, "to file", "", {{kDestination, CBN_SELCHANGE, 0}}},
      {ItemAnswerKind::kChoice, kDestination, "To MP3 File",
       "item 3 has no choice \"To MP3 File\"; its choices are \"To Track\", \"To File\", \"Locate MP3 Library...\"",
       {}},
      {ItemAnswerKind::kChoice, kDestination, "Locate MP3 Library...",
       "item 3 did not keep the choice \"Locate MP3 Library...\"; it shows \"To Track\"",
       {{kDestination, CBN_SELCHANGE, 0}}},
      {ItemAnswerKind::kChoice, kRate, "48kHz", "item 4 is disabled", {}},
      {ItemAnswerKind::kChoice, kAutoCheck, "on", "item 12 is not a combo box", {}},
      {ItemAnswerKind::kCheck, kAutoCheck, "on", "", {{kAutoCheck, BN_CLICKED, 0}}},
      {ItemAnswerKind::kCheck, kAutoCheck, "off", "", {{kAutoCheck, BN_CLICKED, 0}}},
      {ItemAnswerKind::kCheck, kAutoCheck, "off", "", {}},
      {ItemAnswerKind::kCheck, kPlainCheck, "on", "", {{kPlainCheck, BN_CLICKED, 0}}},
      {ItemAnswerKind::kCheck, kStubbornCheck, "on", "item 14 stayed unchecked", {{kStubbornCheck, BN_CLICKED, 0}}},
      {ItemAnswerKind::kCheck, kFirstRadio, "on", "item 20 is not a check box", {}},
      {ItemAnswerKind::kCheck, 99, "on", "the dialog has no item 99", {}},
      {ItemAnswerKind::kRadio, kSecondRadio, "", "", {{kSecondRadio, BN_CLICKED, 0}}},
      {ItemAnswerKind::kRadio, kAutoCheck, "", "item 12 is not a radio button", {}},
      {ItemAnswerKind::kSlider, kQuality, "2", "",
       {{kQuality, kScrolled | TB_THUMBPOSITION, 2}, {kQuality, kScrolled | TB_ENDTRACK, 0}}},
      {ItemAnswerKind::kSlider, kQuality, "3", "item 10 goes from 0 to 2, not 3", {}},
      {ItemAnswerKind::kSlider, kName, "1", "item 30 is not a slider", {}},
      {ItemAnswerKind::kText, kName, "Mix", "", {{kName, EN_CHANGE, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " " + c.value);
    gTold.clear();
    EXPECT_EQ(GiveItemAnswer(dialog_, {c.kind, c.item, c.value, ""}), c.problem);
    EXPECT_EQ(gTold, c.told);
  }
  // What the answers left, the refused ones having changed nothing.
  EXPECT_EQ(Send(kDestination, CB_GETCURSEL), 0);  // the last choice, not kept, went back to the first
  EXPECT_FALSE(Checked(kAutoCheck));
  EXPECT_TRUE(Checked(kPlainCheck));
  EXPECT_FALSE(Checked(kStubbornCheck));
  EXPECT_FALSE(Checked(kFirstRadio));
  EXPECT_TRUE(Checked(kSecondRadio));
  EXPECT_EQ(Send(kQuality, TBM_GETPOS), 2);
  char name[16] = "";
  GetDlgItemText(dialog_, kName, name, sizeof name);
  EXPECT_STREQ(name, "Mix");
}

// A dialog with tabs, as Preferences is: a tab control, and the page of the
// selected tab built when the tab is chosen (the page before it destroyed),
// a dialog of its own inside the dialog. Item numbers repeat across pages.
enum : int32_t { kSharedRadio = 3, kGeneralCheck = 22, kTimerCheck = 5 };
const char* const kPageNames[] = {"General", "Timer"};
// What the pages were told: the page, the item.
std::vector<std::pair<std::string, int32_t>> gPagesTold;

intptr_t PageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    char title[32] = "";
    GetWindowText(page, title, sizeof title);
    gPagesTold.push_back({title, LOWORD(wParam)});
  }
  return message == WM_INITDIALOG || message == WM_COMMAND ? 1 : 0;
}

struct TabbedState {
  HWND tabs = 0;
  HWND page = 0;
};

void ShowPage(HWND dialog, TabbedState* state) {
  if (state->page != 0) DestroyWindow(state->page);
  const auto index = int32_t(SendMessage(state->tabs, TCM_GETCURSEL, 0, 0));
  std::vector<DialogItemRecord> items = {Item(WC_BUTTON, kSharedRadio, BS_AUTORADIOBUTTON, 0)};
  items.push_back(index == 0 ? Item(WC_BUTTON, kGeneralCheck, BS_AUTOCHECKBOX, 1)
                             : Item(WC_BUTTON, kTimerCheck, BS_AUTOCHECKBOX, 1));
  const DialogRecord record{0, kPageNames[index], WS_CHILD | WS_VISIBLE, {10, 40, 380, 280}, items};
  state->page = CreateDialogIndirectParam(0, record, dialog, PageProc, 0);
}

intptr_t TabbedDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  static TabbedState state;
  if (message == WM_INITDIALOG) {
    state = TabbedState{};
    state.tabs = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 10, 10, 380, 300, dialog, 0, 0, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
      TCITEM tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = const_cast<char*>(kPageNames[i]);
      SendMessage(state.tabs, TCM_INSERTITEM, WPARAM(i), LPARAM(&tab));
    }
    // The dialog opens at the page it showed last.
    SendMessage(state.tabs, TCM_SETCURSEL, 1, 0);
    ShowPage(dialog, &state);
    return 1;
  }
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message == WM_NOTIFY && header->hwndFrom == state.tabs && header->code == TCN_SELCHANGE) ShowPage(dialog, &state);
  return 0;
}

// In a dialog with tabs an answer reaches a page's item as a user does, by
// a click on the page's tab: the page the answer names, or the first page
// that has an item of that number; what is not there is named, with the
// pages the dialog has.
TEST_F(ScriptAnswers, AnAnswerReachesTheItemOfAPageOfATabbedDialog) {
  const DialogRecord record{0, "Tabbed", WS_POPUP | WS_CAPTION | WS_VISIBLE, {20, 20, 420, 360}, {}};
  const HWND tabbed = CreateDialogIndirectParam(0, record, 0, TabbedDialogProc, 0);
  ASSERT_NE(tabbed, 0u);
  const struct Case {
    ItemAnswerKind kind;
    int32_t item;
    const char* page;
    std::string problem;
    std::vector<std::pair<std::string, int32_t>> told;
  } cases[] = {
      {ItemAnswerKind::kCheck, kGeneralCheck, "", "", {{"General", kGeneralCheck}}},
      {ItemAnswerKind::kRadio, kSharedRadio, "timer", "", {{"Timer", kSharedRadio}}},
      {ItemAnswerKind::kRadio, kSharedRadio, "", "", {{"General", kSharedRadio}}},
      {ItemAnswerKind::kCheck, kTimerCheck, "", "", {{"Timer", kTimerCheck}}},
      {ItemAnswerKind::kCheck, kGeneralCheck, "Buffers", "the dialog has no page \"Buffers\"; its pages are \"General\", \"Timer\"", {}},
      {ItemAnswerKind::kCheck, kGeneralCheck, "Timer", "the dialog has no item 22 of page \"Timer\"", {}},
      {ItemAnswerKind::kCheck, 40, "", "the dialog has no item 40, nor has any of its pages \"General\", \"Timer\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ":" + std::to_string(c.item));
    gPagesTold.clear();
    EXPECT_EQ(GiveItemAnswer(tabbed, {c.kind, c.item, "on", c.page}), c.problem);
    EXPECT_EQ(gPagesTold, c.told);
  }
  DestroyWindow(tabbed);
}

// Words a step cannot use fail the step at its own line, saying what is
// wrong; none of them leaves an answer behind for the next dialog.
TEST(ScriptAnswerSteps, WordsAStepCannotUseFailItNamingThem) {
  ExpectRefused({
      {"answer check 12 maybe", "a check box is on or off, not \"maybe\""},
      {"answer check twelve on", "\"twelve\" is not a number"},
      {"answer slider 10 best", "\"best\" is not a number"},
      {"answer radio x", "\"x\" is not a number"},
      {"answer choice x 48kHz", "\"x\" is not a number"},
      {"answer check General:x on", "\"x\" is not a number"},
      {"select track 0", "\"0\" is no track number; tracks are numbered 1 to 32"},
      {"select tracks 33 1", "\"33\" is no track number; tracks are numbered 1 to 32"},
      {"select bars one 2", "\"one\" is not a number"},
      {"wait rendered", "no dialog was given answers to its items"},
  });
  EXPECT_TRUE(TakeScriptItemAnswers().empty());
}

}  // namespace
