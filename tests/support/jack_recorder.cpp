#include "tests/support/jack_recorder.h"

#include <algorithm>
#include <cstring>
#include <string>

bool JackRecorder::Open(const char* name, int64_t frames) {
  Close();
  client_ = jack_client_open(name, JackNoStartServer, nullptr);
  if (client_ == nullptr) return false;
  capacity_ = frames;
  for (int32_t c = 0; c < 2; ++c) {
    samples_[c].assign(size_t(frames), 0.0f);
    const std::string port = "in_" + std::to_string(c);
    ports_[c] = jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (ports_[c] == nullptr) return false;
  }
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

void JackRecorder::Close() {
  if (client_ == nullptr) return;
  jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
}

int JackRecorder::Process(jack_nframes_t frames, void* self) {
  auto* recorder = static_cast<JackRecorder*>(self);
  const int64_t at = recorder->recorded_.load(std::memory_order_relaxed);
  const int64_t take = std::min<int64_t>(frames, recorder->capacity_ - at);
  if (take <= 0) return 0;
  for (int32_t c = 0; c < 2; ++c) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder->ports_[c], frames));
    std::memcpy(recorder->samples_[c].data() + at, in, size_t(take) * sizeof(float));
  }
  recorder->recorded_.store(at + take, std::memory_order_release);
  return 0;
}
