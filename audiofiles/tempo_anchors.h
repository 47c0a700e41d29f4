// Audio regions and automation across a change of the tempo map. Regions
// are placed in frames and automation is timed in frames, so a new tempo
// would leave them where they were in seconds. With "Regions Tie To Tempo"
// on, each region instead keeps its place in the music: before the change
// it notes the tick its start falls on and how far past that tick's frame
// it starts (its anchor); after the change it is moved to that tick's new
// frame, the time before it growing or shrinking, and the automation after
// it moving along. With the switch off regions keep their frames. The
// automation of a track that can play audio but holds none follows the
// ticks either way: it is turned into ticks before the change and back into
// frames after it. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Before the tempo map changes, for every track of the current section:
// the anchors of its regions are noted (or cleared with the switch off)
// and a region's nominal length becomes its length, except a loop
// region's that has one; the automation of an audio-capable track without
// audio is turned into ticks (once: the channel is marked). True when a
// table held a region that is not a gap; the answer is also kept for
// ReanchorAudioToTicks' next run. While recording nothing is noted or
// converted (false): a tempo merged from the take has no run after it, and
// moving regions would stop the take.
bool RelocateAudioAfterTempoChange();

// After the tempo map changed, when the current section holds audio data
// and something is to move (automation in ticks, or with relocateRegions an
// anchored region): playback stops, every marked channel's automation goes
// back to frames and, with relocateRegions, every region table is
// re-anchored; the graphic editor is redrawn and the first failure
// reported. With nothing to move, play goes on (a tempo nudged while
// playing, with the switch off, stops nothing).
void ReanchorAudioToTicks(bool relocateRegions);

// Moves every anchored region of the table to its anchor tick's frame
// (plus its offset) at the rate: a gap is put before a region that is now
// later, the frames before one that is now earlier are taken out, and the
// automation list follows (time put in or taken out at the same frames).
// Each region first gets back its nominal length, as far as its file still
// holds frames. The table is merged afterwards and stored back in *table;
// the first failure ends the walk.
OSErr ReanchorRegionTable(Handle* table, Handle automation, float rate);

// The two slots the marker time upkeep calls after a tempo or time-base
// change: ReanchorAudioToTicks with the flag RelocateAudioAfterTempoChange
// kept, once per relocation, so that automation turned into ticks always
// goes back to frames. (Overviews follow by themselves: their fingerprint
// holds the tempo map.)
void RetimeAudioTracks();
void UpdateAudioRegionTimes(bool tempoChanged);
