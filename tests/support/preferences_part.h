// The resource part of the preferences file ("<name>.rsrc"), which tests
// delete to start from preferences without any stored record.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"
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

// The bytes of a stored record as the preferences hold them: resource
// (type, id), 'BMID' `id`, or the resource of that type and name; none when
// it is missing.
inline std::vector<uint8_t> StoredRecordBytes(ResType type, int16_t id) {
  const Handle stored = LoadPrefsRecord(type, id);
  if (stored == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(stored));
  std::vector<uint8_t> out(bytes, bytes + TbHandleSize(stored));
  TbHandleDispose(stored);
  return out;
}
inline std::vector<uint8_t> StoredBmidBytes(int16_t id) { return StoredRecordBytes(kBmidType, id); }
inline std::vector<uint8_t> StoredNamedBytes(ResType type, ConstStringPtr name) {
  UsePreferencesFileReadWrite();
  const Handle stored = TbResourceGetNamed(type, name);
  if (stored == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(stored));
  std::vector<uint8_t> out(bytes, bytes + TbHandleSize(stored));
  TbResourceRelease(stored);
  return out;
}
