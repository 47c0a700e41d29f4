/*
 * Registers the program's control classes and holds the helpers their window procedures can share.
 * The class table ties each class name to its procedure, so a control's messages reach the right
 * code from creation on. The notify helpers look up the parent and carry events to it, as
 * WM_COMMAND or WM_NOTIFY. The others read style and text, keep a control's font as a window
 * property, and set up a device context before text is drawn or measured.
 */
#include "platform/win/controls/controls.h"

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

void WinControlClassesRegister() {
  // The initialiser of a local static runs once, even with several threads, so later calls pass
  // straight through.
  static const bool registered = [] {
    // A class background given as a system colour is its index plus one, which keeps colour index
    // 0 apart from a null brush.
    const WNDCLASS classes[] = {
        {CS_DBLCLKS, WinButtonProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, WC_BUTTON},
        {0, WinStaticProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, WC_STATIC},
        {CS_DBLCLKS, WinScrollBarProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_SCROLLBAR + 1), nullptr, WC_SCROLLBAR},
        {CS_DBLCLKS, WinEditProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, WC_EDIT},
        {CS_DBLCLKS, WinListViewProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, WC_LISTVIEW},
        {CS_DBLCLKS, WinRichEditProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, WC_RICHEDIT},
        {0, WinUpDownProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, UPDOWN_CLASS},
        {0, WinProgressProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, PROGRESS_CLASS},
        {0, WinTrackbarProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, TRACKBAR_CLASS},
        {CS_DBLCLKS, WinTabControlProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, WC_TABCONTROL},
        {CS_DBLCLKS, WinListBoxProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, WC_LISTBOX},
        {CS_DBLCLKS, WinComboBoxProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, WC_COMBOBOX},
        {CS_SAVEBITS, WinTooltipProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, TOOLTIPS_CLASS},
    };
    for (const WNDCLASS& control : classes) RegisterClass(&control);
    return true;
  }();
  (void)registered;
}

// The id is cut to 16 bits because it shares wParam with the code. SendMessage returns after the
// parent has handled the notification, so the parent's handler runs inside this call.
void WinControlNotify(HWND control, uint16_t code) {
  const HWND parent = GetParent(control);
  if (parent == 0) return;
  const auto id = uint16_t(GetWindowLongPtr(control, GWLP_ID));
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(control));
}

// The header must be the first member of the control's record: the parent gets its address and
// casts it back to the full record.
LRESULT WinControlNotifyParent(HWND control, NMHDR* header, UINT code) {
  const HWND parent = GetParent(control);
  if (parent == 0) return 0;
  header->hwndFrom = control;
  header->idFrom = uintptr_t(GetWindowLongPtr(control, GWLP_ID));
  header->code = code;
  return SendMessage(parent, WM_NOTIFY, WPARAM(header->idFrom), LPARAM(header));
}

uint32_t WinControlStyle(HWND control) { return uint32_t(GetWindowLongPtr(control, GWL_STYLE)); }

std::string WinControlText(HWND control) {
  // One byte more than the length leaves room for the terminator; "OK" takes 3 bytes and is then
  // cut to the 2 copied.
  std::string text(size_t(GetWindowTextLength(control)) + 1, '\0');
  text.resize(size_t(GetWindowText(control, &text[0], int32_t(text.size()))));
  return text;
}

LRESULT WinControlSetText(HWND control, LPARAM text) {
  const LRESULT result = DefWindowProc(control, WM_SETTEXT, 0, text);
  InvalidateRect(control, nullptr, true);
  return result;
}

namespace {

constexpr const char* kFontProperty = "KestelControlFont";

}  // namespace

// Only the handle is stored, so the font must outlive its use by the control.
LRESULT WinControlSetFont(HWND control, WPARAM font, LPARAM redraw) {
  SetProp(control, kFontProperty, uintptr_t(font));
  if (redraw != 0) InvalidateRect(control, nullptr, true);
  return 0;
}

HFONT WinControlFont(HWND control) { return HFONT(GetProp(control, kFontProperty)); }

void WinControlSelectFont(HDC dc, HWND control) {
  if (const HFONT font = WinControlFont(control)) SelectObject(dc, font);
}

int32_t WinControlTextHeight(HWND control) {
  const HDC dc = GetDC(control);
  // The font has to be selected before measuring, or the height would be that of the context's own
  // font.
  WinControlSelectFont(dc, control);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  ReleaseDC(control, dc);
  return metrics.tmHeight;
}

void WinControlTextColours(HDC dc, HWND control) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(control) ? kControlText : kControlPressed);
}

void WinControlBox(HDC dc, const RECT& rect, COLORREF fill, bool frame) {
  const HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  if (!frame) return;
  const HBRUSH line = CreateSolidBrush(kControlLine);
  FrameRect(dc, &rect, line);
  DeleteObject(line);
}
