// The track context menu (a right press on a track row, or the graphic
// editor's track header) and its Outputs submenu. User-interface thread
// only.
#pragma once
#include <cstdint>

#include "platform/win/manager/menu.h"

// Where the menu is opened from.
constexpr int16_t kTrackMenuFromTracks = 0;
constexpr int16_t kTrackMenuFromAuxBus = 1;
// What the caller does afterwards.
constexpr int16_t kTrackMenuDone = 0;
constexpr int16_t kTrackMenuRename = 1;

// Runs the menu for the current track; kTrackMenuRename when "Rename" was
// chosen (the caller renames in place).
int16_t RunTrackContextMenu(int16_t context);
// The Outputs submenu: every output, aux bus and plug-in the current track
// reaches, each once.
HMENU BuildTrackOutputsSubmenu();
