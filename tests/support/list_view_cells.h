// A list view's cell text asked of its owner the way the view asks while it
// paints: tests read what the user sees without painting.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/controls/listview.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"

inline std::string ListViewCellAsked(HWND owner, int32_t listItem, int32_t row, int32_t column) {
  char text[300] = {};
  NMLVDISPINFO info{};
  info.hdr.hwndFrom = GetDlgItem(owner, listItem);
  info.hdr.idFrom = uintptr_t(listItem);
  info.hdr.code = LVN_GETDISPINFO;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = text;
  info.item.cchTextMax = int32_t(sizeof text);
  SendMessage(owner, WM_NOTIFY, WPARAM(listItem), LPARAM(&info));
  return text;
}
