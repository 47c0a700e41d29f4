// What the song model asks of the Tracks window: its title, the bar its
// bars area starts at and the range of bars. Filled in at start-up. User-interface thread only.
#pragma once

void WireTracksWindow();
