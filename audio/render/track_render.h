// A node's own block of audio turned into its pre-fader signal: the plug-in
// rack of the node fed, run and mixed with the dry signal in the format of
// the output the node feeds. Runs on the thread that renders the node.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct PluginInstance;
struct ScratchRow;

// Rack flags.
constexpr uint8_t kRackRewireInputs = 0x02;
constexpr uint8_t kRackEditorMidi = 0x04;
// The most chain input channels a rack feeds.
constexpr int32_t kRackInputLimit = 32;
constexpr int32_t kRackMidiListCount = 2;
constexpr int32_t kRackMidiListEvents = 256;

// A node's plug-in rack, allocated (TbPointerNewZeroed) when the node first
// gets a chain or a ReWire source; freed with TbPointerDispose.
struct NodeRack {
  PluginInstance* chainHead;
  int32_t renderMode;
  int32_t chainAudioInputs;  // 0 for an instrument chain: no dry signal
  int32_t audioOutputsUsed;  // at most 2 per node
  void* rewireSource;
  uint8_t takesMidi;
  uint8_t flags;
  uint16_t outputChannels;
  uint16_t inputChannels;
  void* midiEventLists[kRackMidiListCount];
};

// The block to pass on: the render buffer when the rack wrote it, else the
// own audio. gain scales the wet and dry gains by gain / 0x8000.
void* RenderTrackChannel(AudioChannelNode* node, void* ownAudio, void* renderBuffer, int32_t frames, int32_t gain,
                         int32_t half);
// The chain's outputs and the own audio mixed into out by the rack's
// render mode (the node's clip flag set when a sample clamps); -4 for a
// mode the engine does not render, or a node without a rack.
OSErr ConvertRackOutput(AudioChannelNode* node, float* const* chain, int32_t chainCount, const void* ownAudio,
                        void* out, int32_t frames, float wet, int32_t dry);
// The channels of the block RenderTrackChannel passed on: the render
// mode's when the rack wrote it (a mono track through a stereo chain may
// come out stereo), else the node's own.
int32_t PassedOnChannels(const AudioChannelNode* node, const void* ownAudio, const void* passedOn);
// Gives the node its rack for the chain and computes its render mode.
OSErr SetupNodeRack(AudioChannelNode* node, PluginInstance* chain, uint32_t* outputMask, int32_t* outputs,
                    int32_t inputsWanted, int32_t sampleBits, int32_t pass, void* rewireSource);
// User-interface thread: every node whose rack holds the instance uses at
// most `outputs` of its chain's output channels (never more than it did).
void LowerRackOutputChannels(PluginInstance* instance, int32_t outputs);
// Lets go of the node's rack: the record is freed and the node plays no
// chain any more. Nothing for a node without a rack.
void ReleaseNodeRack(AudioChannelNode* node);
// Sets (flag non-zero) or clears the rack's editor-MIDI bit; nothing for a
// node without a rack.
void SetRackEditorMidi(AudioChannelNode* node, int32_t flag);
// Fills the row's input buffers of one pin pair from the own audio (zeros
// when feed is clear).
void ConvertToChainInput(AudioChannelNode* node, const void* ownAudio, float inputScale, int32_t frames,
                         int32_t channels, bool feed, int32_t pin, ScratchRow* row);
// kRenderModeInt24In32Stereo: 24-bit values in 32-bit containers, stereo,
// from the chain's pair and the own audio (floats on the 24-bit integer
// scale, one or two channels): saturate(P x w x 256 + x x d / 256).
// Whether a sample was clamped.
bool ConvertToInt24In32(const float* chainLeft, const float* chainRight, const float* own, int32_t ownChannels,
                        int32_t* out, int32_t frames, float wet, int32_t dry);
// Reverses the order of the frames in place, so that a node playing
// backwards reads its half in playing order: the engine's 16-bit or 32-bit
// samples, one or two channels, and any file's samples of whole bytes
// (frames of at most kReverseFrameBytesMax bytes; others are left as they
// are).
constexpr int32_t kReverseFrameBytesMax = 64;
void ReverseFrames(void* buffer, int32_t frames, int32_t channels, int32_t bits);
// Links each side-chain input pair of the node's first instance to its
// source node; with reorder, a source rendered after the node moves ahead.
void RouteSideChainInputs(AudioChannelNode* node, bool reorder);
