// The "ListBox" class: rows of strings, each with a pointer-sized datum,
// kept in order of insertion or, with LBS_SORT, alphabetically without
// regard to case. One row is selected, or with LBS_MULTIPLESEL and
// LBS_EXTENDEDSEL any number; the caret is the row the keys move. Rows
// that do not fit scroll with a scroll bar of its own (WS_VSCROLL), the
// keys and the wheel. A list box created with LBS_COMBOBOX is the list a
// combo box drops down: it takes the mouse while shown and hands the
// user's choice to its combo box instead of telling a parent.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/controls_internal.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Row height is the text height plus kRowPadding. The inset shifts text right inside its row but
// does not narrow the selection band, which is filled before the inset is applied.
constexpr int32_t kRowPadding = 2, kListTextInset = 3, kListWheelRows = 3;

// The selected flag counts for lists with LBS_MULTIPLESEL or LBS_EXTENDEDSEL; other lists keep
// their one selection as an index in ListBoxState, and IsSelected chooses between the two.
struct Row {
  std::string text;
  uintptr_t data = 0;
  bool selected = false;
};

// Indexes here refer to positions in rows, so inserting and deleting have to shift them. A
// selected of -1 means no row, while caret and top stay at 0 in an empty list. The anchor is the
// fixed end of a range picked with Shift. A combo other than 0 switches the mouse handling to that
// of a dropped list and silences the parent notifications.
struct ListBoxState {
  std::vector<Row> rows;
  int32_t selected = -1;  // the selection of a single-selection list
  int32_t caret = 0, anchor = 0;
  int32_t top = 0;  // the first row shown
  HWND bar = 0;     // the scroll bar, with WS_VSCROLL
  HWND combo = 0;   // the combo box whose list this is
  bool tracking = false;
};

// Looking a window up with [] makes an empty state if it has none. References into a std::map stay
// valid while other lists come and go, so the functions here hold one across calls; a list's own
// entry ends at WM_NCDESTROY.
std::map<HWND, ListBoxState>& ListBoxes() {
  static std::map<HWND, ListBoxState> lists;
  return lists;
}

