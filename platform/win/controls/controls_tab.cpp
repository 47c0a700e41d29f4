// The "SysTabControl32" class: one row of tabs, each as wide as its text,
// above a framed display area where the parent puts the page. A click on
// another tab, Left and Right, and Ctrl+Tab (Ctrl+Shift+Tab backwards,
// coming round at the ends) ask the parent with TCN_SELCHANGING, which may
// refuse, then select the tab and tell it TCN_SELCHANGE. The selection
// follows its tab when tabs are inserted or deleted before it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"

namespace {

// Keeps a list of tabs and a selected index for each control window, and measures the tabs anew
// from their text and font whenever rectangles are needed, so painting and hit testing agree
// without a cache. Clicks and keys lead to Choose, which involves the parent. TCM_SETCURSEL,
// inserting and deleting change the selection directly and send no notification.
constexpr int32_t kTabMargin = 4, kTabPadding = 6, kFirstTab = 2;

struct Tab {
  std::string text;
  LPARAM param = 0;
  uint32_t state = 0;
};

// selected is an index into tabs, or -1 for none, so each insertion or deletion has to adjust it.
struct TabState {
  std::vector<Tab> tabs;
  int32_t selected = -1;
};

std::map<HWND, TabState>& TabControls() {
  static std::map<HWND, TabState> tabControls;
  return tabControls;
}

int32_t TabRowHeight(HWND control) { return WinControlTextHeight(control) + kTabPadding; }

// The tabs' rectangles in the row, left to right.
std::vector<RECT> TabRects(HWND control) {
  const TabState& state = TabControls()[control];
  const int32_t height = TabRowHeight(control);
  const HDC dc = GetDC(control);
  // Must be the font PaintTabs draws with, or the widths would not fit the text.
  WinControlSelectFont(dc, control);
  std::vector<RECT> rects;
  int32_t left = kFirstTab;
  for (const Tab& tab : state.tabs) {
    SIZE extent{0, 0};
    if (!tab.text.empty()) GetTextExtentPoint32(dc, tab.text.c_str(), int32_t(tab.text.size()), &extent);
    // Text 40 pixels wide makes a tab of 52, so the first spans 2 to 54 and the next starts at 54.
    // A tab without text is still 12 wide and can be clicked.
    const int32_t width = extent.cx + 2 * kTabPadding;
    rects.push_back(RECT{left, 0, left + width, height});
    left += width;
  }
  ReleaseDC(control, dc);
  return rects;
}

// Turns a window rectangle into its display area or, with larger, a
// display area into the window rectangle that holds it.
void AdjustRect(HWND control, bool larger, RECT* rect) {
  // With text 13 high the row is 19 and the top inset 23: a window of 0, 0, 200, 100 has the
  // display area 4, 23, 196, 96. The negative sign reverses exactly that.
  const int32_t top = TabRowHeight(control) + kTabMargin, sign = larger ? -1 : 1;
  rect->left += sign * kTabMargin;
  rect->top += sign * top;
  rect->right -= sign * kTabMargin;
  rect->bottom -= sign * kTabMargin;
}

int32_t TabAt(HWND control, POINT at) {
  const std::vector<RECT> rects = TabRects(control);
  for (size_t index = 0; index < rects.size(); ++index) {
    const RECT& r = rects[index];
    // Right and bottom edges are excluded, so a point on the border of two tabs belongs to one of
    // them.
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) return int32_t(index);
  }
  return -1;
}

// A change of the selection made by the user: the parent may refuse it.
void Choose(HWND control, int32_t index) {
  // Callers rely on this check: a click off the tabs passes -1, and arrow keys may step past
  // either end. Choosing the selected tab again notifies nobody.
  if (index < 0 || index >= int32_t(TabControls()[control].tabs.size()) || index == TabControls()[control].selected)
    return;
  NMHDR header{};
  // The parent's handler runs inside this call and may destroy the control. Without the IsWindow
  // check, the lookup below would add a record for a dead window.
  if (WinControlNotifyParent(control, &header, TCN_SELCHANGING) != 0 || !IsWindow(control)) return;
  // Stored before TCN_SELCHANGE, so a parent that asks TCM_GETCURSEL in its handler gets the new
  // tab.
  TabControls()[control].selected = index;
  InvalidateRect(control, nullptr, false);
  WinControlNotifyParent(control, &header, TCN_SELCHANGE);
}

void TabKey(HWND control, int32_t key) {
  const TabState& state = TabControls()[control];
  const auto count = int32_t(state.tabs.size());
  if (count == 0) return;
  // With nothing selected, keys count from the first tab, so Right chooses the second.
  const int32_t current = std::max(0, state.selected);
  switch (key) {
    case VK_LEFT: Choose(control, current - 1); break;
    case VK_RIGHT: Choose(control, current + 1); break;
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) >= 0) return;
      // Stepping back adds count - 1 to keep the remainder from going negative: of 3 tabs, from 0
      // it gives 2 % 3 = 2.
      Choose(control, (current + (GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1)) % count);
      break;
    default: break;
  }
}

void ReadTab(const Tab& tab, TCITEM* item) {
  if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
    // Leaves room for the terminator: a buffer of 5 receives "Gene" from "General".
    const size_t length = std::min(tab.text.size(), size_t(item->cchTextMax - 1));
    std::memcpy(item->pszText, tab.text.data(), length);
    item->pszText[length] = '\0';
  }
  if ((item->mask & TCIF_PARAM) != 0) item->lParam = tab.param;
  if ((item->mask & TCIF_STATE) != 0) item->dwState = tab.state & item->dwStateMask;
}

