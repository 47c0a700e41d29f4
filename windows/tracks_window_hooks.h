// What the song model asks of the Tracks window's time scroll bar: the bar
// the bars area starts at and the range of bars. Filled in at start-up. User-interface thread only.
#pragma once

void WireTracksWindow();
