// The "Static" class: text in the control's rectangle, aligned left,
// centred or right as its style says, broken between words to fit.
#include <string>

#include "platform/win/controls.h"
#include "platform/win/controls_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// Paints a static control from its window text and style: the procedure sends WM_PAINT to Paint,
// which asks Alignment for the matching DrawText flag. Style types other than centre and right are
// drawn as left-aligned text.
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
  // The face colour covers the whole client area, which is why WM_ERASEBKGND can answer 1 without
  // drawing.
  WinControlBox(dc, client, kControlFace, false);
  const std::string text = WinControlText(control);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(control) ? kControlText : kControlPressed);
  // A length of -1 makes DrawText read up to the terminating zero.
  DrawText(dc, text.c_str(), -1, &client, Alignment(WinControlStyle(control)) | DT_WORDBREAK);
  EndPaint(control, &paint);
}

}  // namespace

LRESULT WinStaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(control); return 0;
    case WM_SETTEXT: return WinControlSetText(control, lParam);
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}
