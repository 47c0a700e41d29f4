// Mixer moves recorded while the song plays: with the mixer's recording
// switch on, each move of a strip's fader or pan knob writes a point into
// the automation of what the strip mixes (the audio tracks playing through
// a main output, or an aux bus's own list), at the playing tick.
// User-interface thread only.
#pragma once
#include <cstdint>

// What a recording step writes: the level, the pan, or both.
constexpr int32_t kRecordLevel = 1;
constexpr int32_t kRecordPan = 2;
constexpr int32_t kRecordLevelAndPan = kRecordLevel | kRecordPan;

// The recording switch is on and the song plays.
bool IsAutomationRecording();
// The current strip's values as shown (its own, or the send of the page)
// at the tick, as points of the strip's kind (level or pan, or the page's
// send level or pan with its send number), each carrying both the fader-
// law gain and the pan. Outputs on MIDI devices record nothing here. False
// when a list could not grow or the engine kept playing the old one: that
// owner keeps what it had.
bool RecordMixerAutomation(int32_t tick, int32_t which);
