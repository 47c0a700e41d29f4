// What a cycle jump of the MIDI side asks of the audio engine: whether it
// wants to be re-positioned, and the new loop range in samples. No audio
// engine runs in this build, so it never asks.
#pragma once
#include <cstdint>

// True when the engine asked to be re-positioned at the next cycle jump.
bool AudioEngineWantsReposition();
// Hands the loop start and end (samples) to the engine.
void RepositionAudioEngine(int64_t startSample, int64_t endSample);
// The engine's sample rate (0 when it does not run).
double AudioEngineSampleRate();
