// What the song model asks of the audio engine's nodes: which track owns a
// soft-synth port, and forgetting a section block its nodes refer to. The
// engine has no soft-synth ports and no channel nodes in this build.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The index of the track that owns the soft-synth port, or -1.
int32_t GetSynthPortTrack(int32_t portId);
// Every node of the engine's node table that plays the section block loses
// its reference to it.
void ForgetSectionInAudioNodes(Handle section);
