// Answering the name editor and the in-place edits like a user: scripted
// clicks, characters and keys on the virtual clock, and the texts the
// editor's list shows, asked as the list view asks.
#pragma once
#include <cstdint>
#include <string>

#include "platform/time.h"
#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "tests/support/list_view_cells.h"
#include "windows/name_list_editor.h"

// Scripted input from now on the virtual clock, in order.
class UserInput {
 public:
  UserInput() : at_(TimeMilliseconds() + 10) {}
  // A press and release at a point of a window's client area.
  UserInput& Click(HWND window, int32_t x, int32_t y) {
    POINT p{x, y};
    MapWindowPoints(window, 0, &p, 1);
    WinScriptClick(at_, p.x, p.y);
    at_ += 40;
    return *this;
  }
  UserInput& DoubleClick(HWND window, int32_t x, int32_t y) { return Click(window, x, y).Click(window, x, y); }
  UserInput& Type(const std::string& text) {
    for (char c : text) WinScriptCharacter(at_++, uint8_t(c));
    at_ += 10;
    return *this;
  }
  UserInput& Key(int32_t virtualKey, bool shift = false) {
    if (shift) WinScriptKey(at_++, VK_SHIFT, true, 0);
    WinScriptKey(at_++, virtualKey, true, 0);
    WinScriptKey(at_++, virtualKey, false, 0);
    if (shift) WinScriptKey(at_++, VK_SHIFT, false, 0);
    at_ += 10;
    return *this;
  }
  // Lets the double-click time pass.
  UserInput& Pause() {
    at_ += GetDoubleClickTime() + 50;
    return *this;
  }

 private:
  uint32_t at_;
};

// The text the list view shows in a cell, asked of the dialog as the view asks.
inline std::string NameEditorCell(HWND dialog, int32_t row, int32_t column) {
  return ListViewCellAsked(dialog, kNameEditorList, row, column);
}
// The middle of a row's name cell, in the list's client coordinates.
inline POINT NameEditorCellPoint(HWND dialog, int32_t row) {
  const HWND list = GetDlgItem(dialog, kNameEditorList);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
  const auto first = int32_t(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0));
  return {r.left + first + 20, (r.top + r.bottom) / 2};
}
