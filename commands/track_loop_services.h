// What the transport asks of the edit commands about loops.
#pragma once

// Among the tracks of the current section that are not archived and hold
// events or audio, those that end last: true when one of them loops over
// its own length (loop flag set, no loop record), so the song has no end.
bool LongestTrackLoops();
