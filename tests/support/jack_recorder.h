// A JACK client of the test that records two output ports of another
// client to floats and, when asked, plays a looped pattern into two input
// ports of another client: its process callback copies each period into
// storage reserved before activation (it never allocates), and the count of
// frames recorded is the condition tests wait on.
#pragma once
#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <vector>

class JackRecorder {
 public:
  ~JackRecorder() { Close(); }
  // Opens client `name` on the running server with two input ports,
  // keeps room for `frames` frames of each and starts its cycles. With a
  // non-empty `pattern` the client also has two output ports, "out_0" and
  // "out_1", that play the pattern over and over from the first cycle on
  // (the same samples on both).
  bool Open(const char* name, int64_t frames, const std::vector<float>& pattern = {});
  // Connects the two source ports to the recorder's inputs.
  bool Connect(const char* left, const char* right);
  // Whether the recorder's inputs are connected to the two source ports
  // (by whoever made the connections).
  bool ConnectedTo(const char* left, const char* right) const;
  // Connects the pattern's outputs to the two destination ports.
  bool ConnectPattern(const char* left, const char* right);
  // Connects any two ports of the server (another client's output to a
  // third client's input).
  bool ConnectPorts(const char* source, const char* destination);
  void Close();

  int64_t recorded() const { return recorded_.load(std::memory_order_acquire); }
  // Channel 0 or 1, frames [0, recorded()).
  const float* channel(int32_t c) const { return samples_[c].data(); }

 private:
  static int Process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* ports_[2] = {};
  jack_port_t* patternPorts_[2] = {};
  std::vector<float> samples_[2];
  std::vector<float> pattern_;
  size_t patternAt_ = 0;  // touched by the process callback only
  int64_t capacity_ = 0;
  std::atomic<int64_t> recorded_{0};
};
