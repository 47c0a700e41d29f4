/*
 * Carries one device's audio settings between the engine's globals and a preferences record found
 * by gAudioDeviceName, so that name must be set before a load or a save. Loading copies the record
 * out of the resource file, then repairs it field by field and publishes it to the globals. Saving
 * gathers the globals back into gAudioDevicePrefs, whose remaining fields go out as they were last
 * loaded or set.
 */
#include "audio/devices/audio_device_prefs.h"

#include <cmath>
#include <cstring>

#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/memory.h"
#include "platform/resources.h"

AudioDevicePrefs gAudioDevicePrefs = {};
int32_t gRecordLeftChannel = 0;
int32_t gRecordRightChannel = 1;
int32_t gAudioInputBits = 0;
int32_t gAudioOffsetSetting = 0;
int32_t gAudioLatencyOffset = 0;

namespace {

// Rates the audio setup can show; anything else is damage.
constexpr float kLowestRate = 8000.0f;
constexpr float kHighestRate = 384000.0f;
constexpr int32_t kMaxBlockFrames = 1024;

}  // namespace

bool OfferedBitDepth(int32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

namespace {

// Runs `body` with the preferences resource part current, when it is open.
template <typename Body>
void WithOpenPreferences(Body body) {
  // When the preferences are not open the body never runs, so callers give their results a
  // "nothing done" value beforehand.
  if (gPrefsResFile == -1) return;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(gPrefsResFile);
  body();
  if (previous != -1) TbResourceFileUse(previous);
}

}  // namespace

void SaveAudioDevicePrefs() {
  if (!OwnsPreferences()) return;
  AudioDevicePrefs& prefs = gAudioDevicePrefs;
  prefs.midiAlignmentSamples = gAudioOffsetSetting;
  prefs.recordLeftChannel = gRecordLeftChannel;
  prefs.recordRightChannel = gRecordRightChannel;
  prefs.maxBlockFrames = gMaxBlockFrames;
  prefs.sampleRate = gAudioSampleRate;
  // The record bit depth in use replaces the chosen one here, so both agree after a save.
  gAudioInputBits = gRecordBitDepth;
  prefs.inputBits = gAudioInputBits;
  prefs.latencyOffset = gAudioLatencyOffset;
  bool saved = false;
  WithOpenPreferences([&] {
    Handle copy = 0;
    if (TbHandleFromBytes(&prefs, &copy, sizeof prefs) != noErr) return;
    saved = SaveResourceRecord(copy, kAudioDevicePrefsType, TbResourceUniqueId(kAudioDevicePrefsType),
                               gAudioDeviceName, false) == noErr;
    TbHandleDispose(copy);
  });
  if (saved) FlushPreferencesResources();
}

// Fields a short record does not reach stay zero and go through the same repairs: 36 bytes end
// just before sampleRate, whose 0 fails the range check and leaves the current rate.
void ApplyStoredAudioDevicePrefs(const uint8_t* record, int32_t size) {
  AudioDevicePrefs prefs = {};
  // A longer record is not ours to guess at; a shorter one keeps the
  // defaults past its end.
  if (record != nullptr && size > 0 && size <= int32_t(sizeof prefs)) std::memcpy(&prefs, record, size_t(size));
  if (prefs.recordLeftChannel < 0) prefs.recordLeftChannel = 0;
  if (prefs.recordRightChannel < 0) prefs.recordRightChannel = 0;
  // Two zeros, which a missing record also gives, become the pair 0 and 1.
  if (prefs.recordLeftChannel == 0 && prefs.recordRightChannel == 0) prefs.recordRightChannel = 1;
  // The stored block size is ignored. Below, a gMaxBlockFrames of 512 rises to 1024, while 2048
  // stays.
  prefs.maxBlockFrames = kMaxBlockFrames;
  // Written as a negated range so that a NaN fails it too.
  if (!(prefs.sampleRate >= kLowestRate && prefs.sampleRate <= kHighestRate)) prefs.sampleRate = gAudioSampleRate;
  if (!OfferedBitDepth(prefs.inputBits)) prefs.inputBits = gRecordBitDepth;
  gAudioDevicePrefs = prefs;
  gRecordLeftChannel = prefs.recordLeftChannel;
  gRecordRightChannel = prefs.recordRightChannel;
  // Scratch buffers are sized from the largest block a driver reported:
  // never below it.
  if (gMaxBlockFrames < prefs.maxBlockFrames) gMaxBlockFrames = prefs.maxBlockFrames;
  gAudioOffsetSetting = prefs.midiAlignmentSamples;
  // The stored latencyOffset is not used: the offset in effect starts again from the setting.
  gAudioLatencyOffset = gAudioOffsetSetting;
  gAudioInputBits = prefs.inputBits;
  gAudioSampleRate = prefs.sampleRate;
  gRecordBitDepth = int16_t(prefs.inputBits);
}

void LoadAudioDevicePrefs() {
  Handle copy = 0;
  WithOpenPreferences([&] {
    Handle resource = TbResourceGetNamed(kAudioDevicePrefsType, gAudioDeviceName);
    if (resource == 0) return;
    // The copy outlives the resource, which is released before the bytes are applied.
    if (TbHandleFromBytes(TbHandleDeref(resource), &copy, TbHandleSize(resource)) != noErr) copy = 0;
    TbResourceRelease(resource);
  });
  ApplyStoredAudioDevicePrefs(copy != 0 ? static_cast<const uint8_t*>(TbHandleDeref(copy)) : nullptr,
                              copy != 0 ? TbHandleSize(copy) : 0);
  if (copy != 0) TbHandleDispose(copy);
}

void ReadAudioPreferences() { LoadAudioDevicePrefs(); }
