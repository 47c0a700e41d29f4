// What the choosers share: the hook and the error word, their list of
// entries, listing a folder, folder paths, and the pieces of their
// templates.
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Reads a folder from disk, sorts and filters it, and shows it in a list window that draws itself.
// FolderView::Show joins the parts: it normalizes the path, calls ListFolder and sends the rows to
// the list through WinChooserListFill. ListProc keeps the rows and selection of each list window
// in a map keyed by its handle, from WM_CREATE to WM_NCDESTROY, and reports user actions to the
// parent. ChooserTemplate registers the window classes, so a template is built before its dialog
// is created. The hook and the error word are single values shared by the whole process.
constexpr int32_t kRowHeight = 18, kTextInset = 4, kMarkWidth = 12, kWheelRows = 3;

struct ListRow {
  std::string text;
  uintptr_t data;
};
struct ChooserListState {
  std::vector<ListRow> rows;
  // The row index, -1 while no row is selected.
  int32_t selected = -1;
  int32_t top = 0;  // the first row shown
};

// Indexing the map with an unknown window creates an empty state. References to a state stay valid
// while other lists come and go, until its own window is erased.
std::map<HWND, ChooserListState>& ChooserLists() {
  static std::map<HWND, ChooserListState> lists;
  return lists;
}

// Counts whole rows only, and at least one, so paging and scrolling still move in a list lower
// than one row.
int32_t ChooserVisibleRows(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  return std::max(1, (client.bottom - client.top) / kRowHeight);
}

void ChooserScrollTo(HWND list, ChooserListState& state, int32_t top) {
  // The highest top row that still fills the list: 20 rows with 7 visible give 13, and a list that
  // fits gives 0.
  const int32_t last = std::max(0, int32_t(state.rows.size()) - ChooserVisibleRows(list));
  top = std::clamp(top, 0, last);
  if (top == state.top) return;
  state.top = top;
  InvalidateRect(list, nullptr, false);
}

// Selects a row, keeps it in view and, when it changed and notify is set,
// tells the parent.
void ChooserSelect(HWND list, int32_t row, bool notify) {
  ChooserListState& state = ChooserLists()[list];
  // With no rows the clamp below would have nothing but -1 to give, and the selection is already
  // -1 after a reset.
  if (state.rows.empty()) return;
  row = std::clamp(row, -1, int32_t(state.rows.size()) - 1);
  if (row >= 0) {
    // Scrolls by the least that shows the row: with top 0 and 7 visible rows, row 9 moves top to
    // 3. This comes before the test for an unchanged selection, so selecting the same row again
    // brings it back into view.
    if (row < state.top) ChooserScrollTo(list, state, row);
    else if (row >= state.top + ChooserVisibleRows(list)) ChooserScrollTo(list, state, row - ChooserVisibleRows(list) + 1);
  }
  if (row == state.selected) return;
  state.selected = row;
  InvalidateRect(list, nullptr, false);
  // The parent is told last, when the state is complete, because its handler may query or refill
  // the list.
  if (notify) WinControlNotify(list, LBN_SELCHANGE);
}

int32_t ChooserRowAt(HWND list, LPARAM point) {
  const ChooserListState& state = ChooserLists()[list];
  // The point is in client pixels: with top 5, y 40 falls in the third row shown, 5 + 40 / 18 = 7.
  // A point below the last row gives -1.
  const int32_t row = state.top + GET_Y_LPARAM(point) / kRowHeight;
  return row >= 0 && row < int32_t(state.rows.size()) ? row : -1;
}

// The next row after the selection whose text begins with the character.
int32_t RowByLetter(const ChooserListState& state, uint32_t character) {
  const int32_t count = int32_t(state.rows.size());
  for (int32_t step = 1; step <= count; ++step) {
    // Starts after the selection and wraps round, trying the selected row itself last. Adding
    // count keeps the sum from going negative when nothing is selected: -1 + 1 + count gives row
    // 0. An empty list never enters the loop, so there is no division by zero.
    const int32_t row = (state.selected + step + count) % count;
    const std::string& text = state.rows[size_t(row)].text;
    // The cast to uint8_t keeps UTF-8 bytes above 127 from reaching tolower as negative values.
    // Only the first byte of the text is compared.
    if (!text.empty() && std::tolower(uint8_t(text[0])) == std::tolower(int(character))) return row;
  }
  return -1;
}

