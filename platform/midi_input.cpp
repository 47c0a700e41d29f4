// Open MIDI inputs. Whatever a backend receives (on RtMidi's ALSA thread, on
// JACK's process thread, or from a loopback sender) goes into the input's
// single-producer ring without a lock; one dispatcher thread of ours takes it
// out and runs the program's callback, so the callback never runs on a
// real-time thread. Callbacks of one input never overlap, and none follows
// the MIM_CLOSE of a successful close. A message longer than a ring slot
// holds is copied into the input's room, a ring of bytes made with the input
// and given back in the order the messages are delivered, so the producer
// never allocates.
#include <semaphore.h>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/layer.h"
#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/threads.h"
#include "platform/time.h"

namespace midi_layer {

namespace {
constexpr uint32_t kRingSlots = 1024;  // a power of two
constexpr size_t kInlineBytes = 12;

constexpr uint64_t kRoomBytes = kMidiInputRoomBytes;

struct RingSlot {
  uint32_t milliseconds;
  uint32_t length;
  uint8_t inlineBytes[kInlineBytes];
  uint64_t roomStart;  // where a message longer than kInlineBytes lies in the room
  uint64_t roomEnd;    // the room's count once this message is delivered
};
}  // namespace

struct InputDevice {
  HMIDIIN handle = 0;
  DeviceEntry entry;
  MidiInProc callback = nullptr;
  uintptr_t instance = 0;
  std::atomic<bool> started{false};
  std::atomic<bool> vanished{false};
  std::atomic<bool> closed{false};
  std::atomic<uint32_t> startMilliseconds{0};
  RingSlot slots[kRingSlots] = {};
  std::atomic<uint32_t> head{0};  // written by the producer
  std::atomic<uint32_t> tail{0};  // written by the dispatcher
  // Byte counts since the open; a count's place in the room is it modulo
  // kRoomBytes. The producer fills from roomHead, the dispatcher gives back
  // up to roomTail.
  uint8_t room[kRoomBytes];
  uint64_t roomHead = 0;  // the producer's own
  std::atomic<uint64_t> roomTail{0};
  std::atomic<uint32_t> oversizeDrops{0};
  std::atomic<uint32_t> fullDrops{0};
  std::mutex bufferLock;
  std::deque<MidiHeader*> buffers;  // queued for SysEx, oldest first
  std::recursive_mutex deliverLock;  // held around every callback
  std::unique_ptr<InputSource> source;
};

namespace {

struct InputRegistry {
  std::mutex lock;
  std::map<HMIDIIN, std::shared_ptr<InputDevice>> open;
  HMIDIIN nextHandle = 0x40000001;
};

// Never destroyed: the dispatcher may still be waiting when the process ends.
InputRegistry& Registry() {
  static InputRegistry* registry = new InputRegistry;
  return *registry;
}

sem_t gWake;
std::once_flag gDispatcherStarted;
std::atomic<std::thread::id> gDispatcherId{};

std::shared_ptr<InputDevice> FindInput(HMIDIIN handle) {
  InputRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.open.find(handle);
  return found == registry.open.end() ? nullptr : found->second;
}

uint32_t PackShortMessage(const uint8_t* bytes, uint32_t length) {
  uint32_t packed = 0;
  for (uint32_t i = 0; i < length && i < 3; ++i) packed |= uint32_t(bytes[i]) << (8 * i);
  return packed;
}

// Spreads one SysEx over the queued buffers; each buffer goes back when it is
// full or the message ended. What no buffer can hold is lost, as on a device
// whose driver has no buffer left.
void DeliverSysex(InputDevice& device, const uint8_t* bytes, uint32_t length) {
  uint32_t taken = 0;
  while (taken < length) {
    MidiHeader* header = nullptr;
    {
      std::lock_guard<std::mutex> guard(device.bufferLock);
      if (device.buffers.empty()) return;
      header = device.buffers.front();
    }
    const uint32_t room = header->bufferLength - header->bytesRecorded;
    const uint32_t part = room < length - taken ? room : length - taken;
    std::memcpy(header->data + header->bytesRecorded, bytes + taken, part);
    header->bytesRecorded += part;
    taken += part;
    if (header->bytesRecorded < header->bufferLength && taken < length) continue;
    {
      std::lock_guard<std::mutex> guard(device.bufferLock);
      device.buffers.pop_front();
    }
    header->flags.store((header->flags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
    device.callback(device.handle, MIM_LONGDATA, device.instance, reinterpret_cast<uintptr_t>(header), 0);
  }
}

void Deliver(InputDevice& device, const RingSlot& slot) {
  const uint8_t* bytes = slot.length > kInlineBytes ? device.room + slot.roomStart % kRoomBytes : slot.inlineBytes;
  if (slot.length == 0 || device.callback == nullptr) return;
  if (!device.started.load() || device.vanished.load() || device.closed.load()) return;
  if (bytes[0] == 0xF0) {
    DeliverSysex(device, bytes, slot.length);
  } else if (bytes[0] >= 0x80 && slot.length <= 3) {
    const uint32_t stamp = slot.milliseconds - device.startMilliseconds.load();
    device.callback(device.handle, MIM_DATA, device.instance, PackShortMessage(bytes, slot.length), stamp);
  }
}

// Takes out everything the producers put in so far.
void DrainRing(InputDevice& device, bool deliver) {
  std::lock_guard<std::recursive_mutex> guard(device.deliverLock);
  uint32_t tail = device.tail.load(std::memory_order_relaxed);
  const uint32_t head = device.head.load(std::memory_order_acquire);
  while (tail != head) {
    RingSlot& slot = device.slots[tail & (kRingSlots - 1)];
    if (deliver) Deliver(device, slot);
    device.roomTail.store(slot.roomEnd, std::memory_order_release);
    ++tail;
    device.tail.store(tail, std::memory_order_release);
  }
}

void DispatcherMain(void*) {
  gDispatcherId.store(std::this_thread::get_id());
  for (;;) {
    while (sem_wait(&gWake) != 0) {
    }
    std::vector<std::shared_ptr<InputDevice>> devices;
    {
      InputRegistry& registry = Registry();
      std::lock_guard<std::mutex> guard(registry.lock);
      for (auto& entry : registry.open) devices.push_back(entry.second);
    }
    for (auto& device : devices) DrainRing(*device, true);
  }
}

void StartDispatcher() {
  std::call_once(gDispatcherStarted, [] {
    sem_init(&gWake, 0, 0);
    ThreadStart(DispatcherMain, nullptr, false);
  });
}

}  // namespace

bool InputPush(InputDevice* device, const uint8_t* bytes, size_t length) {
  if (device == nullptr || length == 0) return false;
  if (length > kRoomBytes) {
    device->oversizeDrops.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  const uint32_t head = device->head.load(std::memory_order_relaxed);
  if (head - device->tail.load(std::memory_order_acquire) >= kRingSlots) return false;
  RingSlot& slot = device->slots[head & (kRingSlots - 1)];
  uint64_t roomStart = device->roomHead;
  if (length > kInlineBytes) {
    // A message lies in one piece: one that would cross the room's end
    // starts over at its beginning, and the skipped end is given back with it.
    const uint64_t offset = roomStart % kRoomBytes;
    if (offset + length > kRoomBytes) roomStart += kRoomBytes - offset;
    // Free when what it covers was given back on the last lap, or when
    // everything was (the skipped end holds nothing).
    const uint64_t given = device->roomTail.load(std::memory_order_acquire);
    if (given + kRoomBytes < roomStart + length && given < device->roomHead) return false;
    std::memcpy(device->room + roomStart % kRoomBytes, bytes, length);
    device->roomHead = roomStart + length;
  } else {
    std::memcpy(slot.inlineBytes, bytes, length);
  }
  slot.milliseconds = TimeMilliseconds();
  slot.length = uint32_t(length);
  slot.roomStart = roomStart;
  slot.roomEnd = device->roomHead;
  device->head.store(head + 1, std::memory_order_release);
  sem_post(&gWake);
  return true;
}

void InputDropped(InputDevice* device) {
  if (device != nullptr) device->fullDrops.fetch_add(1, std::memory_order_relaxed);
}

bool OnDispatcherThread() { return gDispatcherId.load() == std::this_thread::get_id(); }

void MarkVanishedInputs(const std::vector<DeviceEntry>& listed) {
  InputRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (auto& entry : registry.open) {
    if (!IsListed(listed, entry.second->entry)) entry.second->vanished.store(true);
  }
}

}  // namespace midi_layer

using namespace midi_layer;

MidiResult midiInOpen(HMIDIIN* handle, uint32_t device, MidiInProc callback, uintptr_t instance, uint32_t /*flags*/) {
  ClearOpenError();
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  *handle = 0;
  DeviceEntry entry;
  if (!ListedInput(device, &entry)) return MMSYSERR_BADDEVICEID;
  StartDispatcher();
  InputRegistry& registry = Registry();
  auto input = std::make_shared<InputDevice>();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& open : registry.open) {
      if (SameDevice(open.second->entry, entry)) return MMSYSERR_ALLOCATED;
    }
    input->handle = registry.nextHandle++;
    input->entry = entry;
    input->callback = callback;
    input->instance = instance;
    // Listed before the source opens, so nothing it receives is lost.
    registry.open[input->handle] = input;
  }
  input->source = entry.backend == kMidiBackendLoopback ? OpenLoopbackInput(entry.loopback, input.get())
                                                        : OpenBackendInput(entry, input.get());
  if (input->source == nullptr) {
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.open.erase(input->handle);
    return MMSYSERR_NODRIVER;
  }
  *handle = input->handle;
  if (callback != nullptr) callback(input->handle, MIM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MidiResult midiInClose(HMIDIIN handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<InputDevice> input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> guard(input->bufferLock);
    if (!input->buffers.empty()) return MIDIERR_STILLPLAYING;
  }
  input->started.store(false);
  input->source.reset();  // no producer from here on
  {
    InputRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.open.erase(handle);
  }
  std::lock_guard<std::recursive_mutex> deliver(input->deliverLock);
  input->closed.store(true);
  DrainRing(*input, false);
  if (input->callback != nullptr) input->callback(handle, MIM_CLOSE, input->instance, 0, 0);
  return MMSYSERR_NOERROR;
}

uint32_t MidiInputOversizeDrops(HMIDIIN handle) {
  std::shared_ptr<InputDevice> input = FindInput(handle);
  return input != nullptr ? input->oversizeDrops.load() : 0;
}

uint32_t MidiInputFullDrops(HMIDIIN handle) {
  std::shared_ptr<InputDevice> input = FindInput(handle);
  return input != nullptr ? input->fullDrops.load() : 0;
}

MidiResult midiInStart(HMIDIIN handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<InputDevice> input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (input->vanished.load()) return MMSYSERR_NODRIVER;
  if (!input->started.load()) {
    input->startMilliseconds.store(TimeMilliseconds());
    input->started.store(true);
  }
  return MMSYSERR_NOERROR;
}

MidiResult midiInStop(HMIDIIN handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<InputDevice> input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  input->started.store(false);
  return MMSYSERR_NOERROR;
}

MidiResult midiInReset(HMIDIIN handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<InputDevice> input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  input->started.store(false);
  std::lock_guard<std::recursive_mutex> deliver(input->deliverLock);
  std::deque<MidiHeader*> returned;
  {
    std::lock_guard<std::mutex> guard(input->bufferLock);
    returned.swap(input->buffers);
  }
  for (MidiHeader* header : returned) {
    header->flags.store((header->flags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
    if (input->callback != nullptr) {
      input->callback(handle, MIM_LONGDATA, input->instance, reinterpret_cast<uintptr_t>(header), 0);
    }
  }
  return MMSYSERR_NOERROR;
}

MidiResult midiInPrepareHeader(HMIDIIN handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  return PrepareHeader(FindInput(handle) != nullptr, header, size);
}

MidiResult midiInUnprepareHeader(HMIDIIN handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  return UnprepareHeader(FindInput(handle) != nullptr, header, size);
}

MidiResult midiInAddBuffer(HMIDIIN handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<InputDevice> input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, size)) return MMSYSERR_INVALPARAM;
  if (!(header->flags.load() & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->flags.load() & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->bytesRecorded = 0;
  header->device = handle;
  header->flags.store((header->flags.load() | MHDR_INQUEUE) & ~MHDR_DONE);
  std::lock_guard<std::mutex> guard(input->bufferLock);
  input->buffers.push_back(header);
  return MMSYSERR_NOERROR;
}
