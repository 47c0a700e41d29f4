// List views are reached through their messages only, as the program's
// other windows reach them, so the helpers work on any list the parent
// answers for.
#include "ui/toolkit/list_views.h"

#include <algorithm>
#include <cstdint>

#include "platform/win/controls/listview.h"
#include "platform/win/manager/message.h"

HIMAGELIST gImageList = 0;
int32_t gCurrentImageIndex = 0;

void SetListViewItemCount(HWND list, int32_t count, bool force) {
  const auto old = int32_t(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  if (count == old && !force) return;
  SendMessage(list, LVM_SETITEMCOUNT, WPARAM(count), count >= old ? LVSICF_NOSCROLL : 0);
}

void ScrollListViewToItem(HWND list, int32_t item, int16_t align) {
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  if (SendMessage(list, LVM_GETITEMRECT, 0, LPARAM(&row)) == 0) return;
  const int32_t top = int32_t(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
  const int32_t perPage = int32_t(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  const int32_t wanted = align == 1 ? item : item - perPage / 2;
  // The list scrolls by whole rows and stops at its ends, so a distance cut
  // to 32 bits still lands where it should.
  const int64_t dy = (int64_t(wanted) - top) * (row.bottom - row.top);
  SendMessage(list, LVM_SCROLL, 0, LPARAM(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, dy))));
}

void DrawImageListIcon(const DRAWITEMSTRUCT* drawItem, int32_t x, int32_t y) {
  if (drawItem == nullptr) return;
  ImageList_Draw(gImageList, gCurrentImageIndex, drawItem->hDC, drawItem->rcItem.left + x, drawItem->rcItem.top + y,
                 ILD_TRANSPARENT);
}
