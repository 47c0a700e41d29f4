// The timed-event queue and the zero-length ring. Nothing here allocates
// after start-up: nodes come from a fixed pool and go back to it the moment
// their note-off is sent. The invariant that matters most: every note-on the
// engine sends has its note-off in the list or the ring, so a note that
// cannot get a node or a ring slot is not sounded at all.
#include "midi/timed_events.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "midi/input_queues.h"
#include "midi/midi_clock.h"
#include "midi/outputs_table.h"
#include "midi/tick_scheduler_fields.h"
#include "midi/velocity.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/resolution.h"
#include "model/track_outputs.h"
#include "platform/time.h"

// Holds the note-offs owed for sounding notes in a singly linked list sorted by time left, and
// sends each one when its tick comes. QueueTimedEvent and QueueNoteOff move a node from the free
// list into the sorted list; IdleTimedEventsStep advances gTimedTick and releases from the head,
// while the flush and release functions pull out matching nodes early. SendNoteOff is where all
// those paths meet, and it puts the node back in the pool. InitTimedEvents must run first, because
// the free list starts out empty. Zero-length notes bypass the list and wait in a small array
// until FlushZeroLengthNoteOffs.
std::atomic<TimedEventNode*> gTimedEvents{nullptr};
TimedEventNode* gFreeTimedEvents = nullptr;
std::atomic<uint32_t> gTimedTick{0};
// The TbTicks time up to which idle time has been turned into steps. QueueTimedEvent restarts it
// when the list is empty, so a new note is not charged for the silence before it.
std::atomic<uint32_t> gTimedStamp{0};

namespace {

struct ZeroLengthEntry {
  uint8_t status;
  uint8_t pitch;
  uint8_t port;
  MidiSendRoutine send;
};

TimedEventNode gNodePool[kTimedEventPoolSize];
ZeroLengthEntry gZeroLengthRing[kZeroLengthRingSize];
int32_t gZeroLengthCount = 0;

// Limits the work of one catch-up call. Elapsed time beyond the cap is dropped, not carried over,
// because the stamp still moves to now.
constexpr int32_t kMaxCatchUpSteps = 500;
constexpr int32_t kMaxChainSections = 4096;  // bounds a walk of a damaged chain
constexpr uint8_t kNoteOffVelocityOnEcho = 64;

TimedEventNode* TakeFreeNode() {
  TimedEventNode* node = gFreeTimedEvents;
  if (node != nullptr) gFreeTimedEvents = node->next;
  return node;
}

// Overwrites next, so a caller walking the list must have read the node's successor before this
// call.
void ReturnNode(TimedEventNode* node) {
  node->echo = nullptr;
  node->send = nullptr;
  node->next = gFreeTimedEvents;
  gFreeTimedEvents = node;
}

// Links the node in before the first pending node whose remaining time is
// above `delay` (afterEqual) or at least `delay` (before equal ones).
void InsertNode(TimedEventNode* node, uint32_t delay, bool afterEqual) {
  const uint32_t now = gTimedTick.load(std::memory_order_relaxed);
  TimedEventNode* previous = nullptr;
  TimedEventNode* next = gTimedEvents.load(std::memory_order_relaxed);
  while (next != nullptr) {
    // Unsigned subtraction keeps the order right when the tick counter wraps. With 10, 20, 20 and
    // 30 ticks remaining, a new delay of 20 lands just before the 30 with afterEqual, and before
    // the first 20 without it.
    const uint32_t remaining = next->due - now;
    if (afterEqual ? remaining > delay : remaining >= delay) break;
    previous = next;
    next = next->next;
  }
  node->next = next;
  node->due = now + delay;
  if (previous == nullptr) {
    gTimedEvents.store(node, std::memory_order_relaxed);
  } else {
    previous->next = node;
  }
}

void PostEchoNoteOff(MidiInputQueue* echo, uint8_t receivedStatus, uint8_t pitch, int32_t tick) {
  InputEvent event{};
  event.tick = tick;
  // Clearing bits 4 to 6 turns a note-on status into a note-off on the same channel: 0x93 becomes
  // 0x83.
  event.status = uint8_t(receivedStatus & 0x8F);
  event.data1 = pitch;
  event.data2 = kNoteOffVelocityOnEcho;
  QueueInputEvent(echo, &event);
}

// Sends the node's note-off and posts it to its echo queue; the node must
// already be out of the list. Returns it to the pool.
void SendNoteOff(TimedEventNode* node, int32_t tick) {
  if (node->send != nullptr) {
    // An echoed node always ends with velocity 0 under its stored status, since its
    // releaseVelocity field does not hold a velocity but the received status that PostEchoNoteOff
    // needs. Other nodes send a real note-off with their release velocity, unless they carry the
    // kReleaseAsNoteOn mark.
    if (node->releaseVelocity == kReleaseAsNoteOn || node->echo != nullptr) {
      SendThreeByteMessage(node->send, node->port, node->status, node->pitch, 0);
    } else {
      SendThreeByteMessage(node->send, node->port, uint8_t(node->status & 0x8F), node->pitch,
                           node->releaseVelocity);
    }
  }
  if (node->echo != nullptr) PostEchoNoteOff(node->echo, node->releaseVelocity, node->pitch, tick);
  ReturnNode(node);
}

// Sends and removes every pending node the test accepts.
template <typename Accept>
void FlushWhere(Accept accept, int32_t tick) {
  TimedEventNode* previous = nullptr;
  TimedEventNode* node = gTimedEvents.load(std::memory_order_relaxed);
  while (node != nullptr) {
    // Read before SendNoteOff, which relinks the node into the free list; following node->next
    // afterwards would walk the pool instead of the pending notes.
    TimedEventNode* next = node->next;
    if (accept(node)) {
      if (previous == nullptr) {
        gTimedEvents.store(next, std::memory_order_relaxed);
      } else {
        previous->next = next;
      }
      SendNoteOff(node, tick);
    } else {
      previous = node;
    }
    node = next;
  }
}

// Stops early once nothing is pending, so a long track list costs little when few notes sound.
void FlushTracksOf(Section* section) {
  Track* track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount && HasPendingTimedEvents(); ++i) {
    FlushTimedEventsOf(TrackNoteOwner(track));
    track = NextTrackRecord(track);
  }
}

}  // namespace

