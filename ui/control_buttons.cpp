// Buttons from 'CNTL' resources. The system reports Windows 10, so the forms
// that need Windows Vista or later (split buttons) always apply. A popup
// button keeps its menu in its user data, and the menu keeps the button's
// value (its current item) in its menu data, where the menu id would be.
#include "ui/control_buttons.h"

#include <string>

#include "platform/resource_records.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/custom_controls.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_creation.h"

namespace {

constexpr ResType kControlType = FourCC("CNTL");

// For this kind the minimum field carries the menu id. ButtonStyle and CreateControlButton both
// ask here, so the split style and the attached menu follow the same test; with a menu id of 0 the
// control ends up as a push button.
bool IsPopupButton(const ControlTemplate& control) {
  return ControlKind(control) == kControlKindPopup && ControlVariant(control) == kControlVariantCheckOrPopup &&
         control.minimum != 0;
}

uint32_t ButtonStyle(const ControlTemplate& control) {
  const int16_t kind = ControlKind(control), variant = ControlVariant(control);
  if (IsPopupButton(control)) return BS_SPLITBUTTON | BS_PUSHLIKE | BS_NOTIFY;
  if (kind == kControlKindSplit)
    return variant == kControlVariantSplit ? BS_SPLITBUTTON : BS_AUTOCHECKBOX | BS_PUSHLIKE;
  if (kind == kControlKindCheck && variant == kControlVariantCheckOrPopup) return BS_AUTOCHECKBOX;
  return BS_PUSHBUTTON | BS_PUSHLIKE;
}

// Hands the value back so that a caller can store and test it in one expression. A null status is
// allowed and only drops the report.
OSErr Report(OSErr* status, OSErr value) {
  if (status != nullptr) *status = value;
  return value;
}

}  // namespace

HWND CreateControlButton(int16_t cntlId, TbPort* port, OSErr* status) {
  ControlTemplate control;
  if (Report(status, ReadResourceRecord(kControlType, cntlId, ParseControlTemplate, &control)) != noErr) return 0;
  const HWND parent = TbHwndFromPort(port);
  if (parent == 0) return Report(status, kErrParam), 0;
  // The title is length-prefixed: byte 0 holds the length and the text starts at byte 1, so it is
  // copied by length and not up to a terminator.
  const std::string title(reinterpret_cast<const char*>(control.title + 1), control.title[0]);
  const Rect& r = control.bounds;
  // The id passes through uint16_t so that a negative one is not sign-extended: -1 becomes control
  // id 65535.
  const HWND button =
      CreateWindowEx(0, WC_BUTTON, title.c_str(), WS_CHILD | WS_VISIBLE | ButtonStyle(control), r.left, r.top,
                     r.right - r.left, r.bottom - r.top, parent, uint32_t(uint16_t(cntlId)), gAppInstance, nullptr);
  if (button == 0) return Report(status, kErrMemFull), 0;
  if (IsPopupButton(control)) {
    // A menu that cannot be built leaves a plain button: it runs its
    // action without a choice.
    const HMENU menu = BuildMenuFromResource(control.minimum, 1);
    if (menu != 0) {
      // The value starts at 1, the command of the menu's first item, so GetChoiceControlValue has
      // a valid choice before the user makes one.
      MENUINFO value{sizeof(MENUINFO), MIM_MENUDATA, 1};
      SetMenuInfo(menu, &value);
      SetWindowLongPtr(button, GWLP_USERDATA, LONG_PTR(menu));
    }
  }
  return button;
}

uint32_t CreateToolStripButtons(HWND* table, const WindowRecord* record, int16_t firstId, int16_t count) {
  uint32_t missing = 0;
  for (int16_t i = 0; i < count; ++i) {
    const HWND button = record != nullptr && record->port != nullptr
                            ? CreateControlButton(int16_t(firstId + i), record->port)
                            : 0;
    table[i] = button;
    // The mask has 32 bits and a wider shift would be undefined, so a failure from index 32 on
    // shows only as 0 in the table. With three buttons and only the second one failing, the result
    // is 2.
    if (button == 0 && i < 32) missing |= 1u << i;
  }
  return missing;
}

HMENU MenuOfPopupButton(HWND control) {
  // User data may hold something other than a menu. The comparison rejects a value that changes
  // when converted to HMENU, and IsMenu rejects one that is not a live menu handle.
  const auto data = uintptr_t(GetWindowLongPtr(control, GWLP_USERDATA));
  return data != 0 && data == HMENU(data) && IsMenu(HMENU(data)) ? HMENU(data) : 0;
}

int32_t GetChoiceControlValue(HWND control) {
  const HMENU menu = MenuOfPopupButton(control);
  return menu != 0 ? GetMenuId(menu) : int32_t(SendMessage(control, BM_GETCHECK, 0, 0));
}

void SetChoiceControlValue(HWND control, int32_t value) {
  if (const HMENU menu = MenuOfPopupButton(control)) {
    // The cast through intptr_t widens the value with its sign before it is stored as unsigned
    // menu data.
    MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, uintptr_t(intptr_t(value))};
    SetMenuInfo(menu, &info);
    Str255 text;
    GetMenuItemPString(menu, int16_t(value), text);
    const std::string shown(reinterpret_cast<const char*>(text + 1), text[0]);
    SetWindowText(control, shown.c_str());
    return;
  }
  SendMessage(control, BM_SETCHECK, WPARAM(value), 0);
  SendMessage(control, BM_SETSTATE, WPARAM(value), 0);
  // This must follow BM_SETCHECK, because the custom look is taken from the control's check state.
  if (IsValidControlState(GetScrollBarState(control))) SetCustomButtonChecked(control, kCheckedFromControl);
}

int32_t RunButtonPopupMenu(HWND button, int32_t code, const HWND* table, int32_t id, int32_t firstId,
                           ButtonAction action) {
  constexpr int32_t kPressed = 0, kDropDownPressed = 6;
  if (code != kPressed && code != kDropDownPressed) return 0;
  const HWND parent = GetParent(button);
  // The id must belong to the table: id - firstId is used as an index without a range check, both
  // here and for the action.
  const HWND popupButton = table[id - firstId];
  int32_t chosen = 0;
  if (const HMENU menu = MenuOfPopupButton(popupButton)) {
    RECT bounds{};
    GetWindowRect(button, &bounds);
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the parent.
    // Commands start at 1, which leaves 0 to mean that the menu was dismissed.
    chosen = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, bounds.left, bounds.bottom, 0, parent, nullptr));
    if (chosen <= 0) {
      SetFocus(parent);
      return 0;
    }
    // The choice is stored before the action runs, so an action that reads the button's value gets
    // the new item.
    SetChoiceControlValue(popupButton, chosen);
  }
  if (action != nullptr) {
    if (TbPort* port = TbPortFromHwnd(parent)) TbPortCurrentSet(port);
    action(id - firstId, 0);
  }
  SetFocus(parent);
  // Still 0 for a button without a menu, even though its action has run, so 0 alone does not tell
  // a caller that nothing happened.
  return chosen;
}
