// What the JACK baseline programs share: a client with two output ports
// joined to the server's first two playback ports, as a device's are,
// running its process callback for a number of seconds.
#pragma once
#include <jack/jack.h>
#include <time.h>

#include <cstdint>

// The client's ports, for its process callback.
inline jack_port_t* gBaselinePorts[2] = {nullptr, nullptr};

// 0 once the client has run for `seconds`; 1 when no server answers or the
// client could not be set up.
inline int RunTwoPortJackClient(const char* name, JackProcessCallback process, int64_t seconds) {
  jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
  if (client == nullptr) return 1;
  gBaselinePorts[0] = jack_port_register(client, "out_0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  gBaselinePorts[1] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (gBaselinePorts[0] == nullptr || gBaselinePorts[1] == nullptr) return 1;
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) return 1;
  jack_connect(client, jack_port_name(gBaselinePorts[0]), "system:playback_1");
  jack_connect(client, jack_port_name(gBaselinePorts[1]), "system:playback_2");
  const timespec rest{seconds, 0};
  nanosleep(&rest, nullptr);
  jack_client_close(client);
  return 0;
}
