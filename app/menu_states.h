// What the menus show when they open: which items are enabled and which
// carry a check mark, recomputed from the document, the selection, the
// front window and the switches each time the menu bar opens or a key
// command is about to run. Nothing is cached. Items are 1-based positions;
// position 0 is ignored. User-interface thread only.
#pragma once
#include <cstdint>

#include "app/menu_commands.h"
#include "platform/win/menu.h"

// Enables or greys one item.
void EnableMenuItemIf(bool enable, int16_t item, HMENU menu);
// Items 1..count, each enabled when bit item - 1 of the mask is set.
void EnableMenuItemRange(int16_t count, uint32_t mask, HMENU menu);

// Whether a selected track holds audio for the mode: bit 0 counts tracks
// that can carry audio, bit 1 tracks with a second audio slot in use; mode
// 0 counts only tracks with audio data, -1 sets both bits.
bool SelectedTracksHaveAudio(int16_t mode);
// The same over every track of the current section with mode 1.
bool AnyTrackNeedsAudioEngine();

// The whole recomputation; nothing while a modal operation runs. The items
// with a command id follow their rows' enable rules; the parts below cover
// what the rows do not: submenu headers, the recent lists, the menus whose
// states are masks, and the marks of run-time items and windows.
void UpdateMenuStates();
// Rebuilds the recent lists of the File menu's submenus.
void UpdateFileMenuStates();
void UpdateOptionsMenuStates();
// The Audio and Plugins submenus' headers in the Edit menu and the text of
// Repeat Last.
void UpdateAudioMenusStates(const MenuStateFacts& facts);
void UpdateWindowsMenuChecks();
// The check mark of the colour scheme in use and the text of the time
// display's item.
void UpdateSwitchesMenu();

// Marks a Windows-menu item: 196 a visible floating window, 18 the front
// window (both a check mark), 165 another visible window (a bullet), 0 none.
constexpr int16_t kMarkFloating = 196, kMarkFront = 18, kMarkVisible = 165, kMarkNone = 0;
void MarkWindowsMenuItem(int16_t item, int16_t mark);
