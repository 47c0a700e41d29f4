// The list of MIDI devices: the loopback ports first, then the ALSA and JACK
// ports. The list in force changes only in MidiDevicesPoll, so a device
// number means the same device between two polls; open devices keep their
// own copy of their entry and never depend on the list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/layer.h"
#include "platform/midi.h"
#include "platform/midi_internal.h"

namespace midi_layer {
namespace {

// Builds and keeps the device list that device numbers index, and holds the name, header and error
// helpers that opens and sends share. EnumerateDevices makes a whole new list; the first count or
// lookup stores it through EnsureListedLocked, and MidiDevicesPoll replaces it when it differs.
// Lookups copy an entry out under gListLock, so a caller never holds a reference into a list that
// a poll may swap.
struct DeviceList {
  std::vector<DeviceEntry> outputs;
  std::vector<DeviceEntry> inputs;
};

// Guards gList, gListed and gNotice. It is not recursive, so nothing called while it is held may
// ask for a count or a lookup; gChangePending is atomic and stays outside it.
std::mutex gListLock;
DeviceList gList;
bool gListed = false;
MidiDeviceChangeNotice gNotice = nullptr;
std::atomic<bool> gChangePending{false};

const char* const kLoopbackNames[kMidiLoopbackCount] = {"Kestel Loopback 1", "Kestel Loopback 2"};

DeviceList EnumerateDevices() {
  DeviceList list;
  for (int32_t port = 0; port < kMidiLoopbackCount; ++port) {
    // An absent port leaves no gap: without port 0, port 1 becomes device 0, and entry.loopback
    // still says which port it is.
    if (!LoopbackPresent(port)) continue;
    DeviceEntry entry;
    entry.backend = kMidiBackendLoopback;
    entry.loopback = port;
    entry.backendName = kLoopbackNames[port];
    list.outputs.push_back(entry);
    list.inputs.push_back(entry);
  }
  ListBackendPorts(&list.outputs, &list.inputs);
  // Names are made once the list is complete, so equal names from different backends are numbered
  // together; outputs and inputs count separately.
  MakeShownNames(&list.outputs);
  MakeShownNames(&list.inputs);
  return list;
}

// Order matters, because the position is the device number: the same devices in another order
// count as a change.
bool SameDevices(const std::vector<DeviceEntry>& a, const std::vector<DeviceEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameDevice(a[i], b[i])) return false;
  }
  return true;
}

// The first use lists the devices; later changes wait for a poll.
void EnsureListedLocked() {
  // The caller holds gListLock. Enumerating under it makes a second first-time caller wait instead
  // of listing again.
  if (gListed) return;
  gList = EnumerateDevices();
  gListed = true;
}

bool IsUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Ports of our own clients ("Kestel", "Kestel-01", ...) are no devices.
bool IsOwnPort(const std::string& name) {
  const std::string client = name.substr(0, name.find(':'));
  // The dash is part of the match, so a client whose name merely begins with the same letters
  // remains a device. A name without a colon is compared whole.
  return client == kBackendClientName || client.rfind(std::string(kBackendClientName) + "-", 0) == 0;
}

// Compares the backend's full name, not the shown one, so an ALSA port that returns with other
// numbers is a different device.
bool SameDevice(const DeviceEntry& a, const DeviceEntry& b) {
  return a.backend == b.backend && a.backendName == b.backendName;
}

bool IsListed(const std::vector<DeviceEntry>& listed, const DeviceEntry& entry) {
  for (const DeviceEntry& device : listed) {
    if (SameDevice(device, entry)) return true;
  }
  return false;
}

bool ListedOutput(uint32_t device, DeviceEntry* out) {
  std::lock_guard<std::mutex> guard(gListLock);
  EnsureListedLocked();
  if (device >= gList.outputs.size()) return false;
  *out = gList.outputs[device];
  return true;
}

bool ListedInput(uint32_t device, DeviceEntry* out) {
  std::lock_guard<std::mutex> guard(gListLock);
  EnsureListedLocked();
  if (device >= gList.inputs.size()) return false;
  *out = gList.inputs[device];
  return true;
}

uint32_t ListedOutputCount() {
  std::lock_guard<std::mutex> guard(gListLock);
  EnsureListedLocked();
  return uint32_t(gList.outputs.size());
}

uint32_t ListedInputCount() {
  std::lock_guard<std::mutex> guard(gListLock);
  EnsureListedLocked();
  return uint32_t(gList.inputs.size());
}

std::string StripAlsaPortNumbers(const std::string& name) {
  // "Client:Port 20:0": the numbers after the last blank change from one
  // plug-in to the next, so they are no part of the name.
  const size_t blank = name.rfind(' ');
  if (blank == std::string::npos) return name;
  const std::string tail = name.substr(blank + 1);
  const size_t colon = tail.find(':');
  // Only digits, one colon and digits count as port numbers: "Synth:Port 1 20:0" becomes
  // "Synth:Port 1", while "Synth:Port 1" stays as it is because its tail has no colon.
  if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return name;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (i != colon && (tail[i] < '0' || tail[i] > '9')) return name;
  }
  return name.substr(0, blank);
}

std::string CutName(const std::string& name, size_t maximum) {
  if (name.size() <= maximum) return name;
  // name[end] is the first byte dropped. While it continues a UTF-8 character the cut moves back,
  // so no character is split: with a limit of 31 and a two-byte character at bytes 30 and 31, 30
  // bytes remain.
  size_t end = maximum;
  while (end > 0 && IsUtf8Continuation(uint8_t(name[end]))) --end;
  return name.substr(0, end);
}

