// No audio regions exist in this build: nothing follows a tempo change.
#include "audiofiles/audio_region_times.h"

void RetimeAudioTracks() {}
void UpdateAudioRegionTimes(bool) {}
bool RelocateAudioAfterTempoChange() { return false; }
