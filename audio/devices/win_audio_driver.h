// The Windows audio driver: the device record gWinAudioDriver (device type
// 24) over PortAudio, on Linux its JACK and ALSA host APIs. One device at a
// time: its stored settings, the open device and its streams, and the engine
// state the stream callback steps. Everything here but the callback runs on
// the user-interface thread, and changes what the callback reads only while
// the streams are closed or the state is 0 or 1.
#pragma once
#include <portaudio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct WorkerNode;
struct AudioDriverOps;
struct AudioInputRecord;

// The driver's settings, kept as 'BMID' 3024 of the preferences in memory
// order (little-endian, never swapped).
constexpr int16_t kWinAudioSettingsId = 3024;
constexpr int32_t kWinAudioNameRoom = 128;
#pragma pack(push, 1)
struct WinAudioSettings {
  int32_t threadPriorityChoice;  // popup index; 0 means 5
  uint16_t inputDeviceOrdinal;   // which of several input devices of the name
  uint16_t reserved;             // 0 once a device is chosen in the setup
  int32_t coreThreadPriority;    // derived from the choice at prepare
  uint8_t coresInUse;            // mixing cores of the next block; 0 none
  uint8_t hostApiType;           // PortAudio's type id (8 ALSA, 12 JACK)
  uint8_t inputOff;              // non-zero: inputs are not opened
  uint8_t exclusiveMode;         // stored only: no exclusive mode here
  int32_t savedBlockFrames;      // restored when a temporary size ends; 0 none
  uint8_t outputPath32;          // 1: the output is always 32-bit float
  uint8_t multiCore;
  int16_t bitDepth;              // 8, 16, 24 or 32
  int32_t blockFrames;
  char inputDeviceName[kWinAudioNameRoom];   // NUL-terminated
  char outputDeviceName[kWinAudioNameRoom];  // NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(WinAudioSettings) == 284);
static_assert(offsetof(WinAudioSettings, inputDeviceOrdinal) == 4);
static_assert(offsetof(WinAudioSettings, coreThreadPriority) == 8);
static_assert(offsetof(WinAudioSettings, coresInUse) == 12);
static_assert(offsetof(WinAudioSettings, hostApiType) == 13);
static_assert(offsetof(WinAudioSettings, inputOff) == 14);
static_assert(offsetof(WinAudioSettings, exclusiveMode) == 15);
static_assert(offsetof(WinAudioSettings, savedBlockFrames) == 16);
static_assert(offsetof(WinAudioSettings, outputPath32) == 20);
static_assert(offsetof(WinAudioSettings, multiCore) == 21);
static_assert(offsetof(WinAudioSettings, bitDepth) == 22);
static_assert(offsetof(WinAudioSettings, blockFrames) == 24);
static_assert(offsetof(WinAudioSettings, inputDeviceName) == 28);
static_assert(offsetof(WinAudioSettings, outputDeviceName) == 156);

extern WinAudioSettings gWinAudioSettings;

// PortAudio's host-API type ids that the driver names.
constexpr uint8_t kPaHostApiAlsa = 8;
constexpr uint8_t kPaHostApiJack = 12;

// Engine states (gWinAudioState). The driver sets 0 to 3; the stream
// callback steps 3 to 7.
constexpr int32_t kWinAudioClosed = 0;
constexpr int32_t kWinAudioIdle = 1;        // silence out
constexpr int32_t kWinAudioMonitoring = 2;  // silence out, inputs captured
constexpr int32_t kWinAudioStarted = 3;
constexpr int32_t kWinAudioPreroll = 4;
constexpr int32_t kWinAudioPrime = 5;
constexpr int32_t kWinAudioRunning = 6;      // rendered on the callback thread
constexpr int32_t kWinAudioRunningCores = 7;  // rendered by the mixing cores
extern std::atomic<int32_t> gWinAudioState;

// One device of the input device list: a device of one host API that has
// inputs.
struct WinAudioInputDevice {
  int32_t maxInputChannels;
  const PaDeviceInfo* info;
  PaDeviceIndex index;
};

// The driver's state beside the settings (not stored).
struct WinAudioDriverState {
  int32_t deviceCount = -1;  // -1 while PortAudio is not initialised by us
  uint8_t initCount = 0;
  char openOutputName[kWinAudioNameRoom] = {};  // empty: no device open
  char openInputName[kWinAudioNameRoom] = {};
  // The full-duplex (or input-only) stream, and the output-only stream.
  PaStream* streams[2] = {nullptr, nullptr};
  // Whether stream 0 is the full-duplex one opened with the device, which
  // carries the monitoring too (its JACK ports keep their names only while
  // it stays open).
  bool duplexStream = false;
  bool streamsOpened = false;
  bool streamRunning[2] = {false, false};  // started by us and not stopped since
  // The device went away under an open stream; the next start or re-check
  // opens it again.
  bool deviceLost = false;
  // PortAudio's JACK host lost its server under an open stream: that
  // instance is never called again, and the next start replaces it.
  bool portAudioStranded = false;
  PaStreamParameters output = {};
  PaStreamParameters input = {};
  int32_t outputChannels = 0;  // in use; 0 none
  int32_t inputChannels = 0;
  float openRate = 0.0f;
  int32_t inputLatencyFrames = 0;
  int32_t outputLatencyFrames = 0;
  AudioChannelNode* nodeList = nullptr;
  // Read by the stream callback while the user-interface thread may change
  // them (a stop drops the monitor record).
  std::atomic<AudioInputRecord*> recordingInput{nullptr};
  std::atomic<AudioInputRecord*> monitorInput{nullptr};
  int32_t subBlocks = 1;
  // Kept by the callback thread (reset by the start while no callback
  // renders): frames of the engine block already delivered, and the frames
  // of the current callback.
  int32_t subBlockOffset = 0;
  int32_t callbackFrames = 0;
  // Raised by every callback before it reads the state, lowered once it
  // has left: WaitForWinAudioCallbacks waits for it.
  std::atomic<uint8_t> inCallback{0};
  uint32_t startTicks = 0;
  // The input devices of one host API.
  int32_t inputDeviceCount = 0;
  PaDeviceIndex defaultInputDevice = paNoDevice;
  PaDeviceIndex defaultOutputDevice = paNoDevice;
  WinAudioInputDevice* inputDevices = nullptr;
};
extern WinAudioDriverState gWinAudio;

// The mixing cores: gProcessorCount nodes, of which the first cores-in-use
// render each block; started at prepare, stopped and freed on close.
extern WorkerNode* gWinAudioCores;
// The cores of the last prepare, from the processor count when multi-core
// processing is on, and the channel nodes numbered for the run.
OSErr StartWinAudioCores();
void StopWinAudioCores();

// Sample formats by bit depth: 8 and 16 give paInt16 (the mixer writes
// 16-bit samples), 24 paInt24, 32 paFloat32. Bytes per sample of a format.
PaSampleFormat PaFormatForBits(int32_t bits);
int32_t PaBytesPerSample(PaSampleFormat format);

// Settings: the defaults, the stored record read over them (checked), and
// the settings saved (with the open device's names when one is open).
void ResetWinAudioSettings();
// A stored record of `size` bytes over the settings (null or larger than
// the record: none), then held to what the dialogs offer: names end inside
// their fields; block frames, bit depth and thread priority choice that the
// dialogs do not offer take their defaults; no saved block frames.
void ApplyStoredWinAudioSettings(const uint8_t* record, int32_t size);
void LoadWinAudioSettings();
OSErr SaveWinAudioSettings();

// PortAudio and the devices.
OSErr StartPortAudio();
// The index of the device of that host-API type whose name is `name` (byte
// for byte) with inputs (mode 0) or outputs (mode 1); -1 when none.
constexpr int32_t kPaFindInput = 0, kPaFindOutput = 1;
PaDeviceIndex FindPaDevice(const char* name, int32_t mode, int32_t hostApiType);
OSErr BuildInputDeviceList(PaHostApiIndex hostApi);
void FreeInputDeviceList();
// 0, or a PortAudio error (-9996 when the output device is not found).
OSErr OpenWinAudioDevices(const char* inputName, const char* outputName, int32_t hostApiType);
// The device a first start opens without asking, into the settings (its
// name for output and input, its host API): a running JACK server's, else
// the system's default output device. False when there is neither.
bool ChooseFirstStartDevice();
// The n-th device with outputs, counting from 0; -1 when none.
PaDeviceIndex FindOutputDeviceByOrdinal(int32_t n);
// The open output device's name (length-prefixed), "Port Audio" when none.
void WinAudioDeviceName(Str255 name);
void ShowPortAudioError(PaError code, const char* deviceName);
// The driver's lists for the setup dialogs: a SampleRateList and a
// BitDepthList (audio/driver_record.h).
void GetWinAudioSampleRates(void* list);
void GetWinAudioBitDepths(void* list);

// Streams and the engine.
OSErr InitWinAudioDriver(const uint8_t* deviceName);
OSErr ApplyWinAudioSettings(AudioChannelNode* node);
OSErr PrepareWinAudio(AudioChannelNode* first);
void StartWinAudio();
// With a device open and no stream yet: its stream opened, not started, so
// that its ports (Kestel:out_0 ... of a JACK client) are there to be
// connected before the first play; that start then runs it. No callback
// comes before then.
void OpenWinAudioStreamForDevice();
// Wait 0: state 1, and returns only once no callback is inside the engine
// step; otherwise the state is kept.
void StopWinAudio(int32_t wait);
// The hand-over from the stream callbacks to the user-interface thread,
// once the state is stored below kWinAudioMonitoring (idle or closed): a
// callback counts itself in before it reads the state, so one that read an
// earlier state is waited for here, and one that comes later reads the new
// state and touches neither the records nor the device's. Afterwards the
// user-interface thread may flush takes or open the device again. False
// when a callback stayed inside for about a second.
bool WaitForWinAudioCallbacks();
void CloseWinAudioStreams();
void CloseWinAudio(bool stopEngine);
void SetWinAudioMonitoring(AudioInputRecord* input);
OSErr OpenWinAudioMonitorStreams();
void SetWinAudioBlockFrames(int32_t frames);
// Finds the recording input and the monitor record among gAudioInputs.
void FindWinAudioInputRecords();
// Service pass: a device that stopped calling back under an open stream
// (a JACK server that ended, an ALSA card removed) stops the engine with
// error 60, is closed and is re-checked 480 ticks later. Whether it was.
bool CheckWinAudioDeviceLost();
// Fills the record's operation slots.
void FillWinAudioDriverSlots(AudioDriverOps* record);

// The stream callback and its two halves (the callbacks of the input-only
// and output-only monitoring streams).
int OnWinAudioStream(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags flags, void* userData);
int OnWinAudioInput(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                    PaStreamCallbackFlags flags, void* userData);
int OnWinAudioOutput(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags flags, void* userData);

// The callback's parts, all on the callback thread. The engine step by
// state: silence (1, 2), pre-roll (3, 4), the first buffer primed from
// half 0 (5), rendered blocks (6, 7); the output mix is captured after it
// when a record takes it.
void StepWinAudioEngine(void* output, int32_t frames);
// Fills the whole buffer: a block's rest left by the previous callback
// first, then blocks of the node list (with n sub-blocks, n whole blocks
// each squeezed into frames / n device frames).
void RenderWinAudioSubBlocks(void* output, AudioChannelNode* nodeList, int32_t frames);
// The rest of the block the previous callback began, for at most the
// callback's frames: the position in the buffer after it; the callback's
// frames left become the frames to render.
uint8_t* RenderWinAudioRemainder(AudioChannelNode* nodeList, uint8_t* buffer);
// The block sink: the node's half into the buffer (sinkData) for the
// callback's frames, with the sub-block count as stride.
void MixNodeSink(AudioChannelNode* node, int32_t half, void* sinkData);
// Adds the node's half (0 or 1, or -1 for the rest of a block begun in the
// previous callback) to its output pair of the device buffer, from the
// sub-block offset on, every stride-th node frame. Keeps the node's peaks
// and clip byte; sums are saturated on a 16-bit device. Without mixing
// cores, a later node of the same pair and half is summed in the same pass.
void MixNodeIntoDeviceBuffer(AudioChannelNode* node, int32_t half, void* buffer, int32_t frames, int32_t stride);
// Silence for the frames in the output's format.
void ClearWinAudioBuffer(void* buffer, int32_t frames);
// Captures every record from `first` on whose output-mix byte equals the
// monitor flag, that is active and of this driver: the input buffer, or the
// output buffer just rendered (monitor). The last capture's status.
OSErr CaptureInputRecords(const void* buffer, int32_t frames, AudioInputRecord* first, AudioChannelNode* nodeList,
                          bool monitor);
// One record: its channels out of range 110, no buffer -50, a source format
// the mixer does not write -4; else 0. Samples go to the record in its
// depth, big-endian (16- and 24-bit integers clamped at full scale, or
// 32-bit floats).
OSErr CaptureInputToRecord(AudioInputRecord* record, const void* buffer, int32_t frames, bool monitor);
