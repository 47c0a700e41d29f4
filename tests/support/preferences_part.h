// The resource part of the preferences file ("<name>.rsrc"), which tests
// delete to start from preferences without any stored record.
#pragma once
#include <cstdlib>
#include <string>

#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "tests/support/test_env.h"

inline std::string PreferencesResourcePartPath() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]) + ".rsrc";
}

// The preferences' lock lives in a folder of the test's own, so that test
// processes running side by side never share it. For SetUpTestSuite.
inline void UsePrivatePreferencesLocks() {
  const std::string locks = MakeTestFolder("locks");
  setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
}

// Preferences open for writing, with no stored record yet.
inline void StartFromEmptyPreferences() {
  ClosePreferencesResources();
  NativeFileDelete(PreferencesResourcePartPath().c_str());
  UsePreferencesFileReadWrite();
}
