// Preferences resource parts from arbitrary bytes: the input becomes the
// sidecar of the preferences file, which start-up reads (the remembered
// colour scheme, the recent-file lists). Nothing the part holds may crash
// the reader.
#include <cstdint>
#include <string>

#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "docs/window_layout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/preferences_fuzz.h"
#include "midi/files/preferences_file.h"

KESTEL_FUZZ_TARGET(preferences_resources_fuzz) {
  StartPreferencesFuzz();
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
