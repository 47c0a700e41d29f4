// The built-in control classes "Button", "Static", "ScrollBar" and "Edit";
// beside them, declared in their own headers, the rich edit, the list view,
// the common controls and the list and combo boxes. All are registered the
// first time a window is created. They draw a simple flat look through
// device contexts on their own surfaces, so their text goes into the
// drawing layer's journal, and they tell their parent what the
// user did with WM_COMMAND (the control id in the low word, the
// notification in the high word, the control in lParam) or, for scroll
// bars, WM_HSCROLL and WM_VSCROLL. Style bits, messages and codes keep
// their published Win32 values.
#pragma once
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

constexpr const char* WC_BUTTON = "Button";
constexpr const char* WC_STATIC = "Static";
constexpr const char* WC_SCROLLBAR = "ScrollBar";
constexpr const char* WC_EDIT = "Edit";

// The rich edit (platform/win/controls/richedit.h).
constexpr const char* WC_RICHEDIT = "RichEdit20A";

// Registers every control class once; later calls do nothing.
void WinControlClassesRegister();

// What a WM_NOTIFY carries first: the control, its id and the code. Each
// control's notification record begins with it.
struct NMHDR {
  HWND hwndFrom;
  uintptr_t idFrom;
  UINT code;
};
// The codes every common control sends alike.
constexpr UINT NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), NM_RETURN = UINT(-4), NM_RCLICK = UINT(-5);
// Sends WM_NOTIFY with the header filled from the control to its parent;
// the parent's answer is returned.
LRESULT WinControlNotifyParent(HWND control, NMHDR* header, UINT code);

// Owner drawing: a control with an owner-drawn style asks its parent to
// draw it with WM_DRAWITEM (wParam the control id, lParam this record).
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_FOCUS = 0x0010, ODS_HOTLIGHT = 0x0040;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

// Buttons. A check box or radio button with BS_PUSHLIKE is drawn as a push
// button that looks pressed while checked. A split button has a drop-down
// part at its right: a press there tells the parent BCN_DROPDOWN through
// WM_NOTIFY instead of a click. With BS_NOTIFY a button also tells its
// parent of double clicks and of gaining and losing the focus. An
// owner-drawn button asks its parent to draw it (WM_DRAWITEM, ODT_BUTTON).
// The look is flat anyway, so BS_FLAT changes nothing. WM_SETFONT gives a
// button the font its text is drawn in (a symbol font's bytes show its
// glyphs).
constexpr uint32_t BS_PUSHBUTTON = 0x0000, BS_DEFPUSHBUTTON = 0x0001, BS_CHECKBOX = 0x0002, BS_AUTOCHECKBOX = 0x0003,
                   BS_RADIOBUTTON = 0x0004, BS_3STATE = 0x0005, BS_AUTO3STATE = 0x0006, BS_GROUPBOX = 0x0007,
                   BS_AUTORADIOBUTTON = 0x0009, BS_OWNERDRAW = 0x000B, BS_SPLITBUTTON = 0x000C,
                   BS_DEFSPLITBUTTON = 0x000D, BS_TYPEMASK = 0x000F, BS_PUSHLIKE = 0x1000, BS_NOTIFY = 0x4000,
                   BS_FLAT = 0x8000;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
// BST_INDETERMINATE belongs to the three-state kinds; BM_SETCHECK keeps only
// BST_CHECKED of it for the others.
constexpr WPARAM BST_UNCHECKED = 0x0000, BST_CHECKED = 0x0001, BST_INDETERMINATE = 0x0002, BST_PUSHED = 0x0004,
                 BST_FOCUS = 0x0008;
constexpr uint16_t BN_CLICKED = 0, BN_DBLCLK = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
constexpr UINT BCN_DROPDOWN = UINT(-1248);
// What BCN_DROPDOWN carries: the button's client rectangle.
struct NMBCDROPDOWN {
  NMHDR hdr;
  RECT rcButton;
};
// The width of a split button's drop-down part, at its right edge.
constexpr int32_t kSplitButtonDropWidth = 16;

// Statics.
constexpr uint32_t SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002, SS_TYPEMASK = 0x001F;

// Scroll bars. The bar never moves its own thumb: the parent answers the
// scroll messages by setting the position it wants.
// A size box (SBS_SIZEBOX) is a grip of the system scroll-bar size in a
// corner of the rectangle it is created with; it sends nothing.
constexpr uint32_t SBS_HORZ = 0x0000, SBS_VERT = 0x0001, SBS_SIZEBOXTOPLEFTALIGN = 0x0002,
                   SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004, SBS_SIZEBOX = 0x0008;
constexpr int32_t SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2;
constexpr uint16_t SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
                   SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
                   SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008,
               SIF_TRACKPOS = 0x0010, SIF_ALL = 0x0017;
constexpr UINT SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_GETRANGE = 0x00E3,
               SBM_SETSCROLLINFO = 0x00E9, SBM_GETSCROLLINFO = 0x00EA;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int32_t nMin, nMax;
  UINT nPage;
  int32_t nPos, nTrackPos;
};
// Only scroll-bar controls (SB_CTL) have scroll bars here; SB_HORZ and
// SB_VERT give 0 and false.
int32_t SetScrollInfo(HWND window, int32_t bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND window, int32_t bar, SCROLLINFO* info);
// Gives the old position.
int32_t SetScrollPos(HWND window, int32_t bar, int32_t position, bool redraw);
int32_t GetScrollPos(HWND window, int32_t bar);
bool SetScrollRange(HWND window, int32_t bar, int32_t minimum, int32_t maximum, bool redraw);

// Statics with SS_OWNERDRAW ask their parent to draw them (ODT_STATIC);
// with SS_NOTIFY a click tells the parent STN_CLICKED.
constexpr uint32_t SS_OWNERDRAW = 0x000D, SS_NOTIFY = 0x0100;
constexpr uint16_t STN_CLICKED = 0;

// Edits. Offsets are bytes of the UTF-8 text and never split a character;
// lines break at '\n' (a '\r' before it is dropped when text comes in).
// A multi-line edit scrolls vertically to keep the caret in view; lines are
// not wrapped. One level of undo: the last change, typing run together.
constexpr uint32_t ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                   ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100,
                   ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7, EM_GETLINECOUNT = 0x00BA,
               EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5,
               EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_LINEFROMCHAR = 0x00C9,
               EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
               EM_GETLIMITTEXT = 0x00D5;
constexpr uint16_t EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_MAXTEXT = 0x0501;
// The longest text an edit takes until EM_LIMITTEXT says otherwise.
constexpr size_t kEditDefaultLimit = 32767;
