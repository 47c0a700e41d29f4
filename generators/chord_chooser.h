// The chord chooser and the scale chooser as popup menus: menu 998 lists
// the chord types, menu 999 the scales, item n (its command id n) showing
// the table whose id the chooser's item list keeps at n. The chord marker,
// the chord tools and the generator window pick a chord type through these
// menus. User-interface thread.
#pragma once
#include <cstdint>

#include "model/scale_choosers.h"
#include "platform/win/manager/win_types.h"

// Builds both choosers' menus from the built-in tables (made when missing,
// emptied and filled again otherwise; at most kChooserMaxItems items each),
// checks each current item and loads each current table. A current id no
// item shows falls back to the first item's. The flag is 1 at start-up.
void BuildChordScaleMenu(int16_t flag);
// Checks the current table's item and unchecks every other.
void CheckChooserItem(const TableChooser& chooser);
// Makes the table of the id current: its item checked, its table loaded.
// False, changing nothing, when no item shows the id.
bool SelectChooserId(TableChooser* chooser, int32_t id);
// Shows the chooser's menu at the screen point for the owner; the table
// chosen becomes current. Its id, or 0 when nothing was chosen.
int32_t RunChooserPopup(TableChooser* chooser, HWND owner, int32_t x, int32_t y);
