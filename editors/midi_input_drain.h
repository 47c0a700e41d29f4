// Discarding what the MIDI inputs received: before recording or playback
// starts (and after it ends) nothing played meanwhile is taken for the new
// pass. User-interface thread only.
#pragma once

// Every input queue of the input list emptied.
void DrainAllMidiInputs();
