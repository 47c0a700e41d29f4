// The fader stage of a node and the mixing into outputs and busses: the
// pre-fader block through the gains, fades and ramps into the node's
// output, its destination and its sends; busses and the master summing
// what is routed to them.
#pragma once
#include <cstdint>

struct AudioChannelNode;

// Bytes of one sample of the engine's sample size: 16-bit integers, or
// 32-bit floats.
int32_t ContainerBytes(int32_t bits);

// The fader stage of the node and of every member of its group. With
// `deferRouting` (a mixing core's share of a block) each stage keeps what
// its destination and sends take, and the block's final pass hands it on
// through RouteDeferredOutputs in list order: float sums and saturating
// 16-bit sums then come out the same whichever core ran the stage.
void MixToOutputs(AudioChannelNode* node, const void* source, int32_t half, bool hasSignal, int32_t channels,
                  bool deferRouting = false);
// The stage of one node, in the node's engine format. Keeps a copy of the
// pre-fader block when the node has room for one (silence when the stage
// does not run); a node whose gains are 0 for the whole block writes no
// output; the float engine ramps to a new level over a block.
template <typename Sample>
void FaderStage(AudioChannelNode* node, const Sample* source, int32_t half, bool hasSignal, int32_t channels,
                bool deferRouting = false);
extern template void FaderStage(AudioChannelNode*, const int16_t*, int32_t, bool, int32_t, bool);
extern template void FaderStage(AudioChannelNode*, const float*, int32_t, bool, int32_t, bool);
// Mixes what the stages of a group head and its members kept into their
// destinations and sends; nothing for a node with nothing kept.
void RouteDeferredOutputs(AudioChannelNode* node, int32_t half);
// Mixes the source into the busses of the node's sends whose post-fader
// flag equals post.
void SendToBusses(const void* source, AudioChannelNode* node, bool post, bool hasSignal, int32_t half);
// An aux bus or output node after everything routed to it: its rack, then
// its own fader over the block it passes on.
void ProcessBusNode(AudioChannelNode* node, int32_t half);
// Sums every node from first up to the master that plays the master's pair.
void MixMasterBus(AudioChannelNode* master, AudioChannelNode* first, int32_t half);
// Starts a block's track activity afresh.
void ResetChainActivity();
