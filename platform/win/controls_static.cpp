// The "Static" class: text in the control's rectangle, aligned left,
// centred or right as its style says, broken between words to fit; or,
// owner-drawn, whatever its parent draws on WM_DRAWITEM. With SS_NOTIFY a
// click tells the parent STN_CLICKED.
#include <string>

#include "platform/win/controls.h"
#include "platform/win/controls_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

UINT Alignment(uint32_t style) {
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: return DT_CENTER;
    case SS_RIGHT: return DT_RIGHT;
    default: return DT_LEFT;
  }
}

void Paint(HWND control) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(control, &paint);
  RECT client;
  GetClientRect(control, &client);
  if ((WinControlStyle(control) & SS_TYPEMASK) == SS_OWNERDRAW) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = UINT(GetWindowLongPtr(control, GWLP_ID));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = IsWindowEnabled(control) ? 0 : ODS_DISABLED;
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = client;
    if (const HWND parent = GetParent(control)) SendMessage(parent, WM_DRAWITEM, WPARAM(item.CtlID), LPARAM(&item));
    EndPaint(control, &paint);
    return;
  }
  WinControlBox(dc, client, kControlFace, false);
  const std::string text = WinControlText(control);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(control) ? kControlText : kControlPressed);
  DrawText(dc, text.c_str(), -1, &client, Alignment(WinControlStyle(control)) | DT_WORDBREAK);
  EndPaint(control, &paint);
}

}  // namespace

LRESULT WinStaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(control); return 0;
    case WM_SETTEXT: return WinControlSetText(control, lParam);
    case WM_LBUTTONDOWN:
      if (WinControlStyle(control) & SS_NOTIFY) WinControlNotify(control, STN_CLICKED);
      return 0;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}
