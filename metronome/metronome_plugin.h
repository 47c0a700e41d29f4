// The click instrument: a mono synth with no inputs that plays the bar
// click for keys below 85 and the beat click from 85 up, at the gain of the
// note's velocity. The clicks are "MBar.aif" and "MBeat.aif" in the folder
// the host reports (or, when it reports none, the folder of this library),
// converted once to floats at the host's rate.
#pragma once
#include <cstdint>
#include <vector>

#include "metronome/effect.h"
#include "platform/status.h"

constexpr int32_t kFirstBeatKey = 85;

class MetronomePlugin : public ExtendedEffect {
 public:
  explicit MetronomePlugin(audioMasterCallback host);

  // Switched on: loads the clicks that are missing. The status (0 when both
  // are loaded, else the load's) is what the host reads back from
  // switching the plug-in on.
  OSErr ResumeMetronome();
  // A new host rate: unless it is the rate the clicks were converted to,
  // the click stops and both clicks are loaded again at the new rate.
  void SetMetronomeSampleRate(float rate);
  // Notes start clicks; controller 126 stops the click. Returns 1.
  int32_t ProcessMidiEvents(VstEvents* events);
  // Writes the first output only: the click from its start offset on, at
  // its gain, and silence after it.
  void RenderClick(float** outputs, int32_t frames);

  intptr_t Resume() override { return ResumeMetronome(); }
  void SetSampleRate(float rate) override { SetMetronomeSampleRate(rate); }
  int32_t ProcessEvents(VstEvents* events) override { return ProcessMidiEvents(events); }
  void ProcessReplacing(float**, float** outputs, int32_t frames) override { RenderClick(outputs, frames); }
  void SetProgramName(const char* name) override;
  void GetProgramName(char* name) override;
  bool GetEffectName(char* name) override;
  bool GetVendorString(char* text) override;
  bool GetProductString(char* text) override;
  int32_t CanDo(const char* what) override;

  // The status of the last load of the clicks (0 when both loaded).
  OSErr LastLoadStatus() const { return lastLoadStatus_; }
  bool IsPlaying() const { return playing_ != 0; }

 private:
  // Loads the clicks that have no samples yet; noErr when both are loaded,
  // kErrFileNotFound when no folder is known, else the failed load's status.
  OSErr LoadClickSamples();
  void TriggerClick(int32_t key, int32_t velocity, int32_t deltaFrames);
  void StopPlaying();

  const float* playingBuffer_ = nullptr;
  int32_t playingLength_ = 0;
  std::vector<float> beatSamples_;
  std::vector<float> barSamples_;
  int32_t position_ = 0;
  char programName_[kVstMaxProgNameLen] = "None";
  int32_t lastKey_ = -1;
  float gain_ = 0;
  float fileSampleRate_ = 0;
  float convertedRate_ = 44100.0f;
  int32_t startOffset_ = 0;
  uint8_t playing_ = 0;
  OSErr lastLoadStatus_ = noErr;
};
