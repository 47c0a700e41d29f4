// The list-view control "SysListView32", shown as a report: a header row
// of columns over one row per item, the rows as tall as the list's font
// (or its small images, when taller), and a vertical scroll bar that
// follows the item count and the page. The items are owner data: the
// control keeps only their count, the selection and the focus, and asks
// its parent for a cell's text and image (LVN_GETDISPINFO) when the cell's
// row is painted, so only visible rows are asked for. Clicks and the
// arrow, page, Home and End keys move the focus and the selection; the
// parent hears of them through WM_NOTIFY. Messages, styles, codes and
// records keep their published values and fields.
#pragma once
#include <cstdint>

#include "platform/win/controls/controls.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/win_types.h"

constexpr const char* WC_LISTVIEW = "SysListView32";

// Styles. Every view is drawn as a report.
constexpr uint32_t LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003,
                   LVS_TYPEMASK = 0x0003, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008,
                   LVS_OWNERDATA = 0x1000, LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000;
// Extended styles: full-row selection highlights the whole row instead of
// the first cell; the others are kept for the caller to read back.
constexpr uint32_t LVS_EX_GRIDLINES = 0x0001, LVS_EX_HEADERDRAGDROP = 0x0010, LVS_EX_FULLROWSELECT = 0x0020,
                   LVS_EX_DOUBLEBUFFER = 0x00010000;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1, LVM_GETIMAGELIST = LVM_FIRST + 2, LVM_SETIMAGELIST = LVM_FIRST + 3, LVM_GETITEMCOUNT = LVM_FIRST + 4,
               LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_GETITEMRECT = LVM_FIRST + 14, LVM_HITTEST = LVM_FIRST + 18,
               LVM_ENSUREVISIBLE = LVM_FIRST + 19, LVM_SCROLL = LVM_FIRST + 20, LVM_REDRAWITEMS = LVM_FIRST + 21,
               LVM_GETCOLUMN = LVM_FIRST + 25, LVM_SETCOLUMN = LVM_FIRST + 26, LVM_INSERTCOLUMN = LVM_FIRST + 27, LVM_GETCOLUMNWIDTH = LVM_FIRST + 29,
               LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_GETTOPINDEX = LVM_FIRST + 39,
               LVM_GETCOUNTPERPAGE = LVM_FIRST + 40, LVM_SETITEMSTATE = LVM_FIRST + 43,
               LVM_GETITEMSTATE = LVM_FIRST + 44, LVM_SETITEMCOUNT = LVM_FIRST + 47,
               LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54, LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55,
               LVM_SETINSERTMARK = LVM_FIRST + 166, LVM_GETINSERTMARK = LVM_FIRST + 167,
               LVM_SETINSERTMARKCOLOR = LVM_FIRST + 170, LVM_GETINSERTMARKCOLOR = LVM_FIRST + 171;

// The insert mark a drag over the list shows: a line of the mark's colour
// (LVM_SETINSERTMARKCOLOR answers the colour it replaces; black until one
// is set) across the rows at the top of item iItem, or at its bottom with
// LVIM_AFTER; iItem -1 shows none.
constexpr uint32_t LVIM_AFTER = 0x00000001;
struct LVINSERTMARK {
  UINT cbSize;
  uint32_t dwFlags;
  int32_t iItem;
  uint32_t dwReserved;
};
constexpr int32_t kListViewInsertMarkThickness = 2;

// Image lists (LVM_SETIMAGELIST's wParam): the small images are drawn at
// the left of the first column.
constexpr WPARAM LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;

// LVM_SETITEMCOUNT's flags: keep the top row where it is (otherwise the
// list goes back to its first row), and repaint only the rows whose
// existence changed.
constexpr LPARAM LVSICF_NOINVALIDATEALL = 0x0001, LVSICF_NOSCROLL = 0x0002;

// Columns.
constexpr UINT LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008;
constexpr int32_t LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002, LVCFMT_JUSTIFYMASK = 0x0003;
// The header's sort arrows, with the header items' published values: the
// header is the list's own here, so a column's format carries them
// (LVM_SETCOLUMN with LVCF_FMT). An arrow is drawn at the right of the
// column's header, pointing up for an ascending sort.
constexpr int32_t HDF_SORTDOWN = 0x0200, HDF_SORTUP = 0x0400;
// LVM_SETCOLUMNWIDTH's widths that fit the column: to its widest visible
// cell, or to its header (the last column then takes what is left of the
// list's width).
constexpr int32_t LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;
struct LVCOLUMN {
  UINT mask;
  int32_t fmt;
  int32_t cx;
  char* pszText;
  int32_t cchTextMax;
  int32_t iSubItem;
  int32_t iImage;
  int32_t iOrder;
};

