// The two loopback ports: an output whose whole messages are kept in a log
// (time-stamped) and passed to the input of the same name when it is open.
// Tests read the log, inject input and switch faults on. The engine's clock
// sends here from a real-time thread, so a send allocates nothing and never
// waits: the log is made by the first open of the port's output, before any
// send, a reader sizes its copy before it takes the log's lock, and a message
// that finds the input's ring full is dropped and counted, as a driver with
// no buffer left would.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/layer.h"
#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/time.h"

namespace midi_layer {
namespace {

constexpr uint32_t kSentLogLimit = 4096;
constexpr uint64_t kSentLogBytes = 1u << 20;

struct SentEntry {
  uint64_t microseconds;
  int32_t tick;
  uint32_t length;
  uint64_t byteStart;  // a count of logged bytes; its place is it modulo kSentLogBytes
};

// The last messages sent, oldest first; a message of more than the whole
// byte store is passed on but not kept.
struct SentLog {
  SentEntry entries[kSentLogLimit];
  uint8_t bytes[kSentLogBytes];
  uint64_t first = 0;  // sequence number of the oldest entry kept
  uint64_t next = 0;   // sequence number the next entry gets
  uint64_t byteHead = 0;

  const SentEntry& At(uint64_t sequence) const { return entries[sequence % kSentLogLimit]; }

  void Append(uint64_t microseconds, int32_t tick, const uint8_t* message, size_t length) {
    if (length > kSentLogBytes) return;
    while (next - first == kSentLogLimit || (next != first && byteHead + length - At(first).byteStart > kSentLogBytes)) {
      ++first;
    }
    SentEntry& entry = entries[next % kSentLogLimit];
    entry = {microseconds, tick, uint32_t(length), byteHead};
    const uint64_t start = byteHead % kSentLogBytes;
    const uint64_t part = std::min<uint64_t>(length, kSentLogBytes - start);
    std::memcpy(bytes + start, message, part);
    std::memcpy(bytes, message + part, length - part);
    byteHead += length;
    ++next;
  }

  void CopyOut(const SentEntry& entry, uint8_t* out) const {
    const uint64_t start = entry.byteStart % kSentLogBytes;
    const uint64_t part = std::min<uint64_t>(entry.length, kSentLogBytes - start);
    std::memcpy(out, bytes + start, part);
    std::memcpy(out + part, bytes, entry.length - part);
  }
};

struct LoopbackPort {
  std::atomic<bool> present{true};
  std::atomic<int32_t> failSends{0};
  std::mutex logLock;  // around `log`: one sender and the log's readers
  std::condition_variable sentChanged;
  // Made by the output's first open and kept for the run (never freed: a
  // sender may outlive the statics). Two megabytes a port that most
  // processes never open, and that the leak check at every exit would
  // otherwise read.
  SentLog* log = nullptr;
  // Around `input` and the hand-over to it, so that the device's sender and
  // an injection are never two producers at once.
  std::mutex inputLock;
  InputDevice* input = nullptr;  // the open input of the same name
};

LoopbackPort gPorts[kMidiLoopbackCount];
std::atomic<bool> gWireRate{false};
std::atomic<int32_t (*)()> gTickSource{nullptr};

bool ValidPort(int32_t port) { return port >= 0 && port < kMidiLoopbackCount; }

// Before the port's first send, off the real-time path. Default-initialised:
// the unused entries and bytes are never read, so their pages stay unmade.
void MakeSentLog(LoopbackPort& port) {
  {
    std::lock_guard<std::mutex> guard(port.logLock);
    if (port.log != nullptr) return;
  }
  SentLog* made = new SentLog;
  std::lock_guard<std::mutex> guard(port.logLock);
  if (port.log == nullptr) {
    port.log = made;
  } else {
    delete made;
  }
}

// The messages the log holds; none before the output's first open. Called
// with the port's log lock held.
uint64_t SentKept(const LoopbackPort& port) { return port.log != nullptr ? port.log->next - port.log->first : 0; }

class LoopbackOutput : public OutputSink {
 public:
  explicit LoopbackOutput(int32_t port) : port_(port) {}
  bool Send(const uint8_t* bytes, size_t length) override {
    LoopbackPort& port = gPorts[port_];
    int32_t (*tick)() = gTickSource.load();
    const int32_t stamp = tick != nullptr ? tick() : 0;
    {
      std::lock_guard<std::mutex> guard(port.logLock);
      port.log->Append(TimeMicroseconds(), stamp, bytes, length);
      port.sentChanged.notify_all();
    }
    std::lock_guard<std::mutex> guard(port.inputLock);
    if (port.input != nullptr && !InputPush(port.input, bytes, length)) InputDropped(port.input);
    return true;
  }

