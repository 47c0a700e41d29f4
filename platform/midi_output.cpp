// Open MIDI outputs and their send contexts. Short messages go to the
// output's sink at once, without a lock. Long messages queue their headers; the
// output's worker thread sends them in order and calls MOM_DONE for each,
// so a caller may send the next part of a SysEx from the done callback. The
// parts of one SysEx are put together here and handed to the backend whole.
// A reset refuses new long messages until it has returned every header, so
// a chain of done callbacks that keeps sending ends with it.
//
// The engine's clock sends from a real-time thread, so a send never waits
// for an open, a close or a SysEx being put together: open outputs sit in a
// fixed table that senders read without a lock (a close takes the output
// out and waits for the senders still inside), queued headers are linked
// through their own `next` field, and a sink takes messages from several
// threads at once without making one wait for another.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/layer.h"
#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/threads.h"
#include "platform/time.h"

namespace midi_layer {
namespace {

constexpr size_t kKeptAssemblyCapacity = 1 << 20;
constexpr uint32_t kHandleSlots = 256;       // a handle's low byte is its slot
constexpr uint32_t kFirstGeneration = 0x10;  // so that no handle is below 0x1000

struct OutputDevice {
  HMIDIOUT handle = 0;
  DeviceEntry entry;
  MidiOutProc callback = nullptr;
  uintptr_t instance = 0;
  std::unique_ptr<OutputSink> sink;
  std::atomic<bool> vanished{false};
  std::atomic<bool> resetting{false};

  std::mutex assemblyLock;  // the SysEx being put together: worker and reset only
  std::vector<uint8_t> assembly;
  bool assembling = false;

  std::mutex queueLock;  // around the fields below
  std::condition_variable queueChanged;
  MidiHeader* queueFirst = nullptr;  // linked through MidiHeader::next
  MidiHeader* queueLast = nullptr;
  MidiHeader* inFlight = nullptr;
  uint64_t inFlightWireDone = 0;
  bool stopping = false;
  uint64_t wireFreeAt = 0;  // microseconds on the platform clock
  Thread* worker = nullptr;
  std::atomic<std::thread::id> workerId{};
};

// A slot's `users` counts the calls inside the output it holds; a close
// empties the slot first and then waits for them to leave.
struct OutputSlot {
  std::atomic<OutputDevice*> device{nullptr};
  std::atomic<int32_t> users{0};
};

OutputSlot gSlots[kHandleSlots];
std::mutex gOpenLock;  // open, close and the poll; never taken by a sender
uint32_t gNextGeneration = kFirstGeneration;

// The output a call works on, held open for the call's length.
class OutputUse {
 public:
  explicit OutputUse(HMIDIOUT handle) {
    const uint32_t index = handle % kHandleSlots;
    if (handle < kFirstGeneration * kHandleSlots) return;
    slot_ = &gSlots[index];
    slot_->users.fetch_add(1);
    OutputDevice* device = slot_->device.load();
    if (device != nullptr && device->handle == handle) {
      device_ = device;
    } else {
      slot_->users.fetch_sub(1);
      slot_ = nullptr;
    }
  }
  ~OutputUse() {
    if (slot_ != nullptr) slot_->users.fetch_sub(1);
  }
  OutputUse(const OutputUse&) = delete;
  OutputUse& operator=(const OutputUse&) = delete;

  OutputDevice* get() const { return device_; }
  OutputDevice* operator->() const { return device_; }

