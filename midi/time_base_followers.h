// The followers of an external position that synced play installs as the
// clock's sync tick handler: the audio clock (a digital-audio device's
// sample position) at its first step and afterwards.
#pragma once

// First step of audio sync: the engine waits, the drivers with a clock
// start, and AudioClockSyncHandler takes over.
void AudioClockStartHandler();
// Follows the audio driver's sample position.
void AudioClockSyncHandler();
