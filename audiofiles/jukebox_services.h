// What the transport asks of the jukebox: stopping its players.
#pragma once
#include <cstdint>

// Stops the jukebox's players when they run and refreshes its window.
void StopJukeboxAndRefresh();
// Stops the players of the mask (255 all).
void StopJukeboxPlayers(uint8_t mask, int32_t flag);
