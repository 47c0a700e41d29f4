// The "Button" class: push buttons, check boxes, radio buttons and group
// boxes. A click is a press and a release inside the button; the release
// changes an automatic button's check and tells the parent BN_CLICKED.
#include <algorithm>
#include <map>
#include <string>

#include "platform/win/activation.h"
#include "platform/win/controls.h"
#include "platform/win/controls_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// Lives from WM_CREATE to WM_NCDESTROY, one per button. `pushed` and `tracking` are separate
// because dragging off the button clears `pushed` while the press goes on, and BM_SETSTATE sets
// `pushed` with no press at all.
struct ButtonState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed: the button is held over it
  bool tracking = false;  // the press began on the button and is not yet released
};

// Indexing with [] adds a default entry for an unknown window, so code that must tell buttons from
// other windows uses count() instead. References to entries stay valid while other buttons are
// added or removed.
std::map<HWND, ButtonState>& Buttons() {
  static std::map<HWND, ButtonState> buttons;
  return buttons;
}

// In pixels: the side of the check or radio mark, and the space between it and the label.
constexpr int32_t kMarkSize = 13, kMarkGap = 4;

// The masked bits hold one number, not separate flags, so callers compare the result with ==.
uint32_t Kind(HWND button) { return WinControlStyle(button) & BS_TYPEMASK; }

void SetCheck(HWND button, WPARAM check) {
  ButtonState& state = Buttons()[button];
  if (state.check == check) return;
  state.check = check;
  InvalidateRect(button, nullptr, true);
}

// An automatic radio button clears the automatic radio buttons beside it.
void CheckRadio(HWND button) {
  // Every automatic radio button under the same parent counts as one set. Without a parent the
  // walk is skipped and only this button changes.
  const HWND parent = GetParent(button);
  for (HWND sibling = parent == 0 ? 0 : GetWindow(button, GW_HWNDFIRST); sibling != 0;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    // The count() test comes before Kind() because another class's style bits could happen to
    // equal BS_AUTORADIOBUTTON.
    if (sibling == button || Buttons().count(sibling) == 0 || Kind(sibling) != BS_AUTORADIOBUTTON) continue;
    SetCheck(sibling, BST_UNCHECKED);
  }
  SetCheck(button, BST_CHECKED);
}

