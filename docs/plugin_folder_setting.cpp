/*
 * Copies the plug-in folder between a length-prefixed buffer and a zero-terminated registry
 * string, in the direction the caller chooses. The buffer is the caller's; gVstPluginPath is only
 * defined here.
 */
#include "docs/plugin_folder_setting.h"

#include <algorithm>
#include <cstring>

#include "platform/registry.h"
#include "platform/status.h"

uint8_t gVstPluginPath[256] = {};

namespace {

constexpr const char* kVstKey = "HKEY_LOCAL_MACHINE\\Software\\VST";
constexpr const char* kVstValue = "VSTPluginsPath";

}  // namespace

OSErr AccessVstPluginsPathKey(bool write, uint8_t* text, int32_t size) {
  if (size < 2) return kErrParam;
  if (write) {
    char value[256];
    // Bounded by the buffer and by value, with one byte kept for the terminator.
    const int32_t length = std::min<int32_t>(text[0], std::min<int32_t>(size, 256) - 1);
    std::memcpy(value, text + 1, size_t(length));
    value[length] = 0;
    return RegistrySetString(kVstKey, kVstValue, value);
  }
  char value[256];
  const OSErr status = RegistryGetString(kVstKey, kVstValue, value, std::min<int32_t>(size - 1, 256));
  // A failed read leaves text untouched.
  if (status != noErr) return status;
  const auto length = uint8_t(std::strlen(value));
  text[0] = length;
  std::memcpy(text + 1, value, length);
  return noErr;
}
