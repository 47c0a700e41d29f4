// ReWire's options and the device chosen last, kept across runs in the
// preferences file so that start-up turns ReWire on with the same device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "core/stored_records.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "platform/bytes.h"

namespace {

constexpr uint8_t kStoredReWireName[] = "\x06ReWire";

}  // namespace

OSErr StoreReWireSettings() {
  uint8_t bytes[kStoredReWireSize] = {};
  bytes[kRwOptions] = uint8_t(gReWireOptions.load() & kReWireOptionsKept);
  bytes[kRwReserved] = 0;
  WriteBE16(bytes + kRwSavedDevice, uint16_t(gReWireMixer.savedDevice));
  return StorePrefsRecord(bytes, kStoredReWireSize, kStoredReWireType, kStoredReWireId, kStoredReWireName);
}

OSErr LoadReWireSettings() {
  std::vector<uint8_t> bytes;
  if (!ReadPrefsRecord(kStoredReWireType, kStoredReWireId, &bytes)) return noErr;
  const bool sized = bytes.size() == size_t(kStoredReWireSize);
  const uint8_t options = sized ? bytes[kRwOptions] : 0;
  const int16_t device = sized ? int16_t(ReadBE16(bytes.data() + kRwSavedDevice)) : int16_t(-1);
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
