// Building the port table from the open output devices and reconciling the
// song's table with them. Reconciling never removes an entry and never moves
// one that a present device matched, so every port index that tracks and
// outputs hold keeps naming the same device; a port whose device is missing
// stays where it was, closed and bracketed. The table is changed under the
// engine lock, because the MIDI clock thread sends through it.
#include <cstring>

#include "core/engine_lock.h"
#include "core/random.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/port_table.h"
#include "model/generators_hooks.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

constexpr uint8_t kNoMetronomePort = 255;

bool IsBracketed(const MidiPort* port) { return port->name[0] > 0 && port->name[1] == '['; }

// The tests of OpenMidiOutputs, and the device open: the outputs a table
// lists.
bool IsListedOutput(int32_t device, MidiOutCaps* caps) {
  if (midiOutGetDevCapsA(uint32_t(device), caps, sizeof(*caps)) != MMSYSERR_NOERROR) return false;
  caps->name[sizeof(caps->name) - 1] = 0;
  if (IsMidiOutputLeftOut(caps->name)) return false;
  return gMidiOutHandles[device] != 0;
}

// A table read from a document normally has 128 entries; one that could not
// be padded when it was read is padded here, and when that fails too its
// capacity is what its block holds.
void EnsureFullCapacity() {
  const int32_t held = TbHandleSize(gMidiPorts) / int32_t(sizeof(MidiPort));
  if (held < kPortTableCapacity) {
    TbHandleUnlock(gMidiPorts);
    TbHandleResize(gMidiPorts, kPortTableCapacity * int32_t(sizeof(MidiPort)));
    const OSErr status = TbMemoryLastError();
    TbHandleLock(gMidiPorts);
    if (status == noErr) {
      auto* entries = static_cast<MidiPort*>(TbHandleDeref(gMidiPorts));
      std::memset(entries + held, 0, size_t(kPortTableCapacity - held) * sizeof(MidiPort));
    }
  }
  const int32_t entries = TbHandleSize(gMidiPorts) / int32_t(sizeof(MidiPort));
  gMidiPortCount = uint8_t(entries < kPortTableCapacity ? entries : kPortTableCapacity);
}

void CloseAllEntries() {
  for (int32_t i = 0; MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash == 0) break;
    port->outputHandle = kPortClosed;
    port->presence = kPortAbsent;
    BracketName(port->name);
  }
}

// Tables of older documents carry only an id: it stands for the hash. All
// entries up to the end are converted first, so that an entry past the
// first match is never taken for the end of the list.
void ConvertIdsToHashes() {
  for (int32_t i = 0; MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash != 0) continue;
    if (port->id == 0) break;
    port->hash = uint32_t(int32_t(port->id));
  }
}

bool Matches(const MidiPort* old, const MidiPort* fresh) {
  return old->alternateId == 0 ? old->hash == fresh->hash : old->alternateId == fresh->alternateId;
}

// The next closed slot from `from` upward, or -1.
int32_t NextClosedSlot(int32_t from) {
  for (int32_t i = from; MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsPortOpen(port)) return i;
  }
  return -1;
}

// Present devices take their old entries (each old entry at
// most once, so that two devices of the same name keep one entry each), new
// ones closed slots after the end, absent ports only when the table is full.
// Returns the index of the first port placed, -1 when none was.
int32_t MatchAndPlace(Handle fresh, int32_t freshCount) {
  ConvertIdsToHashes();
  bool matched[kPortTableCapacity] = {};
  bool waiting[kPortTableCapacity] = {};
  int32_t firstPlaced = -1;
  for (int32_t f = 0; f < freshCount; ++f) {
    const MidiPort* entry = PortTableBlockEntry(fresh, f);
    if (entry == nullptr || entry->hash == 0) break;
    waiting[f] = true;
    for (int32_t j = 0; MidiPort* old = PortTableEntry(j); ++j) {
      if (old->hash == 0) break;
      if (matched[j] || !Matches(old, entry)) continue;
      *old = *entry;
      matched[j] = true;
      waiting[f] = false;
      if (firstPlaced < 0) firstPlaced = j;
      break;
    }
  }
  int32_t end = 0;
  for (; MidiPort* port = PortTableEntry(end); ++end) {
    if (port->hash == 0) break;
    if (!IsPortOpen(port)) BracketName(port->name);
  }
  int32_t slot = end;
  bool secondPass = false;
  for (int32_t f = 0; f < freshCount; ++f) {
    if (!waiting[f]) continue;
    slot = NextClosedSlot(slot);
    if (slot < 0 && !secondPass) {
      secondPass = true;
      slot = NextClosedSlot(0);
    }
    if (slot < 0) break;
    *PortTableEntry(slot) = *PortTableBlockEntry(fresh, f);
    if (firstPlaced < 0) firstPlaced = slot;
  }
  return firstPlaced;
}

