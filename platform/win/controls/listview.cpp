// The "SysListView32" class. The selection is kept as runs of items, so
// that selecting every row of a long list, or a count set by a hostile
// caller, costs no memory per item. The parent may do anything while it
// answers a notification, the list's destruction included, so the state
// is looked up again after every one.
#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/controls/listview.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kCellInset = 4;       // a cell's text from its edges
constexpr int32_t kImageGap = 2;        // around a small image
constexpr int32_t kHeaderPadding = 6;   // the header row over its text's height
constexpr int32_t kTextCapacity = 260;  // the buffer a cell's text is asked into
constexpr int32_t kSortArrowWidth = 7, kSortArrowHeight = 4;  // the header's sort arrow
constexpr UINT kBothStates = LVIS_SELECTED | LVIS_FOCUSED;

// Disjoint, non-adjacent runs of items, first to last.
class ItemRuns {
 public:
  // upper_bound gives the first run that starts after item, so the run before it is the one run
  // that could hold item; it does when its last item reaches that far. With runs 2-4 and 8-9, item
  // 6 finds 2-4, whose end 4 falls short.
  bool Contains(int32_t item) const {
    auto it = runs_.upper_bound(item);
    return it != runs_.begin() && std::prev(it)->second >= item;
  }
  bool Empty() const { return runs_.empty(); }
  // Whether every item from first to last is in one run.
  bool Covers(int32_t first, int32_t last) const {
    // One run is enough to test because Add joins runs that touch: a range covered by two
    // neighbouring runs cannot occur. ChangeAll relies on this to tell whether all items are
    // already selected.
    auto it = runs_.upper_bound(first);
    return it != runs_.begin() && std::prev(it)->second >= last;
  }
  void Clear() { runs_.clear(); }

  // Joins the new range with the runs it overlaps or touches. With 2-4 and 8-9, adding 5-7 first
  // absorbs 2-4 (4 + 1 reaches 5), then 8-9 (8 is at most 7 + 1), and leaves the one run 2-9. The
  // range must not be empty: first at most last.
  void Add(int32_t first, int32_t last) {
    auto it = runs_.upper_bound(first);
    // The sums are made in 64 bits, since a run may end at INT_MAX and adding one there would
    // overflow 32 bits.
    if (it != runs_.begin() && int64_t(std::prev(it)->second) + 1 >= first) {
      --it;
      first = it->first;
      last = std::max(last, it->second);
      it = runs_.erase(it);
    }
    while (it != runs_.end() && int64_t(it->first) <= int64_t(last) + 1) {
      last = std::max(last, it->second);
      it = runs_.erase(it);
    }
    runs_[first] = last;
  }

  // Cuts the range out of the runs, splitting a run that sticks out at either side: removing 4-6
  // from 2-9 leaves 2-3 and 7-9. SetItemCount passes INT_MAX as last to drop the whole tail.
  void Remove(int32_t first, int32_t last) {
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin()) {
      auto before = std::prev(it);
      if (before->second >= first) {
        // The old end is saved before the run is shortened or erased, as the part past last is put
        // back from it. last + 1 cannot overflow, because it is reached only when some end is
        // greater than last.
        const int32_t end = before->second;
        if (before->first < first) before->second = first - 1;
        else runs_.erase(before);
        if (end > last) runs_[last + 1] = end;
      }
    }
    // The runs that start inside the range go whole, except that the final one may reach past
    // last; its rest is kept, and nothing after it can start within the range, so the loop ends
    // there.
    for (it = runs_.lower_bound(first); it != runs_.end() && it->first <= last;) {
      const int32_t end = it->second;
      it = runs_.erase(it);
      if (end > last) {
        runs_[last + 1] = end;
        break;
      }
    }
  }

  // The first item in a run at or after from, -1 for none.
  int32_t AtOrAfter(int32_t from) const {
    // An item inside a run answers itself; otherwise the next run's first item is the answer. With
    // runs 3-5 and 9-9, from 4 gives 4 and from 6 gives 9.
    auto it = runs_.upper_bound(from);
    if (it != runs_.begin() && std::prev(it)->second >= from) return from;
    return it == runs_.end() ? -1 : it->first;
  }
  // The last item in a run at or before from, -1 for none.
  int32_t AtOrBefore(int32_t from) const {
    // The run that starts at or before from holds the answer, cut off at from. With 3-5 and 9-9,
    // from 4 gives 4, from 7 gives 5 and from 2 gives -1.
    auto it = runs_.upper_bound(from);
    return it == runs_.begin() ? -1 : std::min(std::prev(it)->second, from);
  }

 private:
  // First item of each run to its last, both inclusive.
  std::map<int32_t, int32_t> runs_;
};

// A column of the list. fmt holds the LVCFMT_ alignment and also the HDF_ sort flags that
// PaintHeader draws as an arrow; width is kept at zero or more by the code that sets it.
struct Column {
  int32_t fmt = LVCFMT_LEFT;
  int32_t width = 0;
  std::string text;
};

// A press of a mouse button on the list, told to the parent at its release.
struct ListViewPress {
  UINT button = 0;  // WM_LBUTTONDOWN or WM_RBUTTONDOWN; 0 for none
  bool onHeader = false;
  int32_t item = -1, subItem = -1;  // on the header: the column
  POINT at{0, 0};
};

// What is kept for one list window. The items themselves are not here: there is a count and some
// selection runs, and the parent is asked for text and images as rows are painted or measured. The
// focus, when there is one, is below count.
struct ListViewState {
  std::vector<Column> columns;
  // count is the number of items and top the first row shown. ListViewScrollTo keeps top between 0
  // and MaxTop, so a change of count, size or row height can call for a new clamp.
  int32_t count = 0, top = 0;
  ItemRuns selected;
  int32_t focus = -1, anchor = -1;  // anchor: where a Shift range starts
  uint32_t exStyle = 0;
  // Indexed by the LVSIL_ values up to LVSIL_STATE. Only the small images are drawn and measured;
  // the handles stay the caller's, and nothing here destroys them.
  HIMAGELIST images[3] = {0, 0, 0};
  HFONT font = 0;
  COLORREF background = CLR_DEFAULT;  // LVM_SETBKCOLOR's; CLR_DEFAULT: the window colour
  int32_t insertMark = -1;            // the item the insert mark is at; -1 for none
  bool insertAfter = false;
  COLORREF insertMarkColour = RGB(0, 0, 0);
  // Set by Measure. rowHeight is a divisor in paging, hit testing and painting, so it must stay at
  // least 1; headerHeight is 0 when the style hides the header.
  int32_t rowHeight = 1, headerHeight = 0;
  HWND bar = 0;
  ListViewPress press;
  int32_t wheel = 0;  // wheel travel short of a notch
};

// A map keeps its entries in place while others are added or erased, so a state pointer holds good
// until its own list is erased at WM_NCDESTROY. Creating another list during a notification does
// not move it.
std::map<HWND, ListViewState>& ListViews() {
  static std::map<HWND, ListViewState> lists;
  return lists;
}

// Null before WM_CREATE has made the state and after WM_NCDESTROY has erased it. Code that has
// just notified the parent uses this null to learn that the list is gone.
ListViewState* FindListViewItem(HWND list) {
  const auto it = ListViews().find(list);
  return it == ListViews().end() ? nullptr : &it->second;
}

