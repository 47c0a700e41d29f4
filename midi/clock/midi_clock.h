// The MIDI clock: one periodic multimedia timer that drives everything that
// happens in MIDI time. While the song plays it runs the tick handler of the
// play phase once per tick of song time, catching up a bounded number of
// owed ticks per step; while the song stands still it services the notes
// sounding outside playback and the pitch-bend LFOs. The timer thread never
// waits: it tries gEngineLock once per step and owes the tick when the lock
// is busy. It reports only through flags, the stop bit of the transport
// request and the first pending engine error. While the song stands still
// with nothing to service the timer parks and costs nothing; whoever gives
// it work wakes it (WakeMidiClock), and meanwhile the step count in
// gTickCount stands still, as it does while the timer is off.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/engine_lock.h"
#include "model/send_routines.h"

// Counters and flags of the clock that other parts of the engine read: the
// engine tick and the state of an external clock. Written by the clock
// thread, read by the input callbacks, hence atomic.
extern std::atomic<int32_t> gTickCount;     // the song tick while playing
extern std::atomic<uint8_t> gExternalSync;  // set while an external clock is followed
extern std::atomic<uint8_t> gClockRunning;
extern std::atomic<uint8_t> gClockPrimed;

constexpr uint8_t kClockSourceExternal = 2;  // an outside device clocks the engine
constexpr uint8_t kClockSourceMultimediaTimer = 3;

// gMidiTimer.mode
constexpr uint32_t kClockModeOff = 0;
constexpr uint32_t kClockModeIdle = 1;
constexpr uint32_t kClockModeInternalPlay = 2;
constexpr uint32_t kClockModeSyncedPlay = 3;
constexpr int32_t kTimerModeIdle = int32_t(kClockModeIdle);

using TickHandler = void (*)();

// The timer record handed to the timer as its user data. The user-interface
// thread changes the tempo fields and the handlers while the timer reads
// them, hence atomic.
struct MidiTimerRecord {
  uint32_t period;                      // ms between callbacks
  int32_t periodMicros;                 // period x 1000
  int32_t balance;                      // us still owed before the next tick (> 0)
  std::atomic<uint32_t> mode;           // gClockMode: kClockMode...
  std::atomic<int32_t> endTick;         // the scheduler's end-of-play tick
  std::atomic<TickHandler> tickHandler;      // gTickHandler, null: none
  std::atomic<TickHandler> syncTickHandler;  // gSyncTickHandler, null: none
  std::atomic<int32_t> tickMicros;      // whole us per tick at the effective tempo
  std::atomic<uint16_t> tickMicrosFraction;  // and its 1/65536 us
  // The fractions of the ticks run so far, carried into the balance as
  // whole microseconds; cleared whenever the timer starts.
  uint16_t fractionBalance;
};

extern MidiTimerRecord gMidiTimer;
extern uint32_t gMidiTimerId;  // 0 when no timer runs

// Engine counters and flags.
extern std::atomic<int16_t> gTicksBehind;   // owed (> 0) or, synced, ahead (< 0)
constexpr int16_t kWaitForSource = -1000;    // gTicksBehind while a sync source has not started
extern std::atomic<int32_t> gBehindLimit;   // synced-mode limit of owed ticks
constexpr int32_t kBehindLimit = 100;
constexpr int32_t kBehindLimitSysex = 30000;
extern std::atomic<int16_t> gMaxSyncDeviation;
extern std::atomic<int32_t> gMaxSyncDeviationTick;
extern std::atomic<uint16_t> gSyncStepCount;
extern std::atomic<int32_t> gMidiClockCountdown;       // ticks to the next 0xF8
extern std::atomic<int32_t> gMidiClockStartCountdown;  // the countdown play starts from
extern std::atomic<MidiSendRoutine> gSyncSend;         // the MIDI sync output, never null
extern std::atomic<uint16_t> gTempoWord;    // the tempo last requested, tenths of BPM
extern std::atomic<uint16_t> gFollowTempo;  // the tempo synced mode follows
extern std::atomic<uint16_t> gManualTempo;  // the control bar's tempo
extern std::atomic<int32_t> gSubframesPerTick;  // 16.16 at the effective tempo
// Play options: bit 6 the engine makes MIDI clock from the song tempo while
// following another source; bits 3 and 7 belong to the transport.
extern std::atomic<uint8_t> gSyncFlags;
constexpr uint8_t kSyncFlagClockFromSong = 0x40;
// Engine flags: bit 4 time-code measurement, bit 6 the clock plays, bit 7 the
// engine follows time code.
extern std::atomic<uint8_t> gEngineFlags;
constexpr uint8_t kEngineFlagMeasuring = 0x10;
constexpr uint8_t kEngineFlagClockPlays = 0x40;
constexpr uint8_t kEngineFlagFollowsTimeCode = 0x80;
// Second engine flags byte: bit 0 an external song position arrived and waits
// to be applied (the song-position relocation flag); bit 2 recording started
// while the engine follows time code.
extern std::atomic<uint8_t> gEngineFlags2;
constexpr uint8_t kEngineFlag2Relocate = 0x01;
constexpr uint8_t kEngineFlag2RecordsOnTimeCode = 0x04;
extern std::atomic<uint8_t> gEngineHold;  // bit 1 suspends the idle servicing
constexpr uint8_t kEngineHoldIdle = 0x02;
// The timer also polls the key map; whoever sets it calls WakeMidiClock.
extern std::atomic<uint8_t> gKeyboardFocus;
extern uint8_t gClockSource;  // always 3, the multimedia timer
// Input streams are suspended while non-zero (the input-stream code counts
// it down).
extern std::atomic<int32_t> gStreamSuspendCount;

