// STAND-IN(pa, dialogs): the Windows-audio driver and the audio setup
// dialogs own these settings and read and store them; until they land the
// settings keep their start-up values.
#include "audio/device_settings.h"

float gAudioSampleRate = 0.0f;
int16_t gRecordBitDepth = 0;
Str255 gAudioDeviceName = {0};
int32_t gRecordLeftChannel = 0;
int32_t gRecordRightChannel = 1;
int32_t gAudioInputBits = 16;
int32_t gAudioOffsetSetting = 0;
