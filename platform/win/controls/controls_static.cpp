// The "Static" class: text in the control's rectangle, aligned left,
// centred or right as its style says, broken between words to fit; with
// SS_ICON the icon its text names ("#-1"); or, owner-drawn, whatever its
// parent draws on WM_DRAWITEM. With SS_NOTIFY a click tells the parent
// STN_CLICKED.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

UINT Alignment(uint32_t style) {
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: return DT_CENTER;
    case SS_RIGHT: return DT_RIGHT;
    default: return DT_LEFT;
  }
}

// The system's icons, drawn in the control's square: the shapes and marks
// of the alerts' warning, information, stop and question icons.
void DrawSystemIcon(HDC dc, const RECT& client, int32_t icon) {
  const int32_t side = std::min(client.right - client.left, client.bottom - client.top);
  const RECT box{client.left, client.top, client.left + side, client.top + side};
  COLORREF fill = RGB(0x33, 0x66, 0xCC), markColour = RGB(0xFF, 0xFF, 0xFF);
  const char* mark = "i";
  if (icon == kSystemIconExclamation) fill = RGB(0xFF, 0xCC, 0x00), markColour = RGB(0, 0, 0), mark = "!";
  else if (icon == kSystemIconStop) fill = RGB(0xCC, 0x22, 0x22), mark = "\xC3\x97";  // a multiplication sign
  else if (icon == kSystemIconQuestion) mark = "?";
  const HBRUSH brush = CreateSolidBrush(fill);
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  RECT markBox = box;
  if (icon == kSystemIconExclamation) {
    const POINT triangle[] = {
        {box.left + side / 2, box.top + 1}, {box.right - 1, box.bottom - 2}, {box.left, box.bottom - 2}};
    Polygon(dc, triangle, 3);
    markBox.top += side / 4;
  } else {
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, markColour);
  DrawText(dc, mark, -1, &markBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// An icon static's text names its icon by number, as "#-1".
bool IconNumber(const std::string& text, int32_t* number) {
  if (text.size() < 2 || text[0] != '#') return false;
  char* end = nullptr;
  *number = int32_t(std::strtol(text.c_str() + 1, &end, 10));
  return *end == '\0';
}

void PaintStatic(HWND control) {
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
  if ((WinControlStyle(control) & SS_TYPEMASK) == SS_ICON) {
    // An icon the program's resources do not hold shows nothing, never an
    // empty frame.
    int32_t icon = 0;
    if (IconNumber(text, &icon) && icon < 0) DrawSystemIcon(dc, client, icon);
    EndPaint(control, &paint);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(control) ? kControlText : kControlPressed);
  DrawText(dc, text.c_str(), -1, &client, Alignment(WinControlStyle(control)) | DT_WORDBREAK);
  EndPaint(control, &paint);
}

}  // namespace

LRESULT WinStaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintStatic(control); return 0;
    case WM_SETTEXT: return WinControlSetText(control, lParam);
    case WM_LBUTTONDOWN:
      if (WinControlStyle(control) & SS_NOTIFY) WinControlNotify(control, STN_CLICKED);
      return 0;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}
