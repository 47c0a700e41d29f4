// What the transport asks of the tracks window and the mixer while playing.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Whether the track activity meters are shown (the window is visible and
// its meters are on).
bool TrackMetersShown();
// Play starts: the window prepares its play display.
void TracksWindowPlayStarts();
// Sets the current track's meter levels and redraws its meter when they
// changed.
void UpdateTrackActivity(int32_t left, int32_t right);
void InvalidateMixerWindow();
// The tracks window's title (length-prefixed); kept for the window.
void SetTracksWindowTitle(ConstStringPtr title);
extern uint8_t gTracksWindowTitle[256];
