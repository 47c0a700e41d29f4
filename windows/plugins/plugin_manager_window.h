// The Plug-Ins window: a list of every plug-in in seven columns that a
// click on a header sorts, the search field above it that narrows the
// rows, the "Plugin Menu" button (insert the selected plug-in, rescan) and
// the popup of one plug-in's options on a right click. The routines the
// program reaches it by are in plugin_menus.h. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The controls' ids.
constexpr int32_t kPluginListId = 701, kPluginsMenuButtonId = 702;
// The tool row above the list: the button and the search field.
constexpr int32_t kPluginsToolRowHeight = 34;
// The "Plugin Menu" button's choices, from 0: insert the selected plug-in
// on an unused aux bus, on the current track, on a new track; the fourth is
// a separator; rescan.
constexpr int16_t kPluginsChoiceRescan = 4;

// Makes the list, its columns and the button inside the window, and the
// search field over the frame when it is not there yet.
void CreatePluginManagerControls(HWND window);
// The list control; 0 before the window made it.
HWND PluginManagerList();
// While the window shows with its settings read, its list takes that many
// rows (a scan's entries so far, the top row kept).
void ShowPluginScanRows(int32_t count);
// The list's background: the colour scheme's (the scheme's list ground,
// as the event lists have).
constexpr int32_t kPluginListBackground = 34;
void SetPluginListBackground();
// What the search field shows while empty: the placeholder for the list's
// length when the field last showed one.
std::string ShownSearchPlaceholder();
// Around a rescan: playback and the engine stop (resume 0); once the list
// is back (1), they stop again if needed and the current section's
// recording is prepared again.
void SuspendForPluginRescan(int16_t resume);
// Scans the plug-in folders again, keeping the list's top row and the
// manager's settings; false when the user kept the changed document
// (nothing was scanned).
bool RescanFromManager(bool dropMissing);
// A key pressed in the list: Home and End select the first and last row,
// the arrows the row before or after, Page Up and Page Down a page away (a
// move beyond the rows does nothing); a digit or letter is added to the
// type-ahead text and the first row that begins with it is selected.
void HandleManagerKey(uint16_t key);
