// No jukebox in this build: no player ever runs.
#include "audiofiles/jukebox_services.h"

void StopJukeboxAndRefresh() {}
void StopJukeboxPlayers(uint8_t, int32_t) {}
