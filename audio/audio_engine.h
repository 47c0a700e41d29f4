// What the MIDI side asks of the audio engine: starting and stopping it
// around playback, its drivers, whether it runs and in which mode, and the
// notices around a track edit. No audio engine exists in this build: it
// never runs, has no nodes and no driver with a clock, so MIDI plays alone.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

constexpr int32_t kAudioPlayMode = 0;
constexpr int32_t kAudioPrimeMode = 5;
constexpr int32_t kAudioScrubMode = 6;
constexpr int32_t kAudioEditStopTrack = 3;
constexpr int32_t kAudioEditTrackChanged = 9;

// Starts audio playback over the locator range in the mode; 0 or a status.
OSErr StartAudioEngine(int32_t mode, const PositionRecord* start, const PositionRecord* end, int32_t flags);
// Stops every driver in use (flushing the playing nodes, restoring the
// process priority when asked); then reports a pending engine error through
// the error alert and clears it, clearing gPlaying.
void StopAudioEngine(bool flush, bool restorePriority);
// Starts every driver in use that has its clock flag; 0 or a status.
OSErr StartActiveDrivers();
// The engine's mode while it runs (1 play), -1 when it does not run.
int32_t AudioEngineMode();
bool AudioChannelNodesExist();
// Whether the audio option lets a freshly opened song prime the engine and
// no render to file runs.
bool AudioPrimingAllowed();
// Whether an active driver in use provides a clock.
bool ActiveDriverHasClock();
// The sample rate of the audio device in use.
float AudioDeviceSampleRate();
// The device type of the audio driver in use (13, 23, 24...), 0 none.
uint8_t AudioDriverTypeInUse();
// Whether the engine mixes on several cores, and the index of the track it
// is rendering (negative: none).
bool AudioEngineMulticore();
int32_t AudioEngineBusyIndex();
// Waits at most that long for the engine's render-done event; true when it
// was signalled.
bool WaitForRenderDone(uint32_t milliseconds);
// Before (mode 3) and after (mode 9, with the caller's byte) an edit of the
// current track's audio.
void AudioTrackEditNotify(int32_t mode, uint8_t value);
