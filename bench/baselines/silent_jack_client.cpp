// The least a program with an open JACK device can cost: a client with two
// output ports, joined to the server's playback ports as a device's are,
// whose process callback writes silence, and nothing else, for the number
// of seconds given (4 when none). The idle benchmark with a device open
// measures the program beside it. Exits 1 when no server answers.
#include <cstdlib>
#include <cstring>

#include "two_port_jack_client.h"

namespace {

int WriteSilence(jack_nframes_t frames, void*) {
  for (jack_port_t* port : gBaselinePorts) {
    std::memset(jack_port_get_buffer(port, frames), 0, frames * sizeof(jack_default_audio_sample_t));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunTwoPortJackClient("silent-baseline", WriteSilence, argc > 1 ? std::atoll(argv[1]) : 4);
}
