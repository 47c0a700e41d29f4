// No audio engine exists in this build, so no track can need it: playback
// runs on the MIDI clock alone.
#include "app/audio_track_test.h"

bool AnyTrackNeedsAudioEngine() { return false; }
