// Opening and closing the program's MIDI devices, short sends and the device
// block. Outputs stay open from start-up on; inputs are open between
// OpenMidiInputs and CloseMidiInputs (option bit 4). A record's handle field
// is cleared by the MIM_CLOSE callback, not by the closer.
#include "midi/ports/midi_devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/preferences_resources.h"
#include "midi/clock/midi_packet.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_send.h"
#include "midi/sync/sync_input.h"
#include "platform/memory.h"
#include "platform/time.h"

// Input device numbers run from 0 to one below this count, and the lookups by name hash search
// that range, so it must be current before they run.
int32_t gMidiInCount = 0;
int32_t gMidiOutCount = 0;
int32_t gListedPortCount = 0;
HMIDIOUT gMidiOutHandles[kMaxMidiOutputs] = {};
MidiSetup gMidiSetup = {};

namespace {
// The first close counts as an attempt. With a sleep of one millisecond between tries, an input
// that never lets go holds the caller for about a second.
constexpr int32_t kCloseAttempts = 1000;
// Moves a device-layer result into the negative range of the program's status codes: 65 becomes 65
// - 5000 = -4935.
constexpr int32_t kWinmmErrorBase = 5000;
// The General MIDI synthesizers a Linux desktop starts as its default
// synth, as their ports name them: the setup's option leaves them out,
// since a song's parts would sound on them beside the outputs they go to.
constexpr const char* kSystemSynthNames[] = {"FLUID Synth", "TiMidity"};

// Opens one input record's device with the record as callback instance;
// the status of the device.
int32_t OpenInputRecord(MidiDeviceRecord* record, uint32_t mode, const char* openText) {
  // The record is the callback's instance data, so its mode is set before the device can deliver
  // anything.
  record->mode = mode;
  HMIDIIN handle = 0;
  // Records hold the device number plus one. Callers rule out 0 first, because 0 - 1 would wrap to
  // 0xFFFFFFFF.
  MidiResult result = midiInOpen(&handle, record->deviceNumber - 1, MidiInCallback,
                                 reinterpret_cast<uintptr_t>(record), CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) {
    ReportMidiError(result, openText, record->name, MidiOpenErrorText());
    return result;
  }
  // Stored before the start is tried, so CloseMidiInputs finds and closes the device even when
  // starting it fails.
  record->handle = handle;
  result = midiInStart(handle);
  if (result != MMSYSERR_NOERROR) ReportMidiError(result, "Failed to start MIDI in", record->name, nullptr);
  return result;
}

void ReadSetupFromPreferences() {
  SelectPrefsResourceFile();
  Handle block = gPrefsResFile != -1 ? TbResourceGetInCurrent(kBmidType, kMidiDeviceBlockId) : 0;
  // A default for when no usable block is stored. The copy below replaces all option bytes, so a
  // saved choice overrides it.
  gMidiSetup.options[0] |= kSetupLeaveOutGsWavetable;
  // Only a block of exactly the expected size is taken; with any other size the setup keeps its
  // present values.
  if (block != 0 && TbHandleSize(block) == int32_t(sizeof(MidiDeviceBlock))) {
    const auto* stored = static_cast<const MidiDeviceBlock*>(TbHandleDeref(block));
    std::memcpy(&gMidiSetup, &stored->setup, sizeof(MidiSetup));
    // Stored names are only trusted as far as their field goes.
    for (MidiDeviceRecord& record : gMidiSetup.inputs) record.name[sizeof(record.name) - 1] = 0;
    gMidiSetup.syncInput.name[sizeof(gMidiSetup.syncInput.name) - 1] = 0;
    for (MidiDeviceRecord& record : gMidiSetup.syncOutputs) record.name[sizeof(record.name) - 1] = 0;
    // Saved handles belong to an earlier run, and CloseMidiInputs would try to close them. The
    // sync outputs need no clearing here, since ResolveMidiSetupDevices assigns their handles
    // anew.
    for (MidiDeviceRecord& record : gMidiSetup.inputs) record.handle = 0;
    gMidiSetup.syncInput.handle = 0;
    // A block saved while the inputs were open carries this bit, and OpenMidiInputs would then
    // refuse to open anything.
    gMidiSetup.options[0] &= uint8_t(~kSetupInputsOpen);
    ResolveMidiSetupDevices();
  }
  if (block != 0) TbResourceRelease(block);
  SelectPrefsResourceFile();
}

// Overruns of each port's output at the start of play, by port index.
uint32_t gOverrunsAtPlayStart[kPortTableCapacity] = {};

// Walks the present devices, not the records, so two devices whose names hash alike count as two.
// Callers need only know whether the result is zero.
int32_t CountSetupInputsPresent() {
  int32_t present = 0;
  for (int32_t n = 0; n < gMidiInCount; ++n) {
    MidiInCaps caps;
    if (midiInGetDevCapsA(uint32_t(n), &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
    if (FindInputRecord(HashDeviceName(caps.name, false)) >= 0) ++present;
  }
  return present;
}

}  // namespace

// Looks for the synth's name anywhere in the port name, so "FLUID Synth (1234)" matches too. The
// comparison is case-sensitive.
bool IsMidiOutputLeftOut(const char* name) {
  if (!(gMidiSetup.options[0] & kSetupLeaveOutGsWavetable)) return false;
  for (const char* synth : kSystemSynthNames)
    if (std::strstr(name, synth) != nullptr) return true;
  return false;
}

int32_t OpenMidiDevices() {
  CountMidiDevices();
  ReadSetupFromPreferences();
  // The device numbers were resolved from the old hashes while the setup was read, so a relinked
  // record needs a second pass.
  if (RelinkMidiInputs()) ResolveMidiSetupDevices();
  ReadDeviceNamesFile();
  OpenMidiOutputs();
  if (CountSetupInputsPresent() == 0) return -1;
  const int32_t status = OpenMidiInputs();
  ReconcilePortTable(false);
  return status;
}

void RescanMidiDevices(bool closeFirst, bool reopen) {
  if (gMidiPorts == 0) return;
  // Closing comes before counting because gMidiOutHandles is indexed by device number, and those
  // numbers can shift when devices come or go.
  if (closeFirst) CloseMidiDevices();
  CountMidiDevices();
  if (!reopen || gQuitRequested) return;
  OpenMidiOutputs();
  // OpenMidiInputs opens by device number, so the numbers are first looked up again from the
  // hashes against the new count.
  ResolveMidiSetupDevices();
  OpenMidiInputs();
  ReconcilePortTable(true);
}

void CountMidiDevices() {
  gMidiInCount = int32_t(midiInGetNumDevs());
  gMidiOutCount = int32_t(midiOutGetNumDevs());
  if (gMidiOutCount > 1) gMidiOptionByte |= kMidiOptionSeveralOutputs;
}

int32_t OpenMidiOutputs() {
  // The clock sends SysEx from these without allocating.
  ReserveSysexCopies();
  int32_t firstFailure = 0;
  for (int32_t n = 0; n < gMidiOutCount && n < kMaxMidiOutputs; ++n) {
    MidiOutCaps caps;
    if (midiOutGetDevCapsA(uint32_t(n), &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
    // A slot that already holds a handle is passed over, so a repeated call opens only what is
    // still closed.
    if (IsMidiOutputLeftOut(caps.name) || gMidiOutHandles[n] != 0) continue;
    HMIDIOUT handle = 0;
    const MidiResult result = midiOutOpen(&handle, uint32_t(n), MidiOutCallback, 0, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
      ReportMidiError(result, "Failed to open MIDI output", caps.name, MidiOpenErrorText());
      // The first failure is kept for the caller while the loop goes on, so one unusable device
      // does not keep the others shut.
      if (firstFailure == 0) firstFailure = result;
      continue;
    }
    // Nothing goes out as it opens: a device hears only what the song holds.
    gMidiOutHandles[n] = handle;
  }
  return firstFailure;
}

int32_t OpenMidiInputs() {
  if (gMidiSetup.options[0] & kSetupInputsOpen) return kErrParam;
  // Set before any device is tried and kept even if all fail, so another attempt needs
  // CloseMidiInputs first.
  gMidiSetup.options[0] |= kSetupInputsOpen;
  MidiDeviceRecord& sync = gMidiSetup.syncInput;
  bool syncShared = false;
  int32_t status = kErrParam;
  for (MidiDeviceRecord& record : gMidiSetup.inputs) {
    if (record.deviceNumber == 0) continue;
    // A device that both records and gives sync is opened once with both modes, 1 | 2 = 3, through
    // its input record. The sync record is then not opened itself, so closing the input record
    // ends both uses.
    const bool alsoSync = sync.deviceNumber != 0 && record.deviceNumber == sync.deviceNumber;
    syncShared = syncShared || alsoSync;
    status = OpenInputRecord(&record, alsoSync ? kMidiModeRecord | kMidiModeSync : kMidiModeRecord, "Failed to open MIDI in");
  }
  if (sync.deviceNumber != 0 && int32_t(sync.deviceNumber) <= gMidiInCount && !syncShared) {
    status = OpenInputRecord(&sync, kMidiModeSync, "Failed to open MIDI input sync");
  }
  // The sync input may be another device now: its handler is chosen anew.
  ChooseSyncInputHandler();
  return status;
}

// A close is refused with MIDIERR_STILLPLAYING while SysEx buffers are still queued. The reset
// hands them back and the pause gives the callback time to finish with them. Any other result,
// success or failure, ends the loop at once.
MidiResult CloseMidiInput(HMIDIIN handle) {
  midiInStop(handle);
  MidiResult result = midiInClose(handle);
  for (int32_t attempt = 1; result == MIDIERR_STILLPLAYING && attempt < kCloseAttempts; ++attempt) {
    midiInReset(handle);
    TimeSleepMilliseconds(1);
    result = midiInClose(handle);
  }
  return result;
}

OSErr CloseMidiInputs() {
  if (!(gMidiSetup.options[0] & kSetupInputsOpen)) return noErr;
  gMidiSetup.options[0] &= uint8_t(~kSetupInputsOpen);
  OSErr shown = noErr;
  auto close = [&shown](MidiDeviceRecord& record) {
    if (record.handle == 0) return;
    const MidiResult result = CloseMidiInput(record.handle);
    if (result == MMSYSERR_NOERROR) return;
    // A stale handle means there is nothing left to close, so it is returned as a status but not
    // shown to the user. When several inputs fail, the last failure is the one returned.
    if (result == MMSYSERR_INVALHANDLE) {
      shown = kErrUserCanceled;
      return;
    }
    shown = OSErr(result - kWinmmErrorBase);
    ReportError(shown);
  };
  for (MidiDeviceRecord& record : gMidiSetup.inputs) close(record);
  close(gMidiSetup.syncInput);
  return shown;
}

void CloseMidiDevices() {
  for (HMIDIOUT& entry : gMidiOutHandles) {
    const HMIDIOUT handle = entry;
    // The slot is emptied before the device is reset and closed, so a later look at the table no
    // longer finds the dying handle.
    entry = 0;
    if (handle == 0) continue;
    // A SysEx still on its way would keep the device from closing and keep
    // sending from its done callback: the reset returns its headers first.
    midiOutReset(handle);
    midiOutClose(handle);
  }
  CloseMidiInputs();
}

MidiResult SendShortMidi(const MidiPacket* packet, HMIDIOUT handle) {
  const uint8_t count = MidiPacketByteCount(packet);
  uint32_t message = 0;
  // The first byte goes lowest, as midiOutShortMsg expects: 0x90, 0x3C, 0x64 becomes 0x643C90. The
  // message has room for four bytes at most.
  for (uint8_t i = 0; i < count; ++i) message |= uint32_t(packet->data[i]) << (8 * i);
  return midiOutShortMsg(handle, message);
}

void SendShortToAllPorts(const MidiPacket* packet, uint8_t /*port*/) {
  for (const MidiDeviceRecord& record : gMidiSetup.syncOutputs) {
    // ResolveMidiSetupDevices writes kNoMidiHandle where a record has no port, while a record not
    // yet resolved may still hold 0; both are skipped.
    if (record.handle != kNoMidiHandle && record.handle != 0) SendShortMidi(packet, record.handle);
  }
}

void NoteOutputOverruns() {
  for (int32_t i = 0; i < kPortTableCapacity; ++i) {
    const MidiPort* port = i < gListedPortCount ? PortTableEntry(i) : nullptr;
    const bool open = port != nullptr && port->outputHandle != kPortClosed;
    // Closed and unlisted entries are set to 0, so no count from an earlier playback stays behind.
    gOverrunsAtPlayStart[i] = open ? MidiOutputOverruns(port->outputHandle) : 0;
  }
}

void ReportOutputOverruns() {
  uint32_t missed = 0;
  char name[sizeof(MidiPort::name)] = {};
  for (int32_t i = 0; i < kPortTableCapacity && i < gListedPortCount; ++i) {
    const MidiPort* port = PortTableEntry(i);
    if (port == nullptr || port->outputHandle == kPortClosed || (port->flags & kPortFlagUsed) == 0) continue;
    // The counters run on from one playback to the next, so only the difference matters: 7 at the
    // start and 10 now gives 3.
    const uint32_t more = MidiOutputOverruns(port->outputHandle) - gOverrunsAtPlayStart[i];
    // Keeps the port with the largest loss, the earlier one on a tie. As missed starts at 0, ports
    // without new overruns drop out here as well.
    if (more <= missed) continue;
    missed = more;
    const size_t length = std::min<size_t>(port->name[0], sizeof(name) - 1);
    std::memcpy(name, port->name + 1, length);
    name[length] = 0;
  }
  if (missed == 0) return;
  char message[192];
  std::snprintf(message, sizeof(message),
                "The JACK server missed %u cycles while the song played: some of the MIDI sent to '%s' may not "
                "have arrived.",
                missed, name);
  ReportErrorText(kErrIo, CStringToPascal(message));
}

void ReportMidiError(int32_t code, const char* text, const char* deviceName, const char* backendText) {
  if (code == 0) return;
  char message[128];
  int used = text != nullptr ? std::snprintf(message, sizeof(message), "%s, error #%d", text, code)
                             : std::snprintf(message, sizeof(message), "?IErr? #%d", code);
  // snprintf returns the length the text would have needed, so a value of 128 or more means the
  // buffer is already full and the device name is left off.
  if (deviceName != nullptr && used >= 0 && size_t(used) < sizeof(message)) {
    std::snprintf(message + used, sizeof(message) - size_t(used), " on device '%s'", deviceName);
  }
  std::string shown = message;
  if (backendText != nullptr && backendText[0] != 0) shown += std::string(" (") + backendText + ")";
  // A length-prefixed text holds 255 bytes.
  if (shown.size() > 255) shown.resize(255);
  ReportErrorText(kErrIo, CStringToPascal(shown.c_str()));
}

void FillMidiDeviceBlock(MidiDeviceBlock* out) {
  out->inCount = gMidiInCount;
  out->outCount = gMidiOutCount;
  out->listedPortCount = gListedPortCount;
  std::memcpy(out->outHandles, gMidiOutHandles, sizeof(out->outHandles));
  // The setup is copied as it stands, with live handles and the open-inputs bit;
  // ReadSetupFromPreferences clears or reassigns these when it loads the block.
  std::memcpy(&out->setup, &gMidiSetup, sizeof(MidiSetup));
}
