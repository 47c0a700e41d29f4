// Our JACK clients' lives (see midi_jack.h) and the probe client that lists
// JACK's MIDI ports. Opening, closing and the probe's listing are serialized,
// so that no open of ours lets libjack delete a client while another thread
// of ours is still inside it. The probe is opened without starting a server
// and with libjack's messages silenced, and opened again when its server
// went away and a new one came.
#include "platform/midi_jack.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/udev_monitor.h"

namespace midi_layer {
namespace {

// Bumped once when a client of the server of this number hears it end; our
// clients opened under an older number belong to a server that is gone.
std::atomic<uint32_t> gServer{0};

void QuietJackMessage(const char* text) { DebugNote("jack", text != nullptr ? text : ""); }
// libjack reports a failed call on the calling thread, so during an open its
// text becomes the open's error text.
void QuietJackError(const char* text) {
  QuietJackMessage(text);
  if (text != nullptr) NoteOpenError(text);
}

// On a thread of libjack's, possibly JACK's real-time one: no lock, no
// allocation. The argument is the server's number, not a pointer, since the
// call may come after the client was dropped.
void OnServerGone(jack_status_t /*code*/, const char* /*reason*/, void* server) {
  uint32_t number = uint32_t(reinterpret_cast<uintptr_t>(server));
  gServer.compare_exchange_strong(number, number + 1);
  // The sound device monitor looks for the end of PortAudio's server only
  // when woken: this is how it hears of it.
  WakeSoundDeviceMonitor();
}

// Never destroyed: closing JACK clients while the process ends is no use.
JackClient& Probe() {
  static JackClient* probe = new JackClient;
  return *probe;
}

// Called with JackClientLock() held.
jack_client_t* ProbeLocked() {
  JackClient& probe = Probe();
  if (!probe.Alive()) probe.Open((std::string(kBackendClientName) + "-probe").c_str());
  return probe.Alive() ? probe.get() : nullptr;
}

// Called with JackClientLock() held.
void AddPorts(jack_client_t* probe, unsigned long flags, std::vector<DeviceEntry>* out) {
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

}  // namespace

std::recursive_mutex& JackClientLock() {
  static std::recursive_mutex lock;
  return lock;
}

void RouteJackMessages() {
  jack_set_error_function(QuietJackError);
  jack_set_info_function(QuietJackMessage);
}

bool JackClient::Open(const char* name) {
  static std::once_flag silenced;
  std::call_once(silenced, RouteJackMessages);
  std::lock_guard<std::recursive_mutex> guard(JackClientLock());
  Close();
  server_ = gServer.load();
  jack_status_t status;
  client_ = jack_client_open(name, JackNoStartServer, &status);
  if (client_ == nullptr) return false;
  jack_on_info_shutdown(client_, OnServerGone, reinterpret_cast<void*>(uintptr_t(server_)));
  return true;
}

bool JackClient::Start(const char* portName, unsigned long flags, JackProcessCallback process, void* argument,
                       jack_port_t** port) {
  *port = jack_port_register(client_, portName, JACK_DEFAULT_MIDI_TYPE, flags, 0);
  return *port != nullptr && jack_set_process_callback(client_, process, argument) == 0 && jack_activate(client_) == 0;
}

void JackClient::Close() {
  std::lock_guard<std::recursive_mutex> guard(JackClientLock());
  if (client_ == nullptr) return;
  if (Alive()) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  client_ = nullptr;
}

bool JackClient::Alive() const { return client_ != nullptr && gServer.load() == server_; }

bool JackServerRunning() {
  std::lock_guard<std::recursive_mutex> guard(JackClientLock());
  return ProbeLocked() != nullptr;
}

void ListJackPorts(std::vector<DeviceEntry>* outputs, std::vector<DeviceEntry>* inputs) {
  std::lock_guard<std::recursive_mutex> guard(JackClientLock());
  jack_client_t* probe = ProbeLocked();
  if (probe == nullptr) return;
  // A JACK output device is a port we write to, that is, one of its inputs.
  AddPorts(probe, JackPortIsInput, outputs);
  AddPorts(probe, JackPortIsOutput, inputs);
}

}  // namespace midi_layer
