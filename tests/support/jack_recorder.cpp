/*
 * Records two JACK inputs into memory and can loop a pattern out of two outputs. Open builds the
 * ports and buffers before it activates the client, and from then on JACK calls Process on its own
 * thread. The connect methods need the active client that Open leaves. Process and the test share
 * the samples through recorded_, which is raised only after the samples are in place.
 */
#include "tests/support/jack_recorder.h"

#include <algorithm>
#include <cstring>
#include <string>

bool JackRecorder::Open(const char* name, int64_t frames, const std::vector<float>& pattern) {
  Close();
  client_ = jack_client_open(name, JackNoStartServer, nullptr);
  if (client_ == nullptr) return false;
  capacity_ = frames;
  pattern_ = pattern;
  patternAt_ = 0;
  for (int32_t c = 0; c < 2; ++c) {
    samples_[c].assign(size_t(frames), 0.0f);
    const std::string port = "in_" + std::to_string(c);
    ports_[c] = jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (ports_[c] == nullptr) return false;
    patternPorts_[c] = nullptr;
    if (pattern_.empty()) continue;
    const std::string out = "out_" + std::to_string(c);
    patternPorts_[c] = jack_port_register(client_, out.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (patternPorts_[c] == nullptr) return false;
  }
  // Must come before activation: Process takes the count as its write position.
  recorded_.store(0);
  if (jack_set_process_callback(client_, Process, this) != 0) return false;
  return jack_activate(client_) == 0;
}

bool JackRecorder::Connect(const char* left, const char* right) {
  if (client_ == nullptr) return false;
  const char* sources[2] = {left, right};
  for (int32_t c = 0; c < 2; ++c) {
    if (jack_connect(client_, sources[c], jack_port_name(ports_[c])) != 0) return false;
  }
  return true;
}

bool JackRecorder::ConnectedTo(const char* left, const char* right) const {
  return client_ != nullptr && jack_port_connected_to(ports_[0], left) != 0 &&
         jack_port_connected_to(ports_[1], right) != 0;
}

bool JackRecorder::ConnectPattern(const char* left, const char* right) {
  // patternPorts_[0] is null when Open was given an empty pattern, so there is nothing to connect.
  if (client_ == nullptr || patternPorts_[0] == nullptr) return false;
  const char* destinations[2] = {left, right};
  for (int32_t c = 0; c < 2; ++c) {
    if (jack_connect(client_, jack_port_name(patternPorts_[c]), destinations[c]) != 0) return false;
  }
  return true;
}

bool JackRecorder::ConnectPorts(const char* source, const char* destination) {
  return client_ != nullptr && jack_connect(client_, source, destination) == 0;
}

// The samples and their count stay readable after this; a second call does nothing.
void JackRecorder::Close() {
  if (client_ == nullptr) return;
  jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
}

int JackRecorder::Process(jack_nframes_t frames, void* self) {
  auto* recorder = static_cast<JackRecorder*>(self);
  if (!recorder->pattern_.empty()) {
    auto* left = static_cast<float*>(jack_port_get_buffer(recorder->patternPorts_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(recorder->patternPorts_[1], frames));
    const std::vector<float>& pattern = recorder->pattern_;
    for (jack_nframes_t i = 0; i < frames; ++i) {
      // The position carries over between periods: with 100 samples and a period of 256, the next
      // period starts at sample 56.
      left[i] = right[i] = pattern[recorder->patternAt_];
      recorder->patternAt_ = (recorder->patternAt_ + 1) % pattern.size();
    }
  }
  const int64_t at = recorder->recorded_.load(std::memory_order_relaxed);
  // The last period is cut to the room left: with a capacity of 1000 and periods of 256, the
  // fourth takes 232 frames. Later ones take none, while the pattern plays on.
  const int64_t take = std::min<int64_t>(frames, recorder->capacity_ - at);
  if (take <= 0) return 0;
  for (int32_t c = 0; c < 2; ++c) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder->ports_[c], frames));
    std::memcpy(recorder->samples_[c].data() + at, in, size_t(take) * sizeof(float));
  }
  // Release pairs with the acquire in recorded(): a reader that sees the new count also sees the
  // samples copied before it.
  recorder->recorded_.store(at + take, std::memory_order_release);
  return 0;
}
