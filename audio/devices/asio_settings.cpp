// The ASIO driver's settings outside its dialog: the buffer sizes its
// limits offer, the name it goes by, and the settings record saved with the
// preferences.
#include <algorithm>
#include <cstdio>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_device_prefs.h"
#include "audiofiles/mp3_encoder.h"
#include "midi/files/setup_record.h"
#include "platform/text.h"

int32_t AsioBufferSizeChoice(int32_t n) {
  const int64_t minimum = gAsio.minimumFrames, maximum = gAsio.maximumFrames;
  const int32_t granularity = gAsio.granularity;
  if (n < 0 || n >= kAsioBufferChoiceCount) return 0;
  if (granularity == -1) {
    const int64_t frames = minimum << n;
    return frames > 0 && frames <= maximum ? int32_t(frames) : 0;
  }
  int64_t step = granularity == 1 ? 64 : granularity;
  if (step < 128 && maximum > 0) {
    int32_t log2 = 0;
    while ((int64_t(2) << log2) <= maximum) ++log2;
    if (log2 - 5 >= 0) step = int64_t(1) << (log2 - 5);
  }
  if (step <= 0) return n == 0 ? int32_t(minimum) : n == 1 && maximum != minimum ? int32_t(maximum) : 0;
  auto start = [&](int32_t k) { return granularity == 1 && k >= 1 ? std::max<int64_t>(minimum, 64) : minimum; };
  // The list ends after the size that reached the maximum.
  if (n > 0 && start(n - 1) + (n - 1) * step >= maximum) return 0;
  int64_t frames = std::min(start(n) + n * step, maximum);
  if (granularity > 1) frames = minimum + (frames - minimum) / granularity * granularity;
  return frames > 0 ? int32_t(frames) : 0;
}

void AsioDefaultName(Str255 name) {
  const char* text = gAsio.openName[0] != 0 ? gAsio.openName : gAsioSettings.driverName;
  TbStringCopyCToPascal(text, name);
}

OSErr SaveAsioSettings() {
  AsioDefaultName(gAudioDeviceName);
  if (gAsio.openName[0] != 0)
    std::snprintf(gAsioSettings.driverName, sizeof gAsioSettings.driverName, "%s", gAsio.openName);
  return SavePrefsBlockRecord(&gAsioSettings, int32_t(sizeof gAsioSettings), kAsioSettingsId - kPrefsBlockRecordBase);
}
