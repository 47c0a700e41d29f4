// The ReWire engine library: the component other music programs install so
// that a mixer program can drive them. It is found in the ReWire folder
// (KESTEL_REWIRE_FOLDER, else "Propellerhead Software/ReWire" under the
// common files folder), loaded with dlopen and bound entry by entry. The
// records hold the fields of the published mixer interface this program
// fills and reads, with our own names.
#pragma once
#include <cstddef>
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

// Positions travel in these ticks; tempo in thousandths of a BPM.
constexpr int32_t kReWireTicksPerQuarter = 15360;
// A block carries at most this many events to a device.
constexpr int32_t kReWireInputEventCapacity = 256;
// Event buses and the channels of one bus.
constexpr int32_t kReWireEventBuses = 256;
constexpr int32_t kReWireBusChannels = 16;
constexpr int32_t ReWireBitWords(int32_t bits) { return bits / 32; }

// Event types: MIDI both ways, then the device's requests and the echo.
constexpr uint16_t kReWireEventMidi = 10;
constexpr uint16_t kReWireEventReposition = 11;
constexpr uint16_t kReWireEventTempo = 13;
constexpr uint16_t kReWireEventLoop = 14;
constexpr uint16_t kReWireEventPlay = 15;
constexpr uint16_t kReWireEventStop = 16;
constexpr uint16_t kReWireEventEcho = 100;
constexpr uint16_t kReWireEventDeviceChanged = 101;

// Play modes sent with a block.
constexpr int32_t kReWirePlayStopped = 0, kReWirePlaying = 1, kReWirePlayingAfterReposition = 2;

// One event. A MIDI event's value is its frame offset in the block; a
// loop request's loop-on byte takes the bus field's first byte.
struct ReWireEvent {
  uint16_t type;
  uint16_t reserved0;
  int32_t value;
  int32_t value2;
  uint16_t bus;
  uint16_t channel;
  uint16_t status;  // the high nibble of a MIDI status
  uint16_t data1;
  uint16_t data2;
  uint16_t reserved1;
};
static_assert(offsetof(ReWireEvent, value) == 4 && offsetof(ReWireEvent, bus) == 12 &&
                  offsetof(ReWireEvent, channel) == 14 && offsetof(ReWireEvent, status) == 16 &&
                  offsetof(ReWireEvent, data1) == 18 && offsetof(ReWireEvent, data2) == 20 &&
                  sizeof(ReWireEvent) == 24,
              "an event is 24 bytes");

// The events of one direction of a block.
struct ReWireEventBuffer {
  int32_t structSize;  // sizeof(ReWireEventBuffer)
  int32_t eventSize;   // sizeof(ReWireEvent)
  uint32_t count;
  uint32_t capacity;
  ReWireEvent* events;
};
static_assert(sizeof(ReWireEventBuffer) == 16 + sizeof(void*), "the event buffer header");

// What the mixer sends a device with every block.
struct ReWireDriveAudioInput {
  int32_t structSize;  // sizeof(ReWireDriveAudioInput)
  ReWireEventBuffer events;
  uint32_t requestedChannels[ReWireBitWords(kReWireMaxChannels)];
  float* audioBuffers[kReWireMaxChannels];
  int32_t framesToRender;
  int32_t songPosition;  // ReWire ticks
  int32_t playMode;
  int32_t tempo;  // BPM x 1000
  int32_t signatureNumerator;
  int32_t signatureDenominator;
  int32_t loopStart;  // ReWire ticks
  int32_t loopEnd;
  uint8_t loopOn;
};
static_assert(offsetof(ReWireDriveAudioInput, audioBuffers) == 8 + sizeof(ReWireEventBuffer) + 32 &&
                  sizeof(ReWireDriveAudioInput) ==
                      offsetof(ReWireDriveAudioInput, audioBuffers) + kReWireMaxChannels * sizeof(void*) + 40,
              "the drive-audio input record");

// What a device hands back with the block: its requests and MIDI, and the
// channels it served.
struct ReWireDriveAudioOutput {
  int32_t structSize;  // sizeof(ReWireDriveAudioOutput)
  ReWireEventBuffer events;
  uint32_t servedChannels[ReWireBitWords(kReWireMaxChannels)];
};
static_assert(sizeof(ReWireDriveAudioOutput) == 8 + sizeof(ReWireEventBuffer) + 32, "the drive-audio output record");

// The event buses a device uses.
struct ReWireEventInfo {
  int32_t structSize;  // sizeof(ReWireEventInfo)
  uint32_t usedBuses[ReWireBitWords(kReWireEventBuses)];
};
static_assert(sizeof(ReWireEventInfo) == 36, "the event information is 36 bytes");

// The channels one bus uses (only the first kReWireBusChannels exist).
struct ReWireEventBusInfo {
  int32_t structSize;  // sizeof(ReWireEventBusInfo)
  int32_t reserved;
  uint32_t usedChannels[ReWireBitWords(kReWireEventBuses)];
};
static_assert(sizeof(ReWireEventBusInfo) == 40, "the bus information is 40 bytes");

// One channel of a bus: its name (UTF-8, NUL-terminated) and the notes and
// controllers it names.
struct ReWireEventChannelInfo {
  int32_t structSize;  // sizeof(ReWireEventChannelInfo)
  char name[kReWireNameBytes];
  uint32_t usedNotes[ReWireBitWords(128)];
  uint32_t usedControllers[ReWireBitWords(128)];
};
static_assert(sizeof(ReWireEventChannelInfo) == 68, "the channel information is 68 bytes");

// A named controller and a named note of a channel (bound, never asked).
struct ReWireEventControllerInfo {
  int32_t structSize;
  char name[kReWireNameBytes];
  int32_t minValue;
  int32_t maxValue;
};
static_assert(sizeof(ReWireEventControllerInfo) == 44, "the controller information is 44 bytes");
struct ReWireEventNoteInfo {
  int32_t structSize;
  char name[kReWireNameBytes];
};
static_assert(sizeof(ReWireEventNoteInfo) == 36, "the note information is 36 bytes");

// Whether bit `bit` of a bit field is set, and setting it.
inline bool ReWireBitSet(const uint32_t* words, int32_t bit) { return (words[bit / 32] >> (bit % 32)) & 1u; }
inline void SetReWireBit(uint32_t* words, int32_t bit) { words[bit / 32] |= 1u << (bit % 32); }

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
