// ReWire's options and the device chosen last, kept across runs in the
// preferences file so that start-up turns ReWire on with the same device.
#include <cstddef>
#include <cstdint>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "platform/bytes.h"

namespace {

constexpr uint8_t kStoredReWireName[] = "\x06ReWire";

}  // namespace

OSErr StoreReWireSettings() {
  uint8_t bytes[kStoredReWireSize] = {};
  bytes[kRwOptions] = uint8_t(gReWireOptions.load() & kReWireOptionsKept);
  bytes[kRwReserved] = 0;
  WriteBE16(bytes + kRwSavedDevice, uint16_t(gReWireMixer.savedDevice));
  return SavePrefsRecord(kStoredReWireType, kStoredReWireId, bytes, kStoredReWireSize, kStoredReWireName);
}

OSErr LoadReWireSettings() {
  uint8_t bytes[kStoredReWireSize] = {};
  bool present = false;
  const bool sized = LoadPrefsRecordOfSize(kStoredReWireType, kStoredReWireId, bytes, kStoredReWireSize, &present);
  if (!present) return noErr;
  const uint8_t options = bytes[kRwOptions];
  const int16_t device = sized ? int16_t(ReadBE16(bytes + kRwSavedDevice)) : int16_t(-1);
  if (!sized || (options & ~kReWireOptionsKept) != 0 || bytes[kRwReserved] != 0 || device < 0 ||
      device >= kReWireMaxDevices) {
    ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
    return kErrRecordBadSize;
  }
  // The busy bit is the running program's own.
  gReWireOptions = uint8_t((gReWireOptions.load() & kReWireOptionBusy) | options);
  gReWireMixer.savedDevice = device;
  return noErr;
}
