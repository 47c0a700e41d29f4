// tp_gain.so: an effect of 2 inputs and 2 outputs that multiplies by its one
// parameter (the gain, 1.0 at first), with 3 programs (gains 1, 0.5 and 0),
// its state as a chunk (the gain as 4 bytes), and a latency it applies as
// well as reports: from creation, from its first processReplacing, or set
// by the test through effVendorSpecific. Logs every dispatcher call and
// every host answer, and its first processed block. Its vendor and vendor
// version, and its unique id when set, are what the environment sets, and
// so is whether it adds the C library generator's draws to its output.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_plugins/tp_common.h"

namespace {

constexpr int32_t kPrograms = 3;
constexpr const char* kProgramNames[kPrograms] = {"Unity", "Half", "Silent"};
constexpr float kProgramGains[kPrograms] = {1.0f, 0.5f, 0.0f};
// The longest latency a late setting or the test may ask for.
constexpr int32_t kMaxLatency = 1 << 16;

struct GainPlugin : tp::Plugin {
  float gain = 1.0f;
  int32_t program = 0;
  char programNames[kPrograms][32] = {};
  float chunk = 0;
  int32_t lateLatency = 0;
  bool lateIoChanged = false;
  bool draws = false;
  bool processed = false;
  int32_t vendorVersion = 0;
  std::string vendor = "Kestel Tests";
  // One delay line per channel; the write position is shared.
  std::vector<float> lines[2];
  size_t writeAt = 0;

  explicit GainPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(tp::EnvInt(kTpGainUniqueIdEnv, kTpGainId), 2, 2);
    effect.numParams = 1;
    effect.numPrograms = kPrograms;
    effect.flags |= effFlagsProgramChunks;
    if (tp::EnvFlag(kTpGainEditorEnv)) effect.flags |= effFlagsHasEditor;
    for (int32_t i = 0; i < kPrograms; ++i) snprintf(programNames[i], sizeof programNames[i], "%s", kProgramNames[i]);
    lateLatency = tp::EnvInt(kTpGainLateLatencyEnv, 0);
    vendorVersion = tp::EnvInt(kTpGainVendorVersionEnv, 0);
    if (const char* text = getenv(kTpGainVendorEnv); text != nullptr) vendor = text;
    lateIoChanged = tp::EnvFlag(kTpGainLateIoChangedEnv);
    draws = tp::EnvFlag(kTpGainDrawsEnv);
    const int32_t latency = tp::EnvInt(kTpGainLatencyEnv, 0);
    for (std::vector<float>& line : lines) line.assign(size_t(kMaxLatency) + 1, 0.0f);
    SetLatency(latency);
    // What a plug-in asks while it is being made.
    CallHost(audioMasterVersion);
    CallHost(audioMasterGetSampleRate);
    CallHost(audioMasterGetBlockSize);
  }

  void SetLatency(int32_t frames) {
    effect.initialDelay = frames < 0 ? 0 : frames > kMaxLatency ? kMaxLatency : frames;
  }

  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float, bool* handled) override {
    *handled = true;
    switch (opcode) {
      case effSetProgram:
        if (value >= 0 && value < kPrograms) {
          program = int32_t(value);
          gain = kProgramGains[program];
        }
        return 0;
      case effGetProgram: return program;
      case effSetProgramName: tp::CopyText(programNames[program], static_cast<const char*>(ptr), 32); return 0;
      case effGetProgramName: tp::CopyText(ptr, programNames[program], kVstMaxProgNameLen); return 0;
      case effGetProgramNameIndexed:
        if (index < 0 || index >= kPrograms) return 0;
        tp::CopyText(ptr, programNames[index], kVstMaxProgNameLen);
        return 1;
      case effGetParamName: tp::CopyText(ptr, "Gain", kVstMaxParamStrLen); return 0;
      case effGetParamLabel: tp::CopyText(ptr, "x", kVstMaxParamStrLen); return 0;
      case effGetParamDisplay: {
        // Longer than the interface's limit, as real plug-ins write.
        char text[32];
        snprintf(text, sizeof text, "gain %.6f linear", double(gain));
        tp::CopyText(ptr, text, 24);
        return 0;
      }
      case effGetChunk:
        chunk = gain;
        *static_cast<void**>(ptr) = &chunk;
        return sizeof chunk;
      case effSetChunk:
        if (value == sizeof(float) && ptr != nullptr) memcpy(&gain, ptr, sizeof gain);
        return 0;
      case effGetPlugCategory: return kPlugCategEffect;
      case effGetEffectName: tp::CopyText(ptr, "TP Gain", kVstMaxEffectNameLen); return 1;
      case effGetVendorString:
        if (vendor.empty()) return 0;
        tp::CopyText(ptr, vendor.c_str(), kVstMaxVendorStrLen);
        return 1;
      case effGetVendorVersion: return vendorVersion;
      case effGetProductString: tp::CopyText(ptr, "TP Gain", kVstMaxProductStrLen); return 1;
      case effVendorSpecific:
        if (index == kTpSetLatency) {
          SetLatency(int32_t(value));
          if (ptr != nullptr) CallHost(audioMasterIOChanged);
          return 1;
        }
        break;
      default: break;
    }
    *handled = false;
    return 0;
  }

  void SetParameter(int32_t index, float value) override {
    if (index == 0) gain = value;
  }
  float GetParameter(int32_t index) override { return index == 0 ? gain : 0.0f; }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    if (!processed) {
      processed = true;
      tp::Log("first process %d", frames);
      if (lateLatency > 0) {
        SetLatency(lateLatency);
        if (lateIoChanged) CallHost(audioMasterIOChanged);
      }
    }
    const size_t size = lines[0].size();
    const size_t delay = size_t(effect.initialDelay);
    for (int32_t frame = 0; frame < frames; ++frame) {
      const size_t readAt = (writeAt + size - delay) % size;
      for (int32_t channel = 0; channel < 2; ++channel) {
        lines[channel][writeAt] = inputs[channel][frame] * gain;
        if (draws) lines[channel][writeAt] += float(std::rand()) / float(RAND_MAX) * kTpGainDrawScale;
        outputs[channel][frame] = lines[channel][readAt];
      }
      writeAt = (writeAt + 1) % size;
    }
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new GainPlugin(host))->effect; }
