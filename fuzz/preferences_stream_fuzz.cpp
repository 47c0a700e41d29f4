// Preferences streams from arbitrary bytes. Whatever the file holds, reading
// it leaves the settings usable (every count and length bounded by the
// file), and what was read writes out and reads back to the same fields.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory_helpers.h"
#include "docs/companion_files.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "docs/window_layout.h"
#include "midi/outputs_table.h"
#include "midi/play_engine_install.h"
#include "midi/preferences_file.h"
#include "model/outputs_table_records.h"
#include "model/undo_store.h"
#include "platform/layer.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  if (getenv("KESTEL_HOME") == nullptr) {
    static char home[] = "/tmp/kestel-prefs-fuzz-XXXXXX";
    setenv("KESTEL_HOME", mkdtemp(home) != nullptr ? home : "/tmp", 1);
  }
  // Its own lock folder: the fuzzer is the only instance of its settings.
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

void ReleaseTable() {
  for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(GetOutputRecord(i));
  DisposeHandleAndClear(&gOutputsHandle);
  RefreshOutputsPointer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  PutFile(PreferencesPath(), data, size);
  uint16_t version = 0;
  const OSErr read = ReadPreferences(&version);
  if (read != noErr || version != kPreferencesVersion) {
    ReleaseTable();
    return 0;
  }
  uint8_t fields[kPreferenceFieldBytes];
  std::memcpy(fields, gPreferenceFields, sizeof fields);
  Check(WritePreferences(uint8_t(GetPreferenceField(kFieldClockSource))) == noErr);
  ReleaseTable();
  Check(ReadPreferences(&version) == noErr);
  SetPreferenceField(kFieldWindowSettingCopy, GetPreferenceField(kFieldWindowSetting8));
  std::memcpy(fields + PreferenceFieldOffset(kFieldWindowSettingCopy),
              fields + PreferenceFieldOffset(kFieldWindowSetting8), 4);
  fields[PreferenceFieldOffset(kFieldAlwaysZero)] = 0;
  Check(std::memcmp(fields, gPreferenceFields, sizeof fields) == 0);
  ReleaseTable();
  return 0;
}
