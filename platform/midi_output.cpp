// Open MIDI outputs and their send contexts. Short messages go out at once
// under the output's send lock. Long messages queue their headers; the
// output's worker thread sends them in order and calls MOM_DONE for each,
// so a caller may send the next part of a SysEx from the done callback. The
// parts of one SysEx are put together here and handed to the backend whole.
// A reset refuses new long messages until it has returned every header, so
// a chain of done callbacks that keeps sending ends with it.
#include <algorithm>
#include <condition_variable>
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

constexpr size_t kKeptAssemblyCapacity = 1 << 20;

struct QueuedHeader {
  MidiHeader* header;
  uint64_t wireDone;  // when its bytes are through at wire speed (0: at once)
};

struct OutputDevice {
  HMIDIOUT handle = 0;
  DeviceEntry entry;
  MidiOutProc callback = nullptr;
  uintptr_t instance = 0;
  std::unique_ptr<OutputSink> sink;
  std::atomic<bool> vanished{false};
  std::atomic<bool> resetting{false};

  std::mutex sendLock;  // around the sink and the SysEx being put together
  std::vector<uint8_t> assembly;
  bool assembling = false;

  std::mutex queueLock;  // around the fields below
  std::condition_variable queueChanged;
  std::deque<QueuedHeader> queue;
  MidiHeader* inFlight = nullptr;
  bool stopping = false;
  uint64_t wireFreeAt = 0;  // microseconds on the platform clock
  Thread* worker = nullptr;
  std::atomic<std::thread::id> workerId{};
};

struct OutputRegistry {
  std::mutex lock;
  std::map<HMIDIOUT, std::shared_ptr<OutputDevice>> open;
  HMIDIOUT nextHandle = 0x00001001;
};

OutputRegistry& Registry() {
  static OutputRegistry* registry = new OutputRegistry;
  return *registry;
}

std::shared_ptr<OutputDevice> FindOutput(HMIDIOUT handle) {
  OutputRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.open.find(handle);
  return found == registry.open.end() ? nullptr : found->second;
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
  if (device.sink == nullptr) return false;
  return device.sink->Send(bytes, length);
}

// One header's bytes, on the worker thread.
void Transmit(OutputDevice& device, const MidiHeader& header) {
  std::lock_guard<std::mutex> guard(device.sendLock);
  if (device.vanished.load()) return;
  const uint8_t* bytes = header.data;
  const size_t length = header.bufferLength;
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

void CompleteHeader(OutputDevice& device, MidiHeader* header) {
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
    device.queueChanged.wait(guard, [&] { return device.stopping || !device.queue.empty(); });
    if (device.queue.empty()) return;  // stopping
    const QueuedHeader next = device.queue.front();
    MidiHeader* header = next.header;
    device.queue.pop_front();
    device.inFlight = header;
    WaitForWire(device, guard, next.wireDone);
    const bool send = !device.resetting.load();
    guard.unlock();
    if (send) Transmit(device, *header);
    CompleteHeader(device, header);
    guard.lock();
    device.inFlight = nullptr;
    device.queueChanged.notify_all();
  }
}

}  // namespace

void MarkVanishedOutputs(const std::vector<DeviceEntry>& listed) {
  OutputRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (auto& entry : registry.open) {
    bool present = false;
    for (const DeviceEntry& device : listed) present = present || SameDevice(device, entry.second->entry);
    if (!present) entry.second->vanished.store(true);
  }
}

}  // namespace midi_layer

using namespace midi_layer;

MidiResult midiOutOpen(HMIDIOUT* handle, uint32_t device, MidiOutProc callback, uintptr_t instance, uint32_t /*flags*/) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  *handle = 0;
  DeviceEntry entry;
  if (!ListedOutput(device, &entry)) return MMSYSERR_BADDEVICEID;
  OutputRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& open : registry.open) {
      if (SameDevice(open.second->entry, entry)) return MMSYSERR_ALLOCATED;
    }
  }
  auto output = std::make_shared<OutputDevice>();
  output->entry = entry;
  output->callback = callback;
  output->instance = instance;
  output->sink = entry.backend == kMidiBackendLoopback ? OpenLoopbackOutput(entry.loopback) : OpenBackendOutput(entry);
  if (output->sink == nullptr) return MMSYSERR_NODRIVER;
  output->worker = ThreadStart(WorkerMain, output.get(), false);
  if (output->worker == nullptr) return MMSYSERR_NOMEM;
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    output->handle = registry.nextHandle++;
    registry.open[output->handle] = output;
  }
  *handle = output->handle;
  if (callback != nullptr) callback(output->handle, MOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MidiResult midiOutClose(HMIDIOUT handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<OutputDevice> output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  if (output->workerId.load() == std::this_thread::get_id()) return MIDIERR_STILLPLAYING;
  {
    std::lock_guard<std::mutex> guard(output->queueLock);
    if (!output->queue.empty() || output->inFlight != nullptr) return MIDIERR_STILLPLAYING;
    output->stopping = true;
    output->queueChanged.notify_all();
  }
  {
    OutputRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.open.erase(handle);
  }
  ThreadJoin(output->worker);
  output->worker = nullptr;
  {
    std::lock_guard<std::mutex> guard(output->sendLock);
    output->sink.reset();
  }
  if (output->callback != nullptr) output->callback(handle, MOM_CLOSE, output->instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MidiResult midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<OutputDevice> output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
  const uint32_t length = ShortMessageLength(bytes[0]);
  if (length == 0) return MMSYSERR_INVALPARAM;
  if (output->vanished.load()) return MMSYSERR_NODRIVER;
  if (output->entry.backend == kMidiBackendLoopback && LoopbackTakeSendFault(output->entry.loopback)) {
    return MMSYSERR_ERROR;
  }
  std::lock_guard<std::mutex> guard(output->sendLock);
  return SinkSend(*output, bytes, length) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MidiResult midiOutPrepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  return PrepareHeader(FindOutput(handle) != nullptr, header, size);
}

MidiResult midiOutUnprepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  return UnprepareHeader(FindOutput(handle) != nullptr, header, size);
}

MidiResult midiOutLongMsg(HMIDIOUT handle, MidiHeader* header, uint32_t size) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<OutputDevice> output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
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
  output->queue.push_back({header, WireDoneTime(*output, header->bufferLength)});
  output->queueChanged.notify_all();
  return MMSYSERR_NOERROR;
}

MidiResult midiOutReset(HMIDIOUT handle) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  std::shared_ptr<OutputDevice> output = FindOutput(handle);
  if (output == nullptr) return MMSYSERR_INVALHANDLE;
  if (output->resetting.exchange(true)) return MIDIERR_NOTREADY;
  std::deque<QueuedHeader> returned;
  {
    std::unique_lock<std::mutex> guard(output->queueLock);
    returned.swap(output->queue);
    output->wireFreeAt = 0;
    output->queueChanged.notify_all();
    // The header on the wire is completed by the worker itself; wait for it
    // unless this is the worker, resetting from a done callback.
    if (output->workerId.load() != std::this_thread::get_id()) {
      output->queueChanged.wait(guard, [&] { return output->inFlight == nullptr; });
    }
  }
  for (const QueuedHeader& queued : returned) CompleteHeader(*output, queued.header);
  {
    std::lock_guard<std::mutex> guard(output->sendLock);
    output->assembling = false;
    output->assembly.clear();
  }
  output->resetting.store(false);
  return MMSYSERR_NOERROR;
}
