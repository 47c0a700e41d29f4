// The engine's conversion node: an offline converter borrows one node,
// never started and never in a driver's list, whose reader and buffer
// service bring blocks of a source into the engine's format at another
// rate. User-interface thread, engine stopped.
#pragma once
#include <cstdint>

#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "platform/types.h"

struct AudioChannelNode;

// Mode 0 makes a conversion node for the record into the slot (null and
// -108 when no node is free; a playing jukebox and a running engine are
// stopped first) and returns the status of its reader (-50 for an engine
// sample size of 0); mode 1 lets the slot's node go (the slot keeps its
// value) and returns 0; any other mode returns -108.
OSErr SetupConversionNode(ConversionRecord* record, AudioChannelNode** slot, int32_t mode);

// The node's next half: the source frames it needs are pulled, and its
// kConversionBlockFrames frames of native engine samples (the node's
// channels; floats keep the source's integer scale) go to `output`.
// Where the source ended the rest of the half is zeros.
OSErr ConvertNodeHalf(AudioChannelNode* node, AudioEngineHooks::ConversionPull pull, void* context, void* output,
                      int32_t* frames);
