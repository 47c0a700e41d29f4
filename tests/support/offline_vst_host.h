// A VST 2 host of the tests' own, written from the interface alone: it loads
// one plug-in library, creates its effect in the interface's usual order
// (open, rate, block size, resume), and renders offline into float arrays,
// with MIDI events placed inside blocks at their exact frames. The engine's
// renders are compared against it, so it shares no code with the program's
// plug-in host, and it keeps to what every host must do: a plug-in told the
// same things in the same order gives the same samples.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/vst2.h"

// A short MIDI message at an absolute frame of the render.
struct OfflineMidiEvent {
  int64_t frame = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// What the host tells the plug-in about the song while it renders.
struct OfflineTransport {
  double tempo = 120.0;  // BPM
  int32_t numerator = 4;
  int32_t denominator = 4;
  int32_t processLevel = 4;  // offline
};

class OfflineVstHost {
 public:
  OfflineVstHost(double sampleRate, int32_t blockSize, OfflineTransport transport = {});
  ~OfflineVstHost();
  OfflineVstHost(const OfflineVstHost&) = delete;
  OfflineVstHost& operator=(const OfflineVstHost&) = delete;

  // Loads the library at `path`, takes its entry ("VSTPluginMain", else
  // "main") and creates the effect, ready to process. False, with the
  // reason in `why`, when any of that fails; nothing stays loaded then.
  bool Load(const std::string& path, std::string* why);
  AEffect* effect() const { return effect_; }
  void SetParameter(int32_t index, float value);

  // Renders the next `frames` frames. `input` holds one array per input of
  // the effect; a missing array or frames past an array's end are silence.
  // `events` are at frames counted from the start of this render, in any
  // order; events at one frame reach the plug-in in the order given.
  // Returns one array of `frames` samples per output.
  std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& input,
                                         const std::vector<OfflineMidiEvent>& events, int64_t frames);

  // Whether the plug-in has called host opcode `opcode` (0 to 63), from any
  // of its threads.
  bool Asked(int32_t opcode) const { return opcode >= 0 && opcode < 64 && (asked_.load() >> opcode & 1) != 0; }

 private:
  static intptr_t Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t Answer(int32_t opcode, intptr_t value, void* ptr);
  void FillTimeInfo();
  void Release();

  double sampleRate_;
  int32_t blockSize_;
  OfflineTransport transport_;
  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  int64_t position_ = 0;  // frames rendered since the effect resumed
  VstTimeInfo timeInfo_{};
  std::atomic<uint64_t> asked_{0};
};
