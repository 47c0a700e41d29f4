// The track number map of the current section: the track index of each
// number 0..31 (32 when unused). Numbers are unique within a section; 255
// marks a record still to be numbered.
#pragma once
#include <cstdint>

extern uint8_t gDuplicateTrackNumber;  // set when a registration met a taken number

void RegisterTrackNumber(void* data);  // per-track callback
void RebuildTrackNumberMap();
uint8_t FindFreeTrackNumber();
