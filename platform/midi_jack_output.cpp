// JACK MIDI outputs through a client of our own. Send puts the whole message
// into a byte ring (single producer: the layer never sends twice at once to
// one output) whose indexes carry acquire/release ordering; JACK's process
// thread takes the messages out and writes them to the port at the start of
// its cycle. The process thread never allocates, locks or waits, and every
// byte that crosses the two threads goes through the ring. Closing gives the
// process thread up to a second to deliver what is still queued, unless the
// server is gone: then nothing will be delivered, and sends fail.
#include <jack/midiport.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/midi_jack.h"

namespace midi_layer {
namespace {

constexpr uint32_t kRingBytes = 1 << 16;  // a power of two
constexpr uint32_t kLengthBytes = sizeof(uint32_t);

class JackOutputSink : public OutputSink {
 public:
  JackOutputSink() : ring_(kRingBytes) { sem_init(&drained_, 0, 0); }
  ~JackOutputSink() override {
    if (client_.Alive()) {
      closing_.store(true, std::memory_order_release);
      if (head_.load(std::memory_order_relaxed) != tail_.load(std::memory_order_acquire)) WaitUntilDrained();
    }
    client_.Close();  // no process call after this
    sem_destroy(&drained_);
  }

  bool Open(const DeviceEntry& entry) {
    if (!client_.Open(kBackendClientName)) return false;
    if (!client_.Start("out", JackPortIsOutput, Process, this, &port_)) return false;
    return jack_connect(client_.get(), jack_port_name(port_), entry.backendName.c_str()) == 0;
  }

  bool Send(const uint8_t* bytes, size_t length) override {
    if (!client_.Alive()) return false;
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t room = kRingBytes - (head - tail_.load(std::memory_order_acquire));
    if (length == 0 || length > room || room - length < kLengthBytes) return false;
    const uint32_t size = uint32_t(length);
    CopyIn(head, reinterpret_cast<const uint8_t*>(&size), kLengthBytes);
    CopyIn(head + kLengthBytes, bytes, size);
    head_.store(head + kLengthBytes + size, std::memory_order_release);
    return true;
  }

 private:
  void CopyIn(uint32_t at, const uint8_t* bytes, uint32_t length) {
    const uint32_t start = at & (kRingBytes - 1);
    const uint32_t first = length < kRingBytes - start ? length : kRingBytes - start;
    std::memcpy(&ring_[start], bytes, first);
    std::memcpy(&ring_[0], bytes + first, length - first);
  }
  void CopyOut(uint32_t at, uint8_t* bytes, uint32_t length) const {
    const uint32_t start = at & (kRingBytes - 1);
    const uint32_t first = length < kRingBytes - start ? length : kRingBytes - start;
    std::memcpy(bytes, &ring_[start], first);
    std::memcpy(bytes + first, &ring_[0], length - first);
  }

  // On JACK's process thread. A message that does not fit into what is left
  // of this cycle's buffer waits for the next cycle; one that cannot fit even
  // into an empty buffer is dropped.
  static int Process(jack_nframes_t frames, void* argument) {
    auto* sink = static_cast<JackOutputSink*>(argument);
    void* buffer = jack_port_get_buffer(sink->port_, frames);
    jack_midi_clear_buffer(buffer);
    const size_t largest = jack_midi_max_event_size(buffer);
    uint32_t tail = sink->tail_.load(std::memory_order_relaxed);
    const uint32_t head = sink->head_.load(std::memory_order_acquire);
    while (tail != head) {
      uint32_t length = 0;
      sink->CopyOut(tail, reinterpret_cast<uint8_t*>(&length), kLengthBytes);
      if (length <= largest) {
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, length);
        if (data == nullptr) break;
        sink->CopyOut(tail + kLengthBytes, data, length);
      }
      tail += kLengthBytes + length;
    }
    sink->tail_.store(tail, std::memory_order_release);
    if (tail == head && sink->closing_.load(std::memory_order_acquire)) sem_post(&sink->drained_);
    return 0;
  }

  void WaitUntilDrained() {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 1;
    while (sem_timedwait(&drained_, &deadline) != 0 && errno == EINTR) {
    }
  }

  JackClient client_;
  jack_port_t* port_ = nullptr;
  std::vector<uint8_t> ring_;
  std::atomic<uint32_t> head_{0};  // written by Send
  std::atomic<uint32_t> tail_{0};  // written by the process thread
  std::atomic<bool> closing_{false};
  sem_t drained_;
};

}  // namespace

std::unique_ptr<OutputSink> OpenJackOutput(const DeviceEntry& entry) {
  auto sink = std::make_unique<JackOutputSink>();
  if (!sink->Open(entry)) return nullptr;
  return sink;
}

}  // namespace midi_layer
