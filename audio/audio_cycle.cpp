// No audio engine runs yet: it never asks to be re-positioned.
#include "audio/audio_cycle.h"

bool AudioEngineWantsReposition() { return false; }
void RepositionAudioEngine(int64_t, int64_t) {}
double AudioEngineSampleRate() { return 0.0; }
