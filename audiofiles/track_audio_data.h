// A track's audio data as the song model asks about it: whether the current
// track is an audio track with regions, its data, and handing the track's
// play flags to the data's audio node. Audio data carries no region tables
// or nodes in this build.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Hands a track's play flags to the audio node of its audio data.
void SetAudioNodeFlags(Handle audioData, uint8_t playFlags);
// True when the current track is audio (kind 1) and its audio data has a
// region table.
bool IsCurrentTrackAudio();
// The current track's audio data when it has a region table, else 0.
Handle GetCurrentAudioData();
