// The audio settings kept per audio device (its 'mAdP' record of the
// preferences, named by the device's name): the alignments of recorded
// takes and of audio to MIDI, the device channels recording starts from
// when a track names none, the input bit depth and the sample rate.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr ResType kAudioDevicePrefsType = FourCC("mAdP");

// The stored record, little-endian in memory order (never swapped).
#pragma pack(push, 1)
struct AudioDevicePrefs {
  int32_t trackAlignmentSamples;  // shifts recorded takes
  int32_t midiAlignmentSamples;   // gAudioOffsetSetting
  int32_t recordLeftChannel;
  int32_t recordRightChannel;
  int32_t maxBlockFrames;
  int32_t reserved1;
  int16_t trackAlignmentPackets;  // in blocks of the block length
  int16_t midiAlignmentPackets;
  int32_t reserved2;
  int32_t inputBits;
  float sampleRate;
  int32_t latencyOffset;  // gAudioLatencyOffset
  uint8_t reserved3[84];
};
#pragma pack(pop)
static_assert(sizeof(AudioDevicePrefs) == 128);
static_assert(offsetof(AudioDevicePrefs, maxBlockFrames) == 16);
static_assert(offsetof(AudioDevicePrefs, trackAlignmentPackets) == 24);
static_assert(offsetof(AudioDevicePrefs, inputBits) == 32);
static_assert(offsetof(AudioDevicePrefs, sampleRate) == 36);
static_assert(offsetof(AudioDevicePrefs, latencyOffset) == 40);

// The fields no other global holds: the alignments.
extern AudioDevicePrefs gAudioDevicePrefs;

// Device channels of a record input whose track asks for no pair; shared by
// both device drivers.
extern int32_t gRecordLeftChannel;
extern int32_t gRecordRightChannel;
// The input bit depth chosen in the audio setup; 0 none.
extern int32_t gAudioInputBits;
// Audio-to-MIDI alignment in frames as set, and as in effect once the
// device's output latency is taken off.
extern int32_t gAudioOffsetSetting;
extern int32_t gAudioLatencyOffset;

// Whether the audio setup offers this bit depth (8, 16, 24 or 32); any
// other stored value is damage.
bool OfferedBitDepth(int32_t bits);
// Writes the settings of the device gAudioDeviceName (with the current
// rate and record bit depth) to the preferences; nothing while they are
// not open or belong to another instance.
void SaveAudioDevicePrefs();
// Reads them back (defaults when missing, damaged or longer than the
// record) into the globals, held to what the audio setup offers.
void LoadAudioDevicePrefs();
// The same from the bytes of a stored record (null: none).
void ApplyStoredAudioDevicePrefs(const uint8_t* record, int32_t size);
