// Message boxes: a modal dialog built in code with the text above a row of
// buttons on the right.
#include "platform/win/dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/win/dialog_internal.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// Turns a message box request into a dialog record and runs it modally. MessageBox first offers
// the request to the modal hook, then picks a button set, has MessageBoxTemplate lay it out and
// passes the set's address to MessageBoxProc, which keeps it in DWLP_USER to judge later commands.
// The button's id given to EndDialog comes back as the answer.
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

constexpr int32_t kMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6, kCharWidth = 7,
                  kLineHeight = 16, kMinTextWidth = 160, kMaxTextWidth = 560;

intptr_t MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer must refer to an entry of kButtonSets itself, since the Escape case below
    // compares addresses.
    SetWindowLongPtr(dialog, DWLP_USER, LONG_PTR(lParam));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const auto* buttons = reinterpret_cast<const ButtonSet*>(GetWindowLongPtr(dialog, DWLP_USER));
  const int32_t id = LOWORD(wParam);
  // Only ids of buttons in the box end it. Escape in a Yes/No box sends IDCANCEL, which is not in
  // that set, so the box stays open.
  if (std::find(buttons->ids, buttons->ids + buttons->count, id) != buttons->ids + buttons->count) {
    EndDialog(dialog, id);
  } else if (id == IDCANCEL && buttons == &kButtonSets[MB_OK]) {
    // A lone OK button is also the way out by Escape.
    EndDialog(dialog, IDOK);
  }
  return 1;
}

DialogRecord MessageBoxTemplate(const char* text, const char* caption, const ButtonSet& buttons, int32_t defaultIndex) {
  int32_t lines = 1, longest = 0, run = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\n') ++lines, run = 0;
    else longest = std::max(longest, ++run);
  }
  const int32_t rowWidth = buttons.count * kButtonWidth + (buttons.count - 1) * kButtonGap;
  // Five characters need 35 units and are raised to 160. Three buttons take 3 * 75 + 2 * 6 = 237,
  // which becomes the minimum and stays below the maximum, as std::clamp requires.
  const int32_t textWidth = std::clamp(longest * kCharWidth, std::max(kMinTextWidth, rowWidth), kMaxTextWidth);
  const int32_t textHeight = lines * kLineHeight;
  const int32_t width = textWidth + 2 * kMargin;
  const int32_t buttonTop = kMargin + textHeight + kMargin;
  DialogRecord record{0, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_NOFAILCREATE,
                      {0, 0, width, buttonTop + kButtonHeight + kMargin}, {}};
  record.items.push_back({"Static", text, IDC_STATIC, WS_CHILD | WS_VISIBLE | SS_LEFT,
                          {kMargin, kMargin, kMargin + textWidth, kMargin + textHeight}});
  // The row ends at the right margin: one button in a box 184 wide starts at 184 - 12 - 75 = 97.
  int32_t left = width - kMargin - rowWidth;
  for (int32_t index = 0; index < buttons.count; ++index, left += kButtonWidth + kButtonGap) {
    const uint32_t kind = index == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    record.items.push_back({"Button", buttons.labels[index], buttons.ids[index],
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind,
                            {left, buttonTop, left + kButtonWidth, buttonTop + kButtonHeight}});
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
  // Button bits beyond the table fall back to the single OK button.
  const ButtonSet& buttons = kButtonSets[set < std::size(kButtonSets) ? set : MB_OK];
  // The default button bits count from 0 in steps of 0x100. Asking for the third button (0x200) in
  // a set of two gives index 1, the last one.
  const int32_t defaultIndex = std::min(int32_t((type & MB_DEFMASK) >> 8), buttons.count - 1);
  const DialogRecord record = MessageBoxTemplate(text, caption, buttons, defaultIndex);
  const intptr_t result =
      DialogBoxIndirectParam(0, record, owner, MessageBoxProc, LPARAM(&buttons));
  // A dialog that could not be created gives -1, which callers see as 0.
  return result < 0 ? 0 : int32_t(result);
}