void ChooserListKey(HWND list, int32_t key) {
  ChooserListState& state = ChooserLists()[list];
  const int32_t page = ChooserVisibleRows(list);
  switch (key) {
    // The lower bound of 0 matters because -1 would clear the selection; moving past the end is
    // left to the clamp in ChooserSelect.
    case VK_UP: ChooserSelect(list, std::max(0, state.selected - 1), true); break;
    case VK_DOWN: ChooserSelect(list, state.selected + 1, true); break;
    case VK_HOME: ChooserSelect(list, 0, true); break;
    case VK_END: ChooserSelect(list, int32_t(state.rows.size()) - 1, true); break;
    case VK_PRIOR: ChooserSelect(list, std::max(0, state.selected - page), true); break;
    case VK_NEXT: ChooserSelect(list, state.selected + page, true); break;
    case VK_BACK: WinControlNotify(list, kChooserListBack); break;
    case VK_RETURN:
      if (state.selected >= 0) WinControlNotify(list, LBN_DBLCLK);
      break;
    default: break;
  }
}

void PaintChooserList(HWND list) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(list, &paint);
  RECT client;
  GetClientRect(list, &client);
  WinControlBox(dc, client, kControlField, true);
  const ChooserListState& state = ChooserLists()[list];
  SetBkMode(dc, TRANSPARENT);
  // One past the last row to draw; a row that would fit only in part is left out.
  const int32_t shown = std::min(int32_t(state.rows.size()), state.top + ChooserVisibleRows(list));
  for (int32_t row = state.top; row < shown; ++row) {
    const ListRow& entry = state.rows[size_t(row)];
    const int32_t y = (row - state.top) * kRowHeight;
    // The band stays one pixel inside the left and right edges, so the selection does not cover
    // the field's frame.
    const RECT band{client.left + 1, y + 1, client.right - 1, y + kRowHeight};
    const bool selected = row == state.selected;
    if (selected) WinControlBox(dc, band, kControlSelection, false);
    int32_t left = band.left + kTextInset;
    if (entry.data & kChooserEntryFolder) {
      // The mark is 10 pixels wide and 9 high, and moves the text 14 pixels to the right.
      const RECT mark{left, y + 5, left + kMarkWidth - 2, y + kRowHeight - 4};
      WinControlBox(dc, mark, RGB(0xE0, 0xB8, 0x50), true);
      left += kMarkWidth + 2;
    }
    RECT text{left, band.top, band.right - kTextInset, band.bottom};
    SetTextColor(dc, selected ? kControlField : kControlText);
    // DT_NOPREFIX shows an '&' in a file name as it is instead of underlining the next letter.
    DrawText(dc, entry.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  EndPaint(list, &paint);
}

LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ChooserLists()[list] = ChooserListState{}; return 0;
    // Drops the state, then goes on to DefWindowProc like other unhandled messages.
    case WM_NCDESTROY: ChooserLists().erase(list); break;
    // Claims the erase as done, since painting starts with a box over the whole client area;
    // erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintChooserList(list); return 0;
    case WM_GETDLGCODE:
      // Enter on a selected row opens it, as a double click does; with no
      // row selected it is the dialog's.
      if (wParam == VK_RETURN && ChooserLists()[list].selected >= 0) return DLGC_WANTMESSAGE;
      // Asks the dialog for arrows and characters, which it would otherwise use to move the focus
      // and to find mnemonics.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(list, nullptr, false); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != list) SetFocus(list);
      const int32_t row = ChooserRowAt(list, lParam);
      // A click below the rows takes the focus but keeps the selection.
      if (row < 0) return 0;
      ChooserSelect(list, row, true);
      if (message == WM_LBUTTONDBLCLK) WinControlNotify(list, LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      ChooserListState& state = ChooserLists()[list];
      // The high word is signed: a delta of 120 scrolls up 3 rows, -240 down 6. The selection
      // stays where it is, even out of view.
      const auto delta = int16_t(HIWORD(wParam));
      ChooserScrollTo(list, state, state.top - delta / WHEEL_DELTA * kWheelRows);
      return 0;
    }
    case WM_KEYDOWN: ChooserListKey(list, int32_t(wParam)); return 0;
    case WM_CHAR: {
      // Leaves out the space and control characters; Enter and Backspace are handled as
      // WM_KEYDOWN.
      const int32_t row = wParam > 0x20 ? RowByLetter(ChooserLists()[list], uint32_t(wParam)) : -1;
      if (row >= 0) ChooserSelect(list, row, true);
      return 0;
    }
    case LB_ADDSTRING: {
      ChooserListState& state = ChooserLists()[list];
      // The text is copied, so the sender's buffer need only last for the call. Rows keep the
      // order they are added in.
      state.rows.push_back({reinterpret_cast<const char*>(lParam), 0});
      InvalidateRect(list, nullptr, false);
      return LRESULT(state.rows.size() - 1);
    }
    case LB_RESETCONTENT: ChooserLists()[list] = ChooserListState{}; InvalidateRect(list, nullptr, false); return 0;
    case LB_GETCOUNT: return LRESULT(ChooserLists()[list].rows.size());
    case LB_GETCURSEL: return ChooserLists()[list].selected;
    case LB_SETCURSEL: {
      // Narrowing to 32 bits turns WPARAM(-1) back into -1, which clears the selection. The parent
      // is not notified of a selection made by message.
      const int32_t row = int32_t(wParam);
      if (row >= int32_t(ChooserLists()[list].rows.size())) return -1;
      ChooserSelect(list, row, false);
      return row;
    }
    default: break;
  }
  // The queries of one row answer -1 (LB_ERR) for a row the list has not.
  if (message == LB_GETTEXT || message == LB_GETTEXTLEN || message == LB_GETITEMDATA ||
      message == LB_SETITEMDATA || message == LB_GETITEMRECT) {
    ChooserListState& state = ChooserLists()[list];
    // The index is unsigned here, so -1 becomes a huge value and is refused too.
    if (wParam >= state.rows.size()) return -1;
    ListRow& row = state.rows[wParam];
    switch (message) {
      // Copies the closing NUL as well, so the buffer must hold LB_GETTEXTLEN + 1 bytes.
      case LB_GETTEXT: std::memcpy(reinterpret_cast<char*>(lParam), row.text.c_str(), row.text.size() + 1); break;
      case LB_GETITEMDATA: return LRESULT(row.data);
      case LB_SETITEMDATA: row.data = uintptr_t(lParam); InvalidateRect(list, nullptr, false); return 0;
      case LB_GETITEMRECT: {
        RECT client;
        GetClientRect(list, &client);
        // Relative to the first row shown, so a row scrolled off the top has a negative y.
        const int32_t y = (int32_t(wParam) - state.top) * kRowHeight;
        *reinterpret_cast<RECT*>(lParam) = {client.left, y, client.right, y + kRowHeight};
        return 0;
      }
      default: break;
    }
    // LB_GETTEXT and LB_GETTEXTLEN both end here, with the length in bytes without the NUL.
    return LRESULT(row.text.size());
  }
  return DefWindowProc(list, message, wParam, lParam);
}

