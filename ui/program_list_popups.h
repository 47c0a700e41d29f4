// The popups that choose a program-name list: for the current destination
// (as GetTrackDestination or an output sets it), for the current track, and
// for a mixer output channel. Choosing a list sends its bank select at
// once. User-interface thread only.
#pragma once
#include <cstdint>

struct OutputChannel;

// Pops up, at the mouse, the names of the lists of the current destination
// (with channelOnly only those of its current channel; with withNone a
// first item "--"), the list with currentId checked. Returns the entry
// chosen (-1 for "--" or none); *outChanged tells whether one was chosen.
// A list chosen that was not bound is bound to the destination.
int32_t RunProgramListPopup(uint16_t currentId, bool channelOnly, bool withNone, bool* outChanged);
// The current track's list: chosen among its destination's lists (only its
// channel's while Alt is held), kept in the track and its bank select sent.
void ChooseProgramListForTrack();
// The same for a mixer output channel, by its first destination.
void AssignProgramListToOutput(OutputChannel* output);