void WriteTab(Tab* tab, const TCITEM& item) {
  if ((item.mask & TCIF_TEXT) != 0) tab->text = item.pszText != nullptr ? item.pszText : "";
  if ((item.mask & TCIF_PARAM) != 0) tab->param = item.lParam;
  // Only bits in the mask change: state 1 with mask 2 and new state 2 becomes 3.
  if ((item.mask & TCIF_STATE) != 0) tab->state = (tab->state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LRESULT InsertTab(HWND control, WPARAM at, const TCITEM* item) {
  if (item == nullptr) return -1;
  TabState& state = TabControls()[control];
  // An index past the end appends.
  const auto index = int32_t(std::min<size_t>(at, state.tabs.size()));
  Tab tab;
  WriteTab(&tab, *item);
  state.tabs.insert(state.tabs.begin() + index, tab);
  // With no selection the first tab gets it, wherever the new one went. Otherwise a tab inserted
  // at or before the selected one pushes it along: selected 1, inserted at 1, gives 2.
  if (state.selected < 0) {
    state.selected = 0;
  } else if (state.selected >= index) {
    ++state.selected;
  }
  InvalidateRect(control, nullptr, false);
  return index;
}

bool DeleteTab(HWND control, WPARAM at) {
  TabState& state = TabControls()[control];
  if (at >= state.tabs.size()) return false;
  const auto index = int32_t(at);
  state.tabs.erase(state.tabs.begin() + index);
  // Deleting the selected tab selects no neighbour; the parent has to choose one.
  if (state.selected == index) {
    state.selected = -1;
  } else if (state.selected > index) {
    --state.selected;
  }
  InvalidateRect(control, nullptr, false);
  return true;
}

void PaintTabs(HWND control) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(control, &paint);
  WinControlSelectFont(dc, control);
  RECT client;
  GetClientRect(control, &client);
  WinControlBox(dc, client, kControlFace, false);
  // Starts one pixel above the row's bottom edge, so the tabs, drawn afterwards, overlap the
  // frame's top line.
  const RECT page{0, TabRowHeight(control) - 1, client.right, client.bottom};
  WinControlBox(dc, page, kControlFace, true);
  const TabState& state = TabControls()[control];
  const std::vector<RECT> rects = TabRects(control);
  WinControlTextColours(dc, control);
  for (size_t index = 0; index < rects.size(); ++index) {
    RECT box = rects[index];
    const bool selected = int32_t(index) == state.selected;
    // Makes the selected tab stand two pixels taller. Only this copy of the rectangle changes; hit
    // testing keeps the full height.
    if (!selected) box.top += 2;
    WinControlBox(dc, box, selected ? kControlField : kControlFace, true);
    DrawText(dc, state.tabs[index].text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(control, &paint);
}

}  // namespace

LRESULT WinTabControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: TabControls()[control] = TabState{}; return 0;
    case WM_NCDESTROY: TabControls().erase(control); break;
    case WM_SETFONT: return WinControlSetFont(control, wParam, lParam);
    case WM_GETFONT: return LRESULT(WinControlFont(control));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintTabs(control); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Takes the focus so that the keys handled below reach the control after a click.
      if (GetFocus() != control) SetFocus(control);
      Choose(control, TabAt(control, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    }
    case WM_KEYDOWN: TabKey(control, int32_t(wParam)); return 0;
    case TCM_GETITEMCOUNT: return LRESULT(TabControls()[control].tabs.size());
    case TCM_INSERTITEM: return InsertTab(control, wParam, reinterpret_cast<const TCITEM*>(lParam));
    case TCM_DELETEITEM: return DeleteTab(control, wParam);
    case TCM_DELETEALLITEMS:
      TabControls()[control] = TabState{};
      InvalidateRect(control, nullptr, false);
      return 1;
    case TCM_GETITEM:
    case TCM_SETITEM: {
      TabState& state = TabControls()[control];
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      // wParam is unsigned, so an index of -1 is huge and fails this test too.
      if (item == nullptr || wParam >= state.tabs.size()) return 0;
      if (message == TCM_GETITEM) {
        ReadTab(state.tabs[wParam], item);
      } else {
        WriteTab(&state.tabs[wParam], *item);
        InvalidateRect(control, nullptr, false);
      }
      return 1;
    }
    case TCM_GETCURSEL: return TabControls()[control].selected;
    // Returns the previous selection, which is -1 if there was none, the same value as for an
    // index out of range.
    case TCM_SETCURSEL: {
      TabState& state = TabControls()[control];
      if (wParam >= state.tabs.size()) return -1;
      const int32_t old = state.selected;
      state.selected = int32_t(wParam);
      InvalidateRect(control, nullptr, false);
      return old;
    }
    case TCM_GETITEMRECT: {
      const std::vector<RECT> rects = TabRects(control);
      if (lParam == 0 || wParam >= rects.size()) return 0;
      *reinterpret_cast<RECT*>(lParam) = rects[wParam];
      return 1;
    }
    case TCM_HITTEST: {
      auto* test = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (test == nullptr) return -1;
      const int32_t index = TabAt(control, test->pt);
      test->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return index;
    }
    // A nonzero wParam asks for the window rectangle around a display area, zero for the reverse;
    // the rectangle is changed in place.
    case TCM_ADJUSTRECT:
      if (lParam != 0) AdjustRect(control, wParam != 0, reinterpret_cast<RECT*>(lParam));
      return 0;
    default: break;
  }
  return DefWindowProc(control, message, wParam, lParam);
}
