// The timed-event queue and the zero-length ring. Nothing here allocates
// after start-up: nodes come from a fixed pool and go back to it the moment
// their note-off is sent. The invariant that matters most: every note-on the
// engine sends has its note-off in the list or the ring, so a note that
// cannot get a node or a ring slot is not sounded at all.
#include "midi/clock/timed_events.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/engine_lock.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/input/input_queues.h"
#include "midi/playback/velocity.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/resolution.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/time.h"

std::atomic<uint32_t> gTimedTick{0};
std::atomic<uint32_t> gTimedStamp{0};

namespace {

struct ZeroLengthEntry {
  uint8_t status;
  uint8_t pitch;
  uint8_t port;
  MidiSendRoutine send;
};

// The pending note-offs by due tick: bucket (due mod kDueBuckets) holds the
// nodes of that tick and of the ticks whole turns later, those of one tick
// in the order they leave. A node due further ahead than a turn waits in its
// bucket until its own tick comes round.
constexpr int32_t kDueBuckets = 4096;
struct DueBucket {
  TimedEventNode* first;
  TimedEventNode* last;
};

TimedEventNode* gFreeTimedEvents = nullptr;
TimedEventNode* gPendingFirst = nullptr;  // every pending node, newest first
// Written only under the engine lock, so a plain load and store count it (a
// locked add on every note-on and note-off is a measurable share of a dense
// tick); atomic so that a test of emptiness needs no lock.
std::atomic<int32_t> gPendingCount{0};
DueBucket gDueBuckets[kDueBuckets];
// Order of the nodes due at the same tick: those put in front count down,
// those put behind count up, so a node's rank says where it stands.
uint64_t gFrontRank = uint64_t(1) << 63;
uint64_t gBackRank = uint64_t(1) << 63;

ZeroLengthEntry gZeroLengthRing[kZeroLengthRingSize];
int32_t gZeroLengthCount = 0;

// A flush takes the nodes it sends in due order: they are gathered here and
// sorted, so no flush allocates.
struct FlushEntry {
  NoteOwner owner;
  uint32_t remaining;
  uint64_t rank;
  TimedEventNode* node;
};

// The pool: the start-up block, and the blocks added for larger songs. The
// user-interface thread allocates them and hands them over under the engine
// lock, so the clock thread only ever takes nodes from the free list.
TimedEventNode gStartNodes[kTimedEventPoolSize];
FlushEntry gStartScratch[kTimedEventPoolSize];
std::vector<std::unique_ptr<TimedEventNode[]>> gAddedNodes;  // user-interface thread
std::unique_ptr<FlushEntry[]> gLargerScratch;               // user-interface thread
FlushEntry* gFlushScratch = gStartScratch;                  // one entry per node
std::atomic<int32_t> gPoolCapacity{kTimedEventPoolSize};
std::atomic<int32_t> gNotesNotPlayed{0};

constexpr int32_t kMaxCatchUpSteps = 500;
constexpr int32_t kMaxFlushedChainSections = 4096;  // bounds a walk of a damaged chain
constexpr uint8_t kNoteOffVelocityOnEcho = 64;

// A node for a note-off; none when the pool is exhausted, and the note
// that needed it is counted as not played.
TimedEventNode* TakeFreeNode() {
  TimedEventNode* node = gFreeTimedEvents;
  if (node != nullptr) {
    gFreeTimedEvents = node->next;
  } else {
    gNotesNotPlayed.fetch_add(1, std::memory_order_relaxed);
  }
  return node;
}

void ReturnNode(TimedEventNode* node) {
  node->echo = nullptr;
  node->send = nullptr;
  node->next = gFreeTimedEvents;
  gFreeTimedEvents = node;
}

DueBucket& BucketOf(uint32_t due) { return gDueBuckets[due % kDueBuckets]; }

// Files the node under its due tick `delay` ticks ahead: behind the nodes
// already due then (afterEqual) or in front of them.
void InsertNode(TimedEventNode* node, uint32_t delay, bool afterEqual) {
  node->due = gTimedTick.load(std::memory_order_relaxed) + delay;
  DueBucket& bucket = BucketOf(node->due);
  if (afterEqual) {
    node->rank = gBackRank++;
    node->previous = bucket.last;
    node->next = nullptr;
    (bucket.last != nullptr ? bucket.last->next : bucket.first) = node;
    bucket.last = node;
  } else {
    node->rank = gFrontRank--;
    node->previous = nullptr;
    node->next = bucket.first;
    (bucket.first != nullptr ? bucket.first->previous : bucket.last) = node;
    bucket.first = node;
  }
  node->laterPending = nullptr;
  node->earlierPending = gPendingFirst;
  if (gPendingFirst != nullptr) gPendingFirst->laterPending = node;
  gPendingFirst = node;
  gPendingCount.store(gPendingCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void UnlinkNode(TimedEventNode* node) {
  DueBucket& bucket = BucketOf(node->due);
  (node->previous != nullptr ? node->previous->next : bucket.first) = node->next;
  (node->next != nullptr ? node->next->previous : bucket.last) = node->previous;
  if (node->laterPending != nullptr) {
    node->laterPending->earlierPending = node->earlierPending;
  } else {
    gPendingFirst = node->earlierPending;
  }
  if (node->earlierPending != nullptr) node->earlierPending->laterPending = node->laterPending;
  gPendingCount.store(gPendingCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

void PostEchoNoteOff(MidiInputQueue* echo, uint8_t receivedStatus, uint8_t pitch, int32_t tick) {
  InputEvent event{};
  event.tick = tick;
  event.status = uint8_t(receivedStatus & 0x8F);
  event.data1 = pitch;
  event.data2 = kNoteOffVelocityOnEcho;
  QueueInputEvent(echo, &event);
}

// Takes the node out, sends its note-off, posts it to its echo queue and
// returns the node to the pool.
void SendNoteOff(TimedEventNode* node, int32_t tick) {
  UnlinkNode(node);
  if (node->send != nullptr) {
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

// Gathers the pending nodes the test accepts, sorted by owner (when
// byOwner), then due tick and rank: the order the due list keeps. Returns
// their count.
template <typename Accept>
int32_t GatherWhere(Accept accept, bool byOwner) {
  const uint32_t now = gTimedTick.load(std::memory_order_relaxed);
  int32_t count = 0;
  for (TimedEventNode* node = gPendingFirst; node != nullptr; node = node->earlierPending) {
    if (accept(node)) gFlushScratch[count++] = {byOwner ? node->owner : 0, node->due - now, node->rank, node};
  }
  std::sort(gFlushScratch, gFlushScratch + count, [](const FlushEntry& a, const FlushEntry& b) {
    if (a.owner != b.owner) return a.owner < b.owner;
    if (a.remaining != b.remaining) return a.remaining < b.remaining;
    return a.rank < b.rank;
  });
  return count;
}

// Sends and removes every pending node the test accepts, soonest due first.
template <typename Accept>
void FlushWhere(Accept accept, int32_t tick) {
  const int32_t count = GatherWhere(accept, false);
  for (int32_t i = 0; i < count; ++i) SendNoteOff(gFlushScratch[i].node, tick);
}

// Every track of the section in storage order, each with its nodes soonest
// due first, in one walk of the pending nodes.
void FlushTracksOf(Section* section) {
  if (!HasPendingTimedEvents() || section->trackCount <= 0) return;
  const auto low = TrackNoteOwner(SectionFirstTrack(section));
  NoteOwner high = low;
  Track* track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i) {
    const NoteOwner owner = TrackNoteOwner(track);
    if (owner < high) {
      // Records that do not follow each other: one track at a time.
      track = SectionFirstTrack(section);
      for (int32_t j = 0; j < section->trackCount && HasPendingTimedEvents(); ++j) {
        FlushTimedEventsOf(TrackNoteOwner(track));
        track = NextTrackRecord(track);
      }
      return;
    }
    high = owner;
    track = NextTrackRecord(track);
  }
  const int32_t count =
      GatherWhere([low, high](const TimedEventNode* node) { return node->owner >= low && node->owner <= high; },
                  true);
  const int32_t tick = gTickCount.load(std::memory_order_relaxed);
  int32_t at = 0;
  track = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount && at < count; ++i) {
    const NoteOwner owner = TrackNoteOwner(track);
    while (at < count && gFlushScratch[at].owner < owner) ++at;  // not a track's start: stays
    for (; at < count && gFlushScratch[at].owner == owner; ++at) SendNoteOff(gFlushScratch[at].node, tick);
    track = NextTrackRecord(track);
  }
}

}  // namespace

OSErr InitTimedEvents() {
  gPendingFirst = nullptr;
  gPendingCount.store(0);
  for (DueBucket& bucket : gDueBuckets) bucket = {nullptr, nullptr};
  gFreeTimedEvents = nullptr;
  for (int32_t i = kTimedEventPoolSize - 1; i >= 0; --i) ReturnNode(&gStartNodes[i]);
  gFlushScratch = gStartScratch;
  gAddedNodes.clear();
  gLargerScratch.reset();
  gPoolCapacity.store(kTimedEventPoolSize);
  gNotesNotPlayed.store(0);
  gZeroLengthCount = 0;
  for (auto& entry : gZeroLengthRing) entry = {};
  return noErr;
}

bool HasPendingTimedEvents() { return gPendingCount.load(std::memory_order_relaxed) != 0; }

int32_t PendingTimedEventCount() { return gPendingCount.load(std::memory_order_relaxed); }

int32_t TimedEventCapacity() { return gPoolCapacity.load(); }

OSErr ReserveTimedEvents(int64_t wanted) {
  const int32_t capacity = gPoolCapacity.load();
  const int32_t target = int32_t(std::min<int64_t>(wanted, kMaxTimedEvents));
  const OSErr beyond = wanted > kMaxTimedEvents ? kMsgTooManyNotesAtOnce : noErr;
  if (target <= capacity) return beyond;
  const int32_t added = target - capacity;
  std::unique_ptr<TimedEventNode[]> nodes(new (std::nothrow) TimedEventNode[size_t(added)]());
  std::unique_ptr<FlushEntry[]> scratch(new (std::nothrow) FlushEntry[size_t(target)]);
  if (nodes == nullptr || scratch == nullptr) return kErrMemFull;
  gAddedNodes.reserve(gAddedNodes.size() + 1);
  // The new nodes are chained before the lock: under it only the chain is
  // put in front of the free list and the scratch swapped. The old scratch
  // goes after.
  for (int32_t i = 0; i + 1 < added; ++i) nodes[size_t(i)].next = &nodes[size_t(i) + 1];
  const bool locked = AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, kSpinNoLimit) == 0;
  nodes[size_t(added) - 1].next = gFreeTimedEvents;
  gFreeTimedEvents = &nodes[0];
  gFlushScratch = scratch.get();
  gPoolCapacity.store(target);
  if (locked) ReleaseSpinLock(&gEngineLock);
  gAddedNodes.push_back(std::move(nodes));
  gLargerScratch.swap(scratch);
  return beyond;
}

void KeepTimedEventsHeadroom() {
  const int32_t capacity = gPoolCapacity.load();
  if (int64_t(PendingTimedEventCount()) * 4 >= int64_t(capacity) * 3) ReserveTimedEvents(int64_t(capacity) * 2);
}

int32_t TakeNotesNotPlayed() { return gNotesNotPlayed.exchange(0); }

void ReportNotesNotPlayed() {
  if (TakeNotesNotPlayed() > 0) ReportError(kMsgTooManyNotesAtOnce);
}

void QueueTimedEvent(MidiInputQueue* echo, const NoteEvent* event, MidiSendRoutine send, uint8_t port,
                     NoteOwner owner, bool takeLock) {
  if (send == nullptr) return;
  if (!HasPendingTimedEvents()) gTimedStamp.store(TbTicks());
  const bool locked = takeLock && AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, kSpinNoLimit) == 0;
  TimedEventNode* node = TakeFreeNode();
  if (node != nullptr) {
    node->pitch = event->pitch;
    node->status = event->status;
    node->releaseVelocity = event->releaseVelocity;
    node->port = port;
    node->owner = owner;
    node->send = send;
    node->echo = echo;
    uint8_t velocity = event->velocity;
    if (velocity > 127) {
      node->releaseVelocity = kReleaseAsNoteOn;
      velocity = VaryVelocity(event, velocity);
    }
    InsertNode(node, std::max<uint32_t>(event->duration, kMinNoteOffDelay), true);
    SendThreeByteMessage(send, port, event->status, event->pitch, velocity);
  }
  if (locked) ReleaseSpinLock(&gEngineLock);
  if (node != nullptr) WakeMidiClock();
}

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
  // No wake: the scheduler runs on the playing clock, which never parks, and
  // the idle clock looks for pending note-offs before it parks.
  return true;
}

void IdleTimedEventsStep() {
  const uint32_t tick = gTimedTick.load(std::memory_order_relaxed) + 1;
  gTimedTick.store(tick, std::memory_order_relaxed);
  DueBucket& bucket = BucketOf(tick);
  for (TimedEventNode* node = bucket.first; node != nullptr;) {
    TimedEventNode* next = node->next;
    if (node->due == tick) SendNoteOff(node, gTickCount.load(std::memory_order_relaxed));
    node = next;
  }
}

int32_t TimedTicksWithoutNoteOff(int32_t limit) {
  if (!HasPendingTimedEvents()) return limit;
  const uint32_t now = gTimedTick.load(std::memory_order_relaxed);
  // The buckets of the next ticks hold their note-offs among those due
  // whole turns later; a turn is far longer than any limit asked for.
  for (int32_t ahead = 1; ahead <= std::min(limit, kDueBuckets - 1); ++ahead) {
    const uint32_t tick = now + uint32_t(ahead);
    for (const TimedEventNode* node = BucketOf(tick).first; node != nullptr; node = node->next) {
      if (node->due == tick) return ahead - 1;
    }
  }
  return std::min(limit, kDueBuckets - 1);
}

void CatchUpIdleNoteTimers() {
  if (gClockSource != kClockSourceMultimediaTimer || !IsMidiClockStopped()) return;
  if (gPlaying != 0 || !HasPendingTimedEvents() || (gEngineHold.load() & kEngineHoldIdle) != 0) return;
  const uint32_t now = TbTicks();
  const int64_t elapsed = int64_t(uint32_t(now - gTimedStamp.load()));
  const int64_t steps = std::min<int64_t>((elapsed * gDocClocksPerQuarter + 15) / 30, kMaxCatchUpSteps);
  for (int64_t i = 0; i < steps; ++i) IdleTimedEventsStep();
  gTimedStamp.store(now);
}

void FlushTimedEventsOf(NoteOwner owner) {
  FlushWhere([owner](const TimedEventNode* node) { return node->owner == owner; },
             gTickCount.load(std::memory_order_relaxed));
}

void StopNoteAtTick(NoteOwner owner, uint8_t pitch, int32_t tick) {
  FlushWhere([owner, pitch](const TimedEventNode* node) { return node->owner == owner && node->pitch == pitch; },
             tick);
}

void FlushTimedEventsLocked() {
  if (AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, 100000) != 0) return;
  FlushTimedEventsOf(0);
  ReleaseSpinLock(&gEngineLock);
}

