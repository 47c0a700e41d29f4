// The "ComboBox" class: a field that shows the selected string, with a
// button that drops down the list of strings below it. CBS_DROPDOWNLIST
// draws the field itself; CBS_DROPDOWN (and CBS_SIMPLE, taken as it) puts
// an edit there, whose changes become CBN_EDITCHANGE. The strings live in the dropped list (a pop-up
// "ListBox" made for the combo box), which answers the CB_ messages on
// strings as the matching LB_ ones. The height the combo box is created
// with is the field and the dropped list together; the window keeps the
// field's. While down the list holds the mouse: a release on a row chooses
// it, a press outside closes the list as it was.
#include <algorithm>
#include <map>
#include <string>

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

constexpr int32_t kFieldPadding = 8;

struct ComboState {
  HWND list = 0;
  HWND edit = 0;                 // with CBS_DROPDOWN
  int32_t droppedHeight = 0;     // the most the list takes
  int32_t selectionAtDrop = -1;  // put back when the list closes without a choice
  bool dropped = false;
  bool settingText = false;  // the edit's change comes from the combo box itself
};

std::map<HWND, ComboState>& Combos() {
  static std::map<HWND, ComboState> combos;
  return combos;
}

bool EditField(HWND combo) { return (WinControlStyle(combo) & CBS_TYPEMASK) != CBS_DROPDOWNLIST; }

int32_t FieldHeight(HWND combo) { return WinControlTextHeight(combo) + kFieldPadding; }

int32_t ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

LRESULT ToList(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND list = Combos()[combo].list;
  return IsWindow(list) ? SendMessage(list, message, wParam, lParam) : CB_ERR;
}

int32_t Selection(HWND combo) { return int32_t(ToList(combo, LB_GETCURSEL, 0, 0)); }

// The field shows the selected string: the combo box's own text and, with
// an edit, the edit's.
void ShowSelection(HWND combo) {
  const int32_t selected = Selection(combo);
  std::string text;
  if (selected >= 0) {
    text.resize(size_t(std::max<LRESULT>(0, ToList(combo, LB_GETTEXTLEN, WPARAM(selected), 0))) + 1);
    ToList(combo, LB_GETTEXT, WPARAM(selected), LPARAM(&text[0]));
    text.resize(text.size() - 1);
  }
  DefWindowProc(combo, WM_SETTEXT, 0, LPARAM(text.c_str()));
  ComboState& state = Combos()[combo];
  if (state.edit != 0 && (selected >= 0 || text.empty())) {
    state.settingText = true;
    SetWindowText(state.edit, text.c_str());
    Combos()[combo].settingText = false;
  }
  InvalidateRect(combo, nullptr, false);
}

void FitField(HWND combo) {
  RECT field;
  GetWindowRect(combo, &field);
  POINT corner{field.left, field.top};
  if (const HWND parent = GetParent(combo)) ScreenToClient(parent, &corner);
  const int32_t height = FieldHeight(combo), width = field.right - field.left;
  MoveWindow(combo, corner.x, corner.y, width, height, true);
  const HWND edit = Combos()[combo].edit;
  if (edit != 0) MoveWindow(edit, 0, 0, std::max(1, width - ButtonWidth()), height, true);
}

LRESULT FieldEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

void CreateCombo(HWND combo, const CREATESTRUCT& create) {
  ComboState state;
  const int32_t field = FieldHeight(combo);
  state.droppedHeight = std::max(field, create.cy - field);
  const uint32_t sort = (create.style & CBS_SORT) != 0 ? LBS_SORT : 0;
  state.list =
      CreateWindowEx(0, WC_LISTBOX, nullptr, WS_POPUP | WS_VSCROLL | LBS_COMBOBOX | sort, 0, 0, std::max(1, create.cx),
                     state.droppedHeight, GetAncestor(combo, GA_ROOT), 0, 0, reinterpret_cast<void*>(uintptr_t(combo)));
  if ((create.style & CBS_TYPEMASK) != CBS_DROPDOWNLIST)
    state.edit = CreateWindowEx(0, WC_EDIT, create.lpszName, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                std::max(1, create.cx - ButtonWidth()), field, combo, 1, 0, nullptr);
  if (state.edit != 0) SetWindowLongPtr(state.edit, GWLP_WNDPROC, LONG_PTR(&FieldEditProc));
  Combos()[combo] = state;
  FitField(combo);
}

