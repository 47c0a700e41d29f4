// The ReWire engine library: the component other music programs install so
// that a mixer program can drive them. It is found in the ReWire folder
// (KESTEL_REWIRE_FOLDER, else "Propellerhead Software/ReWire" under the
// common files folder), loaded with dlopen and bound entry by entry. The
// records hold the fields of the published mixer interface this program
// fills and reads, with our own names.
#pragma once
#include <cstdint>
#include <string>

// Library results: 1 is success, every other value an error.
constexpr int32_t kReWireOk = 1;
constexpr int32_t kReWireErrorOutOfMemory = 2;
constexpr int32_t kReWireErrorInvalidParameter = 3;
constexpr int32_t kReWireErrorDeviceAlreadyOpen = 4;
constexpr int32_t kReWireErrorUnableToOpenDevice = 5;
constexpr int32_t kReWireErrorAlreadyOpen = 6;  // counts as success when opening
constexpr int32_t kReWireErrorDllNotFound = 100;
constexpr int32_t kReWireErrorDllTooOld = 101;  // also: entries missing
constexpr int32_t kReWireErrorOsVersionNotSupported = 109;
constexpr int32_t kReWireCloseKeepsLibrary = 666;  // the close entry keeps the library bound

// The interface version the mixer asks for when opening.
constexpr int32_t kReWireCodeVersion = 3000000;
// Devices give audio in at most this many channels; the mixer asks for two.
constexpr int32_t kReWireMaxChannels = 256;
constexpr int32_t kReWireNameBytes = 32;

struct ReWireAudioInfo {
  int32_t structSize;  // sizeof(ReWireAudioInfo)
  int32_t sampleRate;
  int32_t maxBlockFrames;
};
static_assert(sizeof(ReWireAudioInfo) == 12, "the audio information is 12 bytes");

struct ReWireOpenInfo {
  int32_t structSize;  // sizeof(ReWireOpenInfo)
  ReWireAudioInfo audio;
};
static_assert(sizeof(ReWireOpenInfo) == 16, "the open information is 16 bytes");

// One connected program, filled by the library; structSize is set by the
// caller first.
struct ReWireDeviceInfo {
  int32_t structSize;
  char name[kReWireNameBytes];  // UTF-8, NUL-terminated
  int32_t channelCount;
  int32_t maxEventOutputBufferSize;  // events the device may return per block
  uint32_t reserved;
  char channelNames[kReWireMaxChannels][kReWireNameBytes];
  uint8_t reservedTail[48];
};
static_assert(sizeof(ReWireDeviceInfo) == 8288, "the device information is 8288 bytes");

// Records of the later steps of a block and of the event channel table,
// declared where they are filled.
struct ReWireDriveAudioInput;
struct ReWireDriveAudioOutput;
struct ReWireEventInfo;
struct ReWireEventBusInfo;
struct ReWireEventChannelInfo;
struct ReWireEventControllerInfo;
struct ReWireEventNoteInfo;

using ReWireDeviceHandle = void*;

// The library's entries, in the order they are bound. All but idle and
// setAudioInfo are required.
struct ReWireEntries {
  int32_t (*open)(int32_t codeVersion, const ReWireOpenInfo* info);
  int32_t (*isCloseOk)(uint8_t* mayClose);
  int32_t (*close)();
  int32_t (*getDeviceCount)(int32_t* count);
  int32_t (*getDeviceInfo)(int32_t index, ReWireDeviceInfo* info);
  int32_t (*getDeviceInfoByHandle)(ReWireDeviceHandle device, ReWireDeviceInfo* info);
  int32_t (*openDevice)(int32_t index, ReWireDeviceHandle* device);
  int32_t (*isCloseDeviceOk)(ReWireDeviceHandle device, uint8_t* ok);
  int32_t (*closeDevice)(ReWireDeviceHandle device);
  int32_t (*driveAudio)(ReWireDeviceHandle device, const ReWireDriveAudioInput* input,
                        ReWireDriveAudioOutput* output);
  void (*idle)();
  int32_t (*launchPanelApp)(ReWireDeviceHandle device);
  int32_t (*isPanelAppLaunched)(ReWireDeviceHandle device, uint8_t* launched);
  int32_t (*quitPanelApp)(ReWireDeviceHandle device);
  int32_t (*getEventInfo)(ReWireDeviceHandle device, ReWireEventInfo* info);
  int32_t (*getEventBusInfo)(ReWireDeviceHandle device, uint16_t bus, ReWireEventBusInfo* info);
  int32_t (*getEventChannelInfo)(ReWireDeviceHandle device, uint16_t bus, uint16_t channel,
                                 ReWireEventChannelInfo* info);
  int32_t (*getControllerInfo)(ReWireDeviceHandle device, uint16_t bus, uint16_t channel, int32_t controller,
                               ReWireEventControllerInfo* info);
  int32_t (*getNoteInfo)(ReWireDeviceHandle device, uint16_t bus, uint16_t channel, int32_t note,
                         ReWireEventNoteInfo* info);
  int32_t (*setAudioInfo)(const ReWireAudioInfo* info);
};

// The names the library exports, the files it may be, and the variable
// that names its folder in place of the common files folder.
constexpr const char* kReWireFolderVariable = "KESTEL_REWIRE_FOLDER";
constexpr const char* kReWireLibraryNames[] = {"ReWireDebug.so", "ReWireBeta.so", "ReWire.so"};

// The loaded library: the module, how many users loaded it, its entries
// once bound, its path and, after a refusal, why (naming the file).
struct ReWireLibrary {
  void* module = nullptr;
  int32_t loadCount = 0;
  bool bound = false;
  ReWireEntries entries{};
  std::string path;
  std::string problem;
};

// The folder the library is looked for in (not created).
std::string ReWireLibraryFolder();
// Loads the first library file of kReWireLibraryNames in the folder that
// loads; a library loaded already only counts the use. kReWireOk, or
// kReWireErrorDllNotFound (nothing loaded, `problem` says why).
int32_t LoadReWireLibrary(ReWireLibrary* library);
// Binds every entry by name: kReWireOk, or kReWireErrorDllTooOld when a
// required entry is missing (`problem` names it and the file); the library
// stays loaded either way.
int32_t BindReWire(ReWireLibrary* library);
// Forgets the entries and releases every load of the library.
void UnbindReWire(ReWireLibrary* library);
