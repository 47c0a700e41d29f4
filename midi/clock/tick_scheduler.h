// The work of one tick of song time while the song plays. The MIDI clock
// calls the installed tick handler once per tick on the timer thread with
// the engine lock held; the play handlers advance the running time and run
// ScheduleTick, which keeps the bar and beat counters, sends the note-offs
// that fell due, follows the conductor list, notices the punch-out and the
// end of play (stopping or jumping back for a cycle), runs the per-tick
// hooks, counts down running subsections and sends every track's due
// events. Before play the count-in handler clicks the bars of count-in.
// Everything here allocates nothing and walks event lists forward from the
// stored positions, each walk bounded by its block.
// The counters are written by the timer thread while playing and by the
// user-interface thread only while the clock is idle; both read them.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/conductor_event.h"
#include "model/loops.h"
#include "model/section.h"
#include "model/track_event.h"
#include "platform/types.h"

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
// How often a subsection's tracks were placed at its start (clock thread,
// under the engine lock): an edit open meanwhile knows its track may have
// been placed anew.
extern std::atomic<int32_t> gSubsectionStarts;

// The tick handlers installed while playing (the drop-frame one for 29.97
// drop-frame time code): advance the running time, then ScheduleTick.
void PlayTickHandler();
void DropFramePlayTickHandler();
// The per-tick work, in the order given at the top of this file.
void ScheduleTick();
// Clock thread, engine lock held, after a tick of play: how many of the
// ticks that follow (up to `limit`) certainly have no work: no event due on
// any track, no note-off, no conductor event or tempo change, no punch-in or
// punch-out, no end of play, no MIDI clock out, no click and no stream or
// LFO to step. Such ticks only count: the clock may run them back to back
// with the next tick that has work. A clock a few ticks ahead of its source
// (gTicksBehind below 0) counts them as one on time does. 0 whenever
// anything may act sooner.
int32_t TicksWithoutWork(int32_t limit);
// The tick up to which a track's events play when its play tick is
// playTick: the play tick itself, or with a playback quantum q the middle of
// the q-tick cell that holds it (cells start at 1, q + 1, 2q + 1...).
int32_t TrackLookupTick(const Track* track, int32_t playTick);

// The running time of playback: the time code reached (hours, minutes,
// seconds, frames and a 16.16 subframe accumulator, 80 subframes per frame)
// and the elapsed time (subframes with 32 fraction bits). Advanced once per
// song tick by the play handlers; set from a tick when play is prepared.

constexpr int32_t kSubframesPerFrame = 80;
constexpr int32_t kFrameAccumulatorLimit = kSubframesPerFrame * 65536;

extern std::atomic<int32_t> gSubframeAccumulator;  // 16.16 subframes into the frame
extern std::atomic<uint8_t> gRunningFrames;
extern std::atomic<uint8_t> gRunningSeconds;
extern std::atomic<uint8_t> gRunningMinutes;
extern std::atomic<uint8_t> gRunningHours;
extern std::atomic<uint8_t> gFramesPerSecond;  // 24, 25, 30 (29.97 counts 30)
extern std::atomic<uint64_t> gElapsedTime;     // subframes, 32 fraction bits

// One tick of running time at subframesPerTick (16.16). With dropFrame, a
// minute that starts and is not a multiple of ten starts at frame 2.
void AdvanceRunningTime(int32_t subframesPerTick, bool dropFrame);

// The count-in before play: the clock runs the count-in handler, which
// clicks the bars of count-in without sending MIDI clock, then begins play.
void InstallCountIn();
void CountInTickHandler();
void BeginPlayAfterCountIn();
// The tick at which play begins after the count-in.
extern int32_t gPlayStartTick;

// The chain of sections that plays: the play section first, running
// subsections linked in right after it while they sound. Subsections enter
// at their SubSection event and leave when their countdown runs out, at stop
// or at a cycle jump. Timer thread, engine lock held.

// A chain longer than this is damaged: the walks stop there.
constexpr int32_t kMaxScheduledChainSections = 1024;
constexpr int32_t kStartSubsectionPlay = 0;

