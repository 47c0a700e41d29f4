// Looking ports up and sending to them. Every lookup is bounded by the
// table's capacity and by its block, so a damaged index or a short block
// read from a file never reaches past the table; senders ignore indexes
// that are not listed and ports that are not open.
#include "midi/ports/port_table.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "midi/clock/midi_packet.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "model/device_types.h"
#include "model/track_outputs.h"
#include "platform/memory.h"

namespace {
// Looks up ports by index, number, name, id or hash, and sends packets to the open ones. Used
// entries stand at the front of the table, and the first with hash 0 ends the searches and the
// channel broadcast. Both ways of sending pass through SendToPort, which marks the port used; a
// later broadcast can be limited to ports so marked.
constexpr int16_t kLegacyPortNames = 139;  // "Ports"
constexpr uint8_t kBracketedMaximum = 29;
constexpr int16_t kNameCompareLength = 16;
constexpr auto kEmptyPortName = PStringLiteral("[MIDI Output]");

bool IsUsed(const MidiPort* port) { return port != nullptr && port->hash != 0; }

// The menu lists ports only when the popup offers MIDI ports; closed ones
// only when it asks for them too.
bool MenuListsPorts() {
  return (gDestinationPopupMask & (kPopupMidiPorts | kPopupSynthsAndRewire)) != 0;
}
bool MenuCounts(const MidiPort* port) {
  return (gDestinationPopupMask & kPopupClosedPorts) != 0 || IsPortOpen(port);
}

void CopyName(const MidiPort* port, StringPtr out) {
  // The stored length byte is capped before copying, so a damaged one cannot read past the name.
  const uint8_t length = port->name[0] > kPortNameMaximum ? kPortNameMaximum : port->name[0];
  out[0] = length;
  std::memcpy(out + 1, port->name + 1, length);
}

void SendToPort(MidiPort* port, const MidiPacket* packet) {
  MarkPortUsed(port);
  SendShortMidi(packet, port->outputHandle);
}
}  // namespace

bool IsPortOpen(const MidiPort* port) { return port->outputHandle != kPortClosed; }

void MarkPortUsed(MidiPort* port) {
  // Reading first spares an atomic write on each send once the flag is set.
  if ((__atomic_load_n(&port->flags, __ATOMIC_RELAXED) & kPortFlagUsed) == 0) {
    __atomic_fetch_or(&port->flags, kPortFlagUsed, __ATOMIC_RELAXED);
  }
}

int32_t CountPorts(bool all) {
  int32_t count = 0;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    if (all || IsPortOpen(port)) ++count;
  }
  return count;
}

int32_t CountMenuPorts(int32_t max) {
  if (!MenuListsPorts()) return 0;
  int32_t count = 0;
  // The limit counts table entries examined, not ports found, so closed ports that are passed over
  // use it up too.
  for (int32_t i = 0; i < max; ++i) {
    const MidiPort* port = PortTableEntry(i);
    if (!IsUsed(port)) break;
    if (MenuCounts(port)) ++count;
  }
  return count;
}

int32_t NthMenuPort(int32_t n) {
  if (!MenuListsPorts()) return 0;
  int32_t counted = 0;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    if (!MenuCounts(port)) continue;
    // With ports open, closed, open and closed ones not offered, n = 1 gives index 2. A result of
    // 0 can mean the first port or no such port.
    if (counted == n) return i;
    ++counted;
  }
  return 0;
}

bool IsPortIndexOpen(int32_t index) {
  if (gMidiPorts == 0) return false;
  if (index >= PortTableCapacity()) return true;
  const MidiPort* port = PortTableEntry(index);
  return IsUsed(port) && IsPortOpen(port);
}

bool IsPortNumberOpen(int32_t number) {
  if (gMidiPorts == 0 || number <= 0) return false;
  // The number is 1-based, so one equal to the capacity still names the last entry.
  if (number > PortTableCapacity()) return true;
  const MidiPort* port = PortTableEntry(number - 1);
  return IsUsed(port) && port->presence != kPortAbsent;
}

