// Reads a dialog's items back from the window layer and measures each text
// in the font its item draws it with, against the room the item's class
// leaves for it: a text wider or taller than that room, an item that lies
// over another, or a drop-down list of a single row is a misfit.
#pragma once
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"

namespace dialog_text_fit {

// The room the window layer's controls leave for a text (their painting):
// a check box's or radio button's mark and its gap, a push button's frame,
// the inset of a list row and a combo box's arrow button.
constexpr int32_t kMarkRoom = 13 + 4, kPushFrame = 4, kListInset = 3 + 3, kComboFieldInset = 7;
// A drop-down list shows at least this many rows when it holds that many.
constexpr int32_t kFewestDroppedRows = 4;

struct Misfit {
  int32_t item;
  std::string text;
  std::string why;
};

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassName(window, name, int32_t(sizeof name));
  return name;
}

inline std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowText(window, text, int32_t(sizeof text));
  return text;
}

inline RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

inline bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Measures texts in the item's own font, as its painting selects it.
class ItemFont {
 public:
  explicit ItemFont(HWND item) : item_(item), dc_(GetDC(item)) {
    if (const auto font = HFONT(SendMessage(item, WM_GETFONT, 0, 0))) SelectObject(dc_, font);
  }
  ~ItemFont() { ReleaseDC(item_, dc_); }
  ItemFont(const ItemFont&) = delete;
  ItemFont& operator=(const ItemFont&) = delete;

  SIZE Line(const std::string& text, UINT prefix) const {
    RECT rect{0, 0, 0, 0};
    DrawText(dc_, text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE | prefix);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }
  SIZE Wrapped(const std::string& text, int32_t width) const {
    RECT rect{0, 0, width, 0};
    DrawText(dc_, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }

 private:
  HWND item_;
  HDC dc_;
};

inline void Fits(std::vector<Misfit>* misfits, int32_t item, const std::string& text, SIZE need, int32_t width,
          int32_t height) {
  if (need.cx <= width && need.cy <= height) return;
  std::ostringstream why;
  why << "needs " << need.cx << " x " << need.cy << ", has " << width << " x " << height;
  misfits->push_back({item, text, why.str()});
}

inline std::vector<std::string> Rows(HWND control, UINT countMessage, UINT lengthMessage, UINT textMessage) {
  std::vector<std::string> rows;
  const auto count = int32_t(SendMessage(control, countMessage, 0, 0));
  for (int32_t row = 0; row < count; ++row) {
    std::string text(size_t(std::max<LRESULT>(0, SendMessage(control, lengthMessage, WPARAM(row), 0))) + 1, '\0');
    SendMessage(control, textMessage, WPARAM(row), LPARAM(&text[0]));
    rows.push_back(text.c_str());
  }
  return rows;
}

inline void MeasureItem(HWND item, std::vector<Misfit>* misfits) {
  const int32_t id = GetDlgCtrlID(item);
  const std::string kind = ClassOf(item);
  const auto style = uint32_t(GetWindowLongPtr(item, GWL_STYLE));
  const std::string text = TextOf(item);
  RECT client{};
  GetClientRect(item, &client);
  const int32_t width = client.right - client.left, height = client.bottom - client.top;
  const ItemFont font(item);
  if (kind == "Button") {
    const uint32_t type = style & BS_TYPEMASK;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE) != 0;
    if (type == BS_OWNERDRAW || type == BS_GROUPBOX || text.empty()) return;
    Fits(misfits, id, text, font.Line(text, 0), width - (push ? kPushFrame : kMarkRoom), height);
  } else if (kind == "Static") {
    const uint32_t type = style & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP || type == SS_OWNERDRAW || text.empty()) return;
    Fits(misfits, id, text, font.Wrapped(text, width), width, height);
  } else if (kind == WC_COMBOBOX) {
    const int32_t room = width - GetSystemMetrics(SM_CXVSCROLL) - kComboFieldInset;
    const std::vector<std::string> rows = Rows(item, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    for (const std::string& row : rows) Fits(misfits, id, row, font.Line(row, DT_NOPREFIX), room, height);
    RECT dropped{};
    SendMessage(item, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
    const auto rowHeight = int32_t(std::max<LRESULT>(1, SendMessage(item, CB_GETITEMHEIGHT, 0, 0)));
    const int32_t shown = (dropped.bottom - dropped.top - height) / rowHeight;
    const int32_t wanted = std::max(kFewestDroppedRows, int32_t(rows.size()));
    if (shown < std::min(wanted, 8)) {
      misfits->push_back({id, "(drop-down list)", "shows " + std::to_string(shown) + " rows of " +
                                                      std::to_string(rows.size())});
    }
  } else if (kind == WC_LISTBOX) {
    const int32_t room = width - GetSystemMetrics(SM_CXVSCROLL) - kListInset;
    for (const std::string& row : Rows(item, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT))
      Fits(misfits, id, row, font.Line(row, DT_NOPREFIX), room, height);
  }
}

// Items that lie over one another hide one of them; group boxes and tab
// controls hold others by design (a page is measured as a dialog of its
// own), owner-drawn areas get their controls later, and a static without
// text is a place for a text that its window shows in one mode and hides
// in another.
inline bool Covers(HWND item) {
  const auto style = uint32_t(GetWindowLongPtr(item, GWL_STYLE));
  const std::string kind = ClassOf(item);
  if (kind == "#32770" || kind == WC_TABCONTROL) return false;
  if (kind == "Button") return (style & BS_TYPEMASK) != BS_GROUPBOX;
  if (kind == "Static") return (style & SS_TYPEMASK) != SS_OWNERDRAW && !TextOf(item).empty();
  return true;
}

inline std::vector<Misfit> MeasureDialogTexts(HWND dialog) {
  std::vector<HWND> items;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) items.push_back(child);
  std::vector<Misfit> misfits;
  for (size_t a = 0; a < items.size(); ++a) {
    MeasureItem(items[a], &misfits);
    if (!Covers(items[a])) continue;
    for (size_t b = a + 1; b < items.size(); ++b) {
      if (Covers(items[b]) && Overlap(ScreenRect(items[a]), ScreenRect(items[b])))
        misfits.push_back({GetDlgCtrlID(items[a]), TextOf(items[a]),
                           "lies over item " + std::to_string(GetDlgCtrlID(items[b])) + " \"" +
                               TextOf(items[b]) + "\""});
    }
  }
  return misfits;
}

inline std::string Describe(const std::vector<Misfit>& misfits) {
  std::ostringstream out;
  for (const Misfit& misfit : misfits)
    out << "  item " << misfit.item << " \"" << misfit.text << "\": " << misfit.why << "\n";
  return out.str();
}

}  // namespace dialog_text_fit

using dialog_text_fit::Describe;
using dialog_text_fit::MeasureDialogTexts;
using dialog_text_fit::Misfit;
