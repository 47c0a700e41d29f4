// The Windows audio driver's stored settings: defaults, the stored record
// read over them and checked, and saving.
#include <cstring>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/mp3_encoder.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/memory.h"

WinAudioSettings gWinAudioSettings = {};

namespace {

constexpr int32_t kDefaultWinAudioBlockFrames = 256;
constexpr int16_t kDefaultBitDepth = 16;
// What dialog 800 offers and takes: a multiple of 8 between its smallest
// and largest packet size; popup choices 1 to 6 (0: the default).
constexpr int32_t kSmallestBlockFrames = 64;
constexpr int32_t kLargestBlockFrames = 4096;
constexpr int32_t kBlockFramesStep = 8;
constexpr int32_t kLastPriorityChoice = 6;

// A zero from freshly reset settings fails the lower bound, so it counts as not offered. 1000
// passes (125 times 8), while 100 is in range but leaves 4 and fails.
bool OfferedBlockFrames(int32_t frames) {
  return frames >= kSmallestBlockFrames && frames <= kLargestBlockFrames && frames % kBlockFramesStep == 0;
}

}  // namespace

PaSampleFormat PaFormatForBits(int32_t bits) {
  // 8 bits would be one byte per sample, but the mixer writes 16-bit ones.
  if (bits == 24) return paInt24;
  if (bits == 32) return paFloat32;
  return paInt16;
}

// The non-interleaved flag describes the buffer layout, not the sample size, so it is masked off
// before the match. An unknown format gives 0, which a caller must not divide by.
int32_t PaBytesPerSample(PaSampleFormat format) {
  switch (format & ~paNonInterleaved) {
    case paFloat32:
    case paInt32:
      return 4;
    case paInt24:
      return 3;
    case paInt16:
      return 2;
    case paInt8:
    case paUInt8:
      return 1;
    default:
      return 0;
  }
}

// Block frames and bit depth are left at 0 here, which is no usable setting;
// ApplyStoredWinAudioSettings turns them into 256 and 16.
void ResetWinAudioSettings() {
  gRecordLeftChannel = 0;
  gRecordRightChannel = 1;
  gWinAudioSettings = WinAudioSettings{};
  gWinAudioSettings.outputPath32 = 1;
}

// A shorter record replaces only the leading fields, and the rest keep their current values, so
// the settings must be reset first. A 24-byte record, for example, ends just before blockFrames,
// which stays 0 and then becomes 256.
void ApplyStoredWinAudioSettings(const uint8_t* record, int32_t size) {
  if (record != nullptr && size > 0 && size <= int32_t(sizeof(WinAudioSettings)))
    std::memcpy(&gWinAudioSettings, record, size_t(size));
  WinAudioSettings& s = gWinAudioSettings;
  s.inputDeviceName[kWinAudioNameRoom - 1] = '\0';
  s.outputDeviceName[kWinAudioNameRoom - 1] = '\0';
  if (!OfferedBlockFrames(s.blockFrames)) s.blockFrames = kDefaultWinAudioBlockFrames;
  if (!OfferedBitDepth(s.bitDepth)) s.bitDepth = kDefaultBitDepth;
  if (s.threadPriorityChoice < 0 || s.threadPriorityChoice > kLastPriorityChoice) s.threadPriorityChoice = 0;
  // CloseWinAudioStreams would take a non-zero value left from an earlier session as a size to
  // restore.
  s.savedBlockFrames = 0;
}

void LoadWinAudioSettings() {
  ResetWinAudioSettings();
  const Handle record = LoadBmidRecord(kWinAudioSettingsId);
  int32_t size = 0;
  const void* bytes = record != 0 ? TbHandleDerefSized(record, &size) : nullptr;
  ApplyStoredWinAudioSettings(static_cast<const uint8_t*>(bytes), size);
  // The bytes belong to the handle, so it is released only after they have been copied.
  if (record != 0) TbHandleDispose(record);
}

OSErr SaveWinAudioSettings() {
  // Without an open device the stored names and depth are written unchanged, so closing a device
  // does not forget it.
  if (gWinAudio.openOutputName[0] != '\0') {
    WinAudioDeviceName(gAudioDeviceName);
    std::memcpy(gWinAudioSettings.outputDeviceName, gWinAudio.openOutputName, kWinAudioNameRoom);
    std::memcpy(gWinAudioSettings.inputDeviceName, gWinAudio.openInputName, kWinAudioNameRoom);
    gWinAudioSettings.bitDepth = gRecordBitDepth;
  }
  return SavePrefsBlockRecord(&gWinAudioSettings, int32_t(sizeof(WinAudioSettings)),
                              kWinAudioSettingsId - kPrefsBlockRecordBase);
}
