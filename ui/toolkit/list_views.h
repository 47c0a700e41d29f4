// The program's helpers for owner-data list views and its image list of
// small pictures, which owner-drawn items show.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/controls/controls.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/win_types.h"

// The program's 18 small pictures of 13 x 18 pixels, which start-up builds
// from its bitmap 671 with white as the mask colour; 0 while there is none.
extern HIMAGELIST gImageList;
// The picture of gImageList that DrawImageListIcon draws.
extern int32_t gCurrentImageIndex;

// Sets the list's item count when it differs from the count it has, or
// always when forced. While no item goes, the top row stays where it is;
// with fewer items the list goes back to its first row.
void SetListViewItemCount(HWND list, int32_t count, bool force);
// Scrolls the list so that the item shows in the middle of the page or,
// with align 1, on the page's first row.
void ScrollListViewToItem(HWND list, int32_t item, int16_t align);
// Draws the current picture of gImageList at x, y inside the owner-drawn
// item's rectangle.
void DrawImageListIcon(const DRAWITEMSTRUCT* drawItem, int32_t x, int32_t y);
