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
#include "fuzz/fuzz_files.h"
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
