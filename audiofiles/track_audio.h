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

// The engine's node that plays the audio data; null while none does.
AudioChannelNode* GetChannelAudioNode(Handle audioData);
// Hands the current track's play flags to its node and the node's linked
// nodes (the output channel, or the track's own when null, says whether the
// output is switched off); nothing when no node plays the track.
void SetAudioNodeFlags(const OutputChannel* output, uint8_t flags);