OSErr InitTimedEvents() {
  gTimedEvents.store(nullptr);
  gFreeTimedEvents = nullptr;
  // Counting down leaves gNodePool[0] at the head of the free list. Nodes still pending are
  // reclaimed without sending their note-offs.
  for (int32_t i = kTimedEventPoolSize - 1; i >= 0; --i) ReturnNode(&gNodePool[i]);
  gZeroLengthCount = 0;
  for (auto& entry : gZeroLengthRing) entry = {};
  return noErr;
}

bool HasPendingTimedEvents() { return gTimedEvents.load(std::memory_order_relaxed) != nullptr; }

void QueueTimedEvent(MidiInputQueue* echo, const NoteEvent* event, MidiSendRoutine send, uint8_t port,
                     NoteOwner owner, bool takeLock) {
  if (send == nullptr) return;
  if (!HasPendingTimedEvents()) gTimedStamp.store(TbTicks());
  const bool locked = takeLock && AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, kSpinNoLimit) == 0;
  TimedEventNode* node = TakeFreeNode();
  // With the pool exhausted the note-on is skipped too; otherwise the note would sound with
  // nothing to end it.
  if (node != nullptr) {
    node->pitch = event->pitch;
    node->status = event->status;
    node->releaseVelocity = event->releaseVelocity;
    node->port = port;
    node->owner = owner;
    node->send = send;
    node->echo = echo;
    uint8_t velocity = event->velocity;
    // Values above 127 are not MIDI velocities: VaryVelocity works out the one to send, and the
    // note is marked to end as a note-on with velocity 0.
    if (velocity > 127) {
      node->releaseVelocity = kReleaseAsNoteOn;
      velocity = VaryVelocity(event, velocity);
    }
    InsertNode(node, std::max<uint32_t>(event->duration, kMinNoteOffDelay), true);
    SendThreeByteMessage(send, port, event->status, event->pitch, velocity);
  }
  if (locked) ReleaseSpinLock(&gEngineLock);
}

// Only registers the note-off and sends no note-on. On false the caller must not sound the note.
// It takes no lock and goes ahead of pending nodes with the same due tick, unlike QueueTimedEvent.
bool QueueNoteOff(uint8_t status, uint8_t pitch, uint8_t releaseVelocity, uint8_t port, MidiSendRoutine send,
                  NoteOwner owner, uint32_t duration) {
  if (send == nullptr) return false;
  TimedEventNode* node = TakeFreeNode();
  if (node == nullptr) return false;
  node->pitch = pitch;
  node->status = status;
  node->releaseVelocity = releaseVelocity;
  node->port = port;
  node->owner = owner;
  node->send = send;
  node->echo = nullptr;
  InsertNode(node, std::max<uint32_t>(duration, 1), false);
  return true;
}

void IdleTimedEventsStep() {
  const uint32_t tick = gTimedTick.load(std::memory_order_relaxed) + 1;
  gTimedTick.store(tick, std::memory_order_relaxed);
  for (;;) {
    TimedEventNode* head = gTimedEvents.load(std::memory_order_relaxed);
    // The signed difference survives a wrap of the counter: due 5 at tick 0xFFFFFFFE gives 7, so
    // the node still waits. As the list is sorted, the first node not yet due ends the loop.
    if (head == nullptr || int32_t(head->due - tick) > 0) break;
    gTimedEvents.store(head->next, std::memory_order_relaxed);
    SendNoteOff(head, gTickCount.load(std::memory_order_relaxed));
  }
}

