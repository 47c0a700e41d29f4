// What the audio engine asks of a node's plug-in rack: processing a block,
// delivering its MIDI, the CLAP passes, latency, automation of parameters
// and the soft-synth ports a track may play through.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct PluginInstance;
struct SynthPort;
struct PluginEvent;
struct PluginEventList;

// Plug-in pseudo-parameters reached by automation.
constexpr int32_t kParamBypass = -1;
constexpr int32_t kParamWetGain = -2;
constexpr int32_t kParamDryGain = -3;
constexpr int32_t kParamInputScale = -4;

// Processes the whole rack from the input pointers into the output
// pointers; *produced is 1 when the rack produced signal.
void ProcessPluginChain(PluginInstance* head, float** inputs, float** outputs, int32_t frames,
                        int32_t inputChannels, AudioChannelNode* node, uint8_t* produced);
// The scratch list of DeliverChainMidi: a PluginEventList with room for this
// many events, into which the events that pass an instance's filters are
// gathered (at most this many; the rest of a larger block is dropped).
constexpr int32_t kChainScratchEvents = 256;
struct ChainScratchEvents {
  int32_t numEvents;
  intptr_t reserved;
  PluginEvent* events[kChainScratchEvents];
};
// Filters the block's events and hands them to every instance that wants
// MIDI (without a scratch list every event passes); with echo also to the
// host as MIDI from the plug-in.
void DeliverChainMidi(PluginEventList* events, PluginInstance* head, void* scratchList, bool echo);

// The engine's state passes over a node's CLAP instances, in the order a
// stop takes them.
enum ClapPass : int32_t {
  kClapPassAwaitProcessing = 0,  // -1 while an instance waits for its first process call
  kClapPassRequestStop = 1,      // active instances asked to stop, counted
  kClapPassDeactivate = 2,       // stopped instances deactivated, counted down
  kClapPassStopNow = 3,          // processing ends on the calling thread
  kClapPassNeverProcessed = 4,   // active instances that never processed deactivated
};
struct ClapPassContext {
  int32_t mode;
  int32_t counter;
};
// -1 when kClapPassAwaitProcessing finds an instance still waiting, else 0.
int32_t ClapNodePass(AudioChannelNode* node, ClapPassContext* context);
OSErr PrepareClapProcessing(PluginInstance* head);
// The sum of the instances' latencies in frames (the head's alone with
// firstOnly).
int32_t SumChainLatency(PluginInstance* head, bool refresh, bool firstOnly);
// An automated parameter value; framesLeft is the offset in the block.
void SetPluginAutomationValue(PluginInstance* instance, int32_t parameter, float value, int32_t framesLeft);

// The port of the current track when its output names a soft-synth port.
SynthPort* GetCurrentTrackSynthPort();
// The first port with that number whose flags have none of the mask bits.
SynthPort* FindSynthPortById(int32_t number, uint32_t flagMask);
// The instrument plug-in a soft-synth port plays, or null.
PluginInstance* SynthPortInstrument(SynthPort* port);

// The instance at a position of the rack, or null past its end.
PluginInstance* ChainInstanceAt(PluginInstance* head, int32_t position);

// The audio engine's context on the thread that renders: the node being
// rendered, null on every other thread. Plug-in callbacks read it to tell
// the engine thread apart and to find the block's position and rate.
extern thread_local AudioChannelNode* gEngineContext;

// What plug-in code reads of the block being rendered: the node keeps one,
// the engine fills it before the node's rack runs and points gEngineBlock
// at it while gEngineContext names the node (null elsewhere).
struct EngineBlockContext {
  int64_t samplePosition;  // of the block's first frame, in the run
  int32_t latencyOffset;   // frames the node plays ahead for latency
  int32_t blockStamp;
  double sampleRate;
  double blockStartTick;
  double secondsPerTick;
  int32_t tempo;       // tenths of BPM, the song's at the block
  int32_t earlyTempo;  // tenths of BPM, the tempo sent early
};
extern thread_local const EngineBlockContext* gEngineBlock;

// The gains the engine reads from a rack's head: the input scale (1/32768
// by default), the wet gain (32768.0 is unity in the 16-bit modes) and the
// dry gain (256 is unity).
struct ChainGains {
  float inputScale;
  float wet;
  uint16_t dry;
};
ChainGains ReadChainGains(const PluginInstance* head);
// The rack's audio channels: chain inputs, chain outputs, and the output pin
// pairs of the first instance.
struct ChainChannels {
  int32_t inputs;
  int32_t outputs;
  int32_t firstOutputPairs;
};
ChainChannels ReadChainChannels(const PluginInstance* head);
// The side-chain source of an input pair of the head: 0 none, negative a
// bus (-1 the first), positive the track of that number + 1; *preFader
// tells whether the pair takes the source's pre-fader signal.
int32_t ChainSideChainSource(const PluginInstance* head, int32_t pair, bool* preFader);
