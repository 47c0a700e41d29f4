// The mixer's values on their way into a playing node. A fader, knob or
// send moved on the user-interface thread is posted into the node's
// mailbox, one word per target holding the latest value; the thread that
// renders the node takes it at the node's next stage, before it reads any
// gain. A value moved several times between two blocks hands over its
// last place only, the poster never waits, and the renderer never
// allocates or locks.
#pragma once
#include <cstdint>

struct AudioChannelNode;

// User-interface thread. The node's own level (fader-law gain, 0x8000 =
// unity, before the master scale) and pan (0..127).
void PostNodeLevel(AudioChannelNode* node, int32_t level, int32_t pan);
// The node's send to aux bus `bus` (0-based): its level as a gain, pan,
// and whether it is taken after the fader.
void PostNodeSend(AudioChannelNode* node, int32_t bus, int32_t level, int32_t pan, bool postFader);

// Rendering thread, at the start of the node's stage: what was posted
// since the last block takes effect. The float engine ramps from the gains
// the node played last, over one block.
void TakeNodeMixerValues(AudioChannelNode* node);

// Rendering thread: the level and pan the node's automation has just set,
// handed to the mixer (the latest only; never waits).
void PublishPlayedLevel(AudioChannelNode* node);
// User-interface thread: the level and pan automation last set since the
// previous take; false when there was none.
bool TakePlayedLevel(AudioChannelNode* node, int32_t* level, int32_t* pan);