// A stall of the clock thread longer than the timer makes up by itself (a
// loaded machine, a stopped process: see MmTimerSkippedPeriods) is made up
// at once while the song plays: the next period runs the ticks of the missed
// time in one go with their notes held back (played late they would all
// sound together; controllers, programs, pitch bend and SysEx still go out
// and sounding notes still end), so the song position is back on the tempo
// map's time and later notes play on time. Each such skip is counted and its
// length kept, for the program to report. gClockSkipping is set while the
// ticks of a skip run.
extern std::atomic<uint32_t> gClockSkipCount;
extern std::atomic<uint32_t> gClockSkippedMillis;  // the length of the last skip
extern std::atomic<bool> gClockSkipping;

// Sends {status, data1, data2} now, as an engine packet (flags 0x80).
void SendThreeByteMessage(MidiSendRoutine send, uint8_t port, uint8_t status, uint8_t data1, uint8_t data2);

// Starts or re-arms the timer at the tick in the mode. Mode 1 while playing
// only returns the timer to idle mode. Returns 0 in every case; when the
// timer device refuses, the timer stays off.
int32_t StartMidiTimer(int32_t startTick, int32_t mode);
// Kills the timer (waiting for a running callback) and ends its period.
void StopMidiTimer();
// The timer callback; its user data is &gMidiTimer.
void OnMidiTimer(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                 uintptr_t reserved2);

// Applies a tempo word (tenths of BPM): stored in gTempoWord and, unless the
// tempo is fixed (bit 5 of the transport request), scaled by the tempo scale
// into the tick length and the subframes per tick.
void SetEngineTempo(int32_t tempo);
// The clock's tick length and gSubframesPerTick from the tempo tables for an
// effective tempo (clamped to 120..4500). Also the scheduler's inline tempo
// change.
void SetTickLengthForTempo(int32_t effectiveTempo);
// Per-step routines of synced mode.
void FollowSyncTempo();
void MidiClockOutStep();

// Starts playback's clock in internal or synced mode; 0, or -50 when the
// clock source is not the multimedia timer.
int32_t StartMidiClock(int32_t startTick, bool audioClockAvailable, bool startDrivers);
// Flushes the sync input's pending clock and stops the timer.
void StopMidiClock();
// Wakes the idle timer when it parked for want of work, and cuts short a
// sleep through ticks it found empty (CutClockSleep). Whoever gives the
// clock work calls it once the work is in place: a pending note-off, a
// pitch-bend LFO linked into gLfoList, input streams or the keyboard focus
// set running. Never blocks: safe from any thread.
void WakeMidiClock();
// True while the idle timer sleeps with nothing to service (user-interface
// thread).
bool IsMidiClockParked();
// True when the timer is off (mode 0).
bool IsMidiClockStopped();
// True while the clock is in one of its play modes (internal or synced).
bool IsMidiClockPlaying();
// When the clock is stopped: flushes its work and, with the multimedia timer
// as clock source, re-arms the timer in idle mode.
void RestartClockIfIdle();
// Makes the multimedia timer the clock source when it is not already: the
// clock stops, the timer is restarted in idle mode while an external clock
// is followed, and the time base is rebuilt. Nothing when it is the source.
void UseMultimediaTimerClock();
// Ends MIDI playback and returns the timer to idle mode; with takeLock the
// engine lock is taken (owner 3) for the duration. Returns the lock state.
int32_t StopMidiPlayback(bool takeLock);
// Counts a suspension of the input streams under the engine lock.
void SuspendSourceStreams();
