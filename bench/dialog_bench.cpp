// Opening a modeless dialog of 40 items of mixed kinds (edits, buttons,
// check boxes, statics, a combo box, an up-down, a trackbar and a list
// box), painting and compositing it, and closing it again: the cost a
// preferences or settings dialog adds each time it opens. Beside it, the
// same cycle for a pop-up with 40 plain child windows of the same places,
// which is the least creating, painting and destroying that many windows
// can cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/draw/text.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kItemCount = 40;
constexpr int32_t kColumns = 4, kCellWidth = 150, kCellHeight = 30;
constexpr const char* kPlainClass = "KestelDialogBenchPlain";

// The kind of item at a place: edits, buttons, check boxes and statics in
// turn, with the one-off controls at the end.
DialogItemRecord ItemAt(int32_t index) {
  const RECT place{10 + (index % kColumns) * kCellWidth, 10 + (index / kColumns) * kCellHeight,
                   10 + (index % kColumns) * kCellWidth + kCellWidth - 10,
                   10 + (index / kColumns) * kCellHeight + kCellHeight - 6};
  const uint32_t child = WS_CHILD | WS_VISIBLE;
  char text[32];
  std::snprintf(text, sizeof text, "Item %d", int(index + 1));
  const int32_t id = 100 + index;
  switch (index) {
    case kItemCount - 4: return {WC_COMBOBOX, "", id, child | WS_TABSTOP | CBS_DROPDOWNLIST, place};
    case kItemCount - 3: return {UPDOWN_CLASS, "", id, child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, place};
    case kItemCount - 2: return {TRACKBAR_CLASS, "", id, child | WS_TABSTOP | TBS_AUTOTICKS, place};
    case kItemCount - 1: return {WC_LISTBOX, "", id, child | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, place};
    default: break;
  }
  switch (index % 4) {
    case 0: return {WC_EDIT, text, id, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, place};
    case 1: return {WC_BUTTON, text, id, child | WS_TABSTOP | BS_PUSHBUTTON, place};
    case 2: return {WC_BUTTON, text, id, child | WS_TABSTOP | BS_AUTOCHECKBOX, place};
    default: return {WC_STATIC, text, id, child | SS_LEFT, place};
  }
}

DialogRecord MixedDialog() {
  DialogRecord dialog{0, "Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {40, 40, 660, 380}, {}};
  for (int32_t i = 0; i < kItemCount; ++i) dialog.items.push_back(ItemAt(i));
  return dialog;
}

// What an opener does once the dialog exists: fill the lists and ranges.
intptr_t FillItems(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  for (const char* entry : {"Grand Piano", "Strings", "Drums"}) {
    SendDlgItemMessage(dialog, 100 + kItemCount - 4, CB_ADDSTRING, 0, LPARAM(entry));
    SendDlgItemMessage(dialog, 100 + kItemCount - 1, LB_ADDSTRING, 0, LPARAM(entry));
  }
  SendDlgItemMessage(dialog, 100 + kItemCount - 4, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, 100 + kItemCount - 3, UDM_SETRANGE32, 0, 127);
  SendDlgItemMessage(dialog, 100 + kItemCount - 2, TBM_SETRANGE, 1, MAKELPARAM(0, 127));
  return 1;
}

void Drain() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  DrawTextJournalClear();
}

void Settle() {
  Drain();
  benchmark::DoNotOptimize(WinDesktopCompose());
}

void BM_MixedDialogOpenPaintClose(benchmark::State& state) {
  WinControlClassesRegister();
  const DialogRecord dialogTemplate = MixedDialog();
  for (auto _ : state) {
    const HWND dialog = CreateDialogIndirectParam(0, dialogTemplate, 0, FillItems, 0);
    ShowWindow(dialog, SW_SHOW);
    Settle();
    DestroyWindow(dialog);
    Settle();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixedDialogOpenPaintClose)->Unit(benchmark::kMicrosecond);

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  return 0;
}

void BM_PlainWindowsOpenPaintCloseBaseline(benchmark::State& state) {
  static const bool registered = [] {
    const WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_BTNFACE + 1), nullptr, kPlainClass};
    return RegisterClass(&plain) != 0;
  }();
  (void)registered;
  const DialogRecord places = MixedDialog();
  for (auto _ : state) {
    RECT outer = places.rect;
    AdjustWindowRectEx(&outer, places.style, false, 0);
    const HWND window = CreateWindowEx(0, kPlainClass, "Settings", places.style, outer.left, outer.top,
                                       outer.right - outer.left, outer.bottom - outer.top, 0, 0, 0, nullptr);
    for (const DialogItemRecord& item : places.items) {
      CreateWindowEx(0, kPlainClass, item.text.c_str(), WS_CHILD | WS_VISIBLE, item.rect.left, item.rect.top,
                     item.rect.right - item.rect.left, item.rect.bottom - item.rect.top, window, uint32_t(item.id), 0,
                     nullptr);
    }
    ShowWindow(window, SW_SHOW);
    Settle();
    DestroyWindow(window);
    Settle();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainWindowsOpenPaintCloseBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
