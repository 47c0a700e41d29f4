// tp_params.so: an effect of 2 inputs and 2 outputs with parameters the host
// describes in several ways: parameter 0 an integer from 0 to 10, parameter
// 1 a switch, the rest plain values (12 in all, or TP_PARAMS_COUNT). It has
// 3 programs, keeps every value in its chunk, and takes no key but 'q'
// through effEditKey. Its log holds every dispatcher call with its index and
// value, so a test reads the order of the calls and the keys it received.
#include <vector>

#include "tests/test_plugins/tp_common.h"

namespace {

constexpr int32_t kPrograms = 3;
constexpr const char* kProgramNames[kPrograms] = {"First", "Second", "Third"};

struct ParamsPlugin : tp::Plugin {
  std::vector<float> values;
  int32_t program = 0;

  explicit ParamsPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpParamsId, 2, 2);
    const int32_t count = tp::EnvInt(kTpParamsCountEnv, kTpParamsDefaultCount);
    effect.numParams = count < 2 ? 2 : count;
    effect.numPrograms = kPrograms;
    effect.flags |= effFlagsProgramChunks;
    values.assign(size_t(effect.numParams), 0.25f);
  }

  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float, bool* handled) override {
    *handled = true;
    switch (opcode) {
      case effSetProgram:
        if (value >= 0 && value < kPrograms) program = int32_t(value);
        return 0;
      case effGetProgram: return program;
      case effGetProgramNameIndexed:
        if (index < 0 || index >= kPrograms) return 0;
        tp::CopyText(ptr, kProgramNames[index], kVstMaxProgNameLen);
        return 1;
      case effGetParamName: {
        char text[16];
        snprintf(text, sizeof text, "P%d", index);
        tp::CopyText(ptr, text, kVstMaxParamStrLen);
        return 0;
      }
      case effGetParamDisplay: {
        char text[16];
        snprintf(text, sizeof text, "%.3f", double(index >= 0 && index < int32_t(values.size()) ? values[index] : 0));
        tp::CopyText(ptr, text, kVstMaxParamStrLen);
        return 0;
      }
      case effGetParameterProperties: {
        if (ptr == nullptr || index < 0 || index > 1) return 0;
        auto* properties = static_cast<VstParameterProperties*>(ptr);
        if (index == 0) {
          properties->flags = kVstParameterUsesIntegerMinMax;
          properties->minInteger = 0;
          properties->maxInteger = 10;
        } else {
          properties->flags = kVstParameterIsSwitch;
        }
        return 1;
      }
      case effGetChunk:
        *static_cast<void**>(ptr) = values.data();
        return intptr_t(values.size() * sizeof(float));
      case effSetChunk:
        if (ptr != nullptr && value == intptr_t(values.size() * sizeof(float)))
          memcpy(values.data(), ptr, size_t(value));
        return 0;
      case effEditKeyDown: return 0;
      case effEditKey: return value == 'q' ? 1 : 0;
      case effGetPlugCategory: return kPlugCategEffect;
      case effGetEffectName: tp::CopyText(ptr, "TP Params", kVstMaxEffectNameLen); return 1;
      default: break;
    }
    *handled = false;
    return 0;
  }

  void SetParameter(int32_t index, float value) override {
    if (index >= 0 && index < int32_t(values.size())) values[size_t(index)] = value;
  }
  float GetParameter(int32_t index) override {
    return index >= 0 && index < int32_t(values.size()) ? values[size_t(index)] : 0.0f;
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new ParamsPlugin(host))->effect; }
