// Locking and unlocking the song's blocks around playback and writing.
#include "docs/song_handle_locks.h"

#include <cstring>

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "platform/memory.h"

namespace {

void LockTrack(void*) { PrepareTrackForPlay(); }

// Locks the current track first, then walks its subsection references and locks every track found
// under each one. UnlockTrackAndSubsections follows the same path, so the two must keep visiting
// the same tracks.
void LockTrackAndSubsections(void*) {
  LockTrack(nullptr);
  ForEachSubsectionRef([](void*) { ForEachTrack(LockTrack, nullptr); }, nullptr);
}

void UnlockTrack(void* restore) {
  Track* t = gCurrentTrack;
  // The raw play pointers are cleared before the blocks are unlocked, because an unlocked block
  // may move and leave them pointing at old memory.
  StoreRunTimePointer(t->playPointer, nullptr);
  StoreRunTimePointer(t->playPointer2, nullptr);
  t->stateFlags &= uint8_t(~kTrackStateLoopPlays);
  if (t->eventList != 0) TbHandleUnlock(t->eventList);
  if (t->loopRecord != 0) {
    TbHandleUnlock(t->loopRecord);
    const LoopRecordView loops = ViewLoopRecord(t->loopRecord);
    if (*static_cast<bool*>(restore) && loops.header != nullptr) {
      // The end tick is moved rather than copied: the loop record's slot is zeroed once the track
      // has the value.
      t->endTick = loops.header->trackEnd;
      loops.header->trackEnd = 0;
    }
  }
  if (t->drumSet != 0) TbHandleUnlock(t->drumSet);
}

void UnlockTrackAndSubsections(void* restore) {
  UnlockTrack(restore);
  ForEachSubsectionRef([](void* r) { ForEachTrack(UnlockTrack, r); }, restore);
}

}  // namespace

void LockSongHandles() {
  if (gCurrentSection == nullptr) return;
  gWalkAbort = 0;
  ForEachTrack(LockTrackAndSubsections, nullptr);
  if (gCurrentSection->conductorList != 0) TbHandleLock(gCurrentSection->conductorList);
}

void UnlockSongHandles(bool restoreEndTicks) {
  if (gCurrentSection == nullptr) return;
  // The walk runs with the flag cleared, and the caller's value is put back afterwards, so an
  // abort noted before unlocking is still visible.
  const uint8_t walkAbort = gWalkAbort;
  gWalkAbort = 0;
  ForEachTrack(UnlockTrackAndSubsections, &restoreEndTicks);
  if (gCurrentSection->conductorList != 0) TbHandleUnlock(gCurrentSection->conductorList);
  gWalkAbort = walkAbort;
}