StringPtr GetPortName(int32_t number) {
  // The result lives in a shared buffer, so a caller must copy it before the next call that uses
  // the buffer.
  gPascalScratch[0] = 0;
  const int32_t capacity = PortTableCapacity();
  if (number == 0 || capacity == 0) return gPascalScratch;
  // With a capacity of 128 the mask wraps the number: 129 gives entry 0.
  const MidiPort* port = PortTableEntry((number - 1) & (capacity - 1));
  if (port == nullptr) return gPascalScratch;
  CopyName(port, gPascalScratch);
  if (gPascalScratch[0] == 0) CopyPascalString(kEmptyPortName, gPascalScratch);
  return gPascalScratch;
}

StringPtr GetLegacyPortName(int32_t n) {
  gPascalScratch[0] = 0;
  if (n >= 1) AppendIndexedString(kLegacyPortNames, int16_t(n - 1), gPascalScratch);
  return gPascalScratch;
}

void BracketName(StringPtr name) {
  // The length is tested too, so a leftover byte in an empty name is not taken for a bracket; an
  // empty name becomes "[]".
  if (name[0] > 0 && name[1] == '[') return;
  const uint8_t length = name[0] > kBracketedMaximum ? kBracketedMaximum : name[0];
  // Source and target overlap, hence memmove. The buffer needs room for 32 bytes: 29 characters,
  // two brackets and the length.
  std::memmove(name + 2, name + 1, length);
  name[1] = '[';
  name[length + 2] = ']';
  name[0] = uint8_t(length + 2);
}

bool FindPortByName(ConstStringPtr name, int16_t* idOut) {
  *idOut = 0;
  Str255 entryName;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    CopyName(port, entryName);
    // Names that differ only after character 16 count as equal, and the earlier entry wins.
    if (ComparePStringsUpTo(entryName, name, kNameCompareLength) == 0) {
      *idOut = port->id;
      return true;
    }
  }
  return false;
}

int32_t FindPortById(int16_t id, bool* found) {
  *found = false;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    if (port->id == id) {
      *found = true;
      return i;
    }
  }
  return -1;
}

void MapHashToPortId(int16_t* idInOut) {
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    // The low half is compared as a signed value: hash 0x12349ABC matches -25924. Without a match
    // the id is left unchanged.
    if (int16_t(port->hash & 0xFFFF) == *idInOut) {
      *idInOut = port->id;
      return;
    }
  }
}

void SendShortToPortIndex(const MidiPacket* packet, uint8_t index) {
  if (gMidiPorts == 0 || index >= gListedPortCount) return;
  MidiPort* port = PortTableEntry(index);
  if (!IsUsed(port) || !IsPortOpen(port)) return;
  SendToPort(port, packet);
}

MidiSendRoutine SendRoutineOfDeviceType(int32_t deviceType) {
  return deviceType == kDeviceTypeMidiPort ? SendShortToPortIndex : GetOutputDriverCallback(deviceType);
}

void SendShortToChannelPorts(const MidiPacket* packet, bool usedOnly) {
  // An empty packet has no status byte to take the channel from.
  if (MidiPacketByteCount(packet) == 0) return;
  // Status 0x93 gives bit 3, mask 0x0008.
  const uint16_t channelBit = uint16_t(1u << (packet->data[0] & 0x0F));
  for (int32_t i = 0; MidiPort* port = PortTableEntry(i); ++i) {
    if (!IsUsed(port)) break;
    // A closed port is skipped rather than ending the loop, since open ones may follow.
    if (!IsPortOpen(port) || (port->channelMask & channelBit) == 0) continue;
    if (usedOnly && (port->flags & kPortFlagUsed) == 0) continue;
    SendToPort(port, packet);
  }
}