// Items: what the parent fills in answer to LVN_GETDISPINFO, and the
// states LVM_SETITEMSTATE sets (item -1: every item).
constexpr UINT LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002;
constexpr int32_t I_IMAGENONE = -2;
struct LVITEM {
  UINT mask;
  int32_t iItem;
  int32_t iSubItem;
  UINT state;
  UINT stateMask;
  char* pszText;  // the control's buffer, or the parent's own text
  int32_t cchTextMax;
  int32_t iImage;
  LPARAM lParam;
  int32_t iIndent;
};

// LVM_GETNEXTITEM: the first item after the start (-1: from the first
// item) with every state asked for, going down, or up with LVNI_ABOVE.
constexpr LPARAM LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002, LVNI_ABOVE = 0x0100,
                 LVNI_BELOW = 0x0200;

// LVM_GETITEMRECT: the rectangle's left names the part wanted.
constexpr int32_t LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;

// LVM_HITTEST.
constexpr UINT LVHT_NOWHERE = 0x0001, LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004, LVHT_ONITEM = 0x000E,
               LVHT_ABOVE = 0x0008, LVHT_BELOW = 0x0010, LVHT_TORIGHT = 0x0020, LVHT_TOLEFT = 0x0040;
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int32_t iItem;
  int32_t iSubItem;
  int32_t iGroup;
};

// Notifications. A state change is asked first (LVN_ITEMCHANGING: a
// non-zero answer refuses it) and told after (LVN_ITEMCHANGED); item -1
// stands for every item. A range selected at once by Shift is told as one
// LVN_ODSTATECHANGED, without being asked. A click is told when the button
// is released. A row pressed with the left button and moved farther than
// the system's drag distance is told as LVN_BEGINDRAG (NMLISTVIEW: its
// item, the press point) instead of a click.
constexpr UINT LVN_FIRST = UINT(-100);
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1, LVN_COLUMNCLICK = LVN_FIRST - 8,
               LVN_BEGINDRAG = LVN_FIRST - 9,
               LVN_GETDISPINFO = LVN_FIRST - 50, LVN_KEYDOWN = LVN_FIRST - 55, LVN_ODSTATECHANGED = LVN_FIRST - 65;
// The keys held at a click (NMITEMACTIVATE's uKeyFlags).
constexpr UINT LVKF_ALT = 0x0001, LVKF_CONTROL = 0x0002, LVKF_SHIFT = 0x0004;

// LVN_ITEMCHANGING, LVN_ITEMCHANGED and LVN_COLUMNCLICK (iSubItem the column).
struct NMLISTVIEW {
  NMHDR hdr;
  int32_t iItem;
  int32_t iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
// NM_CLICK, NM_DBLCLK and NM_RCLICK: the item and cell under the press
// (-1 for none), where it was, and the keys held.
struct NMITEMACTIVATE : NMLISTVIEW {
  UINT uKeyFlags;
};
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
// Sent before the list acts on the key.
struct NMLVKEYDOWN {
  NMHDR hdr;
  uint16_t wVKey;
  UINT flags;
};
struct NMLVODSTATECHANGE {
  NMHDR hdr;
  int32_t iFrom;
  int32_t iTo;
  UINT uNewState;
  UINT uOldState;
};

// Custom draw: while painting, the list asks its parent (NM_CUSTOMDRAW)
// first for the whole paint (CDDS_PREPAINT); when the parent answers
// CDRF_NOTIFYITEMDRAW it is asked before each row (CDDS_ITEMPREPAINT) and
// may set the row's text and background colours (CLR_DEFAULT keeps the
// list's own, the selection's highlight included); a row answered with
// CDRF_NOTIFYPOSTPAINT is told again once drawn (CDDS_ITEMPOSTPAINT), with
// the context and the row's rectangle, for the parent to draw on it.
constexpr UINT NM_CUSTOMDRAW = UINT(-12);
constexpr uint32_t CDDS_PREPAINT = 0x00000001, CDDS_POSTPAINT = 0x00000002, CDDS_ITEM = 0x00010000,
                   CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT, CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00, CDRF_NOTIFYPOSTPAINT = 0x10, CDRF_NOTIFYITEMDRAW = 0x20;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  uint32_t dwDrawStage;
  HDC hdc;
  RECT rc;
  uintptr_t dwItemSpec;  // the row
  UINT uItemState;
  LPARAM lItemlParam;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int32_t iSubItem;
};
