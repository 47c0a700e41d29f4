// The items of a dialog given what a script answered, as a user gives them:
// a click (BM_CLICK) on check boxes and radio buttons, a choice in a combo
// box told to the dialog with CBN_SELCHANGE, a slider moved and told with
// WM_HSCROLL or WM_VSCROLL, as a drag of its thumb ends.
#include "app/script_dialog_answers.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// The phrase that the problem texts name an item by: item 12 of the page Sync reads as item 12 of
// page "Sync", and without a page just as item 12.
std::string ItemName(const ScriptItemAnswer& answer) {
  const std::string name = "item " + std::to_string(answer.item);
  return answer.page.empty() ? name : name + " of page \"" + answer.page + "\"";
}

// Window class names ignore case, so the comparison does too. If the name cannot be read, the
// buffer stays empty and matches none of the classes asked for.
bool HasClass(HWND control, const char* className) {
  char name[64] = "";
  GetClassName(control, name, sizeof name);
  return strcasecmp(name, className) == 0;
}

// The kind is one number in the style's low bits, not a set of flags: BS_AUTOCHECKBOX (3) contains
// the bits of BS_DEFPUSHBUTTON (1). Callers therefore mask it and compare it whole.
uint32_t ButtonKind(HWND control) { return uint32_t(GetWindowLongPtr(control, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckBox(HWND control) {
  if (!HasClass(control, WC_BUTTON)) return false;
  const uint32_t kind = ButtonKind(control);
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool IsRadioButton(HWND control) {
  if (!HasClass(control, WC_BUTTON)) return false;
  const uint32_t kind = ButtonKind(control);
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsPushButton(HWND control) {
  if (!HasClass(control, WC_BUTTON)) return false;
  const uint32_t kind = ButtonKind(control);
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// CB_GETLBTEXTLEN answers -1 for a bad index, which the max turns into 0. The extra byte is for
// the terminator, and the length may be larger than the text, so the string is cut at its first
// zero.
std::string ComboText(HWND combo, int32_t index) {
  std::string text(size_t(std::max<LRESULT>(SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(index), 0), 0)) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string ComboChoices(HWND combo) {
  std::string list;
  const auto count = int32_t(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int32_t i = 0; i < count; ++i) list += (i == 0 ? "\"" : ", \"") + ComboText(combo, i) + "\"";
  return list.empty() ? "none" : list;
}

// Returns an empty string once the box is as asked, else the problem. Any value but "on" means
// off, and an indeterminate three-state box counts as off.
std::string GiveCheck(HWND dialog, HWND control, const ScriptItemAnswer& answer) {
  if (!IsCheckBox(control)) return ItemName(answer) + " is not a check box";
  const bool on = answer.value == "on";
  // A click toggles, so a box already in the wanted state must not be clicked: "on" for a checked
  // box would clear it.
  if ((SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return {};
  SendMessage(control, BM_CLICK, 0, 0);
  // The click runs the dialog's own handler, which may close it. The window is tested first,
  // because the control can only be read while the dialog lives.
  if (!IsWindow(dialog) || (SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return {};
  return ItemName(answer) + " stayed " + (on ? "unchecked" : "checked");
}

// Unlike a check box, a radio button is clicked even when already checked: a second click leaves
// it checked. The answer's value is not read.
std::string GiveRadio(HWND dialog, HWND control, const ScriptItemAnswer& answer) {
  if (!IsRadioButton(control)) return ItemName(answer) + " is not a radio button";
  SendMessage(control, BM_CLICK, 0, 0);
  if (!IsWindow(dialog) || SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) return {};
  return ItemName(answer) + " stayed unchecked";
}

std::string GiveChoice(HWND dialog, HWND control, const ScriptItemAnswer& answer) {
  if (!HasClass(control, WC_COMBOBOX)) return ItemName(answer) + " is not a combo box";
  const auto count = int32_t(SendMessage(control, CB_GETCOUNT, 0, 0));
  int32_t chosen = -1;
  // The first entry that matches, ignoring case, wins; later duplicates are not looked at.
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (strcasecmp(ComboText(control, i).c_str(), answer.value.c_str()) == 0) chosen = i;
  if (chosen < 0)
    return ItemName(answer) + " has no choice \"" + answer.value + "\"; its choices are " + ComboChoices(control);
  SendMessage(control, CB_SETCURSEL, WPARAM(chosen), 0);
  // CB_SETCURSEL sends no notification of its own, so without this message the dialog would show
  // the choice but not act on it.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(answer.item, CBN_SELCHANGE), LPARAM(control));
  if (!IsWindow(dialog)) return {};
  // The dialog's handler may have put another choice back, so the selection is read again; -1
  // means none and is shown as empty quotes.
  const auto kept = int32_t(SendMessage(control, CB_GETCURSEL, 0, 0));
  if (kept == chosen) return {};
  return ItemName(answer) + " did not keep the choice \"" + answer.value + "\"; it shows \"" +
         (kept >= 0 ? ComboText(control, kept) : std::string()) + "\"";
}

std::string GiveSlider(HWND dialog, HWND control, const ScriptItemAnswer& answer) {
  if (!HasClass(control, TRACKBAR_CLASS)) return ItemName(answer) + " is not a slider";
  const long position = std::strtol(answer.value.c_str(), nullptr, 10);
  const auto low = long(SendMessage(control, TBM_GETRANGEMIN, 0, 0));
  const auto high = long(SendMessage(control, TBM_GETRANGEMAX, 0, 0));
  if (position < low || position > high)
    return ItemName(answer) + " goes from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
           answer.value;
  // TBM_SETPOS moves the thumb (1 redraws it) without telling the parent; the two messages below
  // do that.
  SendMessage(control, TBM_SETPOS, 1, LPARAM(position));
  const UINT told = (uint32_t(GetWindowLongPtr(control, GWL_STYLE)) & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
  // The position travels in the high word and the code in the low word: for 40, the high word is
  // 40. The dialog may close on this message, hence the test before the closing TB_ENDTRACK.
  SendMessage(dialog, told, MAKEWPARAM(TB_THUMBPOSITION, int32_t(position)), LPARAM(control));
  if (IsWindow(dialog)) SendMessage(dialog, told, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(control));
  return {};
}

// A tabbed dialog: a tab control among its items, and the page of the
// selected tab, a dialog of its own inside it (it has a dialog procedure),
// that holds that page's items.
HWND TabControlOf(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
    if (HasClass(child, WC_TABCONTROL)) return child;
  return 0;
}

// Finds the first visible child with a dialog procedure, so it answers for the tab selected at
// that moment; ClickTab has to come first.
HWND ShownPage(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && GetWindowLongPtr(child, DWLP_DLGPROC) != 0) return child;
  return 0;
}

std::string TabText(HWND tabs, int32_t index) {
  char text[128] = "";
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = int32_t(sizeof text);
  SendMessage(tabs, TCM_GETITEM, WPARAM(index), LPARAM(&item));
  return text;
}

std::string TabList(HWND tabs) {
  std::string list;
  const auto count = int32_t(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int32_t i = 0; i < count; ++i) list += (i == 0 ? "\"" : ", \"") + TabText(tabs, i) + "\"";
  return list;
}

// As a user's click on the tab: the dialog may refuse to change pages.
bool ClickTab(HWND tabs, int32_t index) {
  // The tab already selected needs no click, and its page gets no change messages.
  if (SendMessage(tabs, TCM_GETCURSEL, 0, 0) == index) return true;
  RECT place{};
  if (SendMessage(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(&place)) == 0) return false;
  // The middle of the tab is clicked: for left 60, right 120, top 0 and bottom 20 that is the
  // point 90, 10.
  SendMessage(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2));
  SendMessage(tabs, WM_LBUTTONUP, 0, MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2));
  return IsWindow(tabs) && SendMessage(tabs, TCM_GETCURSEL, 0, 0) == index;
}

// The window whose item the answer goes to: the dialog, or the page of a
// tabbed dialog shown for it; 0 with what is wrong.
HWND ItemHolder(HWND dialog, const ScriptItemAnswer& answer, std::string* problem) {
  // Without a page name, the dialog's own items come before those of its pages.
  if (answer.page.empty() && GetDlgItem(dialog, answer.item) != 0) return dialog;
  const HWND tabs = TabControlOf(dialog);
  if (tabs == 0) {
    *problem = "the dialog has no " + ItemName(answer) + (answer.page.empty() ? "" : ": it has no pages");
    return 0;
  }
  const auto count = int32_t(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0));
  bool named = false;
  for (int32_t i = 0; i < count && IsWindow(dialog); ++i) {
    // Without a page name each tab is tried in order, so the search itself changes the page shown.
    // The page where the item is found stays in front.
    if (!answer.page.empty() && strcasecmp(TabText(tabs, i).c_str(), answer.page.c_str()) != 0) continue;
    named = true;
    if (!ClickTab(tabs, i)) continue;
    if (const HWND page = ShownPage(dialog); page != 0 && GetDlgItem(page, answer.item) != 0) return page;
  }
  // Three cases: no tab has the name; the name exists but its page could not be shown or lacks the
  // item; or no name was given and no page reached has the item.
  if (!answer.page.empty() && !named)
    *problem = "the dialog has no page \"" + answer.page + "\"; its pages are " + TabList(tabs);
  else if (!answer.page.empty())
    *problem = "the dialog has no " + ItemName(answer);
  else
    *problem = "the dialog has no item " + std::to_string(answer.item) + ", nor has any of its pages " + TabList(tabs);
  return 0;
}

}  // namespace

// Returns an empty string when the answer was given, else the problem. The holder, not the outer
// dialog, goes to the helpers, since a page's items notify the page.
std::string GiveItemAnswer(HWND dialog, const ScriptItemAnswer& answer) {
  std::string problem;
  const HWND holder = ItemHolder(dialog, answer, &problem);
  if (holder == 0) return problem;
  const HWND control = GetDlgItem(holder, answer.item);
  // Disabling a window blocks only user input; sent messages would still change it, which a user
  // could not do.
  if (!IsWindowEnabled(control)) return ItemName(answer) + " is disabled";
  switch (answer.kind) {
    case ItemAnswerKind::kText:
      SetDlgItemText(holder, answer.item, answer.value.c_str());
      return {};
    case ItemAnswerKind::kCheck: return GiveCheck(holder, control, answer);
    case ItemAnswerKind::kRadio: return GiveRadio(holder, control, answer);
    case ItemAnswerKind::kChoice: return GiveChoice(holder, control, answer);
    case ItemAnswerKind::kSlider: return GiveSlider(holder, control, answer);
    case ItemAnswerKind::kPress:
      if (!IsPushButton(control)) return ItemName(answer) + " is not a push button";
      // A push button often closes its dialog, so nothing is read back after the click.
      SendMessage(control, BM_CLICK, 0, 0);
      return {};
  }
  return {};
}