// A device that came back occupies the index of its old absent
// entry. Only an open entry is moved, so reconciling again moves nothing.
void PutReturnedPortsBack() {
  for (int32_t i = 0; MidiPort* absent = PortTableEntry(i); ++i) {
    if (absent->hash == 0) break;
    if (!IsBracketed(absent)) continue;
    for (int32_t k = i + 1; MidiPort* later = PortTableEntry(k); ++k) {
      if (later->hash == 0) break;
      if (!IsPortOpen(later) || later->hash != absent->hash || later->alternateId != absent->alternateId) continue;
      const MidiPort swapped = *absent;
      *absent = *later;
      *later = swapped;
      break;
    }
  }
}

// The port of new tracks and the metronome's click port follow their ports'
// ids. Only a MIDI port destination holds a port-table index.
void RepointStoredPorts(int32_t firstPlaced) {
  if (gMidiPorts != 0 && gNewTrackDeviceType == kDeviceTypeMidiPort) {
    bool found = false;
    const int32_t index = gNewTrackPortId != 0 ? FindPortById(gNewTrackPortId, &found) : -1;
    if (found) {
      gNewTrackPort = index;
    } else if (firstPlaced >= 0) {
      gNewTrackPort = firstPlaced;
    }
  }
  if (gMetronomePortId != 0) {
    bool found = false;
    const int32_t index = FindPortById(gMetronomePortId, &found);
    gClickSettings.port = found ? uint8_t(index) : kNoMetronomePort;
  }
}

}  // namespace

void InitPortTableEntries(Handle table, uint8_t flags) {
  for (int32_t i = 0; MidiPort* port = PortTableBlockEntry(table, i); ++i) {
    if (port->hash != 0) port->flags = flags;
    port->outputHandle = kPortClosed;
    port->presence = kPortAbsent;
  }
}

void MakePortEntry(Handle table, int32_t index, const char* deviceName, uint32_t handle,
                   uint16_t channelMask, uint8_t deviceNumber) {
  MidiPort* port = PortTableBlockEntry(table, index);
  if (port == nullptr) return;
  Str255 name;
  if (!FindUserDeviceName(gMidiOutputNames, deviceName, name)) {
    const size_t length = strnlen(deviceName, kPortNameMaximum);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, deviceName, length);
  }
  const uint8_t length = name[0] > kPortNameMaximum ? kPortNameMaximum : name[0];
  std::memset(port->name, 0, sizeof(port->name));
  port->name[0] = length;
  std::memcpy(port->name + 1, name + 1, length);
  port->hash = HashDeviceName(deviceName, false);
  port->id = int16_t(port->hash & 0xFFFF);
  port->outputHandle = handle;
  port->presence = kPortPresent;
  port->deviceNumber = deviceNumber;
  port->kind = kPortKindMidiOut;
  port->channelMask = channelMask;
}

Handle BuildDefaultPortTable(int32_t* countOut) {
  *countOut = 0;
  if (gMidiOutCount <= 0) return 0;
  const Handle table = TbHandleNewZeroed(kPortTableCapacity * int32_t(sizeof(MidiPort)));
  if (table == 0) return 0;
  *countOut = kPortTableCapacity;
  InitPortTableEntries(table, 0);
  int32_t filled = 0;
  for (int32_t n = 0; n < gMidiOutCount && n < kMaxMidiOutputs && filled < kPortTableCapacity; ++n) {
    MidiOutCaps caps;
    if (!IsListedOutput(n, &caps)) continue;
    MakePortEntry(table, filled++, caps.name, gMidiOutHandles[n], caps.channelMask, uint8_t(n));
  }
  TbHandleMoveHigh(table);
  TbHandleLock(table);
  return table;
}

void ReconcilePortTable(bool notify) {
  const RandomState savedRandom = gRandomState;
  int32_t firstPlaced = -1;
  int32_t freshCount = 0;
  const Handle fresh = BuildDefaultPortTable(&freshCount);
  AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
  if (gMidiPorts == 0) {
    ResolveMidiSetupDevices();
    gMidiPorts = fresh;
    gMidiPortCount = uint8_t(freshCount);
    if (CountPorts(true) > 0) firstPlaced = 0;
  } else if (fresh == 0) {
    ResolveMidiSetupDevices();
    CloseAllEntries();
  } else {
    EnsureFullCapacity();
    InitPortTableEntries(gMidiPorts, kPortFlagStale);
    ResolveMidiSetupDevices();
    firstPlaced = MatchAndPlace(fresh, freshCount);
    PutReturnedPortsBack();
    TbHandleDispose(fresh);
  }
  // The listed count is in force before the setup is resolved again, so
  // that the sync outputs find the ports of the table just built.
  gListedPortCount = CountPorts(true);
  ResolveMidiSetupDevices();
  ReleaseSpinLock(&gEngineLock);
  RepointStoredPorts(firstPlaced);
  if (notify) gGenerators.RefreshRemoteControlPorts(1);
  RebindProgramNamePorts();
  gWindows.RefreshMixerLayout();
  gWindows.InvalidateTracksWindow();
  gRandomState = savedRandom;
}
