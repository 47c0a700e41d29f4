// The backends: ALSA sequencer ports through RtMidi, JACK MIDI ports through
// clients of our own (midi_jack_*.cpp: RtMidi's JACK ports allocate on JACK's
// thread, hand bytes over through a ring whose ordering ThreadSanitizer
// cannot follow, and call into their client when it is closed, even once the
// server is gone). Neither backend is touched unless it is there: ALSA only
// when /dev/snd/seq can be opened, JACK only when our probe client reaches a
// running server. RtMidi reports errors through a callback of ours and never
// prints or throws past this file.
#include <rtmidi/RtMidi.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/midi_send_ring.h"
#include "platform/threads.h"

namespace midi_layer {
namespace {

// RtMidi calls this on the thread whose call failed, so during an open the
// text becomes the open's error text.
void QuietRtMidiError(RtMidiError::Type /*type*/, const std::string& text, void* /*user*/) {
  DebugNote("rtmidi", text);
  NoteOpenError(text);
}

bool AlsaPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Our listing clients stay open between polls.
std::mutex gAlsaLock;
std::unique_ptr<RtMidiOut> gAlsaOutputLister;
std::unique_ptr<RtMidiIn> gAlsaInputLister;

template <typename Port>
std::unique_ptr<Port> MakePort() {
  try {
    auto port = std::make_unique<Port>(RtMidi::LINUX_ALSA, kBackendClientName);
    port->setErrorCallback(QuietRtMidiError, nullptr);
    return port;
  } catch (const std::exception& error) {
    DebugNote("open", error.what());
    NoteOpenError(error.what());
  } catch (...) {
  }
  return nullptr;
}

template <typename Port>
void ListRtMidiPorts(Port* lister, uint16_t backend, std::vector<DeviceEntry>* out) {
  if (lister == nullptr) return;
  try {
    const unsigned int count = lister->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      const std::string name = lister->getPortName(i);
      if (name.empty() || IsOwnPort(name)) continue;
      DeviceEntry entry;
      entry.backend = backend;
      entry.backendName = name;
      out->push_back(entry);
    }
  } catch (...) {
  }
}

// Opens the backend port whose name is the entry's, looked up again at once,
// since RtMidi opens ports by their present index.
template <typename Port>
bool OpenNamedPort(Port* port, const DeviceEntry& entry, const char* ourName) {
  try {
    const unsigned int count = port->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (port->getPortName(i) != entry.backendName) continue;
      port->openPort(i, ourName);
      return port->isPortOpen();
    }
    NoteOpenError("the ALSA port '" + entry.backendName + "' is gone");
  } catch (const std::exception& error) {
    NoteOpenError(error.what());
  } catch (...) {
  }
  return false;
}

bool BackendAvailable(const DeviceEntry& entry) {
  if (entry.backend == kMidiBackendJack) {
    if (JackServerRunning()) return true;
    NoteOpenError("no JACK server is running");
    return false;
  }
  if (entry.backend == kMidiBackendAlsa && AlsaPresent()) return true;
  NoteOpenError("the ALSA sequencer cannot be opened");
  return false;
}

// An ALSA output. RtMidi may allocate and may block while ALSA's queue is
// full, so senders only put their message into the output's send ring and
// wake its sender thread, which hands the messages to RtMidi in the order
// they were sent.
class RtMidiOutputSink : public OutputSink {
 public:
  explicit RtMidiOutputSink(std::unique_ptr<RtMidiOut> port) : port_(std::move(port)) {
    sem_init(&wake_, 0, 0);
    sender_ = ThreadStart(SenderMain, this, false);
  }
  ~RtMidiOutputSink() override {
    stopping_.store(true);
    sem_post(&wake_);
    if (sender_ != nullptr) ThreadJoin(sender_);
    sem_destroy(&wake_);
  }
  bool Started() const { return sender_ != nullptr; }

