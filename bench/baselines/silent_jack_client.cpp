// The least a program with an open JACK device can cost: a client with two
// output ports, joined to the server's playback ports as a device's are,
// whose process callback writes silence, and nothing else, for the number
// of seconds given (4 when none). The idle benchmark with a device open
// measures the program beside it. Exits 1 when no server answers.
#include <jack/jack.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

jack_port_t* gPorts[2] = {nullptr, nullptr};

int WriteSilence(jack_nframes_t frames, void*) {
  for (jack_port_t* port : gPorts) {
    std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(jack_default_audio_sample_t));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t seconds = argc > 1 ? std::atoll(argv[1]) : 4;
  jack_client_t* client = jack_client_open("silent-baseline", JackNoStartServer, nullptr);
  if (client == nullptr) return 1;
  gPorts[0] = jack_port_register(client, "out_0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  gPorts[1] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (gPorts[0] == nullptr || gPorts[1] == nullptr) return 1;
  jack_set_process_callback(client, WriteSilence, nullptr);
  if (jack_activate(client) != 0) return 1;
  jack_connect(client, jack_port_name(gPorts[0]), "system:playback_1");
  jack_connect(client, jack_port_name(gPorts[1]), "system:playback_2");
  const timespec rest{seconds, 0};
  nanosleep(&rest, nullptr);
  jack_client_close(client);
  return 0;
}