void MakeShownNames(std::vector<DeviceEntry>* entries) {
  constexpr size_t kMaxName = kMidiDeviceNameSize - 1;
  std::map<std::string, int32_t> seen;
  for (DeviceEntry& entry : *entries) {
    std::string base = entry.backend == kMidiBackendAlsa ? StripAlsaPortNumbers(entry.backendName) : entry.backendName;
    base = CutName(base, kMaxName);
    // Counted after the cut, so long names that differ only past byte 31 are told apart too.
    const int32_t count = ++seen[base];
    if (count == 1) {
      entry.name = base;
    } else {
      // The number goes in front so that the second cut cannot remove it: a 31-byte base gets "2-
      // " and loses its last three bytes.
      entry.name = CutName(std::to_string(count) + "- " + base, kMaxName);
    }
  }
}

namespace {
// Long enough for a backend's sentence and a port name; a longer text is cut.
constexpr size_t kOpenErrorRoom = 240;
thread_local std::string tOpenError;
}  // namespace

void ClearOpenError() { tOpenError.clear(); }

void NoteOpenError(const std::string& text) {
  // Reasons gather in order, joined by "; ", until the room is used up; later ones are then
  // ignored, so the earliest survive.
  if (text.empty() || tOpenError.size() >= kOpenErrorRoom) return;
  if (!tOpenError.empty()) tOpenError += "; ";
  tOpenError += text;
  if (tOpenError.size() > kOpenErrorRoom) tOpenError.resize(kOpenErrorRoom);
}

void DebugNote(const char* where, const std::string& text) {
  // The environment is read at the first call only; changing the variable afterwards has no
  // effect.
  static const bool enabled = [] {
    const char* value = std::getenv("KESTEL_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  if (enabled) std::fprintf(stderr, "midi %s: %s\n", where, text.c_str());
}

bool ValidHeader(const MidiHeader* header, uint32_t size) {
  return header != nullptr && size >= sizeof(MidiHeader) && header->data != nullptr && header->bufferLength > 0;
}

MidiResult PrepareHeader(bool deviceFound, MidiHeader* header, uint32_t size) {
  if (!deviceFound) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, size)) return MMSYSERR_INVALPARAM;
  // Sets one bit and leaves the others, so preparing a header twice does no harm.
  header->flags.fetch_or(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MidiResult UnprepareHeader(bool deviceFound, MidiHeader* header, uint32_t size) {
  if (!deviceFound) return MMSYSERR_INVALHANDLE;
  // Unlike preparing, this does not look at data or bufferLength, so a header whose buffer pointer
  // was already cleared can still be unprepared.
  if (header == nullptr || size < sizeof(MidiHeader)) return MMSYSERR_INVALPARAM;
  // A queued header is still linked into the layer's queue, so it must stay prepared until it is
  // returned.
  if (header->flags.load() & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->flags.fetch_and(~MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

}  // namespace midi_layer

using namespace midi_layer;

uint32_t midiOutGetNumDevs() {
  if (!TbLayerStarted()) return 0;
  return ListedOutputCount();
}

uint32_t midiInGetNumDevs() {
  if (!TbLayerStarted()) return 0;
  return ListedInputCount();
}

MidiResult midiOutGetDevCapsA(uint32_t device, MidiOutCaps* caps, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (caps == nullptr || size < sizeof(MidiOutCaps)) return MMSYSERR_INVALPARAM;
  DeviceEntry entry;
  if (!ListedOutput(device, &entry)) return MMSYSERR_BADDEVICEID;
  // Clearing first supplies the NUL: shown names hold at most 31 bytes and the field has 32.
  std::memset(caps, 0, sizeof(*caps));
  std::memcpy(caps->name, entry.name.data(), entry.name.size());
  caps->channelMask = 0xFFFF;
  caps->technology = entry.backend;
  return MMSYSERR_NOERROR;
}

MidiResult midiInGetDevCapsA(uint32_t device, MidiInCaps* caps, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (caps == nullptr || size < sizeof(MidiInCaps)) return MMSYSERR_INVALPARAM;
  DeviceEntry entry;
  if (!ListedInput(device, &entry)) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof(*caps));
  std::memcpy(caps->name, entry.name.data(), entry.name.size());
  caps->technology = entry.backend;
  return MMSYSERR_NOERROR;
}

bool MidiDevicesPoll() {
  if (!TbLayerStarted()) return false;
  DeviceList fresh = EnumerateDevices();
  // Open devices are checked before the lists are compared, so this also happens on a poll that
  // returns false, and is finished before the notice routine runs.
  MarkVanishedOutputs(fresh.outputs);
  MarkVanishedInputs(fresh.inputs);
  MidiDeviceChangeNotice notice = nullptr;
  {
    std::lock_guard<std::mutex> guard(gListLock);
    if (gListed && SameDevices(gList.outputs, fresh.outputs) && SameDevices(gList.inputs, fresh.inputs)) return false;
    const bool first = !gListed;
    gList = std::move(fresh);
    gListed = true;
    // With no earlier list there is nothing to have changed: the list is stored, but no notice or
    // pending flag follows.
    if (first) return false;
    notice = gNotice;
  }
  gChangePending.store(true);
  // Called with gListLock released, because the routine may well ask for the new devices, which
  // takes that lock. The pending flag is already set by then.
  if (notice != nullptr) notice();
  return true;
}

void MidiSetDeviceChangeNotice(MidiDeviceChangeNotice notice) {
  std::lock_guard<std::mutex> guard(gListLock);
  gNotice = notice;
}

bool MidiDeviceChangePending(bool clear) {
  // The exchange reads and clears in one step, so a change noted by a poll at the same moment is
  // either reported now or left for the next call.
  return clear ? gChangePending.exchange(false) : gChangePending.load();
}

const char* MidiOpenErrorText() { return midi_layer::tOpenError.c_str(); }
