// Preferences streams from arbitrary bytes. Whatever the file holds, reading
// it leaves the settings usable (every count and length bounded by the
// file), and what was read writes out and reads back to the same fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/memory_helpers.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "docs/window_layout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/preferences_fuzz.h"
#include "midi/files/preferences_file.h"
#include "midi/ports/outputs_table.h"
#include "model/outputs_table_records.h"
#include "model/undo_store.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void ReleaseTable() {
  for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(GetOutputRecord(i));
  DisposeHandleAndClear(&gOutputsHandle);
  RefreshOutputsPointer();
}

}  // namespace

KESTEL_FUZZ_TARGET(preferences_stream_fuzz) {
  StartPreferencesFuzz();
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
