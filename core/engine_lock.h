// The MIDI engine lock: one try-lock word shared by the MIDI clock thread and
// the user-interface thread. 0 is free, otherwise the owner code of the
// holder. It is taken with an interlocked compare-exchange and released by
// storing 0; only a caller whose own acquire succeeded releases it.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t kEngineOwnerTimer = 1;  // the timer callback, timed-event queue
constexpr int32_t kEngineOwnerEdit = 2;   // edits of what the timer walks
constexpr int32_t kEngineOwnerStop = 3;   // StopMidiPlayback
// The views reading play positions (the track meters, the play cursors):
// not an edit, so the audio engine keeps collecting its instruments' MIDI
// meanwhile.
constexpr int32_t kEngineOwnerViews = 4;
constexpr int32_t kSpinNoLimit = 0;

extern std::atomic<int32_t> gEngineLock;

// One interlocked compare-exchange: true when taken. The timer's only way to
// take the lock, since it never waits.
bool TryAcquireSpinLock(std::atomic<int32_t>* lock, int32_t owner);
// 0 when taken. With a limit L, L attempts in all and -1 when they all
// failed; without one (kSpinNoLimit) it waits until the lock is free.
int32_t AcquireSpinLock(std::atomic<int32_t>* lock, int32_t owner, int32_t limit);
// Writes 0 when the word is non-zero.
void ReleaseSpinLock(std::atomic<int32_t>* lock);
// Whether the calling thread took the engine lock and holds it still: a
// reader that would take it waits on nobody then, the clock being kept out
// already.
bool EngineLockHeldHere();

// The engine lock held for an edit of what the clock walks, for as long as
// the scope lasts; the clock's try-lock skips its step meanwhile. Inside an
// edit this thread already holds it for, the scope leaves it to that edit.
class EngineEditScope {
 public:
  EngineEditScope() : taken_(!EngineLockHeldHere()) {
    if (taken_) AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
  }
  ~EngineEditScope() {
    if (taken_) ReleaseSpinLock(&gEngineLock);
  }
  EngineEditScope(const EngineEditScope&) = delete;
  EngineEditScope& operator=(const EngineEditScope&) = delete;

 private:
  bool taken_;
};