void DropCombo(HWND combo) {
  ComboState& state = Combos()[combo];
  if (state.dropped || !IsWindow(state.list)) return;
  WinControlNotify(combo, CBN_DROPDOWN);  // the parent may fill the list now
  if (!IsWindow(combo)) return;
  ComboState& now = Combos()[combo];
  RECT field;
  GetWindowRect(combo, &field);
  const int32_t rows = std::max<int32_t>(1, int32_t(ToList(combo, LB_GETCOUNT, 0, 0)));
  const int32_t height = std::min(now.droppedHeight, rows * int32_t(ToList(combo, LB_GETITEMHEIGHT, 0, 0)) + 2);
  SetWindowPos(now.list, HWND_TOP, field.left, field.bottom, field.right - field.left, height,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  now.selectionAtDrop = Selection(combo);
  if (now.selectionAtDrop >= 0) ToList(combo, LB_SETTOPINDEX, WPARAM(now.selectionAtDrop), 0);
  now.dropped = true;
  SetCapture(now.list);
  InvalidateRect(combo, nullptr, false);
}

// Closes the list: with accept the row shown selected becomes the
// selection, else the selection goes back to what it was.
void Close(HWND combo, bool accept) {
  ComboState& state = Combos()[combo];
  if (!state.dropped) return;
  state.dropped = false;
  const int32_t before = state.selectionAtDrop;
  if (!accept) ToList(combo, LB_SETCURSEL, WPARAM(before), 0);
  if (GetCapture() == state.list) ReleaseCapture();
  ShowWindow(state.list, SW_HIDE);
  WinControlNotify(combo, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(combo)) return;
  WinControlNotify(combo, CBN_CLOSEUP);
  if (!IsWindow(combo)) return;
  ShowSelection(combo);
  if (accept && Selection(combo) != before) WinControlNotify(combo, CBN_SELCHANGE);
}

void Toggle(HWND combo) {
  if (Combos()[combo].dropped) {
    Close(combo, true);
  } else {
    DropCombo(combo);
  }
}

// A move of the selection by a key: at once when the list is up, told
// when it is closed.
void Move(HWND combo, int32_t to) {
  const int32_t count = int32_t(ToList(combo, LB_GETCOUNT, 0, 0));
  if (count == 0) return;
  to = std::max(0, std::min(count - 1, to));
  const int32_t before = Selection(combo);
  if (to == before) return;
  ToList(combo, LB_SETCURSEL, WPARAM(to), 0);
  if (Combos()[combo].dropped) return;
  ShowSelection(combo);
  WinControlNotify(combo, CBN_SELCHANGE);
}

bool ComboKey(HWND combo, int32_t key, bool alt) {
  const bool dropped = Combos()[combo].dropped;
  const int32_t selected = Selection(combo);
  const int32_t page = std::max(
      1, Combos()[combo].droppedHeight / std::max<int32_t>(1, int32_t(ToList(combo, LB_GETITEMHEIGHT, 0, 0))) - 1);
  switch (key) {
    case VK_F4: Toggle(combo); return true;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        Toggle(combo);
      } else {
        Move(combo, selected < 0 ? 0 : selected + (key == VK_DOWN ? 1 : -1));
      }
      return true;
    case VK_PRIOR: Move(combo, selected - page); return true;
    case VK_NEXT: Move(combo, selected + page); return true;
    case VK_HOME:
    case VK_END:
      if (EditField(combo)) return false;  // the edit's own keys
      Move(combo, key == VK_HOME ? 0 : int32_t(ToList(combo, LB_GETCOUNT, 0, 0)) - 1);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      if (!dropped) return false;
      Close(combo, key == VK_RETURN);
      return true;
    default: return false;
  }
}