// Stands in for the clock while it is stopped and nothing plays, so that notes sounded in that
// state still end.
void CatchUpIdleNoteTimers() {
  if (gClockSource != kClockSourceMultimediaTimer || !IsMidiClockStopped()) return;
  if (gPlaying != 0 || !HasPendingTimedEvents() || (gEngineHold.load() & kEngineHoldIdle) != 0) return;
  const uint32_t now = TbTicks();
  const int64_t elapsed = int64_t(uint32_t(now - gTimedStamp.load()));
  // Adding 15 rounds to the nearest step: 10 elapsed at 480 clocks per quarter gives 4815 / 30,
  // which is 160 steps.
  const int64_t steps = std::min<int64_t>((elapsed * gDocClocksPerQuarter + 15) / 30, kMaxCatchUpSteps);
  for (int64_t i = 0; i < steps; ++i) IdleTimedEventsStep();
  gTimedStamp.store(now);
}

void FlushTimedEventsOf(NoteOwner owner) {
  FlushWhere([owner](const TimedEventNode* node) { return node->owner == owner; },
             gTickCount.load(std::memory_order_relaxed));
}

void FlushTimedEventsLocked() {
  if (AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, 100000) != 0) return;
  // Covers owner 0 only, the owner AuditionNoteOnCurrentTrack uses; notes of other owners stay
  // pending.
  FlushTimedEventsOf(0);
  ReleaseSpinLock(&gEngineLock);
}

void FlushSectionNoteOffs(Section* section) {
  if (section != nullptr) FlushTracksOf(section);
}

void FlushChainNoteOffs() {
  Section* section = gPlayChainStart.load();
  for (int32_t n = 0; section != nullptr && n < kMaxChainSections; ++n) {
    FlushTracksOf(section);
    // Cleared on each section visited, even when no note-off is pending any more.
    section->sectionFlags &= uint8_t(~kChainSectionLinked);
    section = ChainNext(section);
  }
}

bool QueueZeroLengthNoteOff(uint8_t status, uint8_t pitch, uint8_t port, MidiSendRoutine send) {
  // The array does not wrap: once it is full, notes are refused until the next flush sets the
  // count back to 0.
  if (send == nullptr || gZeroLengthCount >= kZeroLengthRingSize) return false;
  gZeroLengthRing[gZeroLengthCount++] = {status, pitch, port, send};
  return true;
}

void FlushZeroLengthNoteOffs() {
  const int32_t count = gZeroLengthCount;
  gZeroLengthCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    ZeroLengthEntry& entry = gZeroLengthRing[i];
    if (entry.send != nullptr) SendThreeByteMessage(entry.send, entry.port, entry.status, entry.pitch, 0);
    entry.send = nullptr;
  }
}

// Matches on the owner without its low byte: ownerHigh 3 releases the pitch for owners 0x0300 to
// 0x03FF. Nodes without an echo queue are left alone.
void ReleaseEchoedNote(NoteOwner ownerHigh, uint8_t pitch, int32_t tick) {
  FlushWhere(
      [ownerHigh, pitch](const TimedEventNode* node) {
        return node->echo != nullptr && node->pitch == pitch && (node->owner >> 8) == ownerHigh;
      },
      tick);
}

void ReleaseEchoedNotesOfOwner(NoteOwner key, int32_t tick, bool byteMask) {
  // With byteMask the key must have a zero low byte to match anything: key 0x0300 takes owner
  // 0x0305, while key 0x0305 takes none.
  const NoteOwner mask = byteMask ? 0xFF00 : 0xFFFF;
  FlushWhere([key, mask](const TimedEventNode* node) { return node->echo != nullptr && (node->owner & mask) == key; },
             tick);
}

void ReleaseNotesOfSource(MidiInputQueue* queue) {
  if (queue == nullptr || AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, 1000) != 0) return;
  // Each flush may remove several nodes, so the search starts again from the head until no node
  // echoes to this queue.
  for (;;) {
    const TimedEventNode* node = gTimedEvents.load(std::memory_order_relaxed);
    while (node != nullptr && node->echo != queue) node = node->next;
    if (node == nullptr) break;
    const NoteOwner owner = node->owner;
    const int32_t tick = gTickCount.load(std::memory_order_relaxed);
    // Every node of the owner goes; the found node goes in any case (an
    // owner beyond 16 bits matches no masked key), so the walk ends.
    FlushWhere([owner, node](const TimedEventNode* n) {
      return n == node || (n->echo != nullptr && (n->owner & 0xFFFF) == owner);
    }, tick);
  }
  ReleaseSpinLock(&gEngineLock);
}

void AuditionNoteOnCurrentTrack() {
  int32_t port = 0;
  int32_t type = 0;
  int32_t channel = 0;
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  port = gEditors.MaybeStartPlaybackFollow(port, type);
  // The template is shared state, so its status is changed only for the copy and put back at the
  // end. Channel 2 gives status 0x92.
  const uint8_t saved = gEventTemplate.status;
  gEventTemplate.status = uint8_t(0x90 | (channel & 0x0F));
  NoteEvent note{};
  static_assert(sizeof(note) == sizeof(gEventTemplate));
  std::memcpy(&note, &gEventTemplate, sizeof note);
  QueueTimedEvent(nullptr, &note, GetOutputDriverCallback(type), uint8_t(port), 0, true);
  gEventTemplate.status = saved;
}
