// The jukebox's list of ten thousand songs: sorting by title and searching
// for a word, each beside the least it can cost, a plain std::sort of the
// same titles as std::string and a plain case-blind find over them; and
// redrawing it a page at a time, top to bottom: the owner-data list view of
// the jukebox's eleven columns asking the jukebox for each visible cell's
// text, beside a plain window that draws the same cells' texts, formatted
// beforehand, straight through its device context.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/list_page_scroll.h"
#include "core/pascal_strings.h"
#include "jukebox/jukebox_list.h"
#include "platform/draw/text.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/preference_settings.h"
#include "windows/jukebox_commands.h"

namespace {

// Generated songs are loaded into the jukebox's global list, and its sort, search and drawing are
// timed against plain counterparts fed the same texts. FillJukebox has to run before anything
// reads the list, and ClearJukeboxList empties it again so the next benchmark does not inherit it.
// The two drawing benchmarks open the same kind of parent frame. In one, the list view asks that
// parent for its texts through WM_NOTIFY; in the other, a child window paints from gPlainCells.
// The plain window reads its page from globals, so these must be set before its first paint is
// dispatched.
constexpr int32_t kSongs = 10000;
// Titles in a scrambled order: each index times a prime, wrapped.
constexpr int32_t kScramble = 7919;

// The prime 7919 shares no factor with 10000, so the numbers 0 to 9999 each come up exactly once
// and no two titles are equal. Song 1 gets 07919 and song 2 gets 15838 wrapped to 05838. The zero
// padding makes text order the same as number order.
std::string TitleOf(int32_t i) {
  char text[48];
  std::snprintf(text, sizeof text, "Song %05d of the long night", int((int64_t(i) * kScramble) % kSongs));
  return text;
}

void FillJukebox() {
  ClearJukeboxList();
  // 2020-01-01 as a file time, a day further for each song.
  constexpr uint64_t kFirstDay = 132223104000000000ull;
  // File times count units of 100 ns, so a day is 86,400 s times 10,000,000.
  constexpr uint64_t kDay = 864000000000ull;
  for (int32_t i = 0; i < kSongs; ++i) {
    JukeboxEntry entry = {};
    PascalFromString(TitleOf(i), entry.title);
    PascalFromString("Artist", entry.artist);
    PascalFromString("Album", entry.album);
    entry.minutes = uint8_t(2 + i % 7);
    entry.seconds = uint8_t(i % 60);
    entry.year = 1960 + i % 60;
    const uint64_t when = kFirstDay + uint64_t(i) * kDay;
    // A file time is stored as two 32-bit halves; the cast keeps the low one and the shift by 32
    // gives the high one.
    entry.createdLow = entry.modifiedLow = uint32_t(when);
    entry.createdHigh = entry.modifiedHigh = uint32_t(when >> 32);
    entry.size = 3000000 + i * 97;
    entry.bitRate = 128 + 64 * (i % 4);
    entry.fileType = FourCC("MPG3");
    gJukeboxEntries.push_back(entry);
  }
  BuildJukeboxPlayOrder();
  CommitJukeboxOrder();
  // Shuffle and the first flag are program globals, so they are set here rather than left as an
  // earlier run had them.
  gJukeboxShuffle = false;
  gJukeboxFlags[0] = 0;
}

void BM_JukeboxSortByTitle(benchmark::State& state) {
  FillJukebox();
  for (auto _ : state) {
    gJukeboxSortColumn = kJukeboxColumnTitle;
    SortJukeboxList(false);
    benchmark::DoNotOptimize(gJukeboxOrder.data());
  }
  ClearJukeboxList();
}
BENCHMARK(BM_JukeboxSortByTitle)->Unit(benchmark::kMillisecond);

void BM_PlainSortOfTheTitles(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < kSongs; ++i) titles.push_back(TitleOf(i));
  for (auto _ : state) {
    // Sorting a fresh copy makes every pass start from the scrambled order; the cost of the copy
    // is therefore part of the measured time.
    std::vector<std::string> sorted = titles;
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_PlainSortOfTheTitles)->Unit(benchmark::kMillisecond);

void BM_JukeboxSearch(benchmark::State& state) {
  FillJukebox();
  for (auto _ : state) {
    SearchJukeboxList("night 77");
    benchmark::DoNotOptimize(gJukeboxVisibleCount);
  }
  SearchJukeboxList("");
  ClearJukeboxList();
}
BENCHMARK(BM_JukeboxSearch)->Unit(benchmark::kMillisecond);

void BM_PlainFindInTheTitles(benchmark::State& state) {
  std::vector<std::string> titles;
  for (int32_t i = 0; i < kSongs; ++i) {
    std::string title = TitleOf(i);
    // Upper-casing happens before the timed loop, which then pays only for the finds. The lambda
    // takes an unsigned char because toupper is undefined for negative values.
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    titles.push_back(title);
  }
  for (auto _ : state) {
    int32_t found = 0;
    // The second find runs only when the first succeeds, which it does for every title here. "77"
    // then picks 280 of the 10,000, such as 07700 and 00077.
    for (const std::string& title : titles)
      found += title.find("NIGHT") != std::string::npos && title.find("77") != std::string::npos;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainFindInTheTitles)->Unit(benchmark::kMillisecond);

// The jukebox's columns at their default widths, in a window of this size.
constexpr int32_t kJukeboxColumns = 11;
// The widths add up to 717, so all eleven columns fit in the 720 pixels of kListWidth. The list
// view and the baseline both use them, which keeps their cells the same size.
constexpr int32_t kJukeboxColumnWidths[kJukeboxColumns] = {28, 117, 120, 36, 120, 54, 54, 54, 54, 40, 40};
constexpr int32_t kListWidth = 720, kListHeight = 600;
constexpr const char* kJukeboxParentClass = "KestelJukeboxBenchParent";
constexpr const char* kJukeboxPlainClass = "KestelJukeboxBenchRows";

LRESULT JukeboxParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFO) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
    // The text is copied into the buffer the list supplies, cut to cchTextMax with its terminator,
    // so nothing depends on how long the returned string lives.
    std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s",
                  GetJukeboxCellText(info->item.iItem, info->item.iSubItem).c_str());
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The baseline's cells, formatted once before it runs, and the page it
// draws.
std::vector<std::string> gPlainCells;
// The row height starts at 1 and is replaced by the measured one before the baseline's first page
// is painted.
int32_t gPlainTopRow = 0, gPlainRowPixels = 1, gPlainRowsPerPage = 0;

