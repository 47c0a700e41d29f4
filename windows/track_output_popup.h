// The outputs column of the tracks window: the choice of the outputs a
// track plays through.
#pragma once
#include <cstdint>

// The choice of main output `output` in the current track's output popup:
// the track then plays through exactly that output or, with toggle (shift
// held), the output is added to its outputs or taken from them (never the
// last one, never a ninth). One undoable step; the track's port, device
// type and channel follow its first output, and a track playing a plug-in
// instrument is routed and shown as the instrument asks. False when the
// track's outputs stay as they were.
bool ApplyTrackOutputChoice(int32_t output, bool toggle);

// The outputs cell's popup: the track's own port, the main outputs (checked
// when the track plays through them), "Edit Port...", "New Output..." and
// "Multichannel Output..."; with Alt on a track playing through outputs,
// the settings of its first output instead. Shift adds or takes an output.
// "Edit Port..." gives the track the port chosen in that dialog, the first
// item keeps its own port; "Multichannel Output..." defines an output from
// the track's own port (a matching one reused). Afterwards a message tells
// of data the new output cannot play or of its bus resting bypassed, and a
// record-armed track is armed again. The popup opens over gScratchRect (the
// cell, local to the current port). True when the track's outputs changed.
bool RunTrackOutputPopup();
