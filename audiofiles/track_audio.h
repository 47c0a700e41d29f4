// A track's audio data as the audio files subsystem reads it: the channel
// data that holds a region table, and whether the current track is an audio
// track with regions. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Track;
struct OutputChannel;
struct AudioChannelNode;

// The track's audio data (the current track's for null) when it holds a
// region table; 0 when it has none.
Handle GetTrackAudioData(Track* track);
// The current track's active audio slot (the second when the track uses
// it) when that holds a region table, else 0.
Handle GetCurrentAudioData();
// True when the track (the current one for null) is an audio track whose
// audio data holds a region table.
bool IsCurrentTrackAudio(Track* track);

// The engine's node that plays the audio data (the engine links it while a
// run lasts); null while none does.
AudioChannelNode* GetChannelAudioNode(Handle audioData);
// Hands the current track's play flags to its node and the node's linked
// nodes (the output channel, or the track's own when null, says whether the
// output is switched off); nothing when no node plays the track.
void SetAudioNodeFlags(const OutputChannel* output, uint8_t flags);

// What the audio files reach of the engine's nodes; the engine fills it at
// start-up. Until then no node exists to reach.
struct AudioNodeHooks {
  // Stores a track's play flags into the node and each of its linked nodes
  // in one atomic exchange apiece, keeping each node's own track bit; the
  // rendering thread reads them at its next block.
  void (*StoreNodePlayFlags)(AudioChannelNode* node, uint8_t flags);
};
extern AudioNodeHooks gAudioNodeHooks;
