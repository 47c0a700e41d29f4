// Scripted input for the chooser tests: steps from a moment after now, each
// after the last by more than the double-click time, on the virtual clock;
// and a way to reach a chooser's dialog once it shows.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/time.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "tests/platform/win/win_fixture.h"

class ChooserScript {
 public:
  ChooserScript() : at_(TimeMilliseconds()) {}

  void Key(int32_t key) {
    const uint32_t at = Next();
    WinScriptKey(at, key, true, 0);
    WinScriptKey(at + 5, key, false, 0);
  }
  void Type(const std::string& text) {
    for (char character : text) WinScriptCharacter(Next(), uint8_t(character));
  }
  // A click (two for a double click) in the middle of a dialog's item.
  void ClickItem(HWND dialog, int32_t id, bool twice = false) {
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, twice);
  }
  // A click on a row of a chooser's list: where the row is now, or, for a
  // row that comes only with a later step, placed from the first row.
  void ClickRow(HWND dialog, int32_t listId, int32_t row, bool twice = false) {
    const HWND list = GetDlgItem(dialog, listId);
    RECT rect{};
    int32_t below = 0;
    if (SendMessage(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&rect)) != 0) {
      SendMessage(list, LB_GETITEMRECT, 0, LPARAM(&rect));
      below = row;
    }
    const int32_t height = rect.bottom - rect.top;
    POINT point{(rect.left + rect.right) / 2, rect.top + below * height + height / 2};
    ClientToScreen(list, &point);
    Click(point, twice);
  }
  // A click at a point of a window's client area.
  void ClickIn(HWND window, POINT point, bool twice = false) {
    ClientToScreen(window, &point);
    Click(point, twice);
  }

 private:
  uint32_t Next() { return at_ += 600; }
  void Click(POINT point, bool twice) {
    const uint32_t at = Next();
    WinScriptClick(at, point.x, point.y);
    if (twice) WinScriptClick(at + 40, point.x, point.y);
  }
  uint32_t at_;
};

// Calls back once with the active chooser's dialog, from a timer of the
// owner (a test window) that fires in the chooser's modal loop.
inline void WhenChooserShows(HWND owner, std::function<void(HWND dialog)> callback) {
  SetTimer(owner, 77, 10, nullptr);
  TestHandler() = [owner, callback](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
    if (window != owner || message != WM_TIMER || wParam != 77 || GetActiveWindow() == owner) return false;
    KillTimer(owner, 77);
    callback(GetActiveWindow());
    return true;
  };
}
