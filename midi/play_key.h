// The key that playback keeps in force while the song plays.
#pragma once

// When the multimedia timer clocks the song and playback runs, reads the key
// in force at the play position again into the player's key.
void ReloadKeyAtPlayPosition();
