// The work of one tick of song time while the song plays. The MIDI clock
// calls the installed tick handler once per tick on the timer thread with
// the engine lock held; the play handlers advance the running time and run
// ScheduleTick, which keeps the bar and beat counters, sends the note-offs
// that fell due, follows the conductor list, notices the punch-out and the
// end of play (stopping or jumping back for a cycle), runs the per-tick
// hooks, counts down running subsections and sends every track's due
// events. Everything here allocates nothing and walks event lists forward
// from the stored positions, each walk bounded by its block.
// The counters are written by the timer thread while playing and by the
// user-interface thread only while the clock is idle; both read them.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/section.h"

// The musical position. gClockInBeat holds kClockNotOnBeat while the hooks
// are called at stop and at a cycle jump (a sounding click ends).
extern std::atomic<int32_t> gConductorTick;        // tick within a repeating conductor list
extern std::atomic<int32_t> gConductorLoopLength;  // where a repeating conductor list starts again
extern std::atomic<int16_t> gClockInBeat;
extern std::atomic<int16_t> gClocksPerBeat;
extern std::atomic<uint16_t> gBeatInBar;
extern std::atomic<int16_t> gBeatsPerBar;
extern std::atomic<int32_t> gBar;
extern std::atomic<int16_t> gKeySignature;
constexpr int16_t kClockNotOnBeat = 0x7FFF;

// gEngineEvents: two settings bits, and flags the timer thread sets and the
// user-interface thread reads and clears.
extern std::atomic<uint8_t> gEngineEvents;
constexpr uint8_t kEngineLoopRecording = 0x01;
constexpr uint8_t kEngineCueCycling = 0x02;
constexpr uint8_t kEnginePunchOutReached = 0x04;
constexpr uint8_t kEngineCycleJump = 0x08;
constexpr uint8_t kEngineEndReached = 0x10;
constexpr uint8_t kEngineCycleJumpSeen = 0x20;
constexpr uint8_t kEngineMasterVolumePlayed = 0x40;
constexpr uint8_t kEngineSongBuilding = 0x80;

// The punch-out tick (0 none) and the tick at which it was reached.
extern std::atomic<int32_t> gPunchOutTick;
extern std::atomic<int32_t> gPunchOutReachedTick;
// The tick at which the conductor position of the chain's first section is
// sought again when its re-seek bit is set (conductor edits while playing).
extern std::atomic<int32_t> gConductorReseekTick;

// Per-tick hooks, null when none: the MIDI click while playing and during
// the count-in.
using EngineTickHook = void (*)();
extern std::atomic<EngineTickHook> gPlayTickHook;
extern std::atomic<EngineTickHook> gCountInTickHook;
// Called after each cycle jump when installed.
extern std::atomic<EngineTickHook> gCycleHook;
// Cycle passes since play started.
extern std::atomic<int32_t> gCyclePassCount;

// The tick handlers installed while playing (the drop-frame one for 29.97
// drop-frame time code): advance the running time, then ScheduleTick.
void PlayTickHandler();
void DropFramePlayTickHandler();
// The per-tick work, in the order given at the top of this file.
void ScheduleTick();
// The tick up to which a track's events play when its play tick is
// playTick: the play tick itself, or with a playback quantum q the middle of
// the q-tick cell that holds it (cells start at 1, q + 1, 2q + 1...).
int32_t TrackLookupTick(const Track* track, int32_t playTick);

// A chain longer than this is damaged: the walks stop there.
constexpr int32_t kMaxChainSections = 1024;
