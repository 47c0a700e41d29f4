// The audio set-up's choices as the engine carries them out: a device of
// either driver opened and made the device type, and the inputs' formats
// readied for the driver's own options.
#include "audio/devices/audio_device_choice.h"

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "core/user_feedback.h"
#include "midi/files/setup_record.h"
#include "model/track_outputs.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"

int16_t gRecordSetupFormat = 0;

bool EnableDeviceOptions(AudioDriverOps* driver) {
  if (driver == nullptr || driver->RunSetupDialog == nullptr) return false;
  if (gRecordBitDepth < 8) {
    for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
      // Too few bits are reported where they are found.
      const OSErr status = PrepareInputFormat(input);
      if (status == noErr) continue;
      if (status != kErrRecordInputBits) ReportError(status);
      break;
    }
  }
  return true;
}

OSErr SelectWinOutputDevice(int32_t index) {
  if (gWinAudio.deviceCount < 0 && StartPortAudio() != noErr) return kErrFileNotFound;
  const PaDeviceIndex device = FindOutputDeviceByOrdinal(index);
  const PaDeviceInfo* info = device >= 0 ? PortAudio().GetDeviceInfo(device) : nullptr;
  if (info == nullptr) return paInvalidDevice;
  const PaHostApiInfo* host = PortAudio().GetHostApiInfo(info->hostApi);
  gAudioDeviceType = kDeviceTypeWinAudio;
  gWinAudioSettings.inputDeviceOrdinal = 0;
  if (OpenWinAudioDevices(info->name, info->name, host != nullptr ? host->type : 0) != noErr ||
      gWinAudio.openOutputName[0] == '\0')
    return kErrFileNotFound;
  gWinAudioSettings.reserved = 0;
  SaveWinAudioSettings();
  return noErr;
}

OSErr SelectAsioDriver(const char* name) {
  gAudioDeviceType = kDeviceTypeAsio;
  const bool closing = name == nullptr || name[0] == '\0';
  // Mixing cores that would take the new block length do not run yet.
  if (OpenAsioDriver(name, false) != noErr || (!closing && gAsio.driver == nullptr)) return kErrFileNotFound;
  return noErr;
}
