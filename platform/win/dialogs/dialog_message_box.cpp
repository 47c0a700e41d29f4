// Message boxes: a modal dialog built in code with the type's icon and the
// text above a row of buttons on the right, sized to the text as the
// static will draw it.
#include "platform/win/dialogs/dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

struct ButtonSet {
  int32_t count;
  int32_t ids[3];
  const char* labels[3];
};

// Indexed by the type's button bits, with their published labels.
constexpr ButtonSet kButtonSets[] = {
    {1, {IDOK}, {"OK"}},
    {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}},
    {3, {IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}},
    {2, {IDYES, IDNO}, {"&Yes", "&No"}},
    {2, {IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}},
};

constexpr int32_t kMessageBoxMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6, kIconSide = 32,
                  kMinTextWidth = 160, kMaxTextWidth = 560;
constexpr UINT kIconMask = 0xF0;

// The system icon of the type's icon bits, 0 for none.
int32_t TypeIcon(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONERROR: return kSystemIconStop;
    case 0x20: return kSystemIconQuestion;
    case MB_ICONWARNING: return kSystemIconExclamation;
    case 0x40: return kSystemIconInformation;
    default: return 0;
  }
}

// The items' ids: the buttons keep the commands they answer.
constexpr int32_t kTextItem = 0x100, kIconItem = 0x101;

// The text's size as its static draws it, in the static's own context: as
// wide as its longest line (within the limits) and as tall as its lines
// broken between words at that width.
SIZE MeasureText(HWND item, int32_t narrowest) {
  const HDC dc = GetDC(item);
  if (const auto font = HFONT(SendMessage(item, WM_GETFONT, 0, 0))) SelectObject(dc, font);
  char text[1024] = {};
  GetWindowText(item, text, int32_t(sizeof text));
  RECT line{0, 0, 0, 0};
  DrawText(dc, text, -1, &line, DT_CALCRECT);
  const int32_t width = std::clamp(int32_t(line.right - line.left), narrowest, kMaxTextWidth);
  RECT lines{0, 0, width, 0};
  DrawText(dc, text, -1, &lines, DT_CALCRECT | DT_WORDBREAK);
  ReleaseDC(item, dc);
  return SIZE{width, lines.bottom - lines.top};
}

// Places the icon, the text at the size it needs and the row of buttons
// below it, and sizes the box round them about the same centre.
void LayOut(HWND dialog, const ButtonSet& buttons) {
  const HWND text = GetDlgItem(dialog, kTextItem);
  const bool icon = GetDlgItem(dialog, kIconItem) != 0;
  const int32_t textLeft = icon ? kMessageBoxMargin + kIconSide + kMessageBoxMargin : kMessageBoxMargin;
  const int32_t rowWidth = buttons.count * kButtonWidth + (buttons.count - 1) * kButtonGap;
  const SIZE size = MeasureText(text, std::max(kMinTextWidth, rowWidth - (textLeft - kMessageBoxMargin)));
  const int32_t textHeight = std::max(int32_t(size.cy), icon ? kIconSide : 0);
  MoveWindow(text, textLeft, kMessageBoxMargin, size.cx, textHeight, false);
  const int32_t width = textLeft + size.cx + kMessageBoxMargin;
  const int32_t buttonTop = kMessageBoxMargin + textHeight + kMessageBoxMargin;
  int32_t left = width - kMessageBoxMargin - rowWidth;
  for (int32_t index = 0; index < buttons.count; ++index, left += kButtonWidth + kButtonGap)
    MoveWindow(GetDlgItem(dialog, buttons.ids[index]), left, buttonTop, kButtonWidth, kButtonHeight, false);
  RECT frame{0, 0, width, buttonTop + kButtonHeight + kMessageBoxMargin};
  AdjustWindowRectEx(&frame, uint32_t(GetWindowLongPtr(dialog, GWL_STYLE)), false, 0);
  RECT now{};
  GetWindowRect(dialog, &now);
  POINT corner{(now.left + now.right - (frame.right - frame.left)) / 2,
               (now.top + now.bottom - (frame.bottom - frame.top)) / 2};
  if (const HWND parent = GetParent(dialog); parent != 0 && (GetWindowLongPtr(dialog, GWL_STYLE) & WS_CHILD))
    ScreenToClient(parent, &corner);
  SetWindowPos(dialog, 0, corner.x, corner.y, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

intptr_t MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, DWLP_USER, LONG_PTR(lParam));
    LayOut(dialog, *reinterpret_cast<const ButtonSet*>(lParam));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const auto* buttons = reinterpret_cast<const ButtonSet*>(GetWindowLongPtr(dialog, DWLP_USER));
  const int32_t id = LOWORD(wParam);
  if (std::find(buttons->ids, buttons->ids + buttons->count, id) != buttons->ids + buttons->count) {
    EndDialog(dialog, id);
  } else if (id == IDCANCEL && buttons == &kButtonSets[MB_OK]) {
    // A lone OK button is also the way out by Escape.
    EndDialog(dialog, IDOK);
  }
  return 1;
}

// The box's items, placed when it starts (LayOut).
DialogRecord MessageBoxTemplate(const char* text, const char* caption, UINT type, const ButtonSet& buttons,
                                int32_t defaultIndex) {
  DialogRecord record{0, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_NOFAILCREATE,
                      {0, 0, kMinTextWidth + 2 * kMessageBoxMargin, kIconSide + kButtonHeight + 3 * kMessageBoxMargin}, {}};
  if (const int32_t icon = TypeIcon(type))
    record.items.push_back({"Static", "#" + std::to_string(icon), kIconItem, WS_CHILD | WS_VISIBLE | SS_ICON,
                            {kMessageBoxMargin, kMessageBoxMargin, kMessageBoxMargin + kIconSide, kMessageBoxMargin + kIconSide}});
  record.items.push_back({"Static", text, kTextItem, WS_CHILD | WS_VISIBLE | SS_LEFT,
                          {kMessageBoxMargin, kMessageBoxMargin, kMessageBoxMargin + kMinTextWidth, kMessageBoxMargin + kIconSide}});
  for (int32_t index = 0; index < buttons.count; ++index) {
    const uint32_t kind = index == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    record.items.push_back({"Button", buttons.labels[index], buttons.ids[index],
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, {0, 0, kButtonWidth, kButtonHeight}});
  }
  return record;
}

}  // namespace

int32_t MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "Error";
  intptr_t answer = 0;
  if (WinAnswerModal(ModalRequest{0, text, caption, type}, &answer)) return int32_t(answer);
  const UINT set = type & MB_TYPEMASK;
  const ButtonSet& buttons = kButtonSets[set < std::size(kButtonSets) ? set : MB_OK];
  const int32_t defaultIndex = std::min(int32_t((type & MB_DEFMASK) >> 8), buttons.count - 1);
  const DialogRecord record = MessageBoxTemplate(text, caption, type, buttons, defaultIndex);
  const intptr_t result =
      DialogBoxIndirectParam(0, record, owner, MessageBoxProc, LPARAM(&buttons));
  return result < 0 ? 0 : int32_t(result);
}