// In a drop-down list a typed character selects the next string that
// begins with it.
void ComboCharacter(HWND combo, uint32_t character) {
  if (EditField(combo) || character < 0x20 || character >= 0x7F) return;
  const char text[2] = {char(character), '\0'};
  const LRESULT found = ToList(combo, LB_FINDSTRING, WPARAM(Selection(combo)), LPARAM(text));
  if (found != LB_ERR) Move(combo, int32_t(found));
}

// The field's edit leaves the keys that move the selection or drop the
// list to its combo box.
LRESULT FieldEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
      ComboKey(GetParent(edit), int32_t(wParam), message == WM_SYSKEYDOWN))
    return 0;
  return WinEditProc(edit, message, wParam, lParam);
}

// The focus leaving closes the list as it was.
void LoseFocus(HWND combo) {
  Close(combo, false);
  if (IsWindow(combo)) WinControlNotify(combo, CBN_KILLFOCUS);
}

// The edit tells the combo box of the focus and of its changes; those the
// user made go on to the parent.
void EditCommand(HWND combo, WPARAM wParam) {
  if (HIWORD(wParam) == EN_SETFOCUS) WinControlNotify(combo, CBN_SETFOCUS);
  if (HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != combo) LoseFocus(combo);
  if (HIWORD(wParam) != EN_CHANGE || Combos()[combo].settingText) return;
  DefWindowProc(combo, WM_SETTEXT, 0, LPARAM(WinControlText(Combos()[combo].edit).c_str()));
  WinControlNotify(combo, CBN_EDITUPDATE);
  if (IsWindow(combo)) WinControlNotify(combo, CBN_EDITCHANGE);
}

void PaintCombo(HWND combo) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(combo, &paint);
  WinControlSelectFont(dc, combo);
  RECT client;
  GetClientRect(combo, &client);
  const ComboState& state = Combos()[combo];
  const RECT button{client.right - ButtonWidth(), 0, client.right, client.bottom};
  if (state.edit == 0) {
    const bool focused = GetFocus() == combo && !state.dropped;
    RECT field{0, 0, button.left, client.bottom};
    WinControlBox(dc, field, kControlField, true);
    RECT text{3, 2, button.left - 2, client.bottom - 2};
    if (focused) WinControlBox(dc, text, kControlSelection, false);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, focused ? kControlField : IsWindowEnabled(combo) ? kControlText : kControlPressed);
    text.left += 2;
    DrawText(dc, WinControlText(combo).c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  WinControlBox(dc, button, state.dropped ? kControlPressed : kControlFace, true);
  const int32_t cx = (button.left + button.right) / 2, cy = client.bottom / 2;
  const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
  const HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, arrow, 3);
  SelectObject(dc, old);
  EndPaint(combo, &paint);
}

// The CB_ messages that are the list's LB_ ones; those that change what
// is selected refresh the field.
struct Forward {
  UINT combo, list;
  bool refresh;
};
constexpr Forward kForwards[] = {
    {CB_ADDSTRING, LB_ADDSTRING, false},
    {CB_INSERTSTRING, LB_INSERTSTRING, false},
    {CB_DELETESTRING, LB_DELETESTRING, true},
    {CB_RESETCONTENT, LB_RESETCONTENT, true},
    {CB_GETCOUNT, LB_GETCOUNT, false},
    {CB_GETCURSEL, LB_GETCURSEL, false},
    {CB_SETCURSEL, LB_SETCURSEL, true},
    {CB_GETLBTEXT, LB_GETTEXT, false},
    {CB_GETLBTEXTLEN, LB_GETTEXTLEN, false},
    {CB_FINDSTRING, LB_FINDSTRING, false},
    {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT, false},
    {CB_SELECTSTRING, LB_SELECTSTRING, true},
    {CB_GETITEMDATA, LB_GETITEMDATA, false},
    {CB_SETITEMDATA, LB_SETITEMDATA, false},
    {CB_GETITEMHEIGHT, LB_GETITEMHEIGHT, false},
    {CB_GETTOPINDEX, LB_GETTOPINDEX, false},
    {CB_SETTOPINDEX, LB_SETTOPINDEX, false},
};

}  // namespace

