// Finding devices again by the hash of their own names, relinking setup
// records whose device came back under a different name hash, and resolving
// the setup's device numbers and sync output handles. An input's hash is
// always taken from the name the device layer reports, never from the
// user's name for it.
#include <cstring>

#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"

namespace {

// The hash of input device n's own name; false when its capabilities
// cannot be read.
bool InputHash(int32_t n, uint32_t* hash) {
  MidiInCaps caps;
  if (midiInGetDevCapsA(uint32_t(n), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
  *hash = HashDeviceName(caps.name, false);
  return true;
}

}  // namespace

void GetMidiInDisplayName(char* buffer, int32_t size, uint32_t number) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = 0;
  MidiInCaps caps;
  if (midiInGetDevCapsA(number, &caps, sizeof(caps)) != MMSYSERR_NOERROR) return;
  Str255 userName;
  const char* shown = caps.name;
  char converted[256];
  if (FindUserDeviceName(gMidiInputNames, caps.name, userName)) {
    std::memcpy(converted, userName + 1, userName[0]);
    converted[userName[0]] = 0;
    shown = converted;
  }
  std::strncpy(buffer, shown, size_t(size) - 1);
  buffer[size - 1] = 0;
}

bool FindMidiInByName(const char* name, uint32_t* hashOut, int32_t length) {
  for (int32_t n = 0; n < gMidiInCount; ++n) {
    char shown[256];
    GetMidiInDisplayName(shown, sizeof(shown), uint32_t(n));
    if (shown[0] == 0 || std::strncmp(shown, name, size_t(length)) != 0) continue;
    return InputHash(n, hashOut);
  }
  return false;
}

bool IsMidiInPresent(uint32_t hash) { return DeviceNumberFromHash(hash) != 0; }

int32_t FindInputRecord(uint32_t hash) {
  for (int32_t i = 0; i < kMidiInputRecords; ++i) {
    if (gMidiSetup.inputs[i].hash == hash) return i;
  }
  return -1;
}

uint32_t DeviceNumberFromHash(uint32_t hash) {
  if (hash == 0) return 0;
  for (int32_t n = 0; n < gMidiInCount; ++n) {
    uint32_t deviceHash = 0;
    if (InputHash(n, &deviceHash) && deviceHash == hash) return uint32_t(n) + 1;
  }
  return 0;
}

bool RelinkMidiInputs() {
  bool changed = false;
  for (int32_t i = 0; i < kMidiInputRecords; ++i) {
    MidiDeviceRecord& record = gMidiSetup.inputs[i];
    if (record.hash == 0 || IsMidiInPresent(record.hash)) continue;
    record.deviceNumber = 0;
    uint32_t hash = 0;
    if (!FindMidiInByName(record.name, &hash, sizeof(record.name))) continue;
    bool taken = false;
    for (int32_t earlier = 0; earlier < i; ++earlier) taken = taken || gMidiSetup.inputs[earlier].hash == hash;
    if (taken) continue;
    record.hash = hash;
    changed = true;
  }
  return changed;
}

void ResolveMidiSetupDevices() {
  for (MidiDeviceRecord& record : gMidiSetup.inputs) record.deviceNumber = DeviceNumberFromHash(record.hash);
  gMidiSetup.syncInput.deviceNumber = DeviceNumberFromHash(gMidiSetup.syncInput.hash);
  for (MidiDeviceRecord& record : gMidiSetup.syncOutputs) {
    record.handle = kNoMidiHandle;
    if (record.hash == 0) continue;
    bool found = false;
    const int32_t index = FindPortById(int16_t(record.hash & 0xFFFF), &found);
    const MidiPort* port = found && index < gListedPortCount ? PortTableEntry(index) : nullptr;
    if (port != nullptr) record.handle = port->outputHandle;
  }
}
