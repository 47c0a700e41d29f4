// Edit ▸ Expand: turning a track's compact structures into plain tracks and
// events. Each item is one undo step named "Expand". User-interface thread
// only.
#pragma once
#include <cstdint>

enum ExpandItem : int16_t {
  kExpandSubsections = 1,
  kExpandByChannel = 2,
  kExpandLoops = 3,
  kExpandDrums = 4,
};

// Every subsection event of the current track written out as events of the
// current section's tracks.
void ExpandSubsections();
// Each selected track with events split into one new track per MIDI channel
// its events use (ascending); SysEx and subsection events stay in the
// source track. The new tracks join the track selection.
void ExpandByChannel();
// The loops of every selected track written out as events, the loops
// removed.
void ExpandLoops();
// The current track split into one new track per note pitch it uses
// (ascending), each on the source's output and channel; other events stay.
void SplitDrumTrack();