void WinComboListDone(HWND combo, bool accept) {
  if (Combos().count(combo) != 0) Close(combo, accept);
}

LRESULT WinComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const Forward& forward : kForwards) {
    if (forward.combo != message) continue;
    const LRESULT result = ToList(combo, forward.list, wParam, lParam);
    if (forward.refresh) ShowSelection(combo);
    return result;
  }
  switch (message) {
    case WM_CREATE: CreateCombo(combo, *reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
    case WM_DESTROY:
      if (IsWindow(Combos()[combo].list)) DestroyWindow(Combos()[combo].list);
      break;
    case WM_NCDESTROY: Combos().erase(combo); break;
    case WM_SETFONT: {
      // The field and the list take the font; the field's height follows it.
      const ComboState& state = Combos()[combo];
      if (state.edit != 0) SendMessage(state.edit, WM_SETFONT, wParam, lParam);
      if (IsWindow(state.list)) SendMessage(state.list, WM_SETFONT, wParam, 0);
      WinControlSetFont(combo, wParam, lParam);
      FitField(combo);
      return 0;
    }
    case WM_GETFONT: return LRESULT(WinControlFont(combo));
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintCombo(combo); return 0;
    case WM_SETTEXT: {
      // The program's text is no change the user made.
      ComboState& state = Combos()[combo];
      state.settingText = true;
      if (state.edit != 0) SetWindowText(state.edit, reinterpret_cast<const char*>(lParam));
      Combos()[combo].settingText = false;
      return WinControlSetText(combo, lParam);
    }
    case WM_SETFOCUS:
      // With an edit the focus lives there, which tells the combo box.
      InvalidateRect(combo, nullptr, false);
      if (Combos()[combo].edit != 0) {
        SetFocus(Combos()[combo].edit);
      } else {
        WinControlNotify(combo, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(combo, nullptr, false);
      if (HWND(wParam) != Combos()[combo].edit) LoseFocus(combo);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const ComboState& state = Combos()[combo];
      if (GetFocus() != combo && GetFocus() != state.edit) SetFocus(combo);
      RECT client;
      GetClientRect(combo, &client);
      if (state.edit == 0 || GET_X_LPARAM(lParam) >= client.right - ButtonWidth()) Toggle(combo);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ComboKey(combo, int32_t(wParam), message == WM_SYSKEYDOWN)) return 0;
      break;
    case WM_CHAR: ComboCharacter(combo, uint32_t(wParam)); return 0;
    case WM_MOUSEWHEEL:
      if (!Combos()[combo].dropped)
        Move(combo, Selection(combo) + (int16_t(HIWORD(wParam)) > 0 ? -1 : 1));
      else
        ToList(combo, message, wParam, lParam);
      return 0;
    case WM_COMMAND:
      if (HWND(lParam) == Combos()[combo].edit) EditCommand(combo, wParam);
      return 0;
    case CB_SHOWDROPDOWN:
      if (wParam != 0) {
        DropCombo(combo);
      } else {
        Close(combo, false);
      }
      return 1;
    case CB_GETDROPPEDSTATE: return Combos()[combo].dropped ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
      if (lParam == 0) return CB_ERR;
      RECT field;
      GetWindowRect(combo, &field);
      *reinterpret_cast<RECT*>(lParam) = {field.left, field.top, field.right,
                                          field.bottom + Combos()[combo].droppedHeight};
      return CB_OKAY;
    }
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: {
      const HWND edit = Combos()[combo].edit;
      if (edit == 0) return CB_ERR;
      if (message == CB_GETEDITSEL) return SendMessage(edit, EM_GETSEL, wParam, lParam);
      SendMessage(edit, EM_SETSEL, WPARAM(GET_X_LPARAM(lParam)), GET_Y_LPARAM(lParam));
      return 1;
    }
    default: break;
  }
  return DefWindowProc(combo, message, wParam, lParam);
}
