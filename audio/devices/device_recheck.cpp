// The device re-check that a device notification, a lost device or
// "Rescan Devices" schedules: run on the user-interface thread.
#include "audio/devices/asio_driver.h"
#include "audio/audio_dialog_hooks.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/engine_buffers.h"
#include "audiofiles/audio_service.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "model/current_state.h"
#include "model/track_outputs.h"
#include "platform/status.h"
#include "platform/time.h"

void CloseAllAudioDrivers() {
  gAsio.resetNeeded = 1;
  SetTransportRequestBits(kTransportStop);
  for (AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (driver->CloseDevice != nullptr) driver->CloseDevice();
  // The next start may be on another device, with other block sizes: the
  // buffers the last run kept go with the device.
  FreeKeptEngineBuffers();
}

void CheckAudioDeviceChange(int32_t force) {
  CheckWinAudioDeviceLost();
  const uint32_t deadline = gDeviceRecheckDeadline.load();
  if (deadline == 0 || TbTicks() < deadline) return;
  if (force == 0 && (gPlaying != 0 || gJukeboxPlayState != 0)) return;
  gDeviceRecheckDeadline.store(0);
  if (gAudioDeviceType == kDeviceTypeAsio) return;
  CloseAllAudioDrivers();
  AudioDriverOps* first = gActiveAudioDrivers;
  if (first == nullptr || first->InitDriver == nullptr) return;
  if (first->InitDriver(gAudioDeviceName) == kErrDriverDeviceNotOpen && force == 0) gAudioDialogs.RunAudioSetupDialog();
}
