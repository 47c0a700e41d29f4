// Parameter property files (".PPP") from arbitrary bytes, read for an
// instance whose parameter count the file's own count word names when it is
// small (else 12), so that both matching and mismatched files are read.
// Whatever the file holds, the reader either keeps no properties or all
// three arrays, and every value maps through them without a NaN from a
// range of no width.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/program_folders.h"
#include "fuzz/event_list_checks.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/preferences_fuzz.h"
#include "platform/files.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2.h"

namespace {

constexpr int32_t kLargestCount = 256;

int32_t PluginEntryIndex() {
  static const int32_t index = [] {
    StartPreferencesFuzz();
    const std::string path = MakeFuzzFolder("kestel-ppp-fuzz-") + "/fuzzed.so";
    PutFile(path, nullptr, 0);
    if (AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, nullptr, path.c_str(), 0, 0) != noErr) return -1;
    return gPluginCount - 1;
  }();
  return index;
}

std::string PropertyFilePath() {
  FileSpec spec = {};
  GetCompanyFolderSpec(&spec, "fuzzed.PPP", kCsidlCommonAppData);
  return SpecPath(&spec);
}

}  // namespace

KESTEL_FUZZ_TARGET(ppp_file_fuzz) {
  const int32_t entry = PluginEntryIndex();
  FuzzCheck(entry >= 0);
  static const std::string path = PropertyFilePath();
  PutFile(path, data, size);

  int32_t count = 12;
  if (size >= 12) {
    int32_t stored = 0;
    std::memcpy(&stored, data + 8, sizeof stored);
    if (stored > 0 && stored <= kLargestCount) count = stored;
  }
  AEffect effect = {};
  effect.numParams = count;
  auto* instance = new PluginInstance;
  instance->effect = &effect;
  instance->format = &kVst2Format;
  instance->listIndex = entry;
  instance->parameters = count;
  if (AccessParameterPropertyFile(instance, count, false) == noErr) {
    FuzzCheck(instance->parameterMinimums != nullptr && instance->parameterMaximums != nullptr &&
              instance->parameterKinds != nullptr);
    for (int32_t i = 0; i < count; ++i) {
      const float minimum = instance->parameterMinimums[i], maximum = instance->parameterMaximums[i];
      const bool boolean = instance->parameterKinds[i] == kParameterBoolean;
      if (!boolean && (minimum == maximum || std::isnan(minimum) || std::isnan(maximum)))
        FuzzCheck(NormalizeParameter(instance, i, 0.5f) == 0.0f);
      char text[kParameterTextSize];
      const float value = 0.5f;
      GetParameterDisplay(instance, i, text, &value);
      FuzzCheck(std::strlen(text) < kParameterTextSize);
    }
  } else {
    FuzzCheck(instance->parameterMinimums == nullptr);
  }
  FreeParameterProperties(instance);
  delete instance;
  return 0;
}
