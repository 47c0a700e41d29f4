// What the list benchmarks share: a list view scrolled one page a frame
// from its top to its bottom (and from the top again), and a plain window
// of rows repainted one page further each frame, its baseline. A frame
// dispatches what the scroll or repaint queued and composites the desktop.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/draw/text.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

inline void DrainListBenchMessages() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  DrawTextJournalClear();
}

inline void ScrollListViewPageByPage(benchmark::State& state, HWND list, int32_t rows) {
  DrainListBenchMessages();
  WinDesktopCompose();
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  SendMessage(list, LVM_GETITEMRECT, 0, LPARAM(&row));
  const auto perPage = int32_t(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  const int32_t page = perPage * (row.bottom - row.top);
  const int32_t last = rows - perPage;
  for (auto _ : state) {
    const bool atEnd = SendMessage(list, LVM_GETTOPINDEX, 0, 0) >= last;
    SendMessage(list, LVM_SCROLL, 0, atEnd ? -0x7FFFFFFF : page);
    DrainListBenchMessages();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}

// The height of a row of the default font in the window.
inline int32_t DefaultFontRowHeight(HWND window) {
  const HDC dc = GetDC(window);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

// The baseline's WM_PAINT begins here: the window's ground filled, its
// text in the default font.
inline HDC BeginRowsPaint(HWND window, PAINTSTRUCT* paint, int32_t width, int32_t height) {
  const HDC dc = BeginPaint(window, paint);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, HBRUSH(COLOR_WINDOW + 1));
  return dc;
}

// *top is the first row the window's WM_PAINT draws.
inline void RepaintRowsPageByPage(benchmark::State& state, HWND window, int32_t rows, int32_t perPage,
                                  int32_t* top) {
  *top = 0;
  DrainListBenchMessages();
  WinDesktopCompose();
  for (auto _ : state) {
    *top = *top + 2 * perPage > rows ? 0 : *top + perPage;
    InvalidateRect(window, nullptr, false);
    DrainListBenchMessages();
    benchmark::DoNotOptimize(WinDesktopCompose());
  }
  state.SetItemsProcessed(state.iterations());
}
