// The MIDI a soft synth receives once per audio block, stamped with sample
// offsets inside the block.
#pragma once
#include <cstdint>

struct AudioChannelNode;
struct SynthPort;
struct VstEvents;

// Called per segment of the block (cut at tempo changes and loop ends):
// node, block events, free items, sounding items, segment frames, rate,
// synth port number, offset of the segment, sample position at its end,
// ticks of the segment, loop-jump flag, block frames, offset of the next
// tempo change.
using BlockSegmentHandler = void (*)(AudioChannelNode* node, VstEvents* events, void* freeItems,
                                     void* soundingItems, int32_t segmentFrames, double rate, int32_t portNumber,
                                     int32_t offset, int64_t endPosition, double ticks, bool loopJump,
                                     int32_t blockFrames, int32_t nextTempoOffset);
// The port's block events, built for this block.
VstEvents* BuildBlockEvents(AudioChannelNode* node, SynthPort* port, int32_t blockFrames,
                            BlockSegmentHandler handler);
