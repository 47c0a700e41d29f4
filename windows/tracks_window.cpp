// No tracks window or mixer is shown in this build: no meters to draw; the
// title is kept for when the window exists.
#include "windows/tracks_window.h"

#include <cstring>

bool TrackMetersShown() { return false; }
void TracksWindowPlayStarts() {}
void UpdateTrackActivity(int32_t, int32_t) {}
void InvalidateMixerWindow() {}

uint8_t gTracksWindowTitle[256] = {0};

void SetTracksWindowTitle(ConstStringPtr title) { std::memcpy(gTracksWindowTitle, title, size_t(title[0]) + 1); }
