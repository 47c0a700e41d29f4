// The two loopback ports: an output whose whole messages are kept in a log
// (time-stamped) and passed to the input of the same name when it is open.
// Tests read the log, inject input and switch faults on. A full input ring
// is waited on with the port's lock released, so a callback that sends back
// into the same port can never deadlock against a waiting sender.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/layer.h"
#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/time.h"

namespace midi_layer {
namespace {

constexpr size_t kSentLogLimit = 4096;

struct LoopbackPort {
  std::atomic<bool> present{true};
  std::atomic<int32_t> failSends{0};
  std::mutex lock;
  std::condition_variable sentChanged;
  std::deque<MidiLoopbackMessage> sent;
  InputDevice* input = nullptr;  // the open input of the same name
};

LoopbackPort gPorts[kMidiLoopbackCount];
std::atomic<bool> gWireRate{false};
std::atomic<int32_t (*)()> gTickSource{nullptr};

bool ValidPort(int32_t port) { return port >= 0 && port < kMidiLoopbackCount; }

// Hands one message to the port's open input; waits for room with the lock
// released. Called with `guard` holding the port's lock.
void DeliverToInput(LoopbackPort& port, std::unique_lock<std::mutex>& guard, const uint8_t* bytes, size_t length) {
  while (port.input != nullptr) {
    if (InputPush(port.input, bytes, length)) return;
    if (OnDispatcherThread()) return;  // it would wait for itself: drop
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    guard.lock();
  }
}

class LoopbackOutput : public OutputSink {
 public:
  explicit LoopbackOutput(int32_t port) : port_(port) {}
  bool Send(const uint8_t* bytes, size_t length) override {
    LoopbackPort& port = gPorts[port_];
    std::unique_lock<std::mutex> guard(port.lock);
    MidiLoopbackMessage message;
    message.microseconds = TimeMicroseconds();
    int32_t (*tick)() = gTickSource.load();
    message.tick = tick != nullptr ? tick() : 0;
    message.bytes.assign(bytes, bytes + length);
    if (port.sent.size() == kSentLogLimit) port.sent.pop_front();
    port.sent.push_back(std::move(message));
    port.sentChanged.notify_all();
    DeliverToInput(port, guard, bytes, length);
    return true;
  }

 private:
  int32_t port_;
};

class LoopbackInput : public InputSource {
 public:
  LoopbackInput(int32_t port, InputDevice* device) : port_(port) {
    std::lock_guard<std::mutex> guard(gPorts[port_].lock);
    gPorts[port_].input = device;
  }
  ~LoopbackInput() override {
    std::lock_guard<std::mutex> guard(gPorts[port_].lock);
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
  std::lock_guard<std::mutex> guard(gPorts[port].lock);
  if (gPorts[port].sent.empty()) return false;
  *out = std::move(gPorts[port].sent.front());
  gPorts[port].sent.pop_front();
  return true;
}

int32_t MidiLoopbackSentCount(int32_t port) {
  if (!ValidPort(port)) return 0;
  std::lock_guard<std::mutex> guard(gPorts[port].lock);
  return int32_t(gPorts[port].sent.size());
}

void MidiLoopbackClearSent(int32_t port) {
  if (!ValidPort(port)) return;
  std::lock_guard<std::mutex> guard(gPorts[port].lock);
  gPorts[port].sent.clear();
}

bool MidiLoopbackWaitSent(int32_t port, int32_t count, uint32_t timeoutMs) {
  if (!ValidPort(port)) return false;
  std::unique_lock<std::mutex> guard(gPorts[port].lock);
  return gPorts[port].sentChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                            [&] { return int32_t(gPorts[port].sent.size()) >= count; });
}

MidiResult MidiLoopbackInject(int32_t port, const uint8_t* bytes, int32_t length) {
  if (!TbLayerStarted()) return MMSYSERR_NOTENABLED;
  if (!ValidPort(port) || bytes == nullptr || length <= 0) return MMSYSERR_INVALPARAM;
  LoopbackPort& target = gPorts[port];
  if (!target.present.load()) return MMSYSERR_NODRIVER;
  std::unique_lock<std::mutex> guard(target.lock);
  if (target.input == nullptr) return MIDIERR_NOTREADY;
  DeliverToInput(target, guard, bytes, size_t(length));
  return MMSYSERR_NOERROR;
}

void MidiLoopbackSetWireRate(bool on) { gWireRate.store(on); }

void MidiLoopbackSetPresent(int32_t port, bool present) {
  if (ValidPort(port)) gPorts[port].present.store(present);
}

void MidiLoopbackFailSends(int32_t port, int32_t count) {
  if (ValidPort(port)) gPorts[port].failSends.store(count < 0 ? 0 : count);
}