// Also covers the "." and ".." entries that readdir returns.
bool Hidden(const char* name) { return name[0] == '.'; }

// Tries the patterns between semicolons in turn, with leading spaces removed: "*.mid; *.kst" gives
// "*.mid" and "*.kst". An empty list is one empty pattern, which matches nothing.
bool ChooserMatches(const std::string& name, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(start, end - start);
    pattern.erase(0, pattern.find_first_not_of(' '));
    // Tested apart from fnmatch, which would refuse a name without a dot for "*.*".
    if (pattern == "*.*" || pattern == "*") return true;
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
    start = end + 1;
  }
  return false;
}

ChooserHook& ChooserHookSlot() {
  static ChooserHook hook;
  return hook;
}

uint32_t& LastError() {
  static uint32_t error = 0;
  return error;
}

// Folders come first, then names without regard to case. Names that differ only in case are
// ordered by their bytes, so the result does not depend on the order readdir gives.
bool NameOrder(const FolderEntry& a, const FolderEntry& b) {
  if (a.folder != b.folder) return a.folder;
  const int order = strcasecmp(a.name.c_str(), b.name.c_str());
  return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

void WinSetChooserHook(ChooserHook hook) { ChooserHookSlot() = std::move(hook); }

bool WinChooserHookSet() { return bool(ChooserHookSlot()); }

bool WinAnswerChooser(const ChooserRequest& request, ChooserAnswer* answer) {
  // Without a hook nothing is called, and false tells the chooser it has no answer.
  return ChooserHookSlot() && ChooserHookSlot()(request, answer);
}

// Reading does not clear the error; it stays until the next WinSetChooserError.
uint32_t CommDlgExtendedError() { return LastError(); }
void WinSetChooserError(uint32_t error) { LastError() = error; }

void WinChooserListRegister() {
  // The static's initializer runs on the first call only, so building many templates registers the
  // class once.
  static const bool registered = [] {
    WNDCLASS listClass{CS_DBLCLKS, ListProc, 0, 0, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, kChooserListClass};
    return RegisterClass(&listClass) != 0;
  }();
  (void)registered;
}

void WinChooserListFill(HWND list, const std::vector<std::string>& texts, const std::vector<uintptr_t>& data,
                        int32_t selected) {
  // Emptying the list first makes each new row's number equal its index in texts, which
  // LB_SETITEMDATA below relies on. A text without a data value keeps 0.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (size_t index = 0; index < texts.size(); ++index) {
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(texts[index].c_str()));
    if (index < data.size()) SendMessage(list, LB_SETITEMDATA, index, LPARAM(data[index]));
  }
  SendMessage(list, LB_SETCURSEL, WPARAM(selected), 0);
}