  bool Send(const uint8_t* bytes, size_t length) override {
    if (length > kOutputRingBytes || !ring_.Push(bytes, uint32_t(length))) return false;
    sem_post(&wake_);
    return true;
  }

 private:
  // Whatever is in the ring when the sink closes still goes out.
  static void SenderMain(void* argument) {
    auto* sink = static_cast<RtMidiOutputSink*>(argument);
    std::vector<uint8_t> message;
    for (;;) {
      while (sem_wait(&sink->wake_) != 0 && errno == EINTR) {
      }
      while (const uint32_t length = sink->ring_.PeekLength()) {
        message.resize(length);
        sink->ring_.Read(message.data());
        sink->ring_.Pop();
        try {
          sink->port_->sendMessage(message.data(), message.size());
        } catch (...) {
        }
      }
      if (sink->stopping_.load() && sink->ring_.Drained()) return;
    }
  }

  std::unique_ptr<RtMidiOut> port_;
  MidiSendRing ring_{kOutputRingBytes};
  sem_t wake_;
  std::atomic<bool> stopping_{false};
  Thread* sender_ = nullptr;
};

// RtMidi calls this on its ALSA thread: it only hands the bytes to the input's ring, and counts what a full ring loses.
void OnRtMidiInput(double /*delta*/, std::vector<unsigned char>* message, void* user) {
  if (message == nullptr || message->empty()) return;
  auto* device = static_cast<InputDevice*>(user);
  if (!InputPush(device, message->data(), message->size())) InputDropped(device);
}

class RtMidiInputSource : public InputSource {
 public:
  explicit RtMidiInputSource(std::unique_ptr<RtMidiIn> port) : port_(std::move(port)) {}
  ~RtMidiInputSource() override {
    try {
      port_->cancelCallback();
      port_->closePort();
    } catch (...) {
    }
  }

 private:
  std::unique_ptr<RtMidiIn> port_;
};

}  // namespace

void ListBackendPorts(std::vector<DeviceEntry>* outputs, std::vector<DeviceEntry>* inputs) {
  if (AlsaPresent()) {
    std::lock_guard<std::mutex> guard(gAlsaLock);
    if (gAlsaOutputLister == nullptr) gAlsaOutputLister = MakePort<RtMidiOut>();
    if (gAlsaInputLister == nullptr) gAlsaInputLister = MakePort<RtMidiIn>();
    ListRtMidiPorts(gAlsaOutputLister.get(), kMidiBackendAlsa, outputs);
    ListRtMidiPorts(gAlsaInputLister.get(), kMidiBackendAlsa, inputs);
  }
  ListJackPorts(outputs, inputs);
}

std::unique_ptr<OutputSink> OpenBackendOutput(const DeviceEntry& entry) {
  if (!BackendAvailable(entry)) return nullptr;
  if (entry.backend == kMidiBackendJack) return OpenJackOutput(entry);
  std::unique_ptr<RtMidiOut> port = MakePort<RtMidiOut>();
  if (port == nullptr || !OpenNamedPort(port.get(), entry, "out")) return nullptr;
  auto sink = std::make_unique<RtMidiOutputSink>(std::move(port));
  if (!sink->Started()) return nullptr;
  return sink;
}

std::unique_ptr<InputSource> OpenBackendInput(const DeviceEntry& entry, InputDevice* device) {
  if (!BackendAvailable(entry)) return nullptr;
  if (entry.backend == kMidiBackendJack) return OpenJackInput(entry, device);
  std::unique_ptr<RtMidiIn> port = MakePort<RtMidiIn>();
  if (port == nullptr) return nullptr;
  try {
    port->ignoreTypes(false, false, false);
    port->setCallback(OnRtMidiInput, device);
  } catch (const std::exception& error) {
    NoteOpenError(error.what());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
  if (!OpenNamedPort(port.get(), entry, "in")) return nullptr;
  return std::make_unique<RtMidiInputSource>(std::move(port));
}

}  // namespace midi_layer