HFONT ListViewFontOf(const ListViewState& state) {
  return state.font != 0 ? state.font : HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

HIMAGELIST SmallImages(const ListViewState& state) { return state.images[LVSIL_SMALL]; }

// Geometry. Rows start below the header; the scroll bar, when shown,
// covers the right edge.
RECT Client(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  return client;
}

// Whole rows only; a row cut off by the bottom edge is not counted. A client area lower than the
// header would give a negative number, hence the floor of 0, and callers that step by a page raise
// it to 1.
int32_t PerPage(HWND list, const ListViewState& state) {
  return std::max(0, (Client(list).bottom - state.headerHeight) / state.rowHeight);
}

// The last top that still fills the page: 100 items with 10 to a page give 90. When all the items
// fit, it is 0.
int32_t MaxTop(HWND list, const ListViewState& state) { return std::max(0, state.count - PerPage(list, state)); }

bool BarShown(HWND list, const ListViewState& state) { return state.count > PerPage(list, state); }

int32_t RowsRight(HWND list, const ListViewState& state) {
  const RECT client = Client(list);
  return BarShown(list, state) ? client.right - GetSystemMetrics(SM_CXVSCROLL) : client.right;
}

int32_t ColumnsWidth(const ListViewState& state) {
  int32_t width = 0;
  for (const Column& column : state.columns) width += column.width;
  return width;
}

int32_t ColumnLeft(const ListViewState& state, int32_t index) {
  int32_t left = 0;
  for (int32_t i = 0; i < index; ++i) left += state.columns[size_t(i)].width;
  return left;
}

// The column at x, -1 past the last.
int32_t ColumnAt(const ListViewState& state, int32_t x) {
  int32_t left = 0;
  for (size_t i = 0; i < state.columns.size(); ++i) {
    left += state.columns[i].width;
    if (x < left) return x < 0 ? -1 : int32_t(i);
  }
  return -1;
}

int32_t Clamp32(int64_t value) { return int32_t(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value))); }

// Worked out in 64 bits and then clamped, since an item far from top times the row height can
// exceed 32 bits. The rectangle may lie outside the client area, and its width is that of the
// columns, not of the window.
RECT ListViewRowRect(const ListViewState& state, int32_t item) {
  const int32_t top = Clamp32(state.headerHeight + int64_t(item - int64_t(state.top)) * state.rowHeight);
  return RECT{0, top, ColumnsWidth(state), Clamp32(int64_t(top) + state.rowHeight)};
}

// The room the image takes at the left of the first column, with a gap on each side: 16 pixel
// images take 20. Without an image list it is 0, and the text starts at the cell's edge.
int32_t ImageWidth(const ListViewState& state) {
  int32_t cx = 0, cy = 0;
  return ImageList_GetIconSize(SmallImages(state), &cx, &cy) ? cx + 2 * kImageGap : 0;
}

RECT IconRect(const ListViewState& state, int32_t item) {
  RECT rect = ListViewRowRect(state, item);
  rect.right = rect.left + ImageWidth(state);
  return rect;
}

// The first column's text part, after the image.
RECT LabelRect(const ListViewState& state, int32_t item) {
  RECT rect = ListViewRowRect(state, item);
  rect.left += ImageWidth(state);
  // A first column narrower than the image gives an empty rectangle, not one with its right before
  // its left.
  rect.right = std::max(rect.left, state.columns.empty() ? rect.left : state.columns[0].width);
  return rect;
}

// The rows' height follows the font and the small images; the header's
// the font.
void Measure(HWND list) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  const HDC dc = GetDC(list);
  SelectObject(dc, ListViewFontOf(*state));
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  ReleaseDC(list, dc);
  int32_t cx = 0, cy = 0;
  ImageList_GetIconSize(SmallImages(*state), &cx, &cy);
  // The 1 keeps the divisor from being zero should both the font and the images report no height.
  state->rowHeight = std::max({1, metrics.tmHeight, cy});
  state->headerHeight = (WinControlStyle(list) & LVS_NOCOLUMNHEADER) ? 0 : metrics.tmHeight + kHeaderPadding;
}

void InvalidateRows(HWND list, const ListViewState& state) {
  const RECT rows{0, state.headerHeight, Client(list).right, Client(list).bottom};
  InvalidateRect(list, &rows, false);
}

void InvalidateItem(HWND list, const ListViewState& state, int32_t item) {
  // Row top + PerPage is let through because it may be partly visible below the last whole row.
  // Items outside this span are dropped, so callers need not check whether an item shows.
  if (item < state.top || item > state.top + PerPage(list, state)) return;
  RECT row = ListViewRowRect(state, item);
  row.right = Client(list).right;
  InvalidateRect(list, &row, false);
}

// The bar down the right edge, shown while there are more items than the
// page holds.
void PlaceListViewBar(HWND list) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr || state->bar == 0) return;
  const RECT client = Client(list);
  const int32_t width = GetSystemMetrics(SM_CXVSCROLL);
  // The bar runs the full height, header included, which is why RowsRight also bounds the header's
  // painting.
  MoveWindow(state->bar, client.right - width, 0, width, client.bottom, true);
}

void UpdateListViewBar(HWND list) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr || state->bar == 0) return;
  // The range is given as the last index, not the count, and the page as whole rows, so the bar's
  // furthest position matches MaxTop: 100 items and a page of 10 end at 90.
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, state->count - 1),
                        UINT(PerPage(list, *state)), state->top, 0};
  SetScrollInfo(state->bar, SB_CTL, &info, true);
  // SW_SHOWNA shows the bar without activating it.
  ShowWindow(state->bar, BarShown(list, *state) ? SW_SHOWNA : SW_HIDE);
}

// The one way to scroll, apart from SetItemCount, which sets top itself. It takes 64 bits so that
// callers may add and subtract freely and leave the clamping here.
void ListViewScrollTo(HWND list, int64_t top) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  const int32_t clamped = int32_t(std::max<int64_t>(0, std::min<int64_t>(MaxTop(list, *state), top)));
  // Nothing is repainted when the clamped top is unchanged, and the bar is not updated either;
  // callers that changed the count or the page size must call UpdateListViewBar themselves.
  if (clamped == state->top) return;
  state->top = clamped;
  InvalidateRows(list, *state);
  UpdateListViewBar(list);
}

void ScrollBy(HWND list, int64_t rows) {
  if (const ListViewState* state = FindListViewItem(list)) ListViewScrollTo(list, state->top + rows);
}

// Scrolls by the least that shows the item: up until it is the first row, or down until it is the
// last whole one. With top 5 and 10 rows to a page, item 15 moves top to 6. False for an item that
// does not exist.
bool EnsureVisible(HWND list, int32_t item, bool partialOk) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr || item < 0 || item >= state->count) return false;
  const int32_t perPage = std::max(1, PerPage(list, *state));
  // 1 when the page ends in a cut-off row. With partialOk an item in that row counts as visible,
  // so in the case of top 5 and 10 whole rows, item 15 would stay where it is.
  const int32_t partial = (Client(list).bottom - state->headerHeight) % state->rowHeight != 0 ? 1 : 0;
  if (item < state->top) ListViewScrollTo(list, item);
  else if (item >= state->top + perPage + (partialOk ? partial : 0)) ListViewScrollTo(list, int64_t(item) - perPage + 1);
  return true;
}