// Starts the subsection that a SubSection event of the track names: links it
// after `section` when it is not linked yet, sets its countdown from the
// event's length and places each of its tracks at the event's bar offset.
void StartSubsection(const TrackEvent* event, int32_t mode, Section* section, Track* track);
// Counts every linked subsection down by one tick; one that reaches 0 is
// unlinked and its tracks' pending note-offs are sent.
void CountDownRunningSubsections(Section* first);

// A track's loop record while it plays: the event positions of each loop
// segment, and the step from one pass (or segment) to the next.

// For every segment of the track's loop record: the offsets of the first
// events at or after its start and end ticks.
void RecomputeLoopPositions(Track* track);
// Counts a pass of the current segment; after its repeat count the next
// segment becomes current. Returns the new play tick (the segment's start,
// or 0 to keep the position) and the event to continue from.
int32_t NextLoopSegment(Handle loopRecord, Track* track, int32_t playTick, TrackEvent** next);

// The conductor list as playback follows it: meter, key and master volume
// at their ticks, tempo one tick ahead (so the tick a tempo event stands at
// already has the new length), a repeating conductor list, and the master
// volume applied to the outputs.

// The master-volume setting (kept with the preferences): bit 0 master volume
// events play, bit 2 the master output overrides them.
extern uint8_t gMasterVolumeSetting;
constexpr uint8_t kMasterVolumePlays = 0x01;
constexpr uint8_t kMasterVolumeOverridden = 0x04;
// Both derived from the master volume, 4096 = unity: the master MIDI scale
// of controller 7, and the scale of every audio fader gain (the master
// position's fader-law gain / 8). Set by the clock thread, read by the MIDI
// senders and the audio engine.
extern std::atomic<int32_t> gMasterScale;
extern std::atomic<int32_t> gMasterVolumeScale;

// The first event at or after tick in the section's conductor list (10-byte
// events), or null without a list.
ConductorEvent* FindConductorEventAtOrAfter(Section* section, int32_t tick);
// The conductor's part of a tick for the chain's first section: its due
// events, its repeat, the tempo one tick ahead.
void FollowConductor(Section* first);
// Clock thread, engine lock held, after a tick: how many of the ticks that
// follow (up to `limit`) the conductor certainly leaves alone: no event
// falls due, no tempo takes effect, the list does not repeat.
int32_t ConductorTicksWithoutWork(Section* first, int32_t limit);
// A tempo word of the conductor: gTempoWord and, unless the tempo is fixed
// (bit 5 of the transport request), the clock's tick length.
void ApplyConductorTempoToClock(int32_t tempo);
// Sets the master volume: the master output's volume and gain, both master
// scales and, when the value changed, with send, controller 7 to every
// main MIDI output that plays.
void SetMasterVolume(int32_t value, bool send);
// The master volume that leaves every level as it is.
constexpr int16_t kFullMasterVolume = 127;
// A master-volume event of the conductor (or the state at play start).
inline void ApplyMasterVolume(int32_t value, bool send) { SetMasterVolume(value, send); }
// A controller 7 value scaled by the master: value x master / 4096 truncated,
// unchanged for device types 20 and 21 and at unity, 0 at master 0.
int32_t ScaleByMasterVolume(int32_t value, int32_t deviceType);

// The loop snapshot: the engine position taken when playback starts, to
// which a cycle jumps back. Header: bar, clocks per beat, beat, beats per
// bar, clock in beat, sync step count, tempo word, the two MIDI clock
// countdowns, the start tick, subframe accumulator, running time, elapsed
// time, conductor tick, master volume, the chain's first section and its
// conductor position; then per section its base tick and next section, per
// track 24 bytes (play tick, next-event position, loop segment, repeat
// count, segment count, end tick). The block is allocated by the playback
// start with the size counted there and freed at its end.

extern Handle gLoopSnapshot;  // 0: no snapshot, no cycling

// Clears the cycle flags and pass count and writes the snapshot of the chain
// that starts at `first` at the start tick; clears bits 2 and 3 of every
// track's play flags.
void TakeLoopSnapshot(Section* first, int32_t startTick);
// Returns every section and track of the chain to the snapshot; re-positions
// the audio engine when it asked for it; counts the pass and calls the cycle
// hook.
void RestoreLoopSnapshot();
// The end of play: a cycle jumps back to the snapshot, otherwise playback
// stops. True when the tick must run again from its start (at the loop
// start).
bool RunEndOfPlay();
