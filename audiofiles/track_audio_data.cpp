// Audio data carries no region tables or nodes in this build: no track is an
// audio track with regions, and there is no node to hand flags to.
#include "audiofiles/track_audio_data.h"

void SetAudioNodeFlags(Handle, uint8_t) {}
bool IsCurrentTrackAudio() { return false; }
Handle GetCurrentAudioData() { return 0; }
