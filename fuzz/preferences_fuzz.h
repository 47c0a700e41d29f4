// What the preferences fuzz targets share: a settings folder of their own
// (and lock folder: the fuzzer is the only instance of its settings), the
// layer started, and the preferences file's path.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docs/companion_files.h"
#include "midi/wiring.h"
#include "platform/layer.h"

inline void StartPreferencesFuzz() {
  static bool started = false;
  if (started) return;
  started = true;
  if (getenv("KESTEL_HOME") == nullptr) {
    static char home[] = "/tmp/kestel-prefs-fuzz-XXXXXX";
    setenv("KESTEL_HOME", mkdtemp(home) != nullptr ? home : "/tmp", 1);
  }
  setenv("XDG_RUNTIME_DIR", getenv("KESTEL_HOME"), 1);
  TbLayerInit(0x47);
  WireMidi();
}

inline std::string PreferencesPath() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

inline void PutFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
