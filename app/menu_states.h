// What the menus show when they open: which items are enabled and which
// carry a check mark, recomputed from the document, the selection, the
// front window and the switches each time the menu bar opens or a key
// command is about to run. Nothing is cached. Items with a command id are
// reached by it; the items the program adds at run time by their 1-based
// position. User-interface thread only.
#pragma once
#include <cstdint>

#include "app/menu_commands.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"

// Whether a selected track holds audio for the mode: bit 0 counts tracks
// that can carry audio, bit 1 tracks with a second audio slot in use; mode
// 0 counts only tracks with audio data, -1 sets both bits.
bool SelectedTracksHaveAudio(int16_t mode);
// The same over every track of the current section with mode 1.
bool AnyTrackNeedsAudioEngine();

// The whole recomputation; nothing while a modal operation runs. The items
// with a command id follow their rows' enable rules; the parts below cover
// what the rows do not: submenu headers, the recent lists and the marks of
// run-time items and windows.
void UpdateMenuStates();
// The Edit menu's part: what the front window lets it do (into
// facts->editPermits, which its rows read), its submenus' headers and the
// Audio and Plugins submenus.
void UpdateEditMenuStates(MenuStateFacts* facts);
// The Options menu's part: what its commands may work on (into
// facts->optionsScope, which its rows read).
void UpdateOptionsMenuStates(MenuStateFacts* facts);
// Rebuilds the recent lists of the File menu's submenus.
void UpdateFileMenuStates();
// Fills a recent list's submenu from `firstPosition` on: one item per entry
// that can be resolved (see ResolveRecentEntries).
void BuildRecentMenu(int16_t list, HMENU menu, int16_t firstPosition, bool display);
// A choice in a recent list's submenu (RecentMenuCommand); a cleared list
// leaves its submenu empty at once.
void ChooseRecentMenuItem(int16_t list, int16_t item);
// The Audio and Plugins submenus' headers in the Edit menu and the text of
// Repeat Last.
void UpdateAudioMenusStates(const MenuStateFacts& facts);
// Sets the item's text to the text it had when first named (its length
// kept from the first call on), a blank and `text`: Repeat Last names the
// plug-in applied last without growing at each update. One item only.
void AppendToFirstItemText(HMENU menu, int16_t item, ConstStringPtr text);
void UpdateWindowsMenuChecks();
// The check mark of the colour scheme in use and the text of the time
// display's item.
void UpdateSwitchesMenu();

// Marks a Windows-menu item: 196 a visible floating window, 18 the front
// window (both a check mark), 165 another visible window (a bullet), 0 none.
constexpr int16_t kMarkFloating = 196, kMarkFront = 18, kMarkVisible = 165, kMarkNone = 0;
void MarkWindowsMenuItem(int16_t item, int16_t mark);
