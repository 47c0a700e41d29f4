// List views in place of a dialog template's placeholder item.
#include "windows/dialog_list_views.h"

#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"

// Swaps a dialog template's placeholder for a virtual list view: the new list takes over its
// rectangle and id, then AddRowListColumn gives it columns before the dialog supplies rows.
HWND ReplaceItemWithRowList(HWND dialog, int32_t item, uint32_t extendedStyle) {
  const HWND placeholder = GetDlgItem(dialog, item);
  RECT r{};
  GetWindowRect(placeholder, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
  // client coordinates.
  MapWindowPoints(0, dialog, corners, 2);
  DestroyWindow(placeholder);
  const HWND list = CreateWindowEx(0, WC_LISTVIEW, "",
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                       LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                   corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                                   corners[1].y - corners[0].y, dialog, item, 0, nullptr);
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(LVS_EX_FULLROWSELECT | extendedStyle));
  return list;
}

void AddRowListColumn(HWND list, int32_t index, const char* title, int32_t width) {
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.cx = width;
  // The cast only satisfies the structure's type: inserting a column reads the title and does not
  // write to it.
  column.pszText = const_cast<char*>(title);
  column.iSubItem = index;
  SendMessage(list, LVM_INSERTCOLUMN, WPARAM(index), LPARAM(&column));
}
