// The owner-data list view of ten thousand rows scrolled from its top to
// its bottom one page per frame: each frame scrolls, repaints the page
// (every visible cell asked of the parent and drawn) and composites the
// desktop. Beside it, the same frame without the list: a plain window of
// the same size whose WM_PAINT draws the same rows of cells straight
// through its device context, which is the least the list's frame can
// cost.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/list_page_scroll.h"
#include "platform/draw/text.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kRows = 10000;
constexpr int32_t kColumns = 3;
constexpr int32_t kColumnWidth = 150;
constexpr int32_t kWidth = 480, kHeight = 600;
constexpr const char* kParentClass = "KestelListBenchParent";
constexpr const char* kPlainClass = "KestelListBenchRows";

// The cell text a parent of the program would format.
int32_t CellText(char* out, size_t capacity, int32_t item, int32_t column) {
  return std::snprintf(out, capacity, column == 0 ? "Track %d: Grand Piano" : "%d:%02d.%03d", int(item + 1),
                       int(item % 60), int((item * 7 + column) % 1000));
}

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFO) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
    CellText(info->item.pszText, size_t(info->item.cchTextMax), info->item.iItem, info->item.iSubItem);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The baseline's rows: the page of the list, drawn cell by cell.
int32_t gPlainTop = 0, gPlainRowHeight = 1, gPlainPerPage = 0;

LRESULT PlainRowsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginRowsPaint(window, &paint, kWidth, kHeight);
  char text[64];
  for (int32_t row = 0; row <= gPlainPerPage && gPlainTop + row < kRows; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      RECT cell{column * kColumnWidth + 4, row * gPlainRowHeight, (column + 1) * kColumnWidth - 4,
                (row + 1) * gPlainRowHeight};
      const int32_t length = CellText(text, sizeof text, gPlainTop + row, column);
      DrawText(dc, text, length, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  EndPaint(window, &paint);
  return 0;
}

class Frame {
 public:
  explicit Frame(const char* title) {
    static const bool registered = [] {
      const WNDCLASS parent{0, ParentProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, kParentClass};
      const WNDCLASS plain{0, PlainRowsProc, 0, 0, 0, 0, 0, 0, nullptr, kPlainClass};
      return RegisterClass(&parent) != 0 && RegisterClass(&plain) != 0;
    }();
    (void)registered;
    window_ = CreateWindowEx(0, kParentClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, kWidth + 40,
                             kHeight + 60, 0, 0, 0, nullptr);
  }
  ~Frame() {
    DestroyWindow(window_);
    DrainListBenchMessages();
    WinDesktopCompose();
  }
  HWND window() const { return window_; }

 private:
  HWND window_;
};

void BM_ListViewPageScroll(benchmark::State& state) {
  Frame frame("List");
  const HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                   kWidth, kHeight, frame.window(), 1, 0, nullptr);
  for (int32_t i = 0; i < kColumns; ++i) {
    LVCOLUMN column{LVCF_WIDTH | LVCF_TEXT, 0, kColumnWidth, const_cast<char*>("Column"), 0, 0, 0, 0};
    SendMessage(list, LVM_INSERTCOLUMN, WPARAM(i), LPARAM(&column));
  }
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  SendMessage(list, LVM_SETITEMCOUNT, kRows, 0);
  ScrollListViewPageByPage(state, list, kRows);
}
BENCHMARK(BM_ListViewPageScroll)->Unit(benchmark::kMicrosecond);

void BM_PlainRowsPageBaseline(benchmark::State& state) {
  Frame frame("Rows");
  const HWND rows = CreateWindowEx(0, kPlainClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                   frame.window(), 1, 0, nullptr);
  gPlainRowHeight = DefaultFontRowHeight(rows);
  gPlainPerPage = kHeight / gPlainRowHeight;
  RepaintRowsPageByPage(state, rows, kRows, gPlainPerPage, &gPlainTop);
}
BENCHMARK(BM_PlainRowsPageBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
