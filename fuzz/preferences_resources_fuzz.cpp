// Preferences resource parts from arbitrary bytes: the input becomes the
// sidecar of the preferences file, which start-up reads (the remembered
// colour scheme, the recent-file lists). Nothing the part holds may crash
// the reader or make it write.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "docs/window_layout.h"
#include "midi/play_engine_install.h"
#include "midi/preferences_file.h"
#include "platform/layer.h"

namespace {

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  if (getenv("KESTEL_HOME") == nullptr) {
    static char home[] = "/tmp/kestel-prefres-fuzz-XXXXXX";
    setenv("KESTEL_HOME", mkdtemp(home) != nullptr ? home : "/tmp", 1);
  }
  setenv("XDG_RUNTIME_DIR", getenv("KESTEL_HOME"), 1);
  TbLayerInit(0x47);
  InstallPlayEngineHooks();
}

std::string PreferencesPath() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

void PutFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  ClosePreferencesResources();
  unlink(PreferencesPath().c_str());
  PutFile(PreferencesPath() + ".rsrc", data, size);
  uint16_t version = 0;
  ReadPreferences(&version);
  for (int16_t list = 0; list < kRecentListCount; ++list) {
    LoadRecentFiles(list);
    ForgetRecentFiles(list);
  }
  ClosePreferencesResources();
  return 0;
}
