// Transport requests: buttons, keys, menus, remote control and the engine
// threads only set bits in gTransportRequest; the user-interface thread
// applies the difference from the bits it last applied, in
// ProcessTransportRequests (the service pass's transport step).
#pragma once
#include <cstdint>

#include "midi/playback/play_procedures.h"
#include "platform/types.h"

// The highest track number that can be armed for recording.
constexpr int32_t kHighestRecordTrack = 32;
constexpr int32_t kResumeStatusPasses = 4;

// The request bits as last applied; bit 1 takes no part in the comparison.
// User-interface thread only.
extern uint8_t gTransportState;
// Passes left before the transport status area is redrawn after a stop or
// relocate (0: none pending).
extern uint8_t gResumeStatusCountdown;
// Set when a freshly activated song wants the audio engine primed at the
// song position; served by the next idle transport pass.
extern uint8_t gAudioPrimeRequested;
// Set while the transport cycles: cue cycling or loop recording.
extern uint8_t gCycleOn;
// What a relocate request locates to: 0 the time selection's start, else the
// start of the song; and whether play resumes after it.
extern uint8_t gPendingLocateChoice;
extern uint8_t gRelocateResumes;

// Applies the difference between the request word and gTransportState.
void ProcessTransportRequests();
// Runs a start routine with the cycle flag updated and, for a play from the
// parent section, the parent made current.
void RunTransportRoutine(void (*routine)());
void UpdateCycleFlag();
// Shows program message code (beep pending meanwhile), then stops the
// transport.
void StopWithMessage(OSErr code);
// Resets the transport when a document is opened, closed or saved, when
// playback ends, and when an edit could not get the engine lock: external
// following that the play options tie to this playback ends, a playback
// rate change is undone and MIDI playback stops.
void ResetTransportState();

// End procedures of a play, a cue and a recording pass; each pops itself.
void PlayEndedProcedure();
void CueEndedProcedure();
void RecordEndedProcedure();

// Stores the sync mode and sets the flags that follow it: modes 1 and 7
// follow an external clock, mode 2 follows time code, mode 4 is machine
// control; modes 2 and 4 also follow an external clock source. Mode 7
// needs the audio driver in use: without one it becomes 0, with one that
// has no sync of its own it becomes 6. A changed mode is redrawn in the
// transport's sync field.
void SetSyncMode(int32_t mode);
// Stores the play end tick as the MIDI timer's end tick.
void SetPlayPosition(int32_t tick);
// Recomputes the play end tick and stores it as the play position.
void UpdatePlayEndAndPosition();
// Clears the rate flags (bit 5 of the request and the applied state),
// returns the playback rate to 1.0 and, unless synced to a movie or audio,
// gives the clock the song's tempo again.
void ResetPlaybackRate();
// Stores and applies a playback rate (16.16).
void SetPlaybackRate(int32_t rate);

// Primes the audio engine at the song position when nothing stands in the
// way (no nodes yet, the option allows it, no render runs).
void PrimeAudioAtPosition();
