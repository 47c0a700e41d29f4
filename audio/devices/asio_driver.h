// The ASIO driver (device type 17): the registered driver libraries, the
// one that is open, its double buffers and their sample types, and the
// engine it steps on every buffer switch. Everything but the callbacks runs
// on the user-interface thread; the callbacks run on the driver's thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/asio.h"
#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct AudioInputRecord;
struct WorkerNode;

// 'BMID' 3017 of the preferences, little-endian in memory order.
constexpr int16_t kAsioSettingsId = 3017;
struct AsioSettings {
  int32_t threadPriority;  // 0 means 5; 1 no helper thread
  uint8_t coresInUse;
  uint8_t multiCore;
  int16_t subBlocks;         // run time; 1 after every open
  int16_t subBlockPosition;  // run time
  uint8_t reserved1[10];
  uint8_t attenuateOutputs;
  uint8_t fastStart;  // bit 0
  uint8_t stopPauseTicks;
  uint8_t reserved2;
  int32_t blockFrames;
  char driverName[64];
  AsioClockSource clockSource;
};
static_assert(sizeof(AsioSettings) == 140, "'BMID' 3017 is 140 bytes");
static_assert(offsetof(AsioSettings, coresInUse) == 4 && offsetof(AsioSettings, subBlocks) == 6 &&
                  offsetof(AsioSettings, attenuateOutputs) == 20 && offsetof(AsioSettings, stopPauseTicks) == 22 &&
                  offsetof(AsioSettings, blockFrames) == 24 && offsetof(AsioSettings, driverName) == 28 &&
                  offsetof(AsioSettings, clockSource) == 92,
              "'BMID' 3017 offsets");
extern AsioSettings gAsioSettings;

// One registered driver library, in registry order.
struct AsioDriverEntry {
  int32_t index;
  char classId[64];
  char libraryPath[513];
  char name[129];
  AsioInstance instance;  // while this entry's driver is loaded
  AsioDriverEntry* next;
};

struct AsioDriverList {
  AsioDriverEntry* head;
  int32_t count;
  int32_t loadedIndex;  // -1 none
};
// Null until first used.
extern AsioDriverList* gAsioDriverList;

// What the driver is told about its host, and tells back.
struct AsioDriverInfo {
  int32_t asioVersion;
  int32_t driverVersion;
  char name[32];
  char errorMessage[124];
  void* systemReference;
};

constexpr int32_t kAsioSavedTypeCount = 16;

// The open driver and its buffers. The buffer tables are made with the
// buffers and freed when the driver closes; entries follow the
// buffer-information array: every output, then the inputs that got a buffer.
struct AsioDriverState {
  AsioDriver* driver;  // the loaded driver, null when none
  char openName[128];
  AsioDriverInfo info;
  int32_t inputs;
  int32_t outputs;
  int32_t inputLatency;
  int32_t outputLatency;
  int32_t minimumFrames;
  int32_t maximumFrames;
  int32_t preferredFrames;
  int32_t granularity;
  double rate;
  bool outputReady;
  int32_t clockIndex;  // -1 none chosen
  AsioChannelInfo* channelInfo;  // outputs, then inputs
  // Buffer tables.
  AsioBufferInfo* bufferInfo;
  int32_t bufferCount;
  uint8_t* sampleTypes;
  uint8_t* bitDepths;
  uint8_t* clearCounters;
  int32_t* inputMap;      // per input channel: its entry among the inputs, -1 none
  uint8_t* pairBits;      // per output pair
  uint8_t savedTypes[kAsioSavedTypeCount];
  std::atomic<int32_t> reentry{-1};  // -1: no callback inside
  std::atomic<int32_t> pendingIndexes;  // bit i: a switch of index i waits
  std::atomic<uint8_t> resetRequest;
  uint8_t resetNeeded;
  int32_t setUps;
};
extern AsioDriverState gAsio;

// Engine states.
enum AsioEngineState : int32_t {
  kAsioStopped = 0,
  kAsioMonitoring = 1,
  kAsioWaitingFirst = 2,
  kAsioPreroll = 3,
  kAsioPrime = 4,
  kAsioRunning = 5,
  kAsioStopping = 6,
  kAsioIdle = 7,
};
extern std::atomic<int32_t> gAsioState;
// The index of the buffer being filled; the output sink writes into it.
extern std::atomic<int32_t> gAsioBufferIndex;
extern AsioCallbacks gAsioCallbacks;