bool Multiple(HWND list) { return (WinControlStyle(list) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int32_t Count(HWND list) { return int32_t(ListBoxes()[list].rows.size()); }

// WPARAM is unsigned, so a -1 from the caller becomes a huge index and fails this single
// comparison.
bool Valid(HWND list, WPARAM index) { return index < ListBoxes()[list].rows.size(); }

int32_t ListBoxRowHeight(HWND list) { return WinControlTextHeight(list) + kRowPadding; }

int32_t ListBoxVisibleRows(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  // The 2 is the one-pixel frame at top and bottom. Only whole rows count: a client height of 100
  // with rows of 16 gives 98 / 16 = 6. The floor of 1 keeps paging and ShowRow working in a window
  // too low for one row.
  return std::max(1, (client.bottom - 2) / ListBoxRowHeight(list));
}

// The bar's own visibility: a combo box's list is hidden while closed.
bool BarShown(HWND list) {
  const HWND bar = ListBoxes()[list].bar;
  return bar != 0 && (GetWindowLongPtr(bar, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The width the rows take: the client less the scroll bar when it shows.
int32_t RowsWidth(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  return BarShown(list) ? client.right - GetSystemMetrics(SM_CXVSCROLL) : client.right;
}

RECT ListBoxRowRect(HWND list, int32_t index) {
  // Rows are placed relative to the first one shown, below the frame's pixel. With top 5 and a
  // height of 16, row 7 starts at 1 + 2 * 16 = 33; a row scrolled off above gets a negative top.
  const int32_t height = ListBoxRowHeight(list), top = 1 + (index - ListBoxes()[list].top) * height;
  return RECT{1, top, RowsWidth(list) - 1, top + height};
}

// The largest top that still fills the view: 10 rows with 6 visible give 4, and a list that fits
// gives 0.
int32_t MaxTop(HWND list) { return std::max(0, Count(list) - ListBoxVisibleRows(list)); }

// Must follow whatever alters the row count, the size or the top, since the bar holds its own copy
// of the range and position.
void UpdateListBoxBar(HWND list) {
  const ListBoxState& state = ListBoxes()[list];
  if (state.bar == 0) return;
  const int32_t visible = ListBoxVisibleRows(list);
  const bool needed = Count(list) > visible;
  // SW_SHOWNA shows the bar without activating it. Comparing first avoids a ShowWindow call when
  // nothing changes.
  if (needed != BarShown(list)) ShowWindow(state.bar, needed ? SW_SHOWNA : SW_HIDE);
  // The range is of row indexes and the page is the visible rows. By the usual SCROLLINFO rule the
  // last position is max - page + 1, which agrees with MaxTop: 10 rows with 6 visible give 9 - 6 +
  // 1 = 4.
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, std::max(0, Count(list) - 1), UINT(visible), state.top, 0};
  SetScrollInfo(state.bar, SB_CTL, &info, true);
}

void SetTop(HWND list, int32_t top) {
  ListBoxState& state = ListBoxes()[list];
  // The clamp is done here so that the wheel, the scroll codes and LB_SETTOPINDEX can pass a top
  // outside the range.
  top = std::max(0, std::min(MaxTop(list), top));
  if (top != state.top) {
    state.top = top;
    InvalidateRect(list, nullptr, false);
  }
  // Done even when the top stays, because a resize may have changed the page size alone.
  UpdateListBoxBar(list);
}

// Scrolls as little as brings the row fully into view. With top 2 and 6 visible rows, row 9 moves
// the top to 9 - 6 + 1 = 4, and row 1 moves it to 1. At most one of the tests holds, as at least
// one row counts as visible.
void ShowRow(HWND list, int32_t index) {
  const int32_t top = ListBoxes()[list].top, visible = ListBoxVisibleRows(list);
  if (index < top) SetTop(list, index);
  if (index >= top + visible) SetTop(list, index - visible + 1);
}

// The bar sits at the right edge of the client area.
void PlaceListBoxBar(HWND list) {
  const HWND bar = ListBoxes()[list].bar;
  if (bar == 0) return;
  RECT client;
  GetClientRect(list, &client);
  const int32_t width = GetSystemMetrics(SM_CXVSCROLL);
  MoveWindow(bar, client.right - width, 0, width, client.bottom, true);
  UpdateListBoxBar(list);
}

void NotifyListBox(HWND list, uint16_t code) {
  const ListBoxState& state = ListBoxes()[list];
  // A combo box's list reports through WinComboListDone instead.
  if (state.combo != 0) return;
  if ((WinControlStyle(list) & LBS_NOTIFY) != 0) WinControlNotify(list, code);
}

void Changed(HWND list) {
  InvalidateRect(list, nullptr, false);
  UpdateListBoxBar(list);
}

// A negative position is a code: -2 finds the sorted place, any other appends. A position equal to
// the count also appends, and a larger one is refused. Null text makes an empty row.
LRESULT InsertListBoxItem(HWND list, int64_t at, const char* text) {
  ListBoxState& state = ListBoxes()[list];
  Row row{text != nullptr ? text : "", 0, false};
  size_t index = at < 0 ? state.rows.size() : size_t(at);
  if (index > state.rows.size()) return LB_ERR;
  if (at == -2) {  // sorted
    // The walk passes rows that compare equal, so duplicates keep the order in which they were
    // added. It stops at the first greater row and so relies on the rows already being in order.
    index = 0;
    while (index < state.rows.size() && strcasecmp(state.rows[index].text.c_str(), row.text.c_str()) <= 0) ++index;
  }
  state.rows.insert(state.rows.begin() + ptrdiff_t(index), row);
  const auto inserted = int32_t(index);
  // Keeps the selection on the same string: with row 3 selected, an insertion at 3 makes it 4. No
  // selection (-1) is below any insertion point and stays.
  if (state.selected >= inserted) ++state.selected;
  if (state.caret > inserted) ++state.caret;
  Changed(list);
  return inserted;
}

LRESULT DeleteListBoxItem(HWND list, WPARAM index) {
  if (!Valid(list, index)) return LB_ERR;
  ListBoxState& state = ListBoxes()[list];
  const auto deleted = int32_t(index);
  state.rows.erase(state.rows.begin() + ptrdiff_t(index));
  // Clearing comes before the shift below: the -1 it leaves fails the next test and is not
  // decremented.
  if (state.selected == deleted) state.selected = -1;
  if (state.selected > deleted) --state.selected;
  // The caret follows its row up, then is held inside what remains. Caret 4 becomes 3 when row 2
  // goes; caret 4 on the last of 5 rows becomes 3 when that row goes; an emptied list gives 0.
  state.caret = std::max(0, std::min(state.caret - (state.caret > deleted ? 1 : 0), Count(list) - 1));
  // Fewer rows lower MaxTop, so a list scrolled to its end has to move back.
  state.top = std::min(state.top, MaxTop(list));
  Changed(list);
  return Count(list);
}

// A case-blind search from the row after start, coming round: a row that
// begins with the text, or with exact one that equals it.
LRESULT FindListBoxItem(HWND list, WPARAM start, const char* text, bool exact) {
  const auto& rows = ListBoxes()[list].rows;
  if (text == nullptr || rows.empty()) return LB_ERR;
  const size_t length = std::strlen(text), count = rows.size();
  // A start of -1 arrives as a huge unsigned value and begins at row 0. Otherwise the start row is
  // tried last: with 5 rows and start 3 the order is 4, 0, 1, 2, 3.
  const size_t first = start >= count ? 0 : size_t(start) + 1;
  for (size_t step = 0; step < count; ++step) {
    const std::string& candidate = rows[(first + step) % count].text;
    // The comparison by prefix looks at length characters, so an empty text matches the first row
    // tried.
    const bool match =
        exact ? strcasecmp(candidate.c_str(), text) == 0 : strncasecmp(candidate.c_str(), text, length) == 0;
    if (match) return LRESULT((first + step) % count);
  }
  return LB_ERR;
}

// Moves the single selection; true when it changed.
bool SelectListBoxRow(HWND list, int32_t index) {
  ListBoxState& state = ListBoxes()[list];
  // An index past the end changes nothing, while a negative one goes on to clear the selection and
  // leaves the caret where it was.
  if (index >= Count(list)) return false;
  // Set before the test for no change, so the caret returns to the selected row even when the
  // selection stays.
  if (index >= 0) state.caret = index;
  if (index == state.selected) return false;
  state.selected = index;
  if (index >= 0) ShowRow(list, index);
  InvalidateRect(list, nullptr, false);
  return true;
}

// Repaints only on a real change, which lets callers run it over the whole list. It tells no one;
// the notification is left to PickRow.
void SetRowSelected(HWND list, int32_t index, bool selected) {
  ListBoxState& state = ListBoxes()[list];
  if (index < 0 || index >= Count(list) || state.rows[size_t(index)].selected == selected) return;
  state.rows[size_t(index)].selected = selected;
  InvalidateRect(list, nullptr, false);
}

// The index is not checked here, so callers must pass an existing row.
bool IsSelected(HWND list, int32_t index) {
  const ListBoxState& state = ListBoxes()[list];
  return Multiple(list) ? state.rows[size_t(index)].selected : index == state.selected;
}

// The row under a point of the client area, -1 below the last.
int32_t ListBoxRowAt(HWND list, int32_t y) {
  // The 1 taken off y is the frame, and points above the rows count as the first row shown. With
  // top 5 and rows of 16, y 40 gives 5 + 39 / 16 = 7.
  const int32_t index = ListBoxes()[list].top + std::max(0, y - 1) / ListBoxRowHeight(list);
  return index < Count(list) ? index : -1;
}

// What a press or a key does at a row: moves the caret alone, selects the
// row alone, toggles it, or selects from the anchor to it.
enum class Pick { kMove, kOnly, kToggle, kExtend };

// The pick a press (or, with key, a key) makes, as the style and the
// modifiers held say.
Pick PickFor(HWND list, bool key) {
  const uint32_t style = WinControlStyle(list);
  // LBS_MULTIPLESEL is tested first and wins when both styles are set. Its keys move the caret
  // alone; the space bar toggles.
  if ((style & LBS_MULTIPLESEL) != 0) return key ? Pick::kMove : Pick::kToggle;
  if ((style & LBS_EXTENDEDSEL) == 0) return Pick::kOnly;
  // Shift is tested before Control, so holding both extends.
  if (KeyStateDown(VK_SHIFT)) return Pick::kExtend;
  if (KeyStateDown(VK_CONTROL)) return key ? Pick::kMove : Pick::kToggle;
  return Pick::kOnly;
}

// Tells the parent when the selection changed.
void PickRow(HWND list, int32_t index, Pick pick) {
  if (index < 0 || index >= Count(list)) return;
  ListBoxState& state = ListBoxes()[list];
  ShowRow(list, index);
  InvalidateRect(list, nullptr, false);
  if (!Multiple(list)) {
    if (SelectListBoxRow(list, index)) NotifyListBox(list, LBN_SELCHANGE);
    return;
  }
  state.caret = index;
  if (pick == Pick::kMove) return;
  // Extending leaves the anchor in place, so repeated picks with Shift pivot on the same row.
  if (pick != Pick::kExtend) state.anchor = index;
  const int32_t from = std::min(state.anchor, index), to = std::max(state.anchor, index);
  if (pick == Pick::kToggle) {
    SetRowSelected(list, index, !state.rows[size_t(index)].selected);
  } else {
    // Serves both remaining picks. For kOnly the anchor has just become the index, so the range is
    // that one row; for kExtend with anchor 2 and index 5, rows 2 to 5 are selected and the others
    // cleared.
    for (int32_t row = 0; row < Count(list); ++row) SetRowSelected(list, row, row >= from && row <= to);
  }
  // Sent after the caret, anchor and flags are set, so a parent that queries the list from its
  // handler reads the new selection.
  NotifyListBox(list, LBN_SELCHANGE);
}

void PressListBox(HWND list, LPARAM lParam, bool twice) {
  ListBoxState& state = ListBoxes()[list];
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (state.combo != 0) {
    RECT client;
    GetClientRect(list, &client);
    // With the mouse captured, presses elsewhere arrive here too, with coordinates that may be
    // negative or beyond the client area.
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) {
      WinComboListDone(state.combo, false);  // a press outside the dropped list closes it
      return;
    }
    if (x >= RowsWidth(list)) {
      // The list holds the mouse while shown: its scroll bar gets the press.
      ReleaseCapture();
      // The point is in the list's coordinates and the bar expects its own, so it is mapped before
      // being sent on.
      POINT at{x, y};
      MapWindowPoints(list, state.bar, &at, 1);
      SendMessage(state.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
      return;
    }
    // The press only moves the selection; the choice is handed over when the button is released,
    // in Lift.
    SelectListBoxRow(list, ListBoxRowAt(list, y));
    return;
  }
  if (GetFocus() != list) SetFocus(list);
  if (x >= RowsWidth(list)) return;
  const int32_t index = ListBoxRowAt(list, y);
  if (index < 0) return;
  // Capture keeps the moves and the release coming when the pointer leaves the list. Tracking
  // lasts until Lift or until the capture is lost.
  SetCapture(list);
  state.tracking = true;
  PickRow(list, index, PickFor(list, false));
  // The second press picks the row first, so LBN_DBLCLK follows any LBN_SELCHANGE.
  if (twice) NotifyListBox(list, LBN_DBLCLK);
}

void TrackListBoxMouse(HWND list, LPARAM lParam) {
  ListBoxState& state = ListBoxes()[list];
  const int32_t y = GET_Y_LPARAM(lParam);
  if (state.combo != 0) {
    // The row under the pointer shows selected while the list is down.
    if (GET_X_LPARAM(lParam) >= 0 && GET_X_LPARAM(lParam) < RowsWidth(list) && y >= 0 && ListBoxRowAt(list, y) >= 0)
      SelectListBoxRow(list, ListBoxRowAt(list, y));
    return;
  }
  if (!state.tracking || Multiple(list)) return;
  // Held above the rows it takes the first shown, below them the last.
  int32_t index = ListBoxRowAt(list, std::max(0, y));
  // The row is -1 only past the last row of the whole list. A pointer below the window over rows
  // still hidden gets such a row, and selecting it scrolls it in: with top 0, 6 visible of 20 and
  // rows of 16, y 120 selects row 7 and moves the top to 2. An empty list leaves -1, which the
  // next test rejects.
  if (index < 0) index = Count(list) - 1;
  if (index >= 0 && SelectListBoxRow(list, index)) NotifyListBox(list, LBN_SELCHANGE);
}

void Lift(HWND list, LPARAM lParam) {
  ListBoxState& state = ListBoxes()[list];
  if (state.combo != 0) {
    RECT client;
    GetClientRect(list, &client);
    const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // Only a release over a row accepts. One over the scroll bar, below the last row or outside
    // leaves the list open.
    if (x >= 0 && x < RowsWidth(list) && y >= 0 && y < client.bottom && ListBoxRowAt(list, y) >= 0)
      WinComboListDone(state.combo, true);
    return;
  }
  state.tracking = false;
  if (GetCapture() == list) ReleaseCapture();
}

void ListBoxKey(HWND list, int32_t key) {
  const ListBoxState& state = ListBoxes()[list];
  if (Count(list) == 0) return;
  // A single selection moves from the selected row and other lists from the caret. The page is one
  // row less than the view, so a row stays in sight as a landmark: 6 visible rows move by 5.
  const int32_t from = Multiple(list) ? state.caret : std::max(0, state.selected), page = ListBoxVisibleRows(list) - 1;
  int32_t to = from;
  switch (key) {
    case VK_UP: to = from - 1; break;
    // With nothing selected, from is 0 although no row is taken, so Down goes to row 0 instead of
    // skipping it.
    case VK_DOWN: to = state.selected < 0 && !Multiple(list) ? 0 : from + 1; break;
    case VK_PRIOR: to = from - std::max(1, page); break;
    case VK_NEXT: to = from + std::max(1, page); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(list) - 1; break;
    case VK_SPACE:
      if (Multiple(list)) PickRow(list, from, Pick::kToggle);
      return;
    default: return;
  }
  // The target is clamped, so Page Down near the end lands on the last row. In a single-selection
  // list a key that leads to the same row sends nothing.
  PickRow(list, std::max(0, std::min(Count(list) - 1, to)), PickFor(list, true));
}

// Typing a character goes to the next row that begins with it.
void ListBoxCharacter(HWND list, uint32_t character) {
  // Takes printable ASCII only, so the characters of Enter, Backspace and Escape start no search.
  if (character < 0x20 || character >= 0x7F || Count(list) == 0) return;
  const char text[2] = {char(character), '\0'};
  const ListBoxState& state = ListBoxes()[list];
  // The search starts after the current row, so repeating a letter steps through the rows that
  // begin with it and comes round. No selection (-1) starts at the first row.
  const LRESULT found = FindListBoxItem(list, WPARAM(Multiple(list) ? state.caret : state.selected), text, false);
  if (found != LB_ERR) PickRow(list, int32_t(found), PickFor(list, true));
}

void Scroll(HWND list, uint16_t code, int32_t thumb) {
  const int32_t top = ListBoxes()[list].top, page = ListBoxVisibleRows(list);
  switch (code) {
    case SB_LINEUP: SetTop(list, top - 1); break;
    case SB_LINEDOWN: SetTop(list, top + 1); break;
    case SB_PAGEUP: SetTop(list, top - page); break;
    case SB_PAGEDOWN: SetTop(list, top + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(list, thumb); break;
    case SB_TOP: SetTop(list, 0); break;
    case SB_BOTTOM: SetTop(list, MaxTop(list)); break;
    case SB_ENDSCROLL: {
      const HWND combo = ListBoxes()[list].combo;
      // Pressing the bar released the list's capture in PressListBox. The visibility test keeps a
      // list that has since closed from grabbing the mouse.
      if (combo != 0 && IsWindowVisible(list)) SetCapture(list);  // the dropped list takes the mouse back
      break;
    }
    default: break;
  }
}

// A row of an owner-drawn list, which its parent draws (its text kept
// for the messages that read it).
void DrawRowByParent(HWND list, HDC dc, int32_t index, const RECT& row, bool selected) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = UINT(GetWindowLongPtr(list, GWLP_ID));
  item.itemID = UINT(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (selected ? ODS_SELECTED : 0) | (IsWindowEnabled(list) ? 0 : ODS_DISABLED);
  item.hwndItem = list;
  item.hDC = dc;
  item.rcItem = row;
  // The datum stored with LB_SETITEMDATA, by which the parent can tell what the row stands for.
  item.itemData = ListBoxes()[list].rows[size_t(index)].data;
  // The item lives on this stack frame; SendMessage returns after the parent has handled it, so
  // the pointer holds for the drawing but must not be kept.
  if (const HWND parent = GetParent(list)) SendMessage(parent, WM_DRAWITEM, WPARAM(item.CtlID), LPARAM(&item));
}

void PaintListBox(HWND list) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(list, &paint);
  WinControlSelectFont(dc, list);
  RECT client;
  GetClientRect(list, &client);
  // Fills the whole client area before the rows, which is why WM_ERASEBKGND has nothing to do and
  // invalidations ask for no erase.
  WinControlBox(dc, client, kControlField, true);
  const ListBoxState& state = ListBoxes()[list];
  // One row more than fits is drawn to show the partly visible one at the bottom. At height 100
  // with rows of 16, six rows end at 97 and the seventh is cut to end at 99, clear of the frame.
  const int32_t last = std::min(Count(list), state.top + ListBoxVisibleRows(list) + 1);
  SetBkMode(dc, TRANSPARENT);
  for (int32_t index = state.top; index < last; ++index) {
    RECT row = ListBoxRowRect(list, index);
    row.bottom = std::min(row.bottom, client.bottom - 1);
    const bool selected = IsSelected(list, index);
    if ((WinControlStyle(list) & LBS_OWNERDRAWFIXED) != 0) {
      DrawRowByParent(list, dc, index, row, selected);
      continue;
    }
    if (selected) WinControlBox(dc, row, kControlSelection, false);
    SetTextColor(dc, selected ? kControlField : IsWindowEnabled(list) ? kControlText : kControlPressed);
    row.left += kListTextInset;
    DrawText(dc, state.rows[size_t(index)].text.c_str(), -1, &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  EndPaint(list, &paint);
}

LRESULT ListBoxCopyText(HWND list, WPARAM index, char* out) {
  if (!Valid(list, index)) return LB_ERR;
  const std::string& text = ListBoxes()[list].rows[index].text;
  // Copies the terminator too, so the buffer needs one byte more than LB_GETTEXTLEN reports. The
  // returned length leaves it out, and a null buffer just gets the length.
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return LRESULT(text.size());
}

LRESULT SetSel(HWND list, bool selected, LPARAM index) {
  if (!Multiple(list)) return LB_ERR;
  // An index of -1 sets or clears all the rows and leaves the caret alone. Other negative values
  // turn huge as WPARAM and are refused below.
  if (index == -1) {
    for (int32_t row = 0; row < Count(list); ++row) SetRowSelected(list, row, selected);
    return LB_OKAY;
  }
  if (!Valid(list, WPARAM(index))) return LB_ERR;
  SetRowSelected(list, int32_t(index), selected);
  ListBoxes()[list].caret = int32_t(index);
  return LB_OKAY;
}

// Answers both LB_GETSELCOUNT and LB_GETSELITEMS. Without a buffer it counts all the selected
// rows; with one it writes their indexes in ascending order and returns how many were written.
// With 5 selected and room for 3 the results are 5 and 3.
LRESULT SelectedRows(HWND list, WPARAM capacity, int32_t* out) {
  if (!Multiple(list)) return LB_ERR;
  LRESULT found = 0;
  const ListBoxState& state = ListBoxes()[list];
  for (size_t row = 0; row < state.rows.size(); ++row) {
    if (!state.rows[row].selected) continue;
    if (out != nullptr && WPARAM(found) < capacity) out[found] = int32_t(row);
    ++found;
  }
  return out != nullptr ? std::min<LRESULT>(found, LRESULT(capacity)) : found;
}

void CreateListBox(HWND list, const CREATESTRUCT& create) {
  ListBoxState state;
  // With LBS_COMBOBOX the creation parameter is the combo box's handle itself, not a pointer to
  // data.
  if ((create.style & LBS_COMBOBOX) != 0) state.combo = HWND(uintptr_t(create.lpCreateParams));
  ListBoxes()[list] = state;
  if ((create.style & WS_VSCROLL) == 0) return;
  // Created without WS_VISIBLE and at a token size; PlaceListBoxBar then gives it its place and
  // shows it once the rows overflow.
  ListBoxes()[list].bar = CreateWindowEx(0, WC_SCROLLBAR, nullptr, WS_CHILD | SBS_VERT, 0, 0, 1, 1, list, 0, 0, nullptr);
  PlaceListBoxBar(list);
}

}  // namespace

// Cases that return have dealt with the message; those that break go on to DefWindowProc. Messages
// from the program that change the selection send no LBN_SELCHANGE, which comes from the user's
// mouse and keys.
LRESULT WinListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: CreateListBox(list, *reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
    case WM_NCDESTROY: ListBoxes().erase(list); break;
    case WM_SIZE:
      PlaceListBoxBar(list);
      // A taller window shows more rows and lowers MaxTop, so the present top is passed again to
      // be clamped.
      SetTop(list, ListBoxes()[list].top);
      return 0;
    case WM_SETFONT: return WinControlSetFont(list, wParam, lParam);
    case WM_GETFONT: return LRESULT(WinControlFont(list));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintListBox(list); return 0;
    case WM_MOUSEACTIVATE:
      // Keeps a click in the dropped list from activating it.
      if (ListBoxes()[list].combo != 0) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PressListBox(list, lParam, message == WM_LBUTTONDBLCLK); return 0;
    case WM_MOUSEMOVE: TrackListBoxMouse(list, lParam); return 0;
    case WM_LBUTTONUP: Lift(list, lParam); return 0;
    case WM_CAPTURECHANGED: ListBoxes()[list].tracking = false; return 0;
    case WM_KEYDOWN: ListBoxKey(list, int32_t(wParam)); return 0;
    case WM_CHAR: ListBoxCharacter(list, uint32_t(wParam)); return 0;
    // Turning the wheel away from the user gives a positive amount and lowers the top: one notch
    // of 120 moves 120 * 3 / 120 = 3 rows up.
    case WM_MOUSEWHEEL: SetTop(list, ListBoxes()[list].top - int16_t(HIWORD(wParam)) * kListWheelRows / WHEEL_DELTA); return 0;
    case WM_VSCROLL: Scroll(list, LOWORD(wParam), int16_t(HIWORD(wParam))); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(list, nullptr, false);
      NotifyListBox(list, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case LB_ADDSTRING:
      return InsertListBoxItem(list, (WinControlStyle(list) & LBS_SORT) != 0 ? -2 : -1, reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING:
      // Narrowing to 32 bits lets -1 mean append whether or not the caller widened it to 64 bits.
      // The position is taken as given, even with LBS_SORT.
      return InsertListBoxItem(list, int32_t(wParam) < 0 ? -1 : int64_t(wParam), reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING: return DeleteListBoxItem(list, wParam);
    case LB_RESETCONTENT: {
      ListBoxState& state = ListBoxes()[list];
      ListBoxState empty;
      // The bar and the combo box link belong to the window, not its contents, so they survive the
      // reset; without them the list would lose its scroll bar and its combo box.
      empty.bar = state.bar, empty.combo = state.combo;
      state = empty;
      Changed(list);
      return LB_OKAY;
    }
    case LB_GETCOUNT: return Count(list);
    case LB_SETCURSEL:
      if (Multiple(list)) return LB_ERR;
      // Any index that is not a row, -1 included, clears the selection, and the reply is then
      // LB_ERR.
      SelectListBoxRow(list, Valid(list, wParam) ? int32_t(wParam) : -1);
      return Valid(list, wParam) ? LRESULT(wParam) : LB_ERR;
    case LB_GETCURSEL: return Multiple(list) ? ListBoxes()[list].caret : ListBoxes()[list].selected;
    case LB_SETSEL: return SetSel(list, wParam != 0, lParam);
    case LB_GETSEL: return Valid(list, wParam) ? LRESULT(IsSelected(list, int32_t(wParam))) : LB_ERR;
    case LB_GETSELCOUNT: return SelectedRows(list, 0, nullptr);
    case LB_GETSELITEMS: return SelectedRows(list, wParam, reinterpret_cast<int32_t*>(lParam));
    case LB_GETCARETINDEX: return ListBoxes()[list].caret;
    case LB_GETTEXT: return ListBoxCopyText(list, wParam, reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN: return Valid(list, wParam) ? LRESULT(ListBoxes()[list].rows[wParam].text.size()) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(list, wParam)) return LB_ERR;
      ListBoxes()[list].rows[wParam].data = uintptr_t(lParam);
      return LB_OKAY;
    case LB_GETITEMDATA: return Valid(list, wParam) ? LRESULT(ListBoxes()[list].rows[wParam].data) : LB_ERR;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return FindListBoxItem(list, wParam, reinterpret_cast<const char*>(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      const LRESULT found = FindListBoxItem(list, wParam, reinterpret_cast<const char*>(lParam), false);
      // A multiple-selection list only gets the index found; its flags stay as they are.
      if (found != LB_ERR && !Multiple(list)) SelectListBoxRow(list, int32_t(found));
      return found;
    }
    case LB_GETTOPINDEX: return ListBoxes()[list].top;
    case LB_SETTOPINDEX:
      if (!Valid(list, wParam)) return LB_ERR;
      // The row may not reach the top: with 10 rows and 6 visible, asking for row 8 gives a top of
      // 4.
      SetTop(list, int32_t(wParam));
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return ListBoxRowHeight(list);
    case LB_GETITEMRECT:
      if (!Valid(list, wParam) || lParam == 0) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ListBoxRowRect(list, int32_t(wParam));
      return LB_OKAY;
    default: break;
  }
  return DefWindowProc(list, message, wParam, lParam);
}
