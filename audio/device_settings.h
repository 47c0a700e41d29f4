// The audio device settings that every driver reads: the rate and record
// depth chosen for the device, the device's name, the channels a new record
// input takes, and the latency offset of the audio setup.
#pragma once
#include <cstdint>

#include "platform/types.h"

extern float gAudioSampleRate;     // 0 until a rate is chosen
extern int16_t gRecordBitDepth;    // 0 until a depth is chosen
extern Str255 gAudioDeviceName;    // length-prefixed; empty when none is open
extern int32_t gRecordLeftChannel;
extern int32_t gRecordRightChannel;
extern int32_t gAudioInputBits;    // the record depth the audio setup offers
extern int32_t gAudioOffsetSetting;  // frames the output starts ahead of the song
