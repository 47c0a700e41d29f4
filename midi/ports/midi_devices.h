// The program's MIDI devices: counting, opening and closing the outputs and
// the inputs named by the MIDI setup, short sends, the setup records and the
// device block saved as 'BMID' 144. Devices are known by a hash of their
// names, never by their device numbers, which change when devices come and go.
// Sends take no lock of the program's: the device layer keeps the sends to
// one output apart, and SysEx starts are handed over through their own
// queue (sysex_starts.h), so the clock never waits for another thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/midi.h"
#include "platform/status.h"

struct MidiPacket;

constexpr int32_t kMidiInputRecords = 8;
constexpr int32_t kMidiSyncOutputs = 4;
constexpr int32_t kMaxMidiOutputs = 128;
constexpr uint32_t kNoMidiHandle = 0xFFFFFFFF;  // a sync output without a port

// Modes of a device record.
constexpr uint32_t kMidiModeRecord = 1;
constexpr uint32_t kMidiModeSync = 2;
constexpr uint32_t kMidiModeNoThru = 4;  // injected input that must not pass thru

struct MidiDeviceRecord {
  uint32_t hash;          // 0: not in use
  uint32_t deviceNumber;  // device number + 1; 0: not present now
  uint32_t handle;        // the open HMIDIIN, or a sync output's HMIDIOUT
  uint32_t mode;
  char name[32];          // NUL-terminated
};
static_assert(sizeof(MidiDeviceRecord) == 48);

// Option bytes of the setup.
constexpr uint8_t kSetupInputsOpen = 0x10;          // byte 0, run time only
constexpr uint8_t kSetupLeaveOutGsWavetable = 0x40;  // byte 0: the system's synth (IsMidiOutputLeftOut)
constexpr uint8_t kSetupIgnoreNumberPrefix = 0x80;   // byte 1

struct MidiSetup {
  MidiDeviceRecord inputs[kMidiInputRecords];
  MidiDeviceRecord syncInput;
  MidiDeviceRecord syncOutputs[kMidiSyncOutputs];
  uint8_t options[36];
};
static_assert(sizeof(MidiSetup) == 660);

// 'BMID' 144 "Win": run-time values (never read back), then the setup.
constexpr int16_t kMidiDeviceBlockId = 144;
struct MidiDeviceBlock {
  int32_t inCount;
  int32_t outCount;
  int32_t listedPortCount;
  uint32_t outHandles[kMaxMidiOutputs];
  MidiSetup setup;
};
static_assert(sizeof(MidiDeviceBlock) == 1184);
static_assert(offsetof(MidiDeviceBlock, setup) == 524);

extern int32_t gMidiInCount;
extern int32_t gMidiOutCount;
extern int32_t gListedPortCount;  // used entries of the port table
extern HMIDIOUT gMidiOutHandles[kMaxMidiOutputs];  // by output device number; 0 not open
extern MidiSetup gMidiSetup;

// Start-up: reads the setup from the preferences, the user's device names,
// opens the outputs and, when the setup names a present input, the inputs.
// The inputs' status, or -1 when no input of the setup is present.
int32_t OpenMidiDevices();
// Does nothing without a port table. closeFirst closes every device; reopen
// (unless the program quits) opens them again and reconciles the port table.
void RescanMidiDevices(bool closeFirst, bool reopen);
// gMidiInCount and gMidiOutCount from the device layer.
void CountMidiDevices();
// An output the setup leaves out: the system's default software synth
// (FluidSynth's or TiMidity's port) while the option says so.
bool IsMidiOutputLeftOut(const char* name);
// Opens every usable output that is not open yet; the first failure or 0.
int32_t OpenMidiOutputs();
// -50 when already open or when no input record names a device; else the
// status of the last device handled.
int32_t OpenMidiInputs();
MidiResult CloseMidiInput(HMIDIIN handle);
// The shown failure code (result - 5000, or -128 for a stale handle), or 0.
OSErr CloseMidiInputs();
void CloseMidiDevices();

// The packet's bytes to one output; any thread, never waits for another.
MidiResult SendShortMidi(const MidiPacket* packet, HMIDIOUT handle);
// The MIDI sync output routine: to the sync outputs that have a port.
void SendShortToAllPorts(const MidiPacket* packet, uint8_t port);
// Playback's watch over what the JACK server loses: the start notes how many
// overruns each port's output had seen; the end says, once, when a port that
// was played saw more, so a user knows some of what was sent may be missing.
void NoteOutputOverruns();
void ReportOutputOverruns();
// "text, error #code on device 'name'" in the Error dialog; nothing for 0.
// The backend's own words for the failure, when it gave any, follow in
// parentheses, so the user learns why and not only a number.
void ReportMidiError(int32_t code, const char* text, const char* deviceName, const char* backendText);
// The device block as it is saved.
void FillMidiDeviceBlock(MidiDeviceBlock* out);

// --- Devices by name and hash (midi_devices_lookup.cpp) ------------------------
// The input's shown name (the user's name for it when one exists).
void GetMidiInDisplayName(char* buffer, int32_t size, uint32_t number);
// An input whose shown name agrees with name in the first `length`
// characters: true with its hash.
bool FindMidiInByName(const char* name, uint32_t* hashOut, int32_t length);
bool IsMidiInPresent(uint32_t hash);
// Index 0..7 of the input record with the hash, or -1.
int32_t FindInputRecord(uint32_t hash);
// The input device number + 1 whose name has the hash, or 0.
uint32_t DeviceNumberFromHash(uint32_t hash);
// Records whose device is gone take the hash of a present input with their
// stored name. Whether a record changed.
bool RelinkMidiInputs();
// Device numbers of the input and sync records from their hashes; sync
// outputs' handles from the port table.
void ResolveMidiSetupDevices();
