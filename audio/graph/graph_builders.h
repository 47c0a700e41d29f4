// The builders of a run's graph. Every builder pushes its node at the head
// of its driver's list, so a list reads: track nodes, output nodes, then the
// busses in ascending order with the master last; producers come before the
// nodes that read them.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct PluginInstance;

// A track's audio flag: the node table had no room for it in the last
// start, so it plays no audio.
constexpr uint8_t kTrackAudioLeftOut = 0x20;

// The bus nodes and the output nodes of main outputs with effects; driver
// null: each output's own. The first driver used goes to *firstDriver.
OSErr BuildOutputNodes(AudioDriverOps* driver, int32_t mode, AudioDriverOps** firstDriver = nullptr);
// The node's format follows the driver output pair it plays to: samples of
// 17 to 31 bits travel in 32-bit containers.
void SetNodeFormat(AudioChannelNode* node, AudioDriverOps* driver, int32_t pair);
// One node per track of the section that plays audio or a soft synth,
// recursing into subsections.
OSErr BuildTrackNodes(Handle section);
// User-interface thread, while the engine runs: after a subsection's block
// moved or changed its length or start bar, every node of a track inside a
// subsection whose place on the run's timeline changed takes its new place
// and the playing nodes relocate to play from it; the tracks that play into
// instruments and ReWire devices follow the new places from the next block.
// True when a node moved.
bool ResyncSubsectionStreams();
// The metronome's click track: a node that plays the click instrument's
// rack (soft-synth port 254) on the default device, at unity and centred,
// when the click plays through that instrument. Nothing otherwise.
OSErr BuildMetronomeNode();
// The input pass: every armed track fed by an input of a driver with inputs
// gets a node (its own when it already has one) that carries the input;
// with recording the input's driver becomes the run's first driver.
OSErr BuildInputNodes(bool recording);
// For a node whose subsection begins after the run's start position
// (frames at the rate): the frames of silence before its material, with
// *start moved to the subsection's own timeline. The node keeps its
// subsection's start and end frames at the rate.
int64_t TakeSubsectionLeadIn(AudioChannelNode* node, int64_t* start, double rate);
// The extra nodes of a multi-output instrument, one per routed pin pair
// after the first.
OSErr BuildLinkedNodes(AudioChannelNode* node, AudioDriverOps* driver, PluginInstance* instrument, int32_t mode);
// The output that output pin pair `pin` of the instance is routed to, or -1.
int16_t FindChainPinOutput(PluginInstance* instance, int32_t pin);
// Sets bit i of the node's routed-pins mask per routed pin pair.
void PinOutputMask(AudioChannelNode* node, PluginInstance* instance);
// Over the chain's output pins: a pin routed nowhere takes the value.
void SetChainPinOutputIfNone(PluginInstance* chain, int32_t pin, int32_t value);
