// One audio driver as the engine reaches it: a fixed table of operations in
// calling order, then the state the engine keeps for the device. The engine
// never calls a device directly. Only the slots marked "may be null" are
// checked by their callers; a driver fills every other one.
#pragma once
#include <cstdint>

#include "model/send_routines.h"
#include "platform/types.h"

struct AudioChannelNode;
struct AudioInputRecord;
struct OutputChannel;

// Device types.
constexpr uint8_t kDeviceTypeRender = 0;
constexpr uint8_t kDeviceTypeAsio = 17;
constexpr uint8_t kDeviceTypeWinAudio = 24;
// Flags.
constexpr uint8_t kDriverHasOutputs = 0x01;
constexpr uint8_t kDriverHasInputs = 0x02;

// What GetSampleRates fills: the rates the device accepts (a handle of
// floats, 0 when none) and the rate to offer when it accepts none.
struct SampleRateList {
  int32_t count;
  Handle rates;
  float fallbackRate;
};
// What GetBitDepths fills: a handle of 16-bit sample sizes.
struct BitDepthList {
  int32_t count;
  Handle depths;
};

struct AudioDriverOps {
  OSErr (*InitDriver)(const uint8_t* deviceName);  // length-prefixed, empty for the default; may be null
  int32_t (*GetOutputChannelCount)();
  int32_t (*GetOutputPairCount)();
  void (*ReadInputPeaks)(AudioInputRecord* input, int16_t* left, int16_t* right);
  int32_t (*GetBlockFrames)();
  OSErr (*ApplyDeviceSettings)(AudioChannelNode* node);
  OSErr (*PrepareNodeList)(AudioChannelNode* first);
  OSErr (*AcceptNode)(AudioChannelNode* node);
  void (*StartDevice)();
  void (*StopDevice)(int32_t mode);
  void (*GetSampleRates)(void* list);
  void (*GetBitDepths)(void* list);
  int32_t (*GetInputLatency)(AudioInputRecord* input);  // may be null
  void (*RunSetupDialog)(void* context);
  void (*SetInputMonitoring)(AudioInputRecord* input);  // may be null
  OSErr (*CheckInputChannel)(AudioInputRecord* input, int32_t channel, bool stereo);
  int32_t (*SetSubBlocks)(int32_t value);  // 16.16; may be null
  void (*CloseDevice)();                   // may be null
  void (*GetOutputChannelName)(int32_t channel, Str255 name);
  // Audio outputs drop MIDI events: the shared empty routine.
  MidiSendRoutine SendEvents;
  // Null in every driver of ours.
  void (*OptionalHook)();

  AudioChannelNode* nodeList;
  uint8_t flags;
  uint8_t deviceType;
  uint8_t sampleBits;
  uint8_t defaultOutputPair;
  float sampleRate;
  int32_t bufferHalf;
  uint8_t* pairBits;  // per output pair; null: every pair uses sampleBits
  AudioDriverOps* next;
  void (*GetInputChannelName)(int32_t channel, int32_t form, Str255 name);  // may be null
  int32_t (*GetInputChannelCount)();
  int32_t sinkHalf;
  void (*IdleOutput)();                   // may be null
  void (*SetBlockFrames)(int32_t frames);  // Windows audio only; may be null
};

// The AcceptNode operation the device drivers share: every node is taken.
OSErr AcceptAnyNode(AudioChannelNode* node);

// The largest block length any driver reported since start-up; scratch
// buffers are sized from it.
extern int32_t gMaxBlockFrames;

// Starts every active driver that carries nodes and has outputs; 0.
OSErr StartActiveDrivers();
// SetSubBlocks of every active driver that carries nodes.
void SetDriverSubBlocks(int32_t value);
// Readies a driver for its first node of a run; 0 without a change when the
// driver already carries one, else the device settings' status.
OSErr PrepareDriverForNode(AudioDriverOps* driver, AudioChannelNode* node);
// The output pairs the driver's device has; 0 for no driver or one that
// cannot say.
int32_t DriverOutputPairCount(const AudioDriverOps* driver);
// The sample size of an output pair of the driver.
int32_t DriverPairBits(const AudioDriverOps* driver, int32_t pair);
// Whether an output fits the audio device it plays on: the device has the
// output pair the output names (its slot 0 port). An output of no audio
// device, or on one that reports no pairs yet, fits.
bool OutputLayoutFitsDevice(const OutputChannel* output);
