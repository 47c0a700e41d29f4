// The settings byte that gives the device type of new audio tracks and of
// the master output.
#pragma once
#include <cstdint>

extern uint8_t gDefaultDeviceType;
