// The edit is a child of the parent so that it moves and paints with it;
// the loop keeps gModalActive set so that the menus and the frame leave the
// keys to it.
#include "windows/name_cell_edit.h"

#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kCellEditId = 704;
constexpr int32_t kLongestText = 255;

bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
         message == WM_LBUTTONDBLCLK;
}

}  // namespace

CellEditResult EditTextInPlace(HWND parent, const RECT& rect, StringPtr text, int32_t maxLength) {
  CellEditResult result{CellEditEnd::kUndecided, false, false};
  maxLength = std::clamp(maxLength, 0, kLongestText);
  char buffer[kLongestText + 1];
  const int32_t shown = std::min<int32_t>(text[0], maxLength);
  std::memcpy(buffer, text + 1, size_t(shown));
  buffer[shown] = 0;
  const HWND edit = CreateWindowEx(0, WC_EDIT, buffer, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                   kCellEditId, 0, nullptr);
  if (edit == 0) return result;
  const HWND hadFocus = GetFocus();
  const int32_t wasModal = gModalActive;
  gModalActive = 1;
  SendMessage(edit, EM_LIMITTEXT, WPARAM(maxLength), 0);
  SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);

  MSG message{};
  while (result.end == CellEditEnd::kUndecided) {
    if (!GetMessage(&message, 0, 0, 0)) {
      WinRepostQuit(message);
      break;
    }
    if (IsPress(message.message) && message.hwnd != edit) {
      result.end = CellEditEnd::kCommitted;
      break;
    }
    if (message.message == WM_KEYDOWN && message.hwnd == edit) {
      if (message.wParam == VK_RETURN) {
        result.end = CellEditEnd::kCommitted;
        break;
      }
      if (message.wParam == VK_TAB) {
        result = {CellEditEnd::kCommitted, true, KeyStateDown(VK_SHIFT)};
        break;
      }
      if (message.wParam == VK_ESCAPE) {
        result.end = CellEditEnd::kCancelled;
        break;
      }
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
    if (message.message == WM_ACTIVATE || message.message == WM_CAPTURECHANGED) break;
  }
  if (result.end == CellEditEnd::kCommitted) {
    GetWindowText(edit, buffer, int32_t(sizeof buffer));
    const auto length = std::min<size_t>(std::strlen(buffer), size_t(maxLength));
    text[0] = uint8_t(length);
    std::memcpy(text + 1, buffer, length);
  }
  gModalActive = wasModal;
  DestroyWindow(edit);
  if (hadFocus != 0 && IsWindow(hadFocus)) SetFocus(hadFocus);
  return result;
}
