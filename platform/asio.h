// ASIO-style driver libraries: our own interface to a sound driver that
// exchanges audio in per-channel double buffers and calls the host back on
// its own thread. A driver is a shared library registered in the registry
// store; its factory entry (kAsioFactoryEntry) makes the driver object, a
// table of operations in front of the driver's own state. The records, the
// selectors and the sample-type numbers are ours, with the values hosts and
// drivers of this kind agree on.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Results of the driver's operations.
constexpr int32_t kAsioOk = 0;
constexpr int32_t kAsioSuccess = 0x3F4847A0;  // the answer of future() calls
constexpr int32_t kAsioNotPresent = -1000;
constexpr int32_t kAsioHardwareMalfunction = -999;
constexpr int32_t kAsioInvalidParameter = -998;
constexpr int32_t kAsioInvalidMode = -997;
constexpr int32_t kAsioNoClock = -995;
constexpr int32_t kAsioNoMemory = -994;

// Sample types, fixed per channel by the driver.
enum AsioSampleType : int32_t {
  kAsioInt16Msb = 0,
  kAsioInt24Msb = 1,
  kAsioInt32Msb = 2,
  kAsioFloat32Msb = 3,
  kAsioFloat64Msb = 4,
  kAsioInt32Msb16 = 8,
  kAsioInt32Msb18 = 9,
  kAsioInt32Msb20 = 10,
  kAsioInt32Msb24 = 11,
  kAsioInt16Lsb = 16,
  kAsioInt24Lsb = 17,
  kAsioInt32Lsb = 18,
  kAsioFloat32Lsb = 19,
  kAsioFloat64Lsb = 20,
  kAsioInt32Lsb16 = 24,
  kAsioInt32Lsb18 = 25,
  kAsioInt32Lsb20 = 26,
  kAsioInt32Lsb24 = 27,
};

// Bytes of one sample of the type.
inline int32_t AsioSampleBytes(int32_t type) {
  switch (type) {
    case kAsioInt16Msb:
    case kAsioInt16Lsb:
      return 2;
    case kAsioInt24Msb:
    case kAsioInt24Lsb:
      return 3;
    case kAsioFloat64Msb:
    case kAsioFloat64Lsb:
      return 8;
    default:
      return 4;
  }
}

// Selectors of the host's message callback.
constexpr int32_t kAsioSelectorSupported = 1;
constexpr int32_t kAsioEngineVersion = 2;
constexpr int32_t kAsioResetRequest = 3;
constexpr int32_t kAsioBufferSizeChange = 4;
constexpr int32_t kAsioResyncRequest = 5;
constexpr int32_t kAsioLatenciesChanged = 6;
constexpr int32_t kAsioSupportsTimeInfo = 7;

struct AsioClockSource {
  int32_t index;
  int32_t associatedChannel;
  int32_t associatedGroup;
  int32_t isCurrent;
  char name[32];
};
static_assert(sizeof(AsioClockSource) == 48, "a clock source is 48 bytes");

struct AsioChannelInfo {
  int32_t channel;  // in: the channel asked about
  int32_t isInput;  // in
  int32_t isActive;
  int32_t channelGroup;
  int32_t type;  // AsioSampleType
  char name[32];
};

// One channel's double buffer, filled in by createBuffers.
struct AsioBufferInfo {
  int32_t isInput;
  int32_t channelNum;
  void* buffers[2];
};

// What the driver tells with a timed buffer switch; the host reads none of it.
struct AsioTime {
  double speed;
  int64_t systemTime;     // nanoseconds
  int64_t samplePosition;
  double sampleRate;
  uint32_t flags;
  int32_t reserved[7];
};

struct AsioCallbacks {
  void (*bufferSwitch)(int32_t index, int32_t directProcess);
  void (*sampleRateDidChange)(double rate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* option);
  AsioTime* (*bufferSwitchTimeInfo)(AsioTime* time, int32_t index, int32_t directProcess);
};

struct AsioDriver;

// The driver's operations, each given the driver object first.
struct AsioDriverOps {
  int32_t (*init)(AsioDriver* self, void* systemReference);  // non-zero: success
  void (*getDriverName)(AsioDriver* self, char name[32]);
  int32_t (*getDriverVersion)(AsioDriver* self);
  void (*getErrorMessage)(AsioDriver* self, char message[124]);
  int32_t (*start)(AsioDriver* self);
  int32_t (*stop)(AsioDriver* self);
  int32_t (*getChannels)(AsioDriver* self, int32_t* inputs, int32_t* outputs);
  int32_t (*getLatencies)(AsioDriver* self, int32_t* input, int32_t* output);
  int32_t (*getBufferSize)(AsioDriver* self, int32_t* minimum, int32_t* maximum, int32_t* preferred,
                           int32_t* granularity);
  int32_t (*canSampleRate)(AsioDriver* self, double rate);
  int32_t (*getSampleRate)(AsioDriver* self, double* rate);
  int32_t (*setSampleRate)(AsioDriver* self, double rate);
  int32_t (*getClockSources)(AsioDriver* self, AsioClockSource* sources, int32_t* count);
  int32_t (*setClockSource)(AsioDriver* self, int32_t index);
  int32_t (*getChannelInfo)(AsioDriver* self, AsioChannelInfo* info);
  int32_t (*createBuffers)(AsioDriver* self, AsioBufferInfo* infos, int32_t count, int32_t frames,
                           const AsioCallbacks* callbacks);
  int32_t (*disposeBuffers)(AsioDriver* self);
  int32_t (*controlPanel)(AsioDriver* self);
  int32_t (*outputReady)(AsioDriver* self);
  void (*release)(AsioDriver* self);  // the object is gone afterwards
};

struct AsioDriver {
  const AsioDriverOps* ops;
};

// The factory every driver library exports: the driver object of the class
// named by `classId` ("{...}"), or null.
using AsioFactory = AsioDriver* (*)(const char* classId);
constexpr const char* kAsioFactoryEntry = "KestelAsioCreateDriver";

// A driver object and the library it came from.
struct AsioInstance {
  AsioDriver* driver;
  void* library;
};

// Whether the library file exists.
bool AsioLibraryExists(const char* path);
// Loads the library and asks its factory for the class; -43 when the
// library or its entry cannot be found, -1000 when the factory makes no
// driver. The instance is untouched on failure.
OSErr AsioCreateInstance(const char* libraryPath, const char* classId, AsioInstance* instance);
// Releases the driver and unloads its library; the instance is cleared.
void AsioReleaseInstance(AsioInstance* instance);
