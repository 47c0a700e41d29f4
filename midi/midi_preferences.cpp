// The preferences values until the preferences file sets them.
#include "midi/midi_preferences.h"

int32_t gSysexInputBufferSize = 0;
int32_t gRecordCriteria = 0;
uint8_t gDisplayOptions = 0;
