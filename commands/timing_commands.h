// Extract Timing: the attacks in the selection of every selected audio
// track written as notes into a new track, one undo step.
// User-interface thread only.
#pragma once

// Notes (middle C on the current channel, a sixteenth's quarter long, as
// loud as their attack) into an unused track, which becomes current; with
// no room for a track nothing is read and the memory message is shown.
void ExtractTimingCommand();
