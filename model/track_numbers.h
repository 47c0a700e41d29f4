// The track number map of the current section: the track index of each
// number 0..31 (32 when unused). Numbers are unique within a section; 255
// marks a record still to be numbered.
#pragma once
#include <cstdint>

extern uint8_t gDuplicateTrackNumber;  // set when a registration met a taken number

void RegisterTrackNumber(void* data);  // per-track callback
void RebuildTrackNumberMap();
// 1 with gCurrentTrackNumber the first number no track has; else 0, the
// first track that holds nothing made current (when there is one) for the
// caller to use instead of a new track.
uint8_t FindFreeTrackNumber();
// Whether a track can be added (a section holds at most 32, numbered 0 to
// 31) or one that holds nothing can take its place.
bool SectionHasRoomForTrack();
