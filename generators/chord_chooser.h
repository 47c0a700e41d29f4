// The chord chooser and the scale chooser as popup menus: menu 998 lists
// the chord types, menu 999 the scales, item n (its command id n) showing
// the table whose id the chooser's item list keeps at n. The chord marker,
// the chord tools and the generator window pick a chord type through these
// menus. User-interface thread.
#pragma once
#include <cstdint>

#include "generators/chord_scale_tables.h"
#include "model/scale_choosers.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The program's own chord and scale tables, and the marker the preferences
// file gets once they were copied into it (its id the last character of
// the chooser's type).
constexpr ResType kProgramChordTablesType = FourCC('C', 'H', 'R', 0xA9);
constexpr ResType kProgramScaleTablesType = FourCC('S', 'C', 'A', 0xA9);
constexpr ResType kCopiedTablesMarkerType = FourCC('K', 'U', 'P', 0xA9);

// Builds both choosers' menus (made when missing, emptied and filled again
// otherwise; at most kChooserMaxItems items each) from the preferences
// file's tables ('CHRD' chords, 'SCAL' scales), checks each current item
// and loads each current table. The first time (the preferences file holds
// no table of the type, or not the marker) the program's tables it does
// not hold by name are copied into it. Without a preferences file the
// program's tables are listed. A current id no item shows falls back to the
// first item's. The flag is 1 at start-up.
void BuildChordScaleMenu(int16_t flag);
// The current item's table, found by the item's text among the preferences
// file's tables of the chooser's type, with its mask; false when the file
// is not open or holds no such (sound) table.
bool LoadChooserTableFromPreferences(const TableChooser& chooser, IntervalTable* out);
// Checks the current table's item and unchecks every other.
void CheckChooserItem(const TableChooser& chooser);
// Makes the table of the id current: its item checked, its table loaded.
// False, changing nothing, when no item shows the id.
bool SelectChooserId(TableChooser* chooser, int32_t id);
// Shows the chooser's menu at the screen point for the owner; the table
// chosen becomes current. Its id, or 0 when nothing was chosen.
int32_t RunChooserPopup(TableChooser* chooser, HWND owner, int32_t x, int32_t y);
