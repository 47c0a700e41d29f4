// The backends: ALSA sequencer ports and JACK MIDI ports, listed and opened
// here, through RtMidi except for JACK outputs (midi_jack_output.cpp: RtMidi
// hands their bytes to JACK's thread through a ring whose ordering sits
// inside libjack, where ThreadSanitizer cannot follow it). Neither backend
// is touched unless it is there: ALSA only when /dev/snd/seq can be opened,
// JACK only when our probe client (opened without starting a server, with
// libjack's messages silenced) reaches a running server. RtMidi reports
// errors through a callback of ours and never prints or throws past this
// file.
#include <jack/jack.h>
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

void QuietJackMessage(const char* text) { DebugNote("jack", text != nullptr ? text : ""); }

// Ports of our own clients ("Kestel", "Kestel-01", ...) are no devices.
bool IsOwnPort(const std::string& name) {
  const size_t colon = name.find(':');
  const std::string client = name.substr(0, colon);
  return client == kBackendClientName || client.rfind(std::string(kBackendClientName) + "-", 0) == 0;
}

// --- JACK probe ----------------------------------------------------------------
std::mutex gJackLock;
jack_client_t* gJackProbe = nullptr;
std::atomic<bool> gJackGone{false};

void OnJackShutdown(void*) { gJackGone.store(true); }

// The probe client, reconnected when the server went away and came back.
jack_client_t* JackProbeLocked() {
  static std::once_flag silenced;
  std::call_once(silenced, [] {
    jack_set_error_function(QuietJackMessage);
    jack_set_info_function(QuietJackMessage);
  });
  if (gJackProbe != nullptr && gJackGone.load()) {
    jack_client_close(gJackProbe);
    gJackProbe = nullptr;
  }
  if (gJackProbe == nullptr) {
    jack_status_t status;
    const std::string name = std::string(kBackendClientName) + "-probe";
    gJackProbe = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (gJackProbe == nullptr) return nullptr;
    gJackGone.store(false);
    jack_on_shutdown(gJackProbe, OnJackShutdown, nullptr);
  }
  return gJackProbe;
}

bool JackServerRunning() {
  std::lock_guard<std::mutex> guard(gJackLock);
  return JackProbeLocked() != nullptr;
}

void ListJackPorts(unsigned long flags, std::vector<DeviceEntry>* out) {
  std::lock_guard<std::mutex> guard(gJackLock);
  jack_client_t* probe = JackProbeLocked();
  if (probe == nullptr) return;
  const char** ports = jack_get_ports(probe, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
  if (ports == nullptr) return;
  for (size_t i = 0; ports[i] != nullptr; ++i) {
    if (IsOwnPort(ports[i])) continue;
    DeviceEntry entry;
    entry.backend = kMidiBackendJack;
    entry.backendName = ports[i];
    out->push_back(entry);
  }
  jack_free(ports);
}

// --- ALSA -------------------------------------------------------------------------
bool AlsaPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Our listing clients stay open between polls.
std::mutex gAlsaLock;
std::unique_ptr<RtMidiOut> gAlsaOutputLister;
std::unique_ptr<RtMidiIn> gAlsaInputLister;

template <typename Port>
std::unique_ptr<Port> MakePort(RtMidi::Api api) {
  try {
    auto port = std::make_unique<Port>(api, kBackendClientName);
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

RtMidi::Api ApiOf(const DeviceEntry& entry) {
  return entry.backend == kMidiBackendJack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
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

// RtMidi calls this on its ALSA thread or on JACK's process thread: it only
// hands the bytes to the input's ring, and counts what a full ring loses.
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
    if (gAlsaOutputLister == nullptr) gAlsaOutputLister = MakePort<RtMidiOut>(RtMidi::LINUX_ALSA);
    if (gAlsaInputLister == nullptr) gAlsaInputLister = MakePort<RtMidiIn>(RtMidi::LINUX_ALSA);
    ListRtMidiPorts(gAlsaOutputLister.get(), kMidiBackendAlsa, outputs);
    ListRtMidiPorts(gAlsaInputLister.get(), kMidiBackendAlsa, inputs);
  }
  // A JACK output device is a port we write to, that is, one of its inputs.
  ListJackPorts(JackPortIsInput, outputs);
  ListJackPorts(JackPortIsOutput, inputs);
}

std::unique_ptr<OutputSink> OpenBackendOutput(const DeviceEntry& entry) {
  if (!BackendAvailable(entry)) return nullptr;
  if (entry.backend == kMidiBackendJack) return OpenJackOutput(entry);
  std::unique_ptr<RtMidiOut> port = MakePort<RtMidiOut>(ApiOf(entry));
  if (port == nullptr || !OpenNamedPort(port.get(), entry, "out")) return nullptr;
  return std::make_unique<RtMidiOutputSink>(std::move(port));
}

std::unique_ptr<InputSource> OpenBackendInput(const DeviceEntry& entry, InputDevice* device) {
  if (!BackendAvailable(entry)) return nullptr;
  std::unique_ptr<RtMidiIn> port = MakePort<RtMidiIn>(ApiOf(entry));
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
