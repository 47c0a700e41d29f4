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

std::string ItemName(const ScriptItemAnswer& answer) { return "item " + std::to_string(answer.item); }

bool HasClass(HWND control, const char* className) {
  char name[64] = "";
  GetClassName(control, name, sizeof name);
  return strcasecmp(name, className) == 0;
}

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

std::string GiveCheck(HWND dialog, HWND control, const ScriptItemAnswer& answer) {
  if (!IsCheckBox(control)) return ItemName(answer) + " is not a check box";
  const bool on = answer.value == "on";
  if ((SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return {};
  SendMessage(control, BM_CLICK, 0, 0);
  if (!IsWindow(dialog) || (SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return {};
  return ItemName(answer) + " stayed " + (on ? "unchecked" : "checked");
}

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
  for (int32_t i = 0; i < count && chosen < 0; ++i)
    if (strcasecmp(ComboText(control, i).c_str(), answer.value.c_str()) == 0) chosen = i;
  if (chosen < 0)
    return ItemName(answer) + " has no choice \"" + answer.value + "\"; its choices are " + ComboChoices(control);
  SendMessage(control, CB_SETCURSEL, WPARAM(chosen), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(answer.item, CBN_SELCHANGE), LPARAM(control));
  if (!IsWindow(dialog)) return {};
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
  SendMessage(control, TBM_SETPOS, 1, LPARAM(position));
  const UINT told = (uint32_t(GetWindowLongPtr(control, GWL_STYLE)) & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(dialog, told, MAKEWPARAM(TB_THUMBPOSITION, int32_t(position)), LPARAM(control));
  if (IsWindow(dialog)) SendMessage(dialog, told, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(control));
  return {};
}

}  // namespace

std::string GiveItemAnswer(HWND dialog, const ScriptItemAnswer& answer) {
  const HWND control = GetDlgItem(dialog, answer.item);
  if (control == 0) return "the dialog has no " + ItemName(answer);
  if (!IsWindowEnabled(control)) return ItemName(answer) + " is disabled";
  switch (answer.kind) {
    case ItemAnswerKind::kText:
      SetDlgItemText(dialog, answer.item, answer.value.c_str());
      return {};
    case ItemAnswerKind::kCheck: return GiveCheck(dialog, control, answer);
    case ItemAnswerKind::kRadio: return GiveRadio(dialog, control, answer);
    case ItemAnswerKind::kChoice: return GiveChoice(dialog, control, answer);
    case ItemAnswerKind::kSlider: return GiveSlider(dialog, control, answer);
  }
  return {};
}
