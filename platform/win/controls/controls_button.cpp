// The "Button" class: push buttons, check boxes (two- and three-state),
// radio buttons, group boxes, split buttons and owner-drawn buttons. A
// click is a press and a release inside the button; the release changes an
// automatic button's check and tells the parent BN_CLICKED. A press takes
// the focus, as the program's popup buttons open their menus when they get
// it (BS_NOTIFY's BN_SETFOCUS).
#include <algorithm>
#include <map>
#include <string>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// What a button remembers between messages, beyond its style and text. The entry is made at
// WM_CREATE and erased at WM_NCDESTROY.
struct ButtonState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed: the button is held over it, or BM_SETSTATE said so
  bool tracking = false;  // the press began on the button and is not yet released
  HFONT font = 0;         // 0: the context's own
};

// Indexing with an unknown handle adds a default entry, so code that may meet other windows must
// test with count first. References to an entry stay valid while others are added.
std::map<HWND, ButtonState>& Buttons() {
  static std::map<HWND, ButtonState> buttons;
  return buttons;
}

constexpr int32_t kMarkSize = 13, kMarkGap = 4;
constexpr COLORREF kIndeterminateFace = RGB(0xD4, 0xD4, 0xD4);

// The kind is a number, not a set of flags, so it must be compared whole: BS_AUTOCHECKBOX (3)
// contains the bits of both BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
uint32_t ButtonKind(HWND button) { return WinControlStyle(button) & BS_TYPEMASK; }

bool IsThreeState(uint32_t kind) { return kind == BS_3STATE || kind == BS_AUTO3STATE; }
bool IsCheckKind(uint32_t kind) { return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || IsThreeState(kind); }
bool IsRadioKind(uint32_t kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsSplitKind(uint32_t kind) { return kind == BS_SPLITBUTTON || kind == BS_DEFSPLITBUTTON; }

// Push buttons, split buttons and the check and radio kinds made push-like
// share the push button's face.
bool DrawnAsPush(HWND button) {
  const uint32_t kind = ButtonKind(button);
  if (IsCheckKind(kind) || IsRadioKind(kind)) return (WinControlStyle(button) & BS_PUSHLIKE) != 0;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || IsSplitKind(kind);
}

// Stores and repaints without telling the parent; Click does the telling. For a two-state button
// BST_INDETERMINATE becomes 2 & 1 = 0, unchecked, while a three-state one keeps the 2.
void SetCheck(HWND button, WPARAM check) {
  if (!IsThreeState(ButtonKind(button)) || check != BST_INDETERMINATE) check &= BST_CHECKED;
  ButtonState& state = Buttons()[button];
  if (state.check == check) return;
  state.check = check;
  InvalidateRect(button, nullptr, true);
}

bool StartsGroup(HWND control) { return (GetWindowLongPtr(control, GWL_STYLE) & WS_GROUP) != 0; }

// An automatic radio button clears the automatic radio buttons of its
// group: the siblings from the nearest one at or before it that starts a
// group (WS_GROUP) up to the next one that does; without any, all of them.
void CheckRadio(HWND button) {
  // A button without a parent has no group to clear: both loops are skipped and it is just
  // checked.
  HWND first = GetParent(button) == 0 ? 0 : button;
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, this walks back to A; the next
  // loop clears A and B and stops at D.
  while (first != 0 && !StartsGroup(first)) {
    const HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == 0) break;
    first = previous;
  }
  for (HWND sibling = first; sibling != 0; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    // The first sibling usually carries WS_GROUP itself, so it must not end the loop.
    if (sibling != first && StartsGroup(sibling)) break;
    // The count test comes before the kind test because the low style bits of another class mean
    // something else, and it adds no entry for such a window.
    if (sibling == button || Buttons().count(sibling) == 0 || ButtonKind(sibling) != BS_AUTORADIOBUTTON) continue;
    SetCheck(sibling, BST_UNCHECKED);
  }
  SetCheck(button, BST_CHECKED);
}