void FlushSectionNoteOffs(Section* section) {
  if (section != nullptr) FlushTracksOf(section);
}

void FlushChainNoteOffs() {
  Section* section = gPlayChainStart.load();
  for (int32_t n = 0; section != nullptr && n < kMaxFlushedChainSections; ++n) {
    FlushTracksOf(section);
    section->sectionFlags &= uint8_t(~kChainSectionLinked);
    section = ChainNext(section);
  }
}

bool QueueZeroLengthNoteOff(uint8_t status, uint8_t pitch, uint8_t port, MidiSendRoutine send) {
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

void ReleaseHangingNotes() {
  const EngineEditScope lock;
  FlushZeroLengthNoteOffs();
}

void ReleaseEchoedNote(NoteOwner ownerHigh, uint8_t pitch, int32_t tick) {
  FlushWhere(
      [ownerHigh, pitch](const TimedEventNode* node) {
        return node->echo != nullptr && node->pitch == pitch && (node->owner >> 8) == ownerHigh;
      },
      tick);
}

void ReleaseEchoedNotesOfOwner(NoteOwner key, int32_t tick, bool byteMask) {
  const NoteOwner mask = byteMask ? 0xFF00 : 0xFFFF;
  FlushWhere([key, mask](const TimedEventNode* node) { return node->echo != nullptr && (node->owner & mask) == key; },
             tick);
}

void ReleaseNotesOfSource(MidiInputQueue* queue) {
  if (queue == nullptr || AcquireSpinLock(&gEngineLock, kEngineOwnerTimer, 1000) != 0) return;
  for (;;) {
    const int32_t found = GatherWhere([queue](const TimedEventNode* n) { return n->echo == queue; }, false);
    if (found == 0) break;
    const TimedEventNode* node = gFlushScratch[0].node;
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

void AuditionNoteOnCurrentTrack(NoteEvent note) {
  int32_t port = 0;
  int32_t type = 0;
  int32_t channel = 0;
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  port = gEditors.MaybeStartPlaybackFollow(port, type);
  note.status = uint8_t(kEventKindNote | (channel & 0x0F));
  QueueTimedEvent(nullptr, &note, SendRoutineOfDeviceType(type), uint8_t(port), 0, true);
}

void AuditionNoteOnCurrentTrack() {
  NoteEvent note{};
  static_assert(sizeof(note) == sizeof(gEventTemplate));
  std::memcpy(&note, &gEventTemplate, sizeof note);
  AuditionNoteOnCurrentTrack(note);
}