// The check changes before the parent is told, so a BN_CLICKED handler that asks BM_GETCHECK reads
// the new value. Kinds that are not automatic only notify, and their check changes through
// BM_SETCHECK.
void Click(HWND button) {
  switch (Kind(button)) {
    case BS_AUTOCHECKBOX: SetCheck(button, Buttons()[button].check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTORADIOBUTTON: CheckRadio(button); break;
    case BS_GROUPBOX: return;
    default: break;
  }
  WinControlNotify(button, BN_CLICKED);
}

void SetPushed(HWND button, bool pushed) {
  ButtonState& state = Buttons()[button];
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  InvalidateRect(button, nullptr, true);
}

// The right and bottom edges are outside. Coordinates are signed: with the mouse captured, a point
// left of or above the button is negative.
bool Inside(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

void DrawMark(HDC dc, const RECT& client, uint32_t kind, const ButtonState& state) {
  // Centres the mark vertically: in a client 20 high, (0 + 20 - 13) / 2 = 3, so it spans 3 to 16.
  const int32_t top = (client.top + client.bottom - kMarkSize) / 2;
  const RECT mark{client.left, top, client.left + kMarkSize, top + kMarkSize};
  const COLORREF fill = state.pushed ? kControlPressed : kControlField;
  const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
  if (!radio) {
    WinControlBox(dc, mark, fill, true);
    if (state.check == BST_CHECKED) {
      MoveToEx(dc, mark.left + 3, mark.top + 6, nullptr);
      LineTo(dc, mark.left + 5, mark.top + 9);
      LineTo(dc, mark.left + 10, mark.top + 3);
    }
    return;
  }
  const HBRUSH brush = CreateSolidBrush(fill);
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The inset of 4 on each side leaves a dot 5 across in the 13-pixel circle.
  if (state.check == BST_CHECKED) Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
  // The old brush goes back first, since a brush must not be deleted while a context has it
  // selected.
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// WM_ERASEBKGND erases nothing, so each kind fills the whole client itself before drawing its
// text.
void Paint(HWND button) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(button, &paint);
  const ButtonState& state = Buttons()[button];
  const uint32_t kind = Kind(button);
  RECT client;
  GetClientRect(button, &client);
  const std::string text = WinControlText(button);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(button) ? kControlText : kControlPressed);
  switch (kind) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
      WinControlBox(dc, client, state.pushed ? kControlPressed : kControlFace, true);
      if (kind == BS_DEFPUSHBUTTON) {
        RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
        WinControlBox(dc, inner, state.pushed ? kControlPressed : kControlFace, true);
      }
      DrawText(dc, text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
    case BS_GROUPBOX: {
      SIZE extent{0, 0};
      // An empty caption is measured as a space, so the frame's top still sits half a text line
      // down.
      GetTextExtentPoint32(dc, text.empty() ? " " : text.c_str(), -1, &extent);
      const RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
      WinControlBox(dc, client, kControlFace, false);
      WinControlBox(dc, frame, kControlFace, true);
      if (!text.empty()) {
        // Covers the frame's top line behind the caption. For text 40 wide the label spans 8 to 52
        // and the text starts at 10, leaving 2 pixels on either side.
        RECT label{client.left + 8, client.top, client.left + 12 + extent.cx, client.top + extent.cy};
        WinControlBox(dc, label, kControlFace, false);
        label.left += 2;
        DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
      }
      break;
    }
    default: {
      WinControlBox(dc, client, kControlFace, false);
      DrawMark(dc, client, kind, state);
      RECT label{client.left + kMarkSize + kMarkGap, client.top, client.right, client.bottom};
      DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      break;
    }
  }
  EndPaint(button, &paint);
}

}  // namespace

LRESULT WinButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Buttons()[button] = ButtonState{}; return 0;
    case WM_NCDESTROY: Buttons().erase(button); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(button); return 0;
    case WM_SETTEXT: return WinControlSetText(button, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A group box never starts tracking, so the later move and release do nothing either.
      if (Kind(button) == BS_GROUPBOX) return 0;
      SetCapture(button);
      Buttons()[button].tracking = true;
      SetPushed(button, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lifts it and dragging back presses it again, as tracking lasts
      // until the release or the loss of capture.
      if (Buttons()[button].tracking) SetPushed(button, Inside(button, lParam));
      return 0;
    case WM_LBUTTONUP: {
      ButtonState& state = Buttons()[button];
      if (!state.tracking) return 0;
      state.tracking = false;
      // Decided before the capture is released, because ReleaseCapture brings WM_CAPTURECHANGED,
      // which clears `pushed`.
      const bool clicked = state.pushed && Inside(button, lParam);
      SetPushed(button, false);
      if (GetCapture() == button) ReleaseCapture();
      // Comes last because the parent's handler may destroy the button, and `state` with it.
      if (clicked) Click(button);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture cancels the press: a release that arrives later finds `tracking` false
      // and does not click.
      Buttons()[button].tracking = false;
      SetPushed(button, false);
      return 0;
    case BM_GETCHECK: return LRESULT(Buttons()[button].check);
    // Only the checked bit is kept, so BST_INDETERMINATE (2) becomes unchecked.
    case BM_SETCHECK: SetCheck(button, wParam & BST_CHECKED); return 0;
    case BM_GETSTATE: {
      const ButtonState& state = Buttons()[button];
      return LRESULT(state.check | (state.pushed ? BST_PUSHED : 0));
    }
    case BM_SETSTATE: SetPushed(button, wParam != 0); return 0;
    case BM_CLICK:
      // Clicks at once, without the pressed look or any change to `tracking`; a disabled button
      // ignores it.
      if (IsWindowEnabled(button)) Click(button);
      return 0;
    default: break;
  }
  return DefWindowProc(button, message, wParam, lParam);
}