// The check changes before the notification goes out, so a parent that asks BM_GETCHECK while
// handling BN_CLICKED gets the new value. The three-state cycle relies on the values 0, 1 and 2:
// from indeterminate, (2 + 1) % 3 gives 0.
void Click(HWND button) {
  const WPARAM check = Buttons()[button].check;
  switch (ButtonKind(button)) {
    case BS_AUTOCHECKBOX: SetCheck(button, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    // Unchecked, checked, indeterminate, and round again.
    case BS_AUTO3STATE: SetCheck(button, (check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckRadio(button); break;
    case BS_GROUPBOX: return;
    default: break;
  }
  WinControlNotify(button, BN_CLICKED);
}

// Repaints only on a real change, so a drag within the button does not redraw it at each mouse
// move.
void SetPushed(HWND button, bool pushed) {
  ButtonState& state = Buttons()[button];
  if (state.pushed == pushed) return;
  state.pushed = pushed;
  InvalidateRect(button, nullptr, true);
}

// The coordinates are signed, since with the mouse captured the pointer can be left of or above
// the client area. The right and bottom edges count as outside.
bool Inside(HWND button, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// A split button's drop-down part: the right end of its client area.
RECT DropPart(HWND button) {
  RECT client;
  GetClientRect(button, &client);
  // A client area 100 wide gives a part from 84 to 100; one narrower than 16 becomes drop-down
  // part entirely, and left never goes below the client's edge.
  client.left = std::max(client.left, client.right - kSplitButtonDropWidth);
  return client;
}

bool InDropPart(HWND button, LPARAM lParam) {
  return IsSplitKind(ButtonKind(button)) && Inside(button, lParam) && GET_X_LPARAM(lParam) >= DropPart(button).left;
}

void TellDropDown(HWND button) {
  NMBCDROPDOWN drop{};
  GetClientRect(button, &drop.rcButton);
  WinControlNotifyParent(button, &drop.hdr, BCN_DROPDOWN);
}

void DrawMark(HDC dc, const RECT& client, uint32_t kind, const ButtonState& state) {
  // Centres the mark vertically: a client height of 21 gives (21 - 13) / 2 = 4, so it covers rows
  // 4 to 16.
  const int32_t top = (client.top + client.bottom - kMarkSize) / 2;
  const RECT mark{client.left, top, client.left + kMarkSize, top + kMarkSize};
  const COLORREF fill = state.pushed ? kControlPressed : kControlField;
  if (!IsRadioKind(kind)) {
    WinControlBox(dc, mark, fill, true);
    if (state.check == BST_CHECKED) {
      MoveToEx(dc, mark.left + 3, mark.top + 6, nullptr);
      LineTo(dc, mark.left + 5, mark.top + 9);
      LineTo(dc, mark.left + 10, mark.top + 3);
    } else if (state.check == BST_INDETERMINATE) {
      WinControlBox(dc, RECT{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3}, kControlLine, false);
    }
    return;
  }
  const HBRUSH brush = CreateSolidBrush(fill);
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
  // Selecting the stock brush also takes the fill brush out of the context. The dot is inset by 4
  // on each side, 5 pixels across.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  if (state.check == BST_CHECKED) Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

// The drop-down part: a line apart from the face and a downward triangle.
void DrawDropPart(HDC dc, const RECT& part) {
  MoveToEx(dc, part.left, part.top + 3, nullptr);
  LineTo(dc, part.left, part.bottom - 3);
  const int32_t middleX = (part.left + part.right) / 2, middleY = (part.top + part.bottom) / 2;
  const POINT arrow[] = {{middleX - 4, middleY - 2}, {middleX + 4, middleY - 2}, {middleX, middleY + 2}};
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, arrow, 3);
  SelectObject(dc, oldBrush);
}

void DrawPushFace(HDC dc, HWND button, const ButtonState& state, const std::string& text) {
  const uint32_t kind = ButtonKind(button);
  RECT client;
  GetClientRect(button, &client);
  COLORREF face = kControlFace;
  // A held button looks pressed whatever its check. The check matters here for the push-like check
  // and radio kinds, which have no mark to show it.
  if (state.pushed || state.check == BST_CHECKED)
    face = kControlPressed;
  else if (state.check == BST_INDETERMINATE)
    face = kIndeterminateFace;
  WinControlBox(dc, client, face, true);
  // A second frame one pixel further in gives the default button its thicker border.
  if (kind == BS_DEFPUSHBUTTON || kind == BS_DEFSPLITBUTTON)
    WinControlBox(dc, RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, face, true);
  RECT label = client;
  if (IsSplitKind(kind)) {
    const RECT part = DropPart(button);
    // The text is centred in what remains left of the drop-down part, not in the whole button.
    label.right = part.left;
    DrawDropPart(dc, part);
  }
  DrawText(dc, text.c_str(), -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The parent draws during SendMessage, into a context that is valid just until PaintButton calls
// EndPaint. Without a parent nothing is drawn.
void DrawOwnerDrawn(HDC dc, HWND button, const ButtonState& state) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = UINT(GetWindowLongPtr(button, GWLP_ID));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state.pushed ? ODS_SELECTED : 0) | (GetFocus() == button ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
  item.hwndItem = button;
  item.hDC = dc;
  GetClientRect(button, &item.rcItem);
  const HWND parent = GetParent(button);
  if (parent != 0) SendMessage(parent, WM_DRAWITEM, WPARAM(item.CtlID), LPARAM(&item));
}

void PaintButton(HWND button) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(button, &paint);
  const ButtonState& state = Buttons()[button];
  const uint32_t kind = ButtonKind(button);
  // This leaves before the font and text colours are selected, so the parent receives the context
  // without the button's own font.
  if (kind == BS_OWNERDRAW) {
    DrawOwnerDrawn(dc, button, state);
    EndPaint(button, &paint);
    return;
  }
  RECT client;
  GetClientRect(button, &client);
  const std::string text = WinControlText(button);
  const HGDIOBJ oldFont = state.font != 0 ? SelectObject(dc, state.font) : 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(button) ? kControlText : kControlPressed);
  if (DrawnAsPush(button)) {
    DrawPushFace(dc, button, state, text);
  } else if (kind == BS_GROUPBOX) {
    SIZE extent{0, 0};
    // An empty caption is measured as a space, so the frame's top line sits at the same height as
    // with text.
    GetTextExtentPoint32(dc, text.empty() ? " " : text.c_str(), -1, &extent);
    // The top line runs through the middle of the caption: with text 16 high it lies 8 below the
    // client's top.
    const RECT frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
    WinControlBox(dc, client, kControlFace, false);
    WinControlBox(dc, frame, kControlFace, true);
    if (!text.empty()) {
      // This patch interrupts the frame line behind the caption. It is 4 wider than the text,
      // which starts 2 in, leaving a gap of 2 on either side.
      RECT label{client.left + 8, client.top, client.left + 12 + extent.cx, client.top + extent.cy};
      WinControlBox(dc, label, kControlFace, false);
      label.left += 2;
      DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
  } else {
    WinControlBox(dc, client, kControlFace, false);
    DrawMark(dc, client, kind, state);
    RECT label{client.left + kMarkSize + kMarkGap, client.top, client.right, client.bottom};
    DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  if (oldFont != 0) SelectObject(dc, oldFont);
  EndPaint(button, &paint);
}

bool Notifies(HWND button) { return (WinControlStyle(button) & BS_NOTIFY) != 0; }

// The focus moves first, so a parent that acts on BN_SETFOCUS does so before the press begins. A
// press on the drop-down part takes no capture and starts no tracking, so its release makes no
// click.
void PressButton(HWND button, LPARAM lParam) {
  if (GetFocus() != button) SetFocus(button);
  if (InDropPart(button, lParam)) {
    TellDropDown(button);
    return;
  }
  // Capture brings the moves and the release here even when the pointer has left the button.
  // Tracking is set after it, as WM_CAPTURECHANGED clears tracking.
  SetCapture(button);
  Buttons()[button].tracking = true;
  SetPushed(button, true);
}

}  // namespace

LRESULT WinButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Buttons()[button] = ButtonState{}; return 0;
    case WM_NCDESTROY: Buttons().erase(button); break;
    // Claims the background as erased, because painting fills the client area itself; erasing
    // first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintButton(button); return 0;
    case WM_SETTEXT: return WinControlSetText(button, lParam);
    case WM_SETFONT:
      // Buttons keep their font in their own state, not in the property that WinControlFont reads.
      Buttons()[button].font = HFONT(wParam);
      if (LOWORD(lParam) != 0) InvalidateRect(button, nullptr, true);
      return 0;
    case WM_GETFONT: return LRESULT(Buttons()[button].font);
    case WM_SETFOCUS:
      if (Notifies(button)) WinControlNotify(button, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (Notifies(button)) WinControlNotify(button, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Buttons that tell of double clicks take the second click as one,
      // not as another press.
      if (Notifies(button) || ButtonKind(button) == BS_OWNERDRAW) {
        WinControlNotify(button, BN_DBLCLK);
        return 0;
      }
      // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
      // Without falling through, a check box clicked twice quickly would change just once.
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (ButtonKind(button) != BS_GROUPBOX) PressButton(button, lParam);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button raises it and dragging back presses it again, while tracking goes
      // on.
      if (Buttons()[button].tracking) SetPushed(button, Inside(button, lParam));
      return 0;
    case WM_LBUTTONUP: {
      ButtonState& state = Buttons()[button];
      if (!state.tracking) return 0;
      state.tracking = false;
      // Must be worked out before SetPushed clears the flag and before the capture is released,
      // which can bring WM_CAPTURECHANGED. Click comes last, since the parent's handler may do
      // anything, even destroy the button.
      const bool clicked = state.pushed && Inside(button, lParam);
      SetPushed(button, false);
      if (GetCapture() == button) ReleaseCapture();
      if (clicked) Click(button);
      return 0;
    }
    // Losing the capture cancels the press: with tracking off, a later release is ignored and no
    // click is sent.
    case WM_CAPTURECHANGED:
      Buttons()[button].tracking = false;
      SetPushed(button, false);
      return 0;
    case BM_GETCHECK: return LRESULT(Buttons()[button].check);
    case BM_SETCHECK: SetCheck(button, wParam); return 0;
    case BM_GETSTATE: {
      const ButtonState& state = Buttons()[button];
      // The bits do not overlap, so they can be combined: a checked, pressed button with the focus
      // gives 1 + 4 + 8 = 13.
      return LRESULT(state.check | (state.pushed ? BST_PUSHED : 0) | (GetFocus() == button ? BST_FOCUS : 0));
    }
    // Changes the look alone; tracking stays as it was, so this by itself does not lead to a
    // click.
    case BM_SETSTATE: SetPushed(button, wParam != 0); return 0;
    // A new kind for the button (a push button becoming a split button):
    // the kind bits of the style change, the others stay.
    case BM_SETSTYLE:
      // A style of 0x4000 (BS_NOTIFY) with wParam 0x000C becomes 0x400C. Bits of wParam above the
      // kind are ignored, and the stored check is not adjusted to the new kind.
      SetWindowLongPtr(button, GWL_STYLE,
                       LONG_PTR((WinControlStyle(button) & ~BS_TYPEMASK) | (uint32_t(wParam) & BS_TYPEMASK)));
      if (lParam != 0) InvalidateRect(button, nullptr, true);
      return 0;
    case BM_CLICK:
      // Acts as a finished click without a pressed look, a focus change or capture; a disabled
      // button ignores it.
      if (IsWindowEnabled(button)) Click(button);
      return 0;
    default: break;
  }
  return DefWindowProc(button, message, wParam, lParam);
}
