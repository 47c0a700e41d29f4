// The "Favorite Controllers" dialog (538): the 128 controller names of the
// current destination's program-name list (or the program-wide ones) with
// their favourite marks. A click toggles a mark; a second click on the same
// row within the double-click time marks it and edits its name in place.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

constexpr int16_t kFavoriteControllersDialog = 538;
// Items: the owner-drawn list and its scroll bar.
constexpr int32_t kFavoritesList = 3, kFavoritesScrollBar = 4;

void RunFavoriteControllersDialog();
intptr_t FavoriteControllersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
