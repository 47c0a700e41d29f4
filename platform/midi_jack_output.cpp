// JACK MIDI outputs through a client of our own. Send puts the whole message
// into the output's send ring, from any thread, without a lock; JACK's
// process thread takes the messages out and writes them to the port at the
// start of its cycle, in the order they were sent. The process thread never
// allocates, locks or waits, and every byte that crosses the threads goes
// through the ring. Closing gives the process thread up to a second to
// deliver what is still queued, unless the server is gone: then nothing will
// be delivered, and sends fail.
#include <jack/midiport.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/midi_jack.h"
#include "platform/midi_send_ring.h"

namespace midi_layer {
namespace {

class JackOutputSink : public OutputSink {
 public:
  JackOutputSink() { sem_init(&drained_, 0, 0); }
  ~JackOutputSink() override {
    if (client_.Alive()) {
      closing_.store(true, std::memory_order_release);
      if (!ring_.Drained()) WaitUntilDrained();
    }
    client_.Close();  // no process call after this
    sem_destroy(&drained_);
  }

  bool Open(const DeviceEntry& entry) {
    if (!client_.Open(kBackendClientName)) {
      NoteOpenError("JACK refused a client");
      return false;
    }
    if (jack_set_xrun_callback(client_.get(), OnOverrun, this) != 0) return false;
    if (!client_.Start("out", JackPortIsOutput, Process, this, &port_)) return false;
    if (jack_connect(client_.get(), jack_port_name(port_), entry.backendName.c_str()) == 0) return true;
    NoteOpenError("JACK cannot connect to the port '" + entry.backendName + "'");
    return false;
  }

  bool Send(const uint8_t* bytes, size_t length) override {
    return client_.Alive() && length <= kOutputRingBytes && ring_.Push(bytes, uint32_t(length));
  }

  uint32_t Overruns() const override { return overruns_.load(std::memory_order_relaxed); }

 private:
  // On libjack's notification thread.
  static int OnOverrun(void* argument) {
    static_cast<JackOutputSink*>(argument)->overruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }

  // On JACK's process thread. A message that does not fit into what is left
  // of this cycle's buffer waits for the next cycle; one that cannot fit even
  // into an empty buffer is dropped.
  static int Process(jack_nframes_t frames, void* argument) {
    auto* sink = static_cast<JackOutputSink*>(argument);
    void* buffer = jack_port_get_buffer(sink->port_, frames);
    jack_midi_clear_buffer(buffer);
    const size_t largest = jack_midi_max_event_size(buffer);
    while (const uint32_t length = sink->ring_.PeekLength()) {
      if (length <= largest) {
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, 0, length);
        if (data == nullptr) break;
        sink->ring_.Read(data);
      }
      sink->ring_.Pop();
    }
    if (sink->closing_.load(std::memory_order_acquire) && sink->ring_.Drained()) sem_post(&sink->drained_);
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
  MidiSendRing ring_{kOutputRingBytes};
  std::atomic<bool> closing_{false};
  std::atomic<uint32_t> overruns_{0};
  sem_t drained_;
};

}  // namespace

std::unique_ptr<OutputSink> OpenJackOutput(const DeviceEntry& entry) {
  auto sink = std::make_unique<JackOutputSink>();
  if (!sink->Open(entry)) return nullptr;
  return sink;
}

}  // namespace midi_layer
