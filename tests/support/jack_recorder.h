// A JACK client of the test that records two output ports of another
// client to floats: its process callback copies each period into storage
// reserved before activation (it never allocates), and the count of frames
// recorded is the condition tests wait on.
#pragma once
#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <vector>

class JackRecorder {
 public:
  ~JackRecorder() { Close(); }
  // Opens client `name` on the running server with two input ports,
  // keeps room for `frames` frames of each and starts its cycles.
  bool Open(const char* name, int64_t frames);
  // Connects the two source ports to the recorder's inputs.
  bool Connect(const char* left, const char* right);
  void Close();

  int64_t recorded() const { return recorded_.load(std::memory_order_acquire); }
  // Channel 0 or 1, frames [0, recorded()).
  const float* channel(int32_t c) const { return samples_[c].data(); }

 private:
  static int Process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* ports_[2] = {};
  std::vector<float> samples_[2];
  int64_t capacity_ = 0;
  std::atomic<int64_t> recorded_{0};
};