// Notifications.

UINT StateOf(const ListViewState& state, int32_t item) {
  return (state.selected.Contains(item) ? LVIS_SELECTED : 0) | (state.focus == item ? LVIS_FOCUSED : 0);
}

// Sends LVN_ITEMCHANGING or LVN_ITEMCHANGED with the states before and after. Item -1 stands for
// all items. A result other than 0 matters only for LVN_ITEMCHANGING, where it refuses the change.
LRESULT NotifyChange(HWND list, UINT code, int32_t item, UINT newState, UINT oldState) {
  NMLISTVIEW change{};
  change.iItem = item;
  change.iSubItem = 0;
  change.uChanged = LVIF_STATE;
  change.uNewState = newState;
  change.uOldState = oldState;
  return WinControlNotifyParent(list, &change.hdr, code);
}

UINT ListViewKeyFlags(WPARAM mouseKeys) {
  // Control and Shift come with the mouse message; Alt has no bit there and is read from the
  // keyboard state.
  return ((mouseKeys & MK_CONTROL) ? LVKF_CONTROL : 0) | ((mouseKeys & MK_SHIFT) ? LVKF_SHIFT : 0) |
         ((GetKeyState(VK_MENU) & 0x8000) ? LVKF_ALT : 0);
}

void NotifyActivate(HWND list, UINT code, int32_t item, int32_t subItem, POINT at, WPARAM mouseKeys) {
  NMITEMACTIVATE activate{};
  activate.iItem = item;
  activate.iSubItem = subItem;
  activate.ptAction = at;
  activate.uKeyFlags = ListViewKeyFlags(mouseKeys);
  WinControlNotifyParent(list, &activate.hdr, code);
}

// Changes the selected and focused states of one item as the mask says;
// the item that had the focus before gives it up first. False when the
// parent refused.
bool ChangeItem(HWND list, int32_t item, UINT newState, UINT mask) {
  ListViewState* state = FindListViewItem(list);
  mask &= kBothStates;
  if (state == nullptr || item < 0 || item >= state->count) return false;
  // The nested call asks only to clear the focus, so it cannot recurse again. If the parent
  // refuses to let the old item lose it, the new item's change is dropped whole, its selection
  // included.
  if ((newState & mask & LVIS_FOCUSED) && state->focus >= 0 && state->focus != item &&
      !ChangeItem(list, state->focus, 0, LVIS_FOCUSED))
    return false;
  state = FindListViewItem(list);
  if (state == nullptr) return false;
  // Bits outside the mask keep their old value: a focused item given LVIS_SELECTED under a mask of
  // LVIS_SELECTED ends with both. If nothing differs, the call succeeds and the parent hears
  // nothing.
  const UINT old = StateOf(*state, item), next = (old & ~mask) | (newState & mask);
  if (next == old) return true;
  if (NotifyChange(list, LVN_ITEMCHANGING, item, next, old) != 0) return false;
  // While it answered, the parent may have destroyed the list or lowered the count, so both are
  // checked before the new state is stored.
  if ((state = FindListViewItem(list)) == nullptr || item >= state->count) return false;
  if (next & LVIS_SELECTED) state->selected.Add(item, item);
  else state->selected.Remove(item, item);
  if (next & LVIS_FOCUSED) state->focus = item;
  else if (state->focus == item) state->focus = -1;
  InvalidateItem(list, *state, item);
  // Sent after the state is stored, so a parent that queries the item from here sees the new one.
  // The list may be gone afterwards, and callers must look it up again.
  NotifyChange(list, LVN_ITEMCHANGED, item, next, old);
  return true;
}

// Clears or selects every item, told as a change of item -1.
bool ChangeAll(HWND list, bool select) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return false;
  const bool all = state->selected.Covers(0, state->count - 1);
  // Nothing to do counts as success without telling the parent: all already selected or no items
  // when selecting, nothing selected when clearing.
  if (select ? all || state->count == 0 : state->selected.Empty()) return true;
  const UINT newState = select ? LVIS_SELECTED : 0, oldState = select ? 0 : LVIS_SELECTED;
  if (NotifyChange(list, LVN_ITEMCHANGING, -1, newState, oldState) != 0) return false;
  if ((state = FindListViewItem(list)) == nullptr) return false;
  if (select) state->selected.Add(0, state->count - 1);
  else state->selected.Clear();
  InvalidateRows(list, *state);
  NotifyChange(list, LVN_ITEMCHANGED, -1, newState, oldState);
  return true;
}

// Selects the items from one to another at once.
void SelectRange(HWND list, int32_t from, int32_t to) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  const int32_t first = std::max(0, std::min(from, to)), last = std::min(state->count - 1, std::max(from, to));
  if (first > last) return;
  state->selected.Add(first, last);
  InvalidateRows(list, *state);
  NMLVODSTATECHANGE change{};
  change.iFrom = first;
  change.iTo = last;
  change.uNewState = LVIS_SELECTED;
  change.uOldState = 0;
  WinControlNotifyParent(list, &change.hdr, LVN_ODSTATECHANGED);
}

// How a click or key treats the present selection: replace it, flip one item, replace it with the
// range from the anchor, or add that range to it.
enum class Extend { kNone, kToggle, kRange, kAddRange };

// With LVS_SINGLESEL the modifiers are ignored and the answer is kNone.
Extend ExtendOf(HWND list, bool control, bool shift) {
  if (WinControlStyle(list) & LVS_SINGLESEL) return Extend::kNone;
  if (shift) return control ? Extend::kAddRange : Extend::kRange;
  return control ? Extend::kToggle : Extend::kNone;
}

// Makes item the focus and selects as a click or a key with these
// modifiers does.
void SelectAs(HWND list, int32_t item, Extend extend) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  // A missing or outdated anchor is replaced by the item itself, which makes the range a single
  // item.
  const int32_t anchor = state->anchor >= 0 && state->anchor < state->count ? state->anchor : item;
  switch (extend) {
    case Extend::kNone: {
      // The item alone stays selected without being cleared first.
      const bool alone = state->selected.AtOrAfter(0) == item && state->selected.AtOrBefore(INT_MAX) == item;
      // If the parent refuses the clearing, the item is not selected either, as that would leave
      // two selections mixed.
      if (alone || ChangeAll(list, false)) ChangeItem(list, item, kBothStates, kBothStates);
      break;
    }
    case Extend::kToggle:
      ChangeItem(list, item, (state->selected.Contains(item) ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, kBothStates);
      break;
    case Extend::kRange:
      if (!ChangeAll(list, false)) return;
      [[fallthrough]];
    case Extend::kAddRange:
      SelectRange(list, anchor, item);
      ChangeItem(list, item, LVIS_FOCUSED, LVIS_FOCUSED);
      break;
  }
  ListViewState* after = FindListViewItem(list);
  if (after == nullptr) return;
  // A range keeps its anchor, so Shift-clicking 8 and then 3 after a plain click on 5 selects 5-8
  // and then 3-5. A plain or toggling choice moves the anchor to the item.
  after->anchor = extend == Extend::kRange || extend == Extend::kAddRange ? anchor : item;
  EnsureVisible(list, item, false);
}

