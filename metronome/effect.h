// The plug-in's effect base: an object that owns the effect record it hands
// to the host, turns the host's opcodes into virtual operations with
// defaults for everything an effect may be asked, and wraps the host
// callback. ExtendedEffect adds the opcodes of the later interface
// versions; an instrument derives from it and overrides what it does.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/vst2.h"

class Effect {
 public:
  Effect(audioMasterCallback host, int32_t programCount, int32_t parameterCount);
  virtual ~Effect() = default;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  // The record the host calls through; its object is this effect.
  AEffect* GetAeffect() { return &effect_; }
  static Effect* FromAeffect(AEffect* effect) { return static_cast<Effect*>(effect->object); }

  virtual intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  virtual void Open() {}
  virtual void Close() {}
  virtual void Suspend() {}
  // Switched on; the answer goes back to the host as the opcode's result
  // (0: ready), so that a host can tell why an effect stays silent.
  virtual intptr_t Resume() { return 0; }
  virtual void SetSampleRate(float rate) { sampleRate_ = rate; }
  virtual void SetBlockSize(int32_t size) { blockSize_ = size; }
  virtual void ProcessReplacing(float** inputs, float** outputs, int32_t frames);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int32_t frames);
  // The old accumulating process: an effect of this base writes nothing.
  virtual void Process(float** inputs, float** outputs, int32_t frames);
  virtual void SetParameter(int32_t index, float value);
  virtual float GetParameter(int32_t index);
  virtual int32_t GetProgram() { return currentProgram_; }
  virtual void SetProgram(int32_t program) { currentProgram_ = program; }
  virtual void SetProgramName(const char* name);
  virtual void GetProgramName(char* name);
  virtual void GetParameterLabel(int32_t index, char* label);
  virtual void GetParameterDisplay(int32_t index, char* text);
  virtual void GetParameterName(int32_t index, char* text);
  virtual int32_t GetChunk(void** data, bool isPreset);
  virtual int32_t SetChunk(void* data, int32_t size, bool isPreset);

  // Host-callback wrappers: each answers its default without a host.
  int32_t GetMasterVersion();
  int32_t GetCurrentUniqueId();
  void MasterIdle();
  bool IsInputConnected(int32_t input);
  bool IsOutputConnected(int32_t output);
  // Sets the parameter, then tells the host that the user changed it.
  void SetParameterAutomated(int32_t index, float value);
  // The folder the host loaded the plug-in from, with or without a final
  // '/'; null (or empty) when the host does not say.
  const char* GetDirectory();

  float GetSampleRate() const { return sampleRate_; }
  int32_t GetBlockSize() const { return blockSize_; }

 protected:
  void SetUniqueId(int32_t id) { effect_.uniqueID = id; }
  void SetInputCount(int32_t inputs) { effect_.numInputs = inputs; }
  void SetOutputCount(int32_t outputs) { effect_.numOutputs = outputs; }
  void SetFlag(int32_t flag, bool on) { effect_.flags = on ? (effect_.flags | flag) : (effect_.flags & ~flag); }
  intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  audioMasterCallback host_;
  float sampleRate_ = 44100.0f;
  int32_t blockSize_ = 1024;
  int32_t programCount_;
  int32_t parameterCount_;
  int32_t currentProgram_ = 0;

 private:
  AEffect effect_{};
};

class ExtendedEffect : public Effect {
 public:
  using Effect::Effect;

  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

  // Returns whether the events were taken.
  virtual int32_t ProcessEvents(VstEvents* events);
  // The strings below are written only when the effect has them; false
  // leaves the host's buffer as it was.
  virtual bool GetEffectName(char* name);
  virtual bool GetVendorString(char* text);
  virtual bool GetProductString(char* text);
  virtual int32_t GetVendorVersion() { return 1; }
  // 1 yes, -1 no, 0 don't know.
  virtual int32_t CanDo(const char* what);
  virtual int32_t GetVstVersion() { return 2400; }
  virtual int32_t GetCurrentMidiProgram() { return -1; }

 protected:
  void IsSynth(bool synth) { SetFlag(effFlagsIsSynth, synth); }
};

// The base's text conversions of parameter values. `text` receives a
// NUL-terminated string and must hold kEffectTextSize bytes: a display of
// eight places, the point and the end.
constexpr size_t kEffectTextSize = 16;
// The decimal number, "Huge!" from 100,000,000 up.
void IntToText(int32_t value, char* text);
// Eight places of digits and sign with the point where the magnitude puts
// it ("1.5000000", "-12.50000", "12345678."); "Huge!" beyond 99,999,999
// (9,999,999 for negative values).
void FloatToText(float value, char* text);
// 20 log10 of a gain through FloatToText; "-oo" for a gain of 0 or less.
void DecibelsToText(float gain, char* text);
// A period in sample frames at a rate, as a frequency (Hz) or a duration
// (ms), through FloatToText.
void HertzToText(float samples, float sampleRate, char* text);
void MillisecondsToText(float samples, float sampleRate, char* text);
