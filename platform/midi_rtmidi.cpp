// The backends: ALSA sequencer ports through RtMidi, JACK MIDI ports through
// clients of our own (midi_jack_*.cpp: RtMidi's JACK ports allocate on JACK's
// thread, hand bytes over through a ring whose ordering ThreadSanitizer
// cannot follow, and call into their client when it is closed, even once the
// server is gone). Neither backend is touched unless it is there: ALSA only
// when /dev/snd/seq can be opened, JACK only when our probe client reaches a
// running server. RtMidi reports errors through a callback of ours and never
// prints or throws past this file.
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <mutex>

#include "platform/midi.h"
#include "platform/midi_internal.h"

namespace midi_layer {
namespace {

void QuietRtMidiError(RtMidiError::Type /*type*/, const std::string& text, void* /*user*/) {
  DebugNote("rtmidi", text);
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
  } catch (...) {
  }
  return false;
}

bool BackendAvailable(const DeviceEntry& entry) {
  if (entry.backend == kMidiBackendJack) return JackServerRunning();
  return entry.backend == kMidiBackendAlsa && AlsaPresent();
}

class RtMidiOutputSink : public OutputSink {
 public:
  explicit RtMidiOutputSink(std::unique_ptr<RtMidiOut> port) : port_(std::move(port)) {}
  bool Send(const uint8_t* bytes, size_t length) override {
    try {
      port_->sendMessage(bytes, length);
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::unique_ptr<RtMidiOut> port_;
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
  return std::make_unique<RtMidiOutputSink>(std::move(port));
}

std::unique_ptr<InputSource> OpenBackendInput(const DeviceEntry& entry, InputDevice* device) {
  if (!BackendAvailable(entry)) return nullptr;
  if (entry.backend == kMidiBackendJack) return OpenJackInput(entry, device);
  std::unique_ptr<RtMidiIn> port = MakePort<RtMidiIn>();
  if (port == nullptr) return nullptr;
  try {
    port->ignoreTypes(false, false, false);
    port->setCallback(OnRtMidiInput, device);
  } catch (...) {
    return nullptr;
  }
  if (!OpenNamedPort(port.get(), entry, "in")) return nullptr;
  return std::make_unique<RtMidiInputSource>(std::move(port));
}

}  // namespace midi_layer
