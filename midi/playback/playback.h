// Playback start and stop: the road from a play request to a running clock
// and back. The start routine computes where play starts and ends, prepares
// every section and track of the play chain for that position, installs the
// click, the count-in and the loop snapshot, and starts the audio engine and
// the MIDI clock in one step, last, so the clock thread never sees a
// half-prepared chain. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"


constexpr int32_t kNoEndTick = 0x7FFFFFFF;
constexpr int32_t kSectionSnapshotBytes = 116;  // loop snapshot: header and per section
constexpr int32_t kTrackSnapshotBytes = 24;     // loop snapshot: per track

// Second play-options byte: bit 4 play without an end, bit 7 cleared at the
// end of play.
extern uint8_t gPlayOptions2;
constexpr uint8_t kPlayWithoutEnd = 0x10;
// Bit 7 of both play-option bytes (gSyncFlags and this one): cleared at the
// end of play; while set, the end procedures leave the request alone.
constexpr uint8_t kPlayOptionEndClears = 0x80;
constexpr uint8_t kSyncFlagNoChaining = 0x08;  // gSyncFlags bit 3

// What the start routine remembers for the procedures that watch the play.
extern PositionRecord gRememberedCueEnd;
extern PositionRecord gRememberedCueStart;
extern uint32_t gChainRestartDeadline;  // platform ticks, 0 none
extern int32_t gChainSectionIndex;      // the section the chain plays or continues with
extern int32_t gLoopSnapshotSize;       // bytes to allocate, 0: no loop snapshot
// The cue range in quarters, (tick - 1) / clocks per quarter, for the windows.
extern double gCueStartQuarters;
extern double gCueEndQuarters;
// Loop recording asks the next play to start at the bar where it began.
extern uint8_t gRecordStartLocate;
extern int32_t gRecordStartLocateTick;
// The start of the bar that holds the first play's start tick, for later
// loop recording; negative until set.
extern int32_t gLoopRecordBarStart;

// The transport's play routine.
void StartPlayback();
void PlayFromPosition();
void ComputePlayEndTick();
void StartPlayAt();
void EnterPlayingState();
void PrepareTransportForPlay();
void PreparePlaybackAt(int32_t endTick);
// Per-track routine (the current track): links the subsections that sound
// at the song position into the chain.
void LinkRunningSubsections();
void StartPlayNow();
void InstallClickHooks();
void SetCountIn(int32_t bars);
void AllocateLoopSnapshot();

void StartSync(int32_t startTick);
void StartTransportClock(int32_t startTick, bool startAudio);
OSErr StartAudioForPlay();
bool IsAudioClockAvailable();
bool IsCountOffMode(int32_t mode);

// Play procedures of a play and of a cue.
void SongChainProcedure();
void PlayRunningProcedure();
void PlayEndedCleanupProcedure();
void StartCueRoutine();
void CueRunningProcedure();

// The end of play: cleans up after MIDI and audio; with redraw the song
// position moves to where the engine stopped.
void FinishPlayback(bool redraw);
// Undoes what preparing playback left in the song: the chain's links, the
// playing marks of the play section and of the subsections it links or
// references, and the end tick. The end of play uses it, and so does
// anything else that prepares the song for playing without playing it.
void ReleasePlayChain();
void LocateToEnginePosition();
void StopTransportIfRunning(bool flag);
// While playing: whether the current section is in the play chain.
bool IsSectionInPlayChain();

// The tick tables applied to the clock for a tempo (tenths of BPM, capped
// at 4500).
void ApplyTempoToClock(int32_t tempo);