 private:
  OutputSlot* slot_ = nullptr;
  OutputDevice* device_ = nullptr;
};

// Puts the device into a free slot and gives it its handle; false when every
// slot is taken.
bool ListOpenOutput(OutputDevice* device) {
  std::lock_guard<std::mutex> guard(gOpenLock);
  for (uint32_t index = 0; index < kHandleSlots; ++index) {
    if (gSlots[index].device.load() != nullptr) continue;
    device->handle = gNextGeneration * kHandleSlots + index;
    gNextGeneration = gNextGeneration == 0xFFFFFF ? kFirstGeneration : gNextGeneration + 1;
    gSlots[index].device.store(device);
    return true;
  }
  return false;
}

// Takes the device out of its slot and waits for the calls still inside it.
void UnlistOpenOutput(OutputDevice* device) {
  OutputSlot& slot = gSlots[device->handle % kHandleSlots];
  {
    std::lock_guard<std::mutex> guard(gOpenLock);
    slot.device.store(nullptr);
  }
  while (slot.users.load() != 0) std::this_thread::yield();
}

// Byte count of a short message by its status; 0 for what is not one.
uint32_t ShortMessageLength(uint8_t status) {
  if (status < 0x80 || status == 0xF0 || status == 0xF7) return 0;
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  return 1;
}

bool SinkSend(OutputDevice& device, const uint8_t* bytes, size_t length) {
  if (device.vanished.load() || device.sink == nullptr) return false;
  return device.sink->Send(bytes, length);
}

// One header's bytes, on the worker thread. A SysEx in parts is put together
// here, and reaches the sink whole.
void Transmit(OutputDevice& device, const MidiHeader& header) {
  const uint8_t* bytes = header.data;
  const size_t length = header.bufferLength;
  std::lock_guard<std::mutex> guard(device.assemblyLock);
  if (bytes[0] == 0xF0) {
    device.assembly.assign(bytes, bytes + length);
    device.assembling = true;
  } else if (device.assembling) {
    device.assembly.insert(device.assembly.end(), bytes, bytes + length);
  } else {
    SinkSend(device, bytes, length);
    return;
  }
  if (device.assembly.back() != 0xF7) return;
  SinkSend(device, device.assembly.data(), device.assembly.size());
  device.assembling = false;
  device.assembly.clear();
  if (device.assembly.capacity() > kKeptAssemblyCapacity) std::vector<uint8_t>().swap(device.assembly);
}

// When a queued header's bytes are through at wire speed (0: at once), kept
// in the header's reserved bytes while it is queued.
void SetWireDone(MidiHeader* header, uint64_t wireDone) {
  std::memcpy(header->reserved, &wireDone, sizeof(wireDone));
}

uint64_t WireDone(const MidiHeader* header) {
  uint64_t wireDone = 0;
  std::memcpy(&wireDone, header->reserved, sizeof(wireDone));
  return wireDone;
}

// With the loopback's wire rate on, a header's bytes go out after those
// queued before it, at MIDI speed on the platform clock, counted from the
// moment it was queued. Called with the queue lock held.
uint64_t WireDoneTime(OutputDevice& device, uint32_t length) {
  if (device.entry.backend != kMidiBackendLoopback || !LoopbackWireRate()) return 0;
  const uint64_t start = std::max(TimeMicroseconds(), device.wireFreeAt);
  device.wireFreeAt = start + uint64_t(length) * 1000000u / kMidiWireBytesPerSecond;
  return device.wireFreeAt;
}

// A reset or a close cuts the wait short.
void WaitForWire(OutputDevice& device, std::unique_lock<std::mutex>& guard, uint64_t wireDone) {
  while (!device.stopping && !device.resetting.load() && TimeMicroseconds() < wireDone) {
    device.queueChanged.wait_for(guard, std::chrono::milliseconds(1));
  }
}

// Called with the queue lock held.
void Enqueue(OutputDevice& device, MidiHeader* header) {
  header->next = nullptr;
  if (device.queueLast != nullptr) {
    device.queueLast->next = header;
  } else {
    device.queueFirst = header;
  }
  device.queueLast = header;
}

// Called with the queue lock held; the whole queue, oldest first.
MidiHeader* TakeQueue(OutputDevice& device) {
  MidiHeader* first = device.queueFirst;
  device.queueFirst = nullptr;
  device.queueLast = nullptr;
  return first;
}

void CompleteHeader(OutputDevice& device, MidiHeader* header) {
  header->next = nullptr;
  header->flags.store((header->flags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
  if (device.callback != nullptr) {
    device.callback(device.handle, MOM_DONE, device.instance, reinterpret_cast<uintptr_t>(header), 0);
  }
}

void WorkerMain(void* argument) {
  OutputDevice& device = *static_cast<OutputDevice*>(argument);
  device.workerId.store(std::this_thread::get_id());
  std::unique_lock<std::mutex> guard(device.queueLock);
  for (;;) {
    device.queueChanged.wait(guard, [&] { return device.stopping || device.queueFirst != nullptr; });
    if (device.queueFirst == nullptr) return;  // stopping
    MidiHeader* header = device.queueFirst;
    device.queueFirst = header->next;
    if (device.queueFirst == nullptr) device.queueLast = nullptr;
    device.inFlight = header;
    WaitForWire(device, guard, WireDone(header));
    const bool send = !device.resetting.load();
    guard.unlock();
    if (send) Transmit(device, *header);
    CompleteHeader(device, header);
    guard.lock();
    device.inFlight = nullptr;
    device.queueChanged.notify_all();
  }
}

bool AlreadyOpen(const DeviceEntry& entry) {
  std::lock_guard<std::mutex> guard(gOpenLock);
  for (OutputSlot& slot : gSlots) {
    const OutputDevice* device = slot.device.load();
    if (device != nullptr && SameDevice(device->entry, entry)) return true;
  }
  return false;
}

}  // namespace

void MarkVanishedOutputs(const std::vector<DeviceEntry>& listed) {
  std::lock_guard<std::mutex> guard(gOpenLock);
  for (OutputSlot& slot : gSlots) {
    OutputDevice* device = slot.device.load();
    if (device == nullptr) continue;
    if (!IsListed(listed, device->entry)) device->vanished.store(true);
  }
}

}  // namespace midi_layer

using namespace midi_layer;

MidiResult midiOutOpen(HMIDIOUT* handle, uint32_t device, MidiOutProc callback, uintptr_t instance, uint32_t /*flags*/) {
  ClearOpenError();
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  *handle = 0;
  DeviceEntry entry;
  if (!ListedOutput(device, &entry)) return MMSYSERR_BADDEVICEID;
  if (AlreadyOpen(entry)) return MMSYSERR_ALLOCATED;
  auto output = std::make_unique<OutputDevice>();
  output->entry = entry;
  output->callback = callback;
  output->instance = instance;
  output->sink = entry.backend == kMidiBackendLoopback ? OpenLoopbackOutput(entry.loopback) : OpenBackendOutput(entry);
  if (output->sink == nullptr) return MMSYSERR_NODRIVER;
  output->worker = ThreadStart(WorkerMain, output.get(), false);
  if (output->worker == nullptr) return MMSYSERR_NOMEM;
  if (!ListOpenOutput(output.get())) {
    {
      std::lock_guard<std::mutex> guard(output->queueLock);
      output->stopping = true;
      output->queueChanged.notify_all();
    }
    ThreadJoin(output->worker);
    return MMSYSERR_NOMEM;
  }
  OutputDevice* opened = output.release();
  *handle = opened->handle;
  if (callback != nullptr) callback(opened->handle, MOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MidiResult midiOutClose(HMIDIOUT handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputDevice* output = nullptr;
  {
    OutputUse use(handle);
    if (use.get() == nullptr) return MMSYSERR_INVALHANDLE;
    if (use->workerId.load() == std::this_thread::get_id()) return MIDIERR_STILLPLAYING;
    std::lock_guard<std::mutex> guard(use->queueLock);
    if (use->queueFirst != nullptr || use->inFlight != nullptr) return MIDIERR_STILLPLAYING;
    if (use->stopping) return MMSYSERR_INVALHANDLE;  // another thread is closing it
    use->stopping = true;
    use->queueChanged.notify_all();
    output = use.get();
  }
  UnlistOpenOutput(output);
  ThreadJoin(output->worker);
  const MidiOutProc callback = output->callback;
  const uintptr_t instance = output->instance;
  delete output;
  if (callback != nullptr) callback(handle, MOM_CLOSE, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MidiResult midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputUse output(handle);
  if (output.get() == nullptr) return MMSYSERR_INVALHANDLE;
  const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
  const uint32_t length = ShortMessageLength(bytes[0]);
  if (length == 0) return MMSYSERR_INVALPARAM;
  if (output->vanished.load()) return MMSYSERR_NODRIVER;
  if (output->entry.backend == kMidiBackendLoopback && LoopbackTakeSendFault(output->entry.loopback)) {
    return MMSYSERR_ERROR;
  }
  return SinkSend(*output.get(), bytes, length) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MidiResult midiOutPrepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputUse output(handle);
  return PrepareHeader(output.get() != nullptr, header, size);
}

MidiResult midiOutUnprepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputUse output(handle);
  return UnprepareHeader(output.get() != nullptr, header, size);
}

MidiResult midiOutLongMsg(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputUse output(handle);
  if (output.get() == nullptr) return MMSYSERR_INVALHANDLE;
  if (!ValidHeader(header, size)) return MMSYSERR_INVALPARAM;
  const uint32_t flags = header->flags.load();
  if (!(flags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (flags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  if (output->vanished.load()) return MMSYSERR_NODRIVER;
  if (output->resetting.load()) return MIDIERR_NOTREADY;
  if (output->entry.backend == kMidiBackendLoopback && LoopbackTakeSendFault(output->entry.loopback)) {
    return MMSYSERR_ERROR;
  }
  std::lock_guard<std::mutex> guard(output->queueLock);
  if (output->stopping) return MMSYSERR_INVALHANDLE;
  header->device = handle;
  header->flags.store((flags | MHDR_INQUEUE) & ~MHDR_DONE);
  SetWireDone(header, WireDoneTime(*output.get(), header->bufferLength));
  Enqueue(*output.get(), header);
  output->queueChanged.notify_all();
  return MMSYSERR_NOERROR;
}

MidiResult midiOutReset(HMIDIOUT handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  OutputUse output(handle);
  if (output.get() == nullptr) return MMSYSERR_INVALHANDLE;
  if (output->resetting.exchange(true)) return MIDIERR_NOTREADY;
  MidiHeader* returned = nullptr;
  {
    std::unique_lock<std::mutex> guard(output->queueLock);
    returned = TakeQueue(*output.get());
    output->wireFreeAt = 0;
    output->queueChanged.notify_all();
    // The header on the wire is completed by the worker itself; wait for it
    // unless this is the worker, resetting from a done callback.
    if (output->workerId.load() != std::this_thread::get_id()) {
      output->queueChanged.wait(guard, [&] { return output->inFlight == nullptr; });
    }
  }
  while (returned != nullptr) {
    MidiHeader* next = returned->next;
    CompleteHeader(*output.get(), returned);
    returned = next;
  }
  {
    std::lock_guard<std::mutex> guard(output->assemblyLock);
    output->assembling = false;
    output->assembly.clear();
  }
  output->resetting.store(false);
  return MMSYSERR_NOERROR;
}

uint32_t MidiOutputOverruns(HMIDIOUT handle) {
  if (!TbLayerStarted()) return 0;
  OutputUse output(handle);
  if (output.get() == nullptr || output->sink == nullptr) return 0;
  return output->sink->Overruns();
}
