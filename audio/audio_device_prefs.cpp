/*
 * Holds the start-up values: recording takes channels 0 and 1.
 */
#include "audio/audio_device_prefs.h"

int32_t gRecordLeftChannel = 0;
int32_t gRecordRightChannel = 1;
int32_t gAudioInputBits = 0;
int32_t gAudioOffsetSetting = 0;
int32_t gAudioLatencyOffset = 0;