// The list and loading.
OSErr InitAsioDriver(const uint8_t* name);
OSErr InstallAsioCallbacks(const uint8_t* name);
OSErr OpenAsioDriver(const char* name, bool quiet);
void CloseAsioDriver();
void CloseAsioDevice();
bool LoadAsioDriverByName(const char* name);
// -5003 without an entry of that index.
OSErr GetAsioDriverName(int32_t index, char name[32]);
OSErr AsioStart();
OSErr AsioSetSampleRate(double rate);
// Sets the driver's rate; on success it becomes the device's rate and the
// block size is chosen again.
OSErr SetAsioRate(double rate);
// Selects the driver's clock source of that index; -1000 when the driver
// refuses it or none is open.
OSErr SetAsioClockSource(int32_t index);
void BuildAsioDriverList();
void DeleteAsioDriverList();
void GetAsioBufferSize();
void GetAsioLatencies();

// Buffers and sample types.
int32_t BitsOfAsioType(int32_t type);
OSErr CreateAsioBuffers();
void DisposeAsioBuffers();
void FreeAsioBufferTables();
void ConvertToAsioOutput(AudioChannelNode* node, int32_t half, void* bufferInfo);
void ClearAsioOutputs(int32_t index, int32_t count);
void ClearAllAsioOutputs(int32_t count);
OSErr CaptureAsioInputs(int32_t frames, int32_t index, AudioInputRecord* first, AudioChannelNode* nodeList,
                        bool monitor);
OSErr MeasureAsioInputPeaks(AudioInputRecord* input, int32_t frames, int32_t index);

// The callbacks.
void OnAsioBuffer(int32_t index, int32_t directProcess);
AsioTime* OnAsioBufferTimed(AsioTime* time, int32_t index, int32_t directProcess);
void OnAsioRateChange(double rate);
int32_t OnAsioMessage(int32_t selector, int32_t value, void* message, double* option);

// The engine.
void StepAsioEngine(int32_t index, AudioChannelNode* nodeList, int32_t frames);
void RenderAsioBuffer(int32_t index, AudioChannelNode* nodeList, int32_t frames);
OSErr ApplyAsioSettings(AudioChannelNode* node);
// Fills gAsioDriver's operations.
void InstallAsioDriverOps(AudioDriverOps* record);

// Dialog 563 "ASIO Setup" (the driver record's RunSetupDialog, opened by
// gAudioDialogs), run only while the ASIO machinery is set up. Its
// DialogContext carries the block
// frames in words[kAsioSetupBlockWord] (set by the call, and changed to the
// size shown when a driver reset was served), a non-zero
// words[kAsioSetupChangedWord] when the driver was reset or its control
// panel ran (the opener reopens it), and flags[0] 1 when OK ended it.
constexpr int32_t kAsioSetupBlockWord = 0;
constexpr int32_t kAsioSetupChangedWord = 1;
// The n-th buffer size the driver's limits and granularity offer (n from 0
// to kAsioBufferChoiceCount - 1); 0 past the last.
constexpr int32_t kAsioBufferChoiceCount = 32;
int32_t AsioBufferSizeChoice(int32_t n);
// The device name the ASIO driver goes by: the open driver's name, else the
// stored one.
void AsioDefaultName(Str255 name);
// Stores the open driver's name and writes 'BMID' 3017; gAudioDeviceName
// becomes the ASIO default name.
OSErr SaveAsioSettings();

// The helper thread: with a priority choice other than 1 it renders the
// next block while the driver plays this one. Started at prepare (a start
// that fails leaves the choice 1, rendering inline), stopped on close and
// before the buffers are made again.
extern WorkerNode gAsioHelper;
void StartAsioHelper();
void StopAsioHelper();
bool AsioHelperInUse();
// The mixing cores: an array of exactly the cores in use, started when the
// settings are applied with cores in use, stopped and freed on close and
// before the buffers are made again. -108 when the array cannot be had.
extern WorkerNode* gAsioCores;
OSErr StartAsioCores();
void StopAsioCores();
// Tests: how the helper's thread is started (StartWorkerThread).
extern OSErr (*gAsioStartHelperThread)(int32_t count, WorkerNode* node, void (*routine)(WorkerNode*),
                                       int32_t timeoutSeconds);

// Tests: called inside the buffer switch after the engine step, on the
// driver's thread; null: nothing.
extern void (*gAsioSwitchHook)(int32_t index);
