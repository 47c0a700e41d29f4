// The program as the mixer of ReWire: the engine library opened, the
// connected programs (devices) it reports read and checked, the chosen
// device opened with its event channels numbered as program MIDI channels,
// every block driven (its audio read, the block's MIDI and the transport
// sent, the device's requests taken), and everything closed again.
// Everything but ReWireDriveAudio and SendReWireMidi runs on the
// user-interface thread.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rewire.h"
#include "platform/status.h"
#include "platform/types.h"

struct AudioChannelNode;
struct OutputChannel;
struct PluginEventList;

// Devices beyond this count are taken for a garbage answer.
constexpr int32_t kReWireMaxDevices = 256;
// A device asking to return more events per block is taken for a garbage answer.
constexpr int32_t kReWireMaxDeviceEvents = 1 << 16;
// Program MIDI channels the event channels are numbered into.
constexpr int32_t kReWireProgramChannels = 128;
// Event buses are 0..254: 255 is never listed.
constexpr int32_t kReWireLastListedBus = 254;
// The device's audio the mixer asks for: a stereo pair.
constexpr int32_t kReWireStripChannels = 2;
// The mixer's label "ReWire" (its number in the label list): the strip's
// name and a channel's name when it has none.
constexpr int32_t kReWireMixerLabel = 18;
// Live events waiting for the next block.
constexpr uint32_t kReWireLiveRingEntries = 256;

// The options byte (kept in the settings with the saved device): bit 2 all
// event channels listed, bit 3 transports connected, bit 4 ReWire on, bit 5
// a menu command is running.
constexpr uint8_t kReWireOptionAllChannels = 0x04;
constexpr uint8_t kReWireOptionTransports = 0x08;
constexpr uint8_t kReWireOptionOn = 0x10;
constexpr uint8_t kReWireOptionBusy = 0x20;
// The options a stored record may hold: never the busy bit.
constexpr uint8_t kReWireOptionsKept = kReWireOptionAllChannels | kReWireOptionTransports | kReWireOptionOn;

// The options byte and the saved device, kept in the preferences file as a
// record of their own (big-endian): options, a zero byte, the device.
constexpr ResType kStoredReWireType = FourCC("RWST");
constexpr int16_t kStoredReWireId = 128;
constexpr size_t kRwOptions = 0;      // uint8
constexpr size_t kRwReserved = 1;     // uint8, 0
constexpr size_t kRwSavedDevice = 2;  // int16
constexpr int32_t kStoredReWireSize = 4;

// The message codes of the "Err" list that quitting and closing give.
constexpr int16_t kReWireMessageCannotQuit = 75;
constexpr int16_t kReWireMessageCloseError = 76;

// A reposition the device asked for: none, asked (the idle routine moves the
// song while it is stopped), done (the next block sends it).
constexpr uint8_t kReWireRepositionNone = 0, kReWireRepositionRequested = 1, kReWireRepositionDone = 2;

// What the device list shows of one connected program.
struct ReWireDeviceSummary {
  std::string name;
  int32_t channels = 0;
};

// One event channel of the current device, numbered as a program MIDI
// channel (-1 while it has no number).
struct ReWireChannelEntry {
  int32_t bus;
  int32_t channel;
  int16_t programChannel;
  uint8_t assigned;
  uint8_t name[kReWireNameBytes + 1];  // length-prefixed
  uint8_t reserved[4];
};
static_assert(offsetof(ReWireChannelEntry, programChannel) == 8 && offsetof(ReWireChannelEntry, name) == 11 &&
                  sizeof(ReWireChannelEntry) == 48,
              "an event channel entry is 48 bytes");

// A live event waiting for the next block (status, data 1, data 2, port).
struct ReWireLiveEvent {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint8_t port;
};

// What the ReWire panel shows of the current track's ReWire channel: the
// device's two settings per program channel, and the current track's
// entries of them (taken when a track is chosen).
constexpr int32_t kRewireDisplaySettings = 2;
struct RewireChannelDisplay {
  uint8_t settings[kRewireDisplaySettings][kReWireProgramChannels];
  int16_t shown[kRewireDisplaySettings];
};
extern RewireChannelDisplay gRewireChannelDisplay;

// The library, whether it is open, the devices and everything a block sends.
struct ReWireMixerState {
  ReWireLibrary library;
  std::atomic<bool> open{false};
  // Read by the audio thread: it drives no device while this is false. Set
  // once a start has opened every device and made the block records,
  // cleared before anything of them changes.
  std::atomic<bool> driving{false};
  int32_t lastSampleRate = 0;   // the rate last given to the library
  int32_t lastBlockFrames = 0;  // the block frames last given to the library
  std::vector<ReWireDeviceInfo> devices;
  std::vector<ReWireDeviceHandle> handles;  // null while a device is closed
  // Whether each device is asked for its audio (read by the audio thread).
  std::array<std::atomic<uint8_t>, kReWireMaxDevices> audible{};
  int16_t savedDevice = 0;  // the device ReWire On selects
  int32_t largestEventCapacity = 0;

