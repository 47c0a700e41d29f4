// The resource part of the preferences file ("<name>.rsrc"), which tests
// delete to start from preferences without any stored record.
#pragma once
#include <string>

#include "docs/companion_files.h"

inline std::string PreferencesResourcePartPath() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]) + ".rsrc";
}