// Draws one page from gPlainTopRow. gPlainCells must already hold kSongs times kJukeboxColumns
// texts, because the index is not checked.
LRESULT JukeboxPlainRowsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginRowsPaint(window, &paint, kListWidth, kListHeight);
  // The <= adds the row cut off by the bottom edge: with rows of 16 pixels, 37 fit whole and row
  // 37 covers 592 to 608 of the 600. The second test stops at the last song.
  for (int32_t row = 0; row <= gPlainRowsPerPage && gPlainTopRow + row < kSongs; ++row) {
    int32_t left = 0;
    for (int32_t column = 0; column < kJukeboxColumns; ++column) {
      const RECT cell{left + 4, row * gPlainRowPixels, left + kJukeboxColumnWidths[column] - 4,
                      (row + 1) * gPlainRowPixels};
      // Cells lie row by row, eleven to a song: song 3, column 2 is at 3 * 11 + 2 = 35.
      const std::string& text = gPlainCells[size_t(gPlainTopRow + row) * kJukeboxColumns + size_t(column)];
      // DT_NOPREFIX draws an ampersand as itself. Without DT_CALCRECT the rectangle is only read,
      // so casting away its const is harmless.
      DrawText(dc, text.c_str(), int32_t(text.size()), const_cast<RECT*>(&cell),
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      left += kJukeboxColumnWidths[column];
    }
  }
  EndPaint(window, &paint);
  return 0;
}

// The static initializer registers both classes once per process, since registering a name again
// would fail and the library may call a benchmark function several times.
HWND MakeJukeboxBenchFrame(const char* title) {
  static const bool registered = [] {
    const WNDCLASS parent{0, JukeboxParentProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr,
                          kJukeboxParentClass};
    const WNDCLASS plain{0, JukeboxPlainRowsProc, 0, 0, 0, 0, 0, 0, nullptr, kJukeboxPlainClass};
    return RegisterClass(&parent) != 0 && RegisterClass(&plain) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, kJukeboxParentClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, kListWidth + 40,
                        kListHeight + 60, 0, 0, 0, nullptr);
}

// Destroying the frame also destroys its child. Draining and compositing afterwards keep leftover
// messages and the old picture out of the next benchmark's timing.
void CloseJukeboxBenchFrame(HWND frame) {
  DestroyWindow(frame);
  DrainListBenchMessages();
  WinDesktopCompose();
}

void BM_JukeboxListPageRedraw(benchmark::State& state) {
  FillJukebox();
  const HWND frame = MakeJukeboxBenchFrame("Jukebox");
  const HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                   kListWidth, kListHeight, frame, 1, 0, nullptr);
  for (int32_t i = 0; i < kJukeboxColumns; ++i) {
    LVCOLUMN column{LVCF_WIDTH | LVCF_TEXT, 0, kJukeboxColumnWidths[i], const_cast<char*>("Column"), 0, 0, 0, 0};
    SendMessage(list, LVM_INSERTCOLUMN, WPARAM(i), LPARAM(&column));
  }
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // An owner-data list stores no rows, only this count; it asks the parent for the texts as it
  // paints.
  SendMessage(list, LVM_SETITEMCOUNT, WPARAM(gJukeboxVisibleCount), 0);
  ScrollListViewPageByPage(state, list, kSongs);
  // The frame closes before the jukebox is cleared, because a paint of the list still reads the
  // songs.
  CloseJukeboxBenchFrame(frame);
  ClearJukeboxList();
}
BENCHMARK(BM_JukeboxListPageRedraw)->Unit(benchmark::kMicrosecond);

// Formats all 110,000 cells before timing, so the loop measures drawing alone. The strings are the
// vector's own, which lets the jukebox be cleared before the window opens.
void BM_PlainRowsOfTheSameCells(benchmark::State& state) {
  FillJukebox();
  gPlainCells.clear();
  for (int32_t position = 0; position < kSongs; ++position) {
    for (int32_t column = 0; column < kJukeboxColumns; ++column)
      gPlainCells.push_back(GetJukeboxCellText(position, column));
  }
  ClearJukeboxList();
  const HWND frame = MakeJukeboxBenchFrame("Rows");
  const HWND rows = CreateWindowEx(0, kJukeboxPlainClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kListWidth, kListHeight,
                                   frame, 1, 0, nullptr);
  gPlainRowPixels = DefaultFontRowHeight(rows);
  // Rounds down to whole rows; the paint procedure adds the partial one itself.
  gPlainRowsPerPage = kListHeight / gPlainRowPixels;
  RepaintRowsPageByPage(state, rows, kSongs, gPlainRowsPerPage, &gPlainTopRow);
  CloseJukeboxBenchFrame(frame);
  gPlainCells.clear();
}
BENCHMARK(BM_PlainRowsOfTheSameCells)->Unit(benchmark::kMicrosecond);

}  // namespace