 private:
  int32_t port_;
};

class LoopbackInput : public InputSource {
 public:
  LoopbackInput(int32_t port, InputDevice* device) : port_(port) {
    std::lock_guard<std::mutex> guard(gPorts[port_].inputLock);
    gPorts[port_].input = device;
  }
  ~LoopbackInput() override {
    std::lock_guard<std::mutex> guard(gPorts[port_].inputLock);
    gPorts[port_].input = nullptr;
  }

 private:
  int32_t port_;
};

}  // namespace

bool LoopbackPresent(int32_t port) { return ValidPort(port) && gPorts[port].present.load(); }

bool LoopbackWireRate() { return gWireRate.load(); }

bool LoopbackTakeSendFault(int32_t port) {
  if (!ValidPort(port)) return false;
  int32_t left = gPorts[port].failSends.load();
  while (left > 0) {
    if (gPorts[port].failSends.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

std::unique_ptr<OutputSink> OpenLoopbackOutput(int32_t port) {
  if (!ValidPort(port)) return nullptr;
  MakeSentLog(gPorts[port]);
  return std::make_unique<LoopbackOutput>(port);
}

std::unique_ptr<InputSource> OpenLoopbackInput(int32_t port, InputDevice* device) {
  if (!ValidPort(port)) return nullptr;
  return std::make_unique<LoopbackInput>(port, device);
}

}  // namespace midi_layer

using namespace midi_layer;

void MidiLoopbackSetTickSource(int32_t (*tick)()) { gTickSource.store(tick); }

bool MidiLoopbackNextSent(int32_t port, MidiLoopbackMessage* out) {
  if (!ValidPort(port) || out == nullptr) return false;
  LoopbackPort& loopback = gPorts[port];
  std::unique_lock<std::mutex> guard(loopback.logLock);
  for (;;) {
    if (SentKept(loopback) == 0) return false;
    SentLog& log = *loopback.log;
    const uint64_t sequence = log.first;
    const SentEntry entry = log.At(sequence);
    if (out->bytes.size() != entry.length) {
      // Sized with the lock given back: a sender never waits for a reader's
      // allocation. The oldest may be gone meanwhile; then look again.
      guard.unlock();
      out->bytes.resize(entry.length);
      guard.lock();
      if (log.first != sequence) continue;
    }
    log.CopyOut(entry, out->bytes.data());
    out->microseconds = entry.microseconds;
    out->tick = entry.tick;
    ++log.first;
    return true;
  }
}

int32_t MidiLoopbackSentCount(int32_t port) {
  if (!ValidPort(port)) return 0;
  std::lock_guard<std::mutex> guard(gPorts[port].logLock);
  return int32_t(SentKept(gPorts[port]));
}

void MidiLoopbackClearSent(int32_t port) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> guard(gPorts[port].logLock);
  if (gPorts[port].log != nullptr) gPorts[port].log->first = gPorts[port].log->next;
}

bool MidiLoopbackWaitSent(int32_t port, int32_t count, uint32_t timeoutMs) {
  if (!ValidPort(port)) return false;
  LoopbackPort& loopback = gPorts[port];
  std::unique_lock<std::mutex> guard(loopback.logLock);
  return loopback.sentChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    return int64_t(SentKept(loopback)) >= count;
  });
}

MidiResult MidiLoopbackInject(int32_t port, const uint8_t* bytes, int32_t length) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (!ValidPort(port) || bytes == nullptr || length <= 0) return MMSYSERR_INVALPARAM;
  LoopbackPort& target = gPorts[port];
  if (!target.present.load()) return MMSYSERR_NODRIVER;
  // A test injects as fast as it likes: a full ring is waited on, with the
  // lock given back so that the input can close meanwhile.
  std::unique_lock<std::mutex> guard(target.inputLock);
  if (target.input == nullptr) return MIDIERR_NOTREADY;
  while (target.input != nullptr && !InputPush(target.input, bytes, size_t(length))) {
    if (OnDispatcherThread()) {  // it would wait for itself
      InputDropped(target.input);
      break;
    }
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    guard.lock();
  }
  return MMSYSERR_NOERROR;
}

void MidiLoopbackSetWireRate(bool on) { gWireRate.store(on); }

void MidiLoopbackSetPresent(int32_t port, bool present) {
  if (ValidPort(port)) gPorts[port].present.store(present);
}

void MidiLoopbackFailSends(int32_t port, int32_t count) {
  if (ValidPort(port)) gPorts[port].failSends.store(count < 0 ? 0 : count);
}