std::vector<FolderEntry> ListFolder(const std::string& folder, bool withFolders, const std::string& patterns) {
  std::vector<FolderEntry> entries;
  DIR* stream = opendir(folder.c_str());
  if (stream == nullptr) return entries;
  while (const dirent* entry = readdir(stream)) {
    if (Hidden(entry->d_name)) continue;
    // IsFolder uses stat, which follows links, so a link to a folder is listed as a folder. The
    // patterns apply to files alone.
    const bool folderEntry = IsFolder(folder + "/" + entry->d_name);
    if (folderEntry ? withFolders : ChooserMatches(entry->d_name, patterns)) entries.push_back({entry->d_name, folderEntry});
  }
  closedir(stream);
  std::sort(entries.begin(), entries.end(), NameOrder);
  return entries;
}

void FolderView::Show(HWND dialog, const std::string& path, const std::string& patterns) {
  folder = NormalFolder(path);
  entries = ListFolder(folder, true, patterns);
  std::vector<std::string> names;
  std::vector<uintptr_t> data;
  for (const FolderEntry& entry : entries) {
    names.push_back(entry.name);
    data.push_back(entry.folder ? kChooserEntryFolder : 0);
  }
  // Rows are in the order of entries, which lets Selected use the row number as an index. No row
  // starts out selected.
  WinChooserListFill(GetDlgItem(dialog, kChooserListId), names, data, -1);
  SetDlgItemText(dialog, kChooserPathId, folder.c_str());
}

const FolderEntry* FolderView::Selected(HWND dialog) const {
  const auto row = SendDlgItemMessage(dialog, kChooserListId, LB_GETCURSEL, 0, 0);
  // The pointer is into entries, so the next Show makes it invalid; copy the name before showing
  // another folder.
  return row >= 0 && size_t(row) < entries.size() ? &entries[size_t(row)] : nullptr;
}

std::string FolderView::PathOf(const std::string& name) const { return ResolveTyped(folder, name); }

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Works on the text alone, without asking the disk: "/a/./b/../c/" gives "/a/c". A ".." at the
// root is dropped, and the result begins with '/' even for a relative path.
std::string NormalFolder(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& step : steps) normal += "/" + step;
  return normal.empty() ? "/" : normal;
}

std::string ParentFolder(const std::string& path) {
  const std::string normal = NormalFolder(path);
  const size_t slash = normal.rfind('/');
  // "/a/b" gives "/a"; for "/a" the only slash is at 0, so the result is "/" and not an empty
  // string.
  return slash == 0 || slash == std::string::npos ? "/" : normal.substr(0, slash);
}

std::string ResolveTyped(const std::string& folder, const std::string& typed) {
  // The root is treated as empty so that "/" and "x" give "/x", not "//x". Steps such as ".." in
  // the typed name stay in the result.
  return !typed.empty() && typed[0] == '/' ? typed : (folder == "/" ? "" : folder) + "/" + typed;
}

std::string CurrentFolder() {
  char path[kMaxNativePath];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string("/");
}

DialogItemRecord ChooserItem(const char* className, const std::string& text, int32_t id, uint32_t style,
                             int32_t x, int32_t y, int32_t width, int32_t height) {
  // The record holds edges, not a size, so width and height are added to the corner.
  return {className, text, id, WS_CHILD | WS_VISIBLE | style, {x, y, x + width, y + height}};
}

DialogRecord ChooserTemplate(const std::string& title, int32_t width, int32_t height) {
  WinControlClassesRegister();
  WinChooserListRegister();
  return {0, title, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE,
          {0, 0, width, height}, {}};
}

// Reads the template's rect, so its size must be final by now. In a 300 by 200 template OK is at
// 134, 167 and Cancel at 215, 167, ending 10 pixels from the right and bottom.
void AddOkCancel(DialogRecord* dialogTemplate) {
  constexpr int32_t kWidth = 75, kHeight = 23, kGap = 6, kMargin = 10;
  const RECT& area = dialogTemplate->rect;
  const int32_t top = area.bottom - area.top - kMargin - kHeight;
  const int32_t left = area.right - area.left - kMargin - 2 * kWidth - kGap;
  dialogTemplate->items.push_back(
      ChooserItem(WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, left, top, kWidth, kHeight));
  dialogTemplate->items.push_back(
      ChooserItem(WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, left + kWidth + kGap, top, kWidth, kHeight));
}
