// The audio settings kept per audio device (its 'mAdP' record of the
// preferences): the device channels recording starts from when a track
// names none, the input bit depth chosen in the audio setup, and the
// alignment of audio to MIDI.
#pragma once
#include <cstdint>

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
