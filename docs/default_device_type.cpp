#include "docs/default_device_type.h"

// The audio device of the platform (PortAudio) until the settings say
// otherwise.
uint8_t gDefaultDeviceType = 24;
