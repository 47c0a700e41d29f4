// The least a JACK player of a premixed song can cost: the whole file
// (raw interleaved stereo 32-bit float) read into memory before the client
// starts, played from its start on two output ports joined to the
// server's playback ports, silence after its end, for the number of
// seconds given (4 when none). The playback benchmark measures the
// program playing the unmixed tracks beside it. Exits 1 when the file
// cannot be read or no server answers.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "two_port_jack_client.h"

namespace {

std::vector<float> gFrames;  // interleaved left, right
std::atomic<size_t> gPlayed{0};

int PlayFrames(jack_nframes_t frames, void*) {
  auto* left = static_cast<jack_default_audio_sample_t*>(jack_port_get_buffer(gBaselinePorts[0], frames));
  auto* right = static_cast<jack_default_audio_sample_t*>(jack_port_get_buffer(gBaselinePorts[1], frames));
  size_t at = gPlayed.load(std::memory_order_relaxed);
  const size_t total = gFrames.size() / 2;
  for (jack_nframes_t i = 0; i < frames; ++i, ++at) {
    left[i] = at < total ? gFrames[2 * at] : 0.0f;
    right[i] = at < total ? gFrames[2 * at + 1] : 0.0f;
  }
  gPlayed.store(at, std::memory_order_relaxed);
  return 0;
}

bool ReadFrames(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  float pair[2];
  while (std::fread(pair, sizeof pair, 1, file) == 1) {
    gFrames.push_back(pair[0]);
    gFrames.push_back(pair[1]);
  }
  std::fclose(file);
  return !gFrames.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !ReadFrames(argv[1])) return 1;
  return RunTwoPortJackClient("plain-player-baseline", PlayFrames, argc > 2 ? std::atoll(argv[2]) : 4);
}
