// ReWire's options and the device chosen last, kept across runs in the
// preferences file so that start-up turns ReWire on with the same device.
#include <cstdint>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "core/stored_records.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace {

constexpr uint8_t kStoredReWireName[] = "\x06ReWire";

}  // namespace

OSErr StoreReWireSettings() {
  const InPrefsFile prefs;
  if (!prefs.Open()) return kErrResFileNotFound;
  uint8_t bytes[kStoredReWireSize] = {};
  bytes[kRwOptions] = uint8_t(gReWireOptions.load() & kReWireOptionsKept);
  bytes[kRwReserved] = 0;
  WriteBE16(bytes + kRwSavedDevice, uint16_t(gReWireMixer.savedDevice));
  Handle block = 0;
  if (OSErr status = TbHandleFromBytes(bytes, &block, kStoredReWireSize); status != noErr) return status;
  const OSErr status = SaveResourceRecord(block, kStoredReWireType, kStoredReWireId, kStoredReWireName, true);
  TbHandleDispose(block);
  return status;
}

OSErr LoadReWireSettings() {
  const InPrefsFile prefs;
  if (!prefs.Open()) return noErr;
  const Handle stored = TbResourceGetInCurrent(kStoredReWireType, kStoredReWireId);
  if (stored == 0) return noErr;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(stored, &size));
  const bool sized = bytes != nullptr && size == kStoredReWireSize;
  const uint8_t options = sized ? bytes[kRwOptions] : 0;
  const int16_t device = sized ? int16_t(ReadBE16(bytes + kRwSavedDevice)) : int16_t(-1);
  const bool sound = sized && (options & ~kReWireOptionsKept) == 0 && bytes[kRwReserved] == 0 && device >= 0 &&
                     device < kReWireMaxDevices;
  TbResourceRelease(stored);
  if (!sound) {
    ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
    return kErrRecordBadSize;
  }
  // The busy bit is the running program's own.
  gReWireOptions = uint8_t((gReWireOptions.load() & kReWireOptionBusy) | options);
  gReWireMixer.savedDevice = device;
  return noErr;
}
