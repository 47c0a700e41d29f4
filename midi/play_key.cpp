// Nothing plays until the playback engine exists, so the player's key has
// nothing to follow yet.
#include "midi/play_key.h"

void ReloadKeyAtPlayPosition() {}
