// The transport's shared state: the request word that every thread may set
// bits in, the first pending engine error, the locators play starts and ends
// at, the count-in state that the input side reads, and the flags that the
// generator and the arpeggiator streams share with the clock.
// Invariant: the request word is only ever changed by one atomic or/and, so
// a bit set by one thread (the clock's stop, an audio thread's stop with its
// error) is never lost under another thread's change of a different bit.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

// Bits of gTransportRequest (and of the applied state gTransportState).
constexpr uint32_t kTransportPlay = 0x01;
constexpr uint32_t kTransportStop = 0x02;
constexpr uint32_t kTransportRecordStart = 0x04;  // record
constexpr uint32_t kTransportRelocate = 0x08;
constexpr uint32_t kTransportCue = 0x10;
constexpr uint32_t kTransportFixedTempo = 0x20;
constexpr uint32_t kTransportPunch = 0x40;
constexpr uint32_t kTransportFromParent = 0x80;

extern std::atomic<uint32_t> gTransportRequest;

// Cuts short the clock's sleep through the ticks it found empty, so that
// what changed since it decided (a transport request, an edit opened or
// ended, a tempo) is seen in the very period it would have been seen had the
// clock woken every tick. Never blocks, allocates nothing: safe from any
// thread (midi/clock/midi_clock.cpp).
void CutClockSleep();
inline void SetTransportRequestBits(uint32_t bits) {
  gTransportRequest.fetch_or(bits);
  CutClockSleep();
}
inline void ClearTransportRequestBits(uint32_t bits) { gTransportRequest.fetch_and(~bits); }
inline bool TransportRequestHas(uint32_t bits) { return (gTransportRequest.load() & bits) != 0; }

// The playback rate, 16.16 fixed point: 0x10000 plays at normal speed.
// Fast forward changes it while its button is held.
constexpr int32_t kNormalPlaybackRate = 0x10000;
extern std::atomic<int32_t> gPlaybackRate;

// The sync mode: 0 Internal, 1 Clock, 2 MTC, 3 Zire, 4 Machine Control,
// 5 QuickTime, 6 Audio, 7 ADAT. Read by the clock thread.
extern std::atomic<uint8_t> gSyncMode;
enum SyncMode : int32_t {
  kSyncInternal = 0,
  kSyncClock = 1,
  kSyncMtc = 2,
  kSyncZire = 3,
  kSyncMachineControl = 4,
  kSyncQuickTime = 5,
  kSyncAudio = 6,
  kSyncAdat = 7,
};
// Set by the sync mode "Machine Control".
extern std::atomic<uint8_t> gMachineControl;
// Set while a recording pass runs; the clock clears it when play stops.
extern std::atomic<uint8_t> gRecording;

// The first error an engine thread met, 0 none. Engine threads never show
// anything: they post the code and the stop bit, and the user-interface
// thread reports it when playback unwinds.
extern std::atomic<int16_t> gEngineError;
// Stores the code when no error is pending (a later one never overwrites
// it), then sets the stop bit.
void PostEngineError(OSErr code);
// Set while an offline render runs (a render to file or an effects render):
// no deadline holds then, so a slow block is no error.
extern std::atomic<uint8_t> gOfflineRenderActive;
// The pending code, cleared; 0 when none.
OSErr TakeEngineError();
// Stops the audio engine (flush: the nodes' streams are stopped first), then
// reports an engine error still pending through the error alert and clears
// it; an error ends playback (gPlaying 0). This is how the user learns why
// playback stopped.
void StopAudioEngineAndReport(bool flush);

// The audio engine's render position: non-zero while it renders to a file,
// when the MIDI clock leaves the pitch-bend LFOs alone.
extern std::atomic<int64_t> gRenderPosition;

// Where play starts, and the tick of the play end locator.
extern PositionRecord gSongPosition;
extern int32_t gPlayEndTick;
extern PositionRecord gPunchInLocator;
extern PositionRecord gPunchOutLocator;
// The punch times of the settings (ticks; the punch-out 0x7FFFFFFF: none).
extern int32_t gPunchInTicks;
extern int32_t gPunchOutTicks;

// The transport settings byte kept with the preferences: bit 0 and bit 5
// move the punch-in to a later external start, bit 4 is set while a
// recording started at once from the current position runs.
extern uint8_t gTransportSettings;
constexpr uint8_t kTransportSettingPunchFollowsStart = 0x21;
constexpr uint8_t kTransportSettingRecordingAtOnce = 0x10;

// Bars of count-in left, and the flag that the count-in waits for the first
// note; set by the count-in and read by the input callbacks.
extern std::atomic<int16_t> gCountInBars;
extern std::atomic<uint8_t> gCountInWait;
// The count-in before play: its length in time-code subframes (0 none) and
// the song position where it ends, in milliseconds (32.32).
extern std::atomic<int32_t> gCountInLength;
extern int64_t gCountInStartMs;

// The count-off of the record and play setup: the mode (bits 0-2: 0 none,
// 1 count off, 2 wait for the first note) and the bars before playback.
extern uint8_t gCountOffMode;
constexpr uint8_t kCountOffMask = 0x07;
extern int32_t gCountOffBarsBeforePlay;
// The count-off bars before recording.
extern int32_t gCountOffBarsBeforeRecord;
constexpr uint8_t kCountOffModeMask = 0x07;
constexpr uint8_t kCountOffNone = 0, kCountOff = 1, kCountOffWaitForNote = 2;

// The current arpeggiator's start flag: cleared when a count-in begins and
// set when play begins, so the arpeggiator starts on the first beat of play.
extern std::atomic<uint8_t> gArpeggiatorStartFlag;
// Set while arpeggiator input streams run; the clock steps them, and their
// clock keeps the timer on. Whoever sets it wakes the idle clock
// (WakeMidiClock).
extern std::atomic<uint8_t> gInputStreamsActive;
// Set while the generator runs an operation (the song chain waits).
extern uint8_t gGeneratorBusy;

// Program options: bit 4 starts the MIDI clock with play (set at start-up),
// bit 6 keeps the audio inputs on when play starts on driver type 13.
extern uint8_t gProgramOptions;
constexpr uint8_t kProgramOptionClockWithPlay = 0x10;
constexpr uint8_t kProgramOptionKeepAudioInputs = 0x40;

// Sets a locator from a plain tick: sample position 0, rate 0.
inline void SetLocatorTick(PositionRecord* locator, int32_t tick) {
  locator->tick = tick;
  locator->sample = 0;
  locator->rate = 0.0f;
}