// Hit testing, in client coordinates.
LVHITTESTINFO ListViewHitTest(HWND list, const ListViewState& state, POINT at) {
  LVHITTESTINFO hit{at, LVHT_NOWHERE, -1, -1, 0};
  const RECT client = Client(list);
  if (at.y < 0) hit.flags = LVHT_ABOVE;
  else if (at.y >= client.bottom) hit.flags = LVHT_BELOW;
  else if (at.x < 0) hit.flags = LVHT_TOLEFT;
  else if (at.x >= client.right) hit.flags = LVHT_TORIGHT;
  if (hit.flags != LVHT_NOWHERE || at.y < state.headerHeight) return hit;
  const int64_t item = state.top + int64_t(at.y - state.headerHeight) / state.rowHeight;
  const int32_t column = ColumnAt(state, at.x);
  const bool fullRow = (state.exStyle & LVS_EX_FULLROWSELECT) != 0;
  // Right of the last column a row is hit only with full-row selection; iSubItem is then -1
  // although iItem is valid, so users of the column must check it.
  if (item >= state.count || (column < 0 && !fullRow)) return hit;
  hit.iItem = int32_t(item);
  hit.iSubItem = column;
  hit.flags = at.x < ImageWidth(state) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return hit;
}

// Painting.

struct Cell {
  std::string text;
  int32_t image = -1;
};

// Asks the parent for a cell; false when the list went meanwhile.
bool AskCell(HWND list, int32_t item, int32_t subItem, bool wantImage, Cell* cell) {
  char buffer[kTextCapacity] = {};
  NMLVDISPINFO info{};
  info.item.mask = LVIF_TEXT | (wantImage ? LVIF_IMAGE : 0);
  info.item.iItem = item;
  info.item.iSubItem = subItem;
  info.item.pszText = buffer;
  info.item.cchTextMax = kTextCapacity;
  // Set beforehand, so a parent that leaves the image alone gets none drawn.
  info.item.iImage = I_IMAGENONE;
  WinControlNotifyParent(list, &info.hdr, LVN_GETDISPINFO);
  if (FindListViewItem(list) == nullptr) return false;
  // The parent writes into the buffer or points at its own text; either is
  // read no further than the buffer would hold.
  const char* text = info.item.pszText != nullptr ? info.item.pszText : "";
  cell->text.assign(text, strnlen(text, kTextCapacity - 1));
  cell->image = info.item.iImage;
  return true;
}