  // The event channel table of the current device and its two maps.
  bool haveChannelTable = false;
  std::vector<ReWireChannelEntry> channels;
  int16_t channelCounter = 0;
  // Read by the audio thread with each block's events.
  std::array<std::atomic<uint16_t>, kReWireProgramChannels> busOfProgramChannel{};
  std::array<std::atomic<uint16_t>, kReWireProgramChannels> channelOfProgramChannel{};

  // The drive-audio records and their event arrays, made once at the start.
  ReWireDriveAudioInput input{};
  ReWireDriveAudioOutput output{};
  std::array<ReWireEvent, kReWireInputEventCapacity> inputEvents{};
  std::vector<ReWireEvent> outputEvents;

  // The transport as the device asked for it and as it is sent: the audio
  // thread writes the requests, the idle routine reads them.
  std::atomic<int32_t> requestedPosition{0};
  std::atomic<int32_t> loopStart{0};
  std::atomic<int32_t> loopEnd{0};
  std::atomic<uint8_t> deviceLoopOn{0};
  std::atomic<int32_t> requestedTempo{120000};
  int32_t signatureNumerator = 4;  // the audio thread's own
  int32_t signatureDenominator = 4;
  int32_t lastBeatLength = 0;
  std::atomic<uint8_t> repositionState{kReWireRepositionNone};
  std::atomic<uint8_t> playing{0};
  std::atomic<int32_t> echoValue{0};
  int32_t echoSent = 0;
  std::atomic<uint8_t> deviceChanged{0};

  // Live MIDI for the current device: written by SendReWireMidi, read by the
  // block; full when write + 1 meets read.
  std::array<ReWireLiveEvent, kReWireLiveRingEntries> liveRing{};
  std::atomic<uint32_t> liveWrite{0};
  std::atomic<uint32_t> liveRead{0};
};
extern ReWireMixerState gReWireMixer;

// Opens ReWire (loading and binding the library when needed); the library's
// result goes to *result. True when open (kReWireOk or kReWireErrorAlreadyOpen).
bool OpenReWire(int32_t* result);
// Reads every device's information from the open library: kReWireOk, or the
// library's error; an answer that cannot be right (a count or a record out
// of its bounds) is kReWireErrorDllTooOld, with the library's problem
// naming the file and the answer. The list is empty unless kReWireOk.
int32_t FetchReWireDevices();
// The devices read by FetchReWireDevices.
std::vector<ReWireDeviceSummary> ReWireDeviceSummaries();
// Closes the library and unbinds it (it stays bound when its close entry
// says so); the device list is emptied.
void CloseReWireLibrary();
// Why the library was last refused ("" when it was not).
const std::string& ReWireProblem();
// The program message code ("Err" list) of a library result; 0 for
// success, kReWireMessageError for a result of no message of its own.
constexpr int16_t kReWireMessageError = 74;
int16_t ReWireErrorToMessage(int32_t result);

// Opens ReWire and every device, makes the device's menu items and event
// channel table and makes `device` current: the library's result
// (kReWireOk); any failure closes ReWire again.
int32_t StartReWire(int16_t device);
// Makes `device` current, starting ReWire when it is not open.
int32_t SelectReWireDevice(int16_t device);
// Closes every device and the library: a message code, 0 on success;
// kReWireMessageCannotQuit when a device refuses (everything stays open).
int16_t CloseReWire();
// Quits the devices' panel applications: whether the library may close.
bool QuitReWirePanels();
// Gives the library the engine's block frames and rate: a message code.
int16_t SetReWireAudioInfo(int32_t frames, double rate);

// Writes the options byte (without the busy bit) and the saved device into
// the preferences file: the resource status (kErrResFileNotFound while the
// file is not open).
OSErr StoreReWireSettings();
// Reads them back before start-up applies the on bit. noErr, also when there
// is no record (the defaults stay); a record of the wrong size or with a
// value out of range is reported naming the preferences file and changes
// nothing (kErrRecordBadSize).
OSErr LoadReWireSettings();

// The first aux bus that plays ReWire (its row in the outputs table to
// *row), or null (-1).
OutputChannel* FindReWireStrip(int32_t* row);

// The event channel table of `device`: the number of used buses when the
// device is current, else 0 (the table is rebuilt either way).
int32_t BuildReWireChannelTable(int16_t device);
// Entries in the event channel table (0 when there is none).
int32_t ReWireChannelCount();
// The name of the entry numbered as program channel n (length-prefixed),
// bracketed while no device is current; "ReWire" when none.
void GetReWireChannelName(int32_t programChannel, uint8_t* name);
// Entry n's program channel, or n itself without a table or past its end.
int32_t GetReWireChannelIndex(int32_t n);

// Drives every open device for one block (audio thread): sends the block's
// events (for the current device) and the transport, takes the device's
// requests, and leaves the current device's audio in buffers[0..1]. The
// library's result (kReWireOk when nothing is open).
int32_t ReWireDriveAudio(AudioChannelNode* node, float* const* buffers, const PluginEventList* events,
                         int32_t frames);
// The ReWire channel's live MIDI output: queued for the next block; dropped
// when the queue is full or no device is current.
void SendReWireMidi(const uint8_t* event, uint8_t port);
