// The MIDI clock as the song model sees it: the clock source and whether the
// multimedia timer runs, stopping the clock and re-arming the timer.
#pragma once
#include <cstdint>

constexpr uint8_t kClockSourceMultimediaTimer = 3;
constexpr int32_t kTimerModeIdle = 1;

extern uint8_t gClockSource;
// The tempo last requested, tenths of BPM as stored.
extern uint16_t gTempoWord;

// True when the timer is off (mode 0).
bool IsMidiClockStopped();
// Flushes the clock's pending timing work and stops the timer.
void StopMidiClock();
// Starts or re-arms the timer at the tick in the mode; returns 0.
int32_t StartMidiTimer(int32_t startTick, int32_t mode);