UINT AlignOf(const Column& column) {
  switch (column.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// Text too long for the box ends in an ellipsis, and a box no wider than its two insets draws
// nothing. DT_NOPREFIX keeps an ampersand in the text as it is.
void DrawCellText(HDC dc, const std::string& text, RECT box, UINT align) {
  box.left += kCellInset;
  box.right -= kCellInset;
  if (box.right <= box.left || text.empty()) return;
  DrawText(dc, text.c_str(), int32_t(text.size()), &box,
           align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// A sort arrow at the right of a header cell, its text kept clear of it.
void DrawSortArrow(HDC dc, RECT* box, bool up) {
  const int32_t right = box->right - kCellInset, left = right - kSortArrowWidth;
  const int32_t top = (box->top + box->bottom - kSortArrowHeight) / 2, bottom = top + kSortArrowHeight;
  if (left <= box->left + kCellInset) return;
  const int32_t middle = left + kSortArrowWidth / 2;
  const POINT points[] = {{left, up ? bottom : top}, {right, up ? bottom : top}, {middle, up ? top : bottom}};
  const HBRUSH brush = CreateSolidBrush(kControlText);
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, points, 3);
  // The old objects go back first, because a brush must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  box->right = left - kCellInset;
}

void PaintHeader(HDC dc, const ListViewState& state, int32_t right) {
  SetTextColor(dc, kControlText);
  int32_t left = 0;
  for (const Column& column : state.columns) {
    RECT box{left, 0, left + column.width, state.headerHeight};
    left += column.width;
    if (box.right <= box.left) continue;
    WinControlBox(dc, box, kControlFace, true);
    if (column.fmt & (HDF_SORTUP | HDF_SORTDOWN)) DrawSortArrow(dc, &box, (column.fmt & HDF_SORTUP) != 0);
    DrawCellText(dc, column.text, box, AlignOf(column));
  }
  // The rest of the header row, up to the scroll bar if it shows, is filled with one box that
  // belongs to no column.
  if (left < right) WinControlBox(dc, RECT{left, 0, right, state.headerHeight}, kControlFace, false);
}

void DrawFocus(HDC dc, const RECT& box) {
  const HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
  const HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush leaves the inside unpainted, so only the dotted outline is drawn over the
  // finished row.
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, box.left, box.top, box.right, box.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// NM_CUSTOMDRAW at a stage; the parent's answer, and in *colours the
// colours it chose for a row.
LRESULT AskCustomDraw(HWND list, HDC dc, uint32_t stage, int32_t item, const RECT& box, NMLVCUSTOMDRAW* colours) {
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.dwDrawStage = stage;
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = box;
  // The field is unsigned, so the -1 passed for the whole list is sent as 0; the stage tells the
  // two apart.
  draw.nmcd.dwItemSpec = uintptr_t(std::max(item, 0));
  // CLR_DEFAULT marks a colour the parent did not choose; IsCustomColour tests for it afterwards.
  draw.clrText = draw.clrTextBk = CLR_DEFAULT;
  const LRESULT answer = WinControlNotifyParent(list, &draw.nmcd.hdr, NM_CUSTOMDRAW);
  if (colours != nullptr) *colours = draw;
  return answer;
}

bool IsCustomColour(COLORREF colour) { return colour != CLR_DEFAULT && colour != CLR_NONE; }

// One row, its cells asked of the parent (and its colours, with custom
// draw); false when the list went.
bool PaintRow(HWND list, HDC dc, int32_t item, int32_t right, bool customDraw) {
  const ListViewState* state = FindListViewItem(list);
  const RECT row = ListViewRowRect(*state, item);
  NMLVCUSTOMDRAW colours{};
  colours.clrText = colours.clrTextBk = CLR_DEFAULT;
  LRESULT asked = CDRF_DODEFAULT;
  if (customDraw) {
    asked = AskCustomDraw(list, dc, CDDS_ITEMPREPAINT, item, row, &colours);
    if ((state = FindListViewItem(list)) == nullptr) return false;
  }
  // The parent's colours stand for the whole row, its selection included.
  const bool ownColours = IsCustomColour(colours.clrTextBk) || IsCustomColour(colours.clrText);
  if (IsCustomColour(colours.clrTextBk)) {
    const HBRUSH brush = CreateSolidBrush(colours.clrTextBk);
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  // Without the focus a selected row is highlighted only with LVS_SHOWSELALWAYS, and then in the
  // button face colour with ordinary text.
  const bool focused = GetFocus() == list;
  const bool selected = !ownColours && state->selected.Contains(item) &&
                        (focused || (WinControlStyle(list) & LVS_SHOWSELALWAYS));
  const bool fullRow = (state->exStyle & LVS_EX_FULLROWSELECT) != 0;
  RECT highlight = fullRow ? row : LabelRect(*state, item);
  for (size_t column = 0; column < state->columns.size(); ++column) {
    const int32_t left = ColumnLeft(*state, int32_t(column));
    // Columns that begin at or past the visible right edge are not asked for at all.
    if (left >= right) break;
    Cell cell;
    const bool first = column == 0;
    if (!AskCell(list, item, int32_t(column), first && SmallImages(*state) != 0, &cell)) return false;
    state = FindListViewItem(list);
    // The box is built from the state as it stands after the question, not before, as the parent
    // may have changed the widths in answering.
    RECT box{left, row.top, left + state->columns[column].width, row.bottom};
    if (first) {
      // The highlight is filled once, before the first cell's image and text and before the later
      // columns, so that with full-row selection it lies beneath them all.
      if (selected) {
        // A system colour's index plus one serves as a brush for FillRect; it is not an object and
        // must not be deleted.
        const HBRUSH brush = HBRUSH((focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) + 1);
        FillRect(dc, &highlight, brush);
      }
      if (cell.image >= 0) {
        int32_t cx = 0, cy = 0;
        ImageList_GetIconSize(SmallImages(*state), &cx, &cy);
        ImageList_Draw(SmallImages(*state), cell.image, dc, box.left + kImageGap,
                       row.top + (state->rowHeight - cy) / 2, ILD_TRANSPARENT);
      }
      box.left += ImageWidth(*state);
    }
    const bool inHighlight = selected && (fullRow || first);
    SetTextColor(dc, IsCustomColour(colours.clrText)
                         ? colours.clrText
                         : GetSysColor(inHighlight && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawCellText(dc, cell.text, box, AlignOf(state->columns[column]));
  }
  if (focused && state->focus == item) DrawFocus(dc, highlight);
  if (asked & CDRF_NOTIFYPOSTPAINT) {
    AskCustomDraw(list, dc, CDDS_ITEMPOSTPAINT, item, row, nullptr);
    return FindListViewItem(list) != nullptr;
  }
  return true;
}

// The ground comes first, then the header, the rows and last the insert mark, so that each lies
// over what went before. WM_ERASEBKGND leaves the ground to this function.
void PaintListView(HWND list) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(list, &paint);
  const ListViewState* state = FindListViewItem(list);
  SelectObject(dc, ListViewFontOf(*state));
  SetBkMode(dc, TRANSPARENT);
  const RECT client = Client(list);
  const int32_t right = RowsRight(list, *state);
  const RECT rows{0, state->headerHeight, client.right, client.bottom};
  if (IsCustomColour(state->background)) {
    const HBRUSH brush = CreateSolidBrush(state->background);
    FillRect(dc, &rows, brush);
    DeleteObject(brush);
  } else {
    FillRect(dc, &rows, HBRUSH(COLOR_WINDOW + 1));
  }
  if (state->headerHeight > 0) PaintHeader(dc, *state, right);
  const bool customDraw = (AskCustomDraw(list, dc, CDDS_PREPAINT, -1, client, nullptr) & CDRF_NOTIFYITEMDRAW) != 0;
  if ((state = FindListViewItem(list)) == nullptr) {
    // EndPaint must pair with BeginPaint on this way out too, even though the list's state is
    // gone.
    EndPaint(list, &paint);
    return;
  }
  // Only the rows the update area touches are asked for.
  const int32_t from = std::max(paint.rcPaint.top, state->headerHeight) - state->headerHeight;
  const int32_t to = paint.rcPaint.bottom - state->headerHeight;
  const int64_t first = state->top + int64_t(from) / state->rowHeight;
  const int64_t last = std::min<int64_t>(state->count - 1, state->top + int64_t(to - 1) / state->rowHeight);
  // The test of to against from matters when only the header needs painting: with to at 0, (to -
  // 1) / rowHeight rounds to 0 and the top row would be asked for needlessly.
  for (int64_t item = first; to > from && item <= last; ++item)
    if (!PaintRow(list, dc, int32_t(item), right, customDraw)) break;
  // Setting the mark does not check it against the count, so it is checked here. A mark after an
  // item lies on the top edge of the next row.
  if ((state = FindListViewItem(list)) != nullptr && state->insertMark >= 0 && state->insertMark < state->count) {
    const int64_t row = int64_t(state->insertMark) - state->top + (state->insertAfter ? 1 : 0);
    const int64_t y = state->headerHeight + row * state->rowHeight;
    if (y >= state->headerHeight && y <= client.bottom) {
      // The mark is centred on the boundary between two rows but kept from rising into the header.
      const int32_t top = int32_t(std::max<int64_t>(state->headerHeight, y - kListViewInsertMarkThickness / 2));
      const RECT mark{0, top, right, top + kListViewInsertMarkThickness};
      const HBRUSH brush = CreateSolidBrush(state->insertMarkColour);
      FillRect(dc, &mark, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(list, &paint);
}

// Autosizing: the widest visible cell of the column, or its header.
int32_t FittedWidth(HWND list, int32_t column, int32_t how) {
  ListViewState* state = FindListViewItem(list);
  const HDC dc = GetDC(list);
  SelectObject(dc, ListViewFontOf(*state));
  auto widthOf = [dc](const std::string& text) {
    SIZE extent{0, 0};
    if (!text.empty()) GetTextExtentPoint32(dc, text.c_str(), int32_t(text.size()), &extent);
    return extent.cx + 2 * kCellInset;
  };
  int32_t width = 0;
  if (how == LVSCW_AUTOSIZE_USEHEADER) {
    width = widthOf(state->columns[size_t(column)].text);
    if (column + 1 == int32_t(state->columns.size()))
      width = std::max(width, RowsRight(list, *state) - ColumnLeft(*state, column));
  } else {
    const int32_t last = std::min(state->count - 1, state->top + PerPage(list, *state));
    for (int32_t item = state->top; item <= last; ++item) {
      Cell cell;
      // If the list went, the loop stops but the device context is still released below; the width
      // found so far is then discarded by SetColumnWidth.
      if (!AskCell(list, item, column, false, &cell)) break;
      width = std::max(width, widthOf(cell.text));
    }
    if (column == 0 && (state = FindListViewItem(list)) != nullptr) width += ImageWidth(*state);
  }
  ReleaseDC(list, dc);
  return width;
}

// Messages.

// The fields of a column record its mask names.
void TakeColumnFields(Column* column, const LVCOLUMN& info) {
  if (info.mask & LVCF_FMT) column->fmt = info.fmt;
  // A negative width becomes 0, which keeps the sums of widths in ColumnLeft and ColumnAt from
  // running backwards.
  if (info.mask & LVCF_WIDTH) column->width = std::max(0, info.cx);
  if ((info.mask & LVCF_TEXT) && info.pszText != nullptr) column->text = info.pszText;
}

LRESULT InsertColumn(HWND list, ListViewState& state, WPARAM at, const LVCOLUMN* info) {
  if (info == nullptr) return -1;
  Column column;
  TakeColumnFields(&column, *info);
  // An index past the end appends, and a -1 does too, since it turns into the largest unsigned
  // value. The index actually used is returned.
  const size_t index = std::min(size_t(at), state.columns.size());
  state.columns.insert(state.columns.begin() + std::ptrdiff_t(index), column);
  InvalidateRect(list, nullptr, false);
  return LRESULT(index);
}

// LVM_SETCOLUMN and LVM_GETCOLUMN: a column's format, width and title.
LRESULT SetColumn(HWND list, ListViewState& state, WPARAM index, const LVCOLUMN* info) {
  if (info == nullptr || index >= state.columns.size()) return false;
  TakeColumnFields(&state.columns[index], *info);
  InvalidateRect(list, nullptr, false);
  return true;
}

LRESULT GetColumn(const ListViewState& state, WPARAM index, LVCOLUMN* info) {
  if (info == nullptr || index >= state.columns.size()) return false;
  const Column& column = state.columns[index];
  if (info->mask & LVCF_FMT) info->fmt = column.fmt;
  if (info->mask & LVCF_WIDTH) info->cx = column.width;
  // A title longer than the caller's buffer is cut, and the result still ends in a null.
  if ((info->mask & LVCF_TEXT) && info->pszText != nullptr && info->cchTextMax > 0)
    std::snprintf(info->pszText, size_t(info->cchTextMax), "%s", column.text.c_str());
  return true;
}

LRESULT SetColumnWidth(HWND list, WPARAM index, LPARAM width) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr || index >= state->columns.size()) return false;
  // The two autosize values are negative, so they are told apart before other negative widths are
  // raised to 0.
  const int32_t fitted = width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER
                             ? FittedWidth(list, int32_t(index), int32_t(width))
                             : Clamp32(std::max<LPARAM>(0, width));
  ListViewState* after = FindListViewItem(list);
  // Fitting may have asked the parent for cells, so the list and the column are both checked again
  // before the width is stored.
  if (after == nullptr || index >= after->columns.size()) return false;
  after->columns[index].width = fitted;
  InvalidateRect(list, nullptr, false);
  return true;
}

// Items have no storage here, so only the selection, focus and anchor need trimming when the list
// shrinks, and the parent is not told of it: going from 100 to 50 items turns a selected 40-60
// into 40-49.
LRESULT SetItemCount(HWND list, ListViewState& state, WPARAM wParam, LPARAM flags) {
  const auto count = intptr_t(wParam);
  if (count < 0 || count > INT_MAX) return false;
  const int32_t old = state.count;
  state.count = int32_t(count);
  if (state.count < old) {
    state.selected.Remove(state.count, INT_MAX);
    if (state.focus >= state.count) state.focus = -1;
    if (state.anchor >= state.count) state.anchor = -1;
  }
  // The count is stored before this, as MaxTop works from it. Without LVSICF_NOSCROLL the list
  // goes back to its first row.
  const int32_t top = (flags & LVSICF_NOSCROLL) ? std::min(state.top, MaxTop(list, state)) : 0;
  if (top != state.top || !(flags & LVSICF_NOINVALIDATEALL)) {
    state.top = top;
    InvalidateRows(list, state);
  } else {
    // Only the rows that came or went, where they show.
    const int32_t first = std::max(std::min(old, state.count), state.top);
    const int32_t last = std::min(std::max(old, state.count) - 1, state.top + PerPage(list, state));
    for (int32_t item = first; item <= last; ++item) InvalidateItem(list, state, item);
  }
  UpdateListViewBar(list);
  return true;
}

LRESULT GetItemRect(const ListViewState& state, WPARAM item, RECT* rect) {
  // A negative index becomes a huge unsigned value and fails the same test as one past the end.
  if (rect == nullptr || item >= WPARAM(state.count)) return false;
  // The caller passes the part it wants in rect->left, so it must be read before the rectangle is
  // written.
  switch (rect->left) {
    case LVIR_ICON: *rect = IconRect(state, int32_t(item)); break;
    case LVIR_LABEL: *rect = LabelRect(state, int32_t(item)); break;
    case LVIR_SELECTBOUNDS:
      *rect = (state.exStyle & LVS_EX_FULLROWSELECT) ? ListViewRowRect(state, int32_t(item)) : LabelRect(state, int32_t(item));
      if (!(state.exStyle & LVS_EX_FULLROWSELECT)) rect->left = 0;
      break;
    default: *rect = ListViewRowRect(state, int32_t(item)); break;
  }
  return true;
}

// A negative index means every item. Selection can then be set or cleared for all, but the focus
// can only be taken away, since no more than one item may have it.
LRESULT SetItemState(HWND list, WPARAM wParam, const LVITEM* item) {
  if (item == nullptr) return false;
  const auto index = int32_t(intptr_t(wParam));
  if (index >= 0) return ChangeItem(list, index, item->state, item->stateMask);
  bool done = true;
  if (item->stateMask & LVIS_SELECTED) done = ChangeAll(list, (item->state & LVIS_SELECTED) != 0);
  const ListViewState* state = FindListViewItem(list);
  if (done && state != nullptr && (item->stateMask & LVIS_FOCUSED) && !(item->state & LVIS_FOCUSED) &&
      state->focus >= 0)
    done = ChangeItem(list, state->focus, 0, LVIS_FOCUSED);
  return done;
}

// The search leaves out start itself, so a caller can walk the selection by passing the last
// answer back, beginning with -1. With 3-5 and 9 selected, start 5 looks from 6 on and gives 9.
LRESULT GetNextItem(const ListViewState& state, WPARAM wParam, LPARAM flags) {
  const auto start = int32_t(intptr_t(wParam));
  const bool up = (flags & LVNI_ABOVE) != 0;
  if (up && start <= 0) return -1;
  const int32_t from = up ? start - 1 : std::max(0, start + 1);
  if (from >= state.count) return -1;
  if (flags & LVNI_FOCUSED) {
    // The focus counts only if it lies on the searched side of start; with LVNI_SELECTED given
    // too, it must also be selected.
    const bool after = up ? state.focus <= from : state.focus >= from;
    const bool ok = state.focus >= 0 && after && (!(flags & LVNI_SELECTED) || state.selected.Contains(state.focus));
    return ok ? state.focus : -1;
  }
  if (flags & LVNI_SELECTED) {
    const int32_t found = up ? state.selected.AtOrBefore(from) : state.selected.AtOrAfter(from);
    return found < state.count ? found : -1;
  }
  return from;
}

// Focus and selection moved by a key; false when the key is none of the
// list's.
bool MoveByKey(HWND list, int32_t key) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr || state->count == 0) return false;
  const int32_t perPage = std::max(1, PerPage(list, *state));
  const int32_t focus = state->focus;
  int64_t target;
  switch (key) {
    case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = state->count - 1; break;
    // With 10 rows to a page, top 20 and focus 25, the first press goes to 20 and the next to 11,
    // so that one row of the old page stays in view. Page Down mirrors this: 29, then 38.
    case VK_PRIOR:
      // First to the top of the page, then a page further.
      target = focus > state->top ? state->top : int64_t(focus) - (perPage - 1);
      break;
    case VK_NEXT: {
      const int32_t bottom = state->top + perPage - 1;
      target = focus < bottom ? bottom : int64_t(focus) + (perPage - 1);
      break;
    }
    default: return false;
  }
  // Clamping in one place lets the cases above step past either end, as Up on the first item or a
  // page near the end does.
  const auto item = int32_t(std::max<int64_t>(0, std::min<int64_t>(state->count - 1, target)));
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Control alone moves the focus and the anchor but leaves the selection, so a later Shift range
  // starts from the new place.
  if (control && !shift) {
    ChangeItem(list, item, LVIS_FOCUSED, LVIS_FOCUSED);
    if (ListViewState* after = FindListViewItem(list)) after->anchor = item;
    EnsureVisible(list, item, false);
  } else {
    SelectAs(list, item, shift ? Extend::kRange : Extend::kNone);
  }
  return true;
}

void ButtonDown(HWND list, UINT button, WPARAM keys, LPARAM lParam, bool twice) {
  // Setting the focus sends messages that may reach the program, so the state is fetched only
  // after it.
  if (GetFocus() != list) SetFocus(list);
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const LVHITTESTINFO hit = ListViewHitTest(list, *state, at);
  const bool onHeader = at.y >= 0 && at.y < state->headerHeight;
  // Only the left button presses a header. The column is remembered and nothing is told until
  // ButtonUp finds the release over the same one.
  if (onHeader) {
    if (button == WM_LBUTTONDOWN) {
      state->press = ListViewPress{button, true, -1, ColumnAt(*state, at.x), at};
      SetCapture(list);
    }
    return;
  }
  const Extend extend = ExtendOf(list, (keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0);
  if (hit.iItem < 0) {
    // A plain click on empty space clears the selection; with Control or Shift held it is kept.
    if (extend == Extend::kNone) ChangeAll(list, false);
  } else if (button == WM_RBUTTONDOWN) {
    // A right click inside the selection keeps it whole and moves only the focus, so that what
    // follows can apply to all the selected items.
    if (state->selected.Contains(hit.iItem)) ChangeItem(list, hit.iItem, LVIS_FOCUSED, LVIS_FOCUSED);
    else SelectAs(list, hit.iItem, Extend::kNone);
  } else {
    SelectAs(list, hit.iItem, extend);
  }
  if ((state = FindListViewItem(list)) == nullptr) return;
  if (twice && button == WM_LBUTTONDOWN) {
    // The press is cleared so that the release of a double click sends no further NM_CLICK.
    state->press = ListViewPress{};
    NotifyActivate(list, NM_DBLCLK, hit.iItem, hit.iSubItem, at, keys);
    return;
  }
  // Remembered for empty space as well, with item -1, so a click there is also told. The capture
  // brings the release here even when the pointer has left the list.
  state->press = ListViewPress{button, false, hit.iItem, hit.iSubItem, at};
  SetCapture(list);
}

void ButtonUp(HWND list, UINT button, WPARAM keys, LPARAM lParam) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  // Copied and cleared before the capture is released, as ReleaseCapture sends WM_CAPTURECHANGED,
  // whose handler resets the stored press.
  const ListViewPress press = state->press;
  state->press = ListViewPress{};
  if (GetCapture() == list) ReleaseCapture();
  // The release of the other button ends the press without a click.
  if (press.button != button) return;
  if (press.onHeader) {
    if ((state = FindListViewItem(list)) == nullptr) return;
    const int32_t column = ColumnAt(*state, GET_X_LPARAM(lParam));
    const int32_t y = GET_Y_LPARAM(lParam);
    // A release on another column, or above or below the header, cancels the click.
    if (column < 0 || column != press.subItem || y < 0 || y >= state->headerHeight) return;
    NMLISTVIEW click{};
    click.iItem = -1;
    click.iSubItem = column;
    click.ptAction = press.at;
    WinControlNotifyParent(list, &click.hdr, LVN_COLUMNCLICK);
    return;
  }
  NotifyActivate(list, button == WM_LBUTTONDOWN ? NM_CLICK : NM_RCLICK, press.item, press.subItem, press.at, keys);
}

// A pressed row pulled farther than the drag distance starts a drag: the
// press is over, no click follows.
void ListViewMouseMove(HWND list, LPARAM lParam) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr || state->press.button != WM_LBUTTONDOWN || state->press.onHeader || state->press.item < 0)
    return;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Both distances must be within the limits for the press to stay a click; passing either one
  // starts the drag.
  if (std::abs(at.x - state->press.at.x) <= GetSystemMetrics(SM_CXDRAG) &&
      std::abs(at.y - state->press.at.y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  const ListViewPress press = state->press;
  state->press = ListViewPress{};
  if (GetCapture() == list) ReleaseCapture();
  NMLISTVIEW drag{};
  drag.iItem = press.item;
  drag.iSubItem = press.subItem;
  // The drag is told from where the button went down, not from where the pointer is now.
  drag.ptAction = press.at;
  WinControlNotifyParent(list, &drag.hdr, LVN_BEGINDRAG);
}

void ListViewWheel(HWND list, WPARAM wParam) {
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  // The high word is signed, so the cast is needed to keep the direction. Three moves of -50 add
  // up to -150: one notch is used and -30 waits for the next.
  state->wheel += int16_t(HIWORD(wParam));
  const int32_t notches = state->wheel / WHEEL_DELTA;
  state->wheel -= notches * WHEEL_DELTA;
  // A positive turn is away from the user and scrolls towards the first row, hence the minus.
  ScrollBy(list, -int64_t(notches) * kWheelLines);
}

void BarScrolled(HWND list, uint16_t code) {
  const ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return;
  const int32_t page = std::max(1, PerPage(list, *state));
  switch (code) {
    case SB_LINEUP: ScrollBy(list, -1); break;
    case SB_LINEDOWN: ScrollBy(list, 1); break;
    case SB_PAGEUP: ScrollBy(list, -page); break;
    case SB_PAGEDOWN: ScrollBy(list, page); break;
    case SB_TOP: ListViewScrollTo(list, 0); break;
    // Past the last top on purpose; ListViewScrollTo clamps it to MaxTop.
    case SB_BOTTOM: ListViewScrollTo(list, state->count); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position in the message has 16 bits; the bar's own has all 32.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(state->bar, SB_CTL, &info)) ListViewScrollTo(list, info.nTrackPos);
      break;
    }
    default: break;
  }
}

void CreateListView(HWND list) {
  // The state must be stored before the other calls, which look it up by window. Assigning a fresh
  // one also drops whatever an earlier window with the same handle value might have left.
  ListViewState& state = ListViews()[list] = ListViewState{};
  // Created hidden and without a size: PlaceListViewBar gives it a place at WM_SIZE and
  // UpdateListViewBar shows it when needed.
  state.bar = CreateWindowEx(0, WC_SCROLLBAR, nullptr, WS_CHILD | SBS_VERT, 0, 0, 0, 0, list, 0, 0, nullptr);
  Measure(list);
  UpdateListViewBar(list);
}

LRESULT ListMessage(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_GETITEMCOUNT: return state.count;
    case LVM_GETBKCOLOR: return LRESULT(IsCustomColour(state.background) ? state.background : GetSysColor(COLOR_WINDOW));
    case LVM_SETBKCOLOR:
      state.background = COLORREF(lParam);
      InvalidateRect(list, nullptr, false);
      return true;
    case LVM_SETINSERTMARK: {
      const auto* mark = reinterpret_cast<const LVINSERTMARK*>(lParam);
      // An item of -1 takes the mark away.
      if (mark == nullptr || mark->iItem < -1) return false;
      state.insertMark = mark->iItem;
      state.insertAfter = (mark->dwFlags & LVIM_AFTER) != 0;
      InvalidateRect(list, nullptr, false);
      return true;
    }
    case LVM_GETINSERTMARK: {
      auto* mark = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (mark == nullptr) return false;
      mark->iItem = state.insertMark;
      mark->dwFlags = state.insertAfter ? LVIM_AFTER : 0;
      return true;
    }
    case LVM_SETINSERTMARKCOLOR: {
      const COLORREF before = state.insertMarkColour;
      state.insertMarkColour = COLORREF(lParam);
      InvalidateRect(list, nullptr, false);
      return LRESULT(before);
    }
    case LVM_GETINSERTMARKCOLOR: return LRESULT(state.insertMarkColour);
    case LVM_SETITEMCOUNT: return SetItemCount(list, state, wParam, lParam);
    case LVM_GETTOPINDEX: return state.top;
    case LVM_GETCOUNTPERPAGE: return PerPage(list, state);
    case LVM_ENSUREVISIBLE: return EnsureVisible(list, int32_t(intptr_t(wParam)), lParam != 0);
    case LVM_SCROLL: {
      // Whole rows only, the nearest to the distance asked.
      const int64_t dy = int32_t(lParam), half = state.rowHeight / 2;
      ScrollBy(list, (dy + (dy < 0 ? -half : half)) / state.rowHeight);
      return true;
    }
    case LVM_GETITEMRECT: return GetItemRect(state, wParam, reinterpret_cast<RECT*>(lParam));
    case LVM_HITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      *hit = ListViewHitTest(list, state, hit->pt);
      return hit->iItem;
    }
    case LVM_SETITEMSTATE: return SetItemState(list, wParam, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMSTATE:
      return wParam < WPARAM(state.count) ? LRESULT(StateOf(state, int32_t(wParam)) & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: return GetNextItem(state, wParam, lParam);
    case LVM_REDRAWITEMS: {
      // Both ends are cut to the rows shown, so a request for a vast range costs no more than a
      // page.
      const int32_t last = std::min(int32_t(intptr_t(lParam)), state.top + PerPage(list, state));
      for (int32_t item = std::max(int32_t(intptr_t(wParam)), state.top); item <= last; ++item)
        InvalidateItem(list, state, item);
      return true;
    }
    case LVM_INSERTCOLUMN: return InsertColumn(list, state, wParam, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN: return SetColumn(list, state, wParam, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMN: return GetColumn(state, wParam, reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(list, wParam, lParam);
    case LVM_GETCOLUMNWIDTH: return wParam < state.columns.size() ? state.columns[wParam].width : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // The mask names the bits to change, and 0 means all of them: with 0x20 set, mask 0x10 and
      // value 0x10 give 0x30.
      const uint32_t old = state.exStyle, mask = wParam == 0 ? 0xFFFFFFFFu : uint32_t(wParam);
      state.exStyle = (old & ~mask) | (uint32_t(lParam) & mask);
      InvalidateRect(list, nullptr, false);
      return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(state.exStyle);
    case LVM_SETIMAGELIST: {
      if (wParam > LVSIL_STATE) return 0;
      const HIMAGELIST old = state.images[wParam];
      state.images[wParam] = HIMAGELIST(lParam);
      // Images can change the row height, so it is measured anew before the bar is given its page
      // size.
      Measure(list);
      UpdateListViewBar(list);
      InvalidateRect(list, nullptr, false);
      return LRESULT(old);
    }
    case LVM_GETIMAGELIST: return wParam > LVSIL_STATE ? 0 : LRESULT(state.images[wParam]);
    default: return DefWindowProc(list, message, wParam, lParam);
  }
}

}  // namespace

// Messages outside the life of the state, such as those before WM_CREATE, go to DefWindowProc.
// From WM_CREATE on, input, painting and layout are handled here and the rest goes to ListMessage.
LRESULT WinListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    CreateListView(list);
    return 0;
  }
  ListViewState* state = FindListViewItem(list);
  if (state == nullptr) return DefWindowProc(list, message, wParam, lParam);
  switch (message) {
    // Breaks out to DefWindowProc below; state dangles from here on and must not be used.
    case WM_NCDESTROY: ListViews().erase(list); break;
    // Claims the erasing as done, since PaintListView fills the ground itself; erasing here too
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintListView(list); return 0;
    case WM_SIZE:
      PlaceListViewBar(list);
      // A taller window lowers MaxTop, so the old top is clamped again. The bar is updated
      // separately because its page changed even if top did not.
      ListViewScrollTo(list, state->top);
      UpdateListViewBar(list);
      InvalidateRect(list, nullptr, false);
      return 0;
    case WM_SETFONT:
      state->font = HFONT(wParam);
      Measure(list);
      ListViewScrollTo(list, FindListViewItem(list)->top);
      UpdateListViewBar(list);
      if (lParam != 0) InvalidateRect(list, nullptr, false);
      return 0;
    case WM_GETFONT: return LRESULT(state->font);
    case WM_SETFOCUS:
    // The highlight's colours and the focus outline depend on which window has the focus, so the
    // rows are repainted on both messages.
    case WM_KILLFOCUS: InvalidateRows(list, *state); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: ButtonDown(list, message, wParam, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(list, WM_LBUTTONDOWN, wParam, lParam, true); return 0;
    case WM_RBUTTONDBLCLK: ButtonDown(list, WM_RBUTTONDOWN, wParam, lParam, false); return 0;
    case WM_LBUTTONUP: ButtonUp(list, WM_LBUTTONDOWN, wParam, lParam); return 0;
    case WM_RBUTTONUP: ButtonUp(list, WM_RBUTTONDOWN, wParam, lParam); return 0;
    // Losing the capture to another window ends the press, so no click or drag comes of it.
    case WM_CAPTURECHANGED: state->press = ListViewPress{}; return 0;
    case WM_MOUSEMOVE: ListViewMouseMove(list, lParam); return 0;
    case WM_MOUSEWHEEL: ListViewWheel(list, wParam); return 0;
    case WM_VSCROLL: BarScrolled(list, LOWORD(wParam)); return 0;
    case WM_KEYDOWN: {
      NMLVKEYDOWN key{};
      key.wVKey = uint16_t(wParam);
      // The parent hears of the key before the list acts on it, and its answer is not used. If it
      // destroyed the list meanwhile, the key is dropped; a key that moves nothing goes on to
      // DefWindowProc.
      WinControlNotifyParent(list, &key.hdr, LVN_KEYDOWN);
      if (FindListViewItem(list) != nullptr && !MoveByKey(list, int32_t(wParam))) return DefWindowProc(list, message, wParam, lParam);
      return 0;
    }
    default: return ListMessage(list, *state, message, wParam, lParam);
  }
  return DefWindowProc(list, message, wParam, lParam);
}
