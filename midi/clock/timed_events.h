// The timed-event queue: the pending note-offs of every note the engine
// started, filed by the timed-event tick at which they fall due (so a tick
// touches only its own note-offs, and queueing one costs the same however
// many are pending), taken from a pool of nodes. The pool holds 512 at
// start-up and grows, off the clock thread, to what the song needs when
// playback is prepared; a note that still finds no free node is not played
// at all, and is counted so that the loss is reported once. Notes of
// duration 0 keep their note-offs in a 128-entry ring that is flushed at
// stop and at a cycle jump. The timer thread works on both under the engine
// lock it holds; the user-interface thread only under the engine lock or
// while the timer is off. Scheduling a note-off wakes an idle clock that
// parked with nothing to send.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/section.h"
#include "model/send_routines.h"
#include "model/track_event.h"
#include "platform/status.h"

struct MidiInputQueue;

constexpr int32_t kTimedEventPoolSize = 512;  // at start-up
constexpr int32_t kMaxTimedEvents = 1 << 18;   // the most the pool grows to
constexpr int32_t kZeroLengthRingSize = 128;
constexpr int32_t kMinNoteOffDelay = 3;
constexpr uint8_t kReleaseAsNoteOn = 64;  // the note-off goes out as velocity 0

// Who a pending note-off belongs to: a track (its address), an input
// destination's key (thru notes: bits 8 and up the destination, the low byte
// a sub-key), 0 none. Pointer-wide, since a track owner is its address.
using NoteOwner = intptr_t;

struct TimedEventNode {
  TimedEventNode* next;      // same due bucket (or the free list)
  TimedEventNode* previous;  // same due bucket
  TimedEventNode* laterPending;
  TimedEventNode* earlierPending;
  uint64_t rank;             // order among the nodes due at the same tick
  uint8_t pitch;
  uint8_t status;           // the note-on status with its channel
  uint8_t releaseVelocity;  // with an echo queue: the status as received
  uint8_t port;
  uint32_t due;             // timed-event tick
  MidiSendRoutine send;
  NoteOwner owner;
  MidiInputQueue* echo;     // receives the note-off too (thru notes)
};

// The nodes change only under the engine lock; the count of pending ones is
// atomic so that a test of emptiness needs no lock.
extern std::atomic<uint32_t> gTimedTick;
extern std::atomic<uint32_t> gTimedStamp;  // platform tick the queue was last caught up

// Start-up: the node pool and the zero-length ring.
OSErr InitTimedEvents();
// User-interface thread, never with the engine lock held: makes the pool
// hold at least `wanted` nodes (at most kMaxTimedEvents). The allocation
// happens outside the engine lock; only the hand-over takes it.
// kMsgTooManyNotesAtOnce when `wanted` is beyond the limit, kErrMemFull
// when the memory refused the nodes.
OSErr ReserveTimedEvents(int64_t wanted);
int32_t TimedEventCapacity();
// While playing (user-interface thread): doubles the pool when three
// quarters of it are pending (thru notes, notes added while playing).
void KeepTimedEventsHeadroom();
// Notes not played for want of a node since the last call.
int32_t TakeNotesNotPlayed();
// Shows the message once when any note was lost since the last report.
void ReportNotesNotPlayed();

// Sends the note-on now and schedules its note-off `duration` (at least 3)
// ticks ahead, after the pending ones due at the same tick.
void QueueTimedEvent(MidiInputQueue* echo, const NoteEvent* event, MidiSendRoutine send, uint8_t port,
                     NoteOwner owner, bool takeLock);
// The scheduler's form: only schedules the note-off `duration` ticks ahead
// (at least 1), before the pending ones due at the same tick. False when no
// node is free (the caller then does not sound the note).
bool QueueNoteOff(uint8_t status, uint8_t pitch, uint8_t releaseVelocity, uint8_t port,
                  MidiSendRoutine send, NoteOwner owner, uint32_t duration);
// One timed-event tick: advances gTimedTick and sends the note-offs now due.
// The idle step of the clock and the scheduler's note-off step.
void IdleTimedEventsStep();
// While the clock is off and nothing plays, sends the note-offs that fell due
// since gTimedStamp (at most 500 steps).
void CatchUpIdleNoteTimers();
void FlushTimedEventsOf(NoteOwner owner);
// Ends the owner's sounding notes of that pitch now: their pending
// note-offs go out (an echo stamped with `tick`). Under the engine lock.
void StopNoteAtTick(NoteOwner owner, uint8_t pitch, int32_t tick);
// A track's owner value.
inline NoteOwner TrackNoteOwner(const Track* track) { return reinterpret_cast<NoteOwner>(track); }
void FlushTimedEventsLocked();
void FlushSectionNoteOffs(Section* section);
void FlushChainNoteOffs();
bool HasPendingTimedEvents();
int32_t PendingTimedEventCount();
// Clock thread, engine lock held: how many of the next timed-event ticks
// (up to `limit`) no note-off falls due in.
int32_t TimedTicksWithoutNoteOff(int32_t limit);

// The zero-length ring. A full ring refuses the note-off (false): the caller
// then does not sound the note, so no note is left without its end.
bool QueueZeroLengthNoteOff(uint8_t status, uint8_t pitch, uint8_t port, MidiSendRoutine send);
void FlushZeroLengthNoteOffs();
// The same under the engine lock, for callers that do not hold it (the end
// of a render).
void ReleaseHangingNotes();

// Thru notes released early.
void ReleaseEchoedNote(NoteOwner ownerHigh, uint8_t pitch, int32_t tick);
void ReleaseEchoedNotesOfOwner(NoteOwner key, int32_t tick, bool byteMask);
void ReleaseNotesOfSource(MidiInputQueue* queue);

// Plays the event template's note through the current track's output.
void AuditionNoteOnCurrentTrack();
// Plays the note (its status taking the output's channel) the same way.
void AuditionNoteOnCurrentTrack(NoteEvent note);
