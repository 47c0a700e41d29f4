// Editing while the song plays. The clock thread walks a playing track's
// event list through a raw pointer; an edit may grow (and so move) the list
// or shift the events under that pointer. The bracket therefore marks the
// track as under edit under the engine lock, so that the clock only counts
// its ticks, and at its end re-points the track into the list's current
// block, again under the lock. The events that fell due while the bracket
// was open are sent at the next tick: the new position is the first event
// after the last tick the clock had played for the track when the bracket
// opened, so no event is lost and none is sent twice.
#include "midi/playback/edit_while_playing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/track_wakes.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/conductor_event.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_names.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/text.h"

std::atomic<uint32_t> gEditLockGiveUps{0};

namespace {

constexpr int32_t kEditLockSpins = 100000;
constexpr uint32_t kRenderDoneWaitMs = 1000;
constexpr int32_t kSubsectionRefNone = 64;
constexpr uint16_t kSectionNumberPlayedCopy = 0xFFFF;
constexpr int16_t kMiscSubWord = 30;   // "Sub " (entry 31)
constexpr int16_t kMiscSectWord = 31;  // "Sect " (entry 32)

// What a bracket remembers of a playing track when it opens: the first tick
// whose events the clock had not sent yet, the track's play tick, and the
// number of song ticks, cycle jumps and subsection starts played so far. A
// bracket covers the current track and, for a linked copy, the tracks of the
// played section at the same index: a handful at most.
struct OpenEdit {
  const Track* track;
  int32_t nextTick;
  int32_t playTick;
  int32_t ticksPlayed;
  int32_t cyclePasses;
  int32_t subsectionStarts;
};
constexpr int32_t kOpenEditSlots = 16;
OpenEdit gOpenEdits[kOpenEditSlots];

void RememberOpenEdit(const OpenEdit& edit) {
  OpenEdit* free = nullptr;
  for (OpenEdit& e : gOpenEdits) {
    if (e.track == edit.track) {
      e = edit;
      return;
    }
    if (e.track == nullptr && free == nullptr) free = &e;
  }
  if (free != nullptr) *free = edit;
}

// The open edit of the track (forgotten); its track is null when none.
OpenEdit TakeOpenEdit(const Track* track) {
  for (OpenEdit& e : gOpenEdits) {
    if (e.track == track) {
      const OpenEdit found = e;
      e.track = nullptr;
      return found;
    }
  }
  return {nullptr, 0, 0, 0, 0, 0};
}

// Song ticks the clock has run since play began: none during the count-in;
// its end runs the start tick itself.
int32_t SongTicksPlayed() {
  if (gMidiTimer.tickHandler.load() == CountInTickHandler) return 0;
  return gTickCount.load() - gPlayStartTick + 1;
}

// The last tick whose events the clock has sent for a track: its play tick,
// or with a playback quantum the middle of the cell that tick lies in.
int32_t LastSentTick(const Track* track) {
  const int32_t tick = track->playStartTick;
  const int32_t q = TrackPlaybackQuantum(track);
  if (q <= 0 || tick < 1) return tick;
  const int32_t lookup = ((tick - 1) / q) * q + q / 2;
  return lookup > tick ? lookup : tick;
}

// The first tick whose events the clock has not sent: the tick after the
// last one it looked up, or earlier when its position still names an event
// that a catch-up left due and no tick has sent yet. Not the position's time
// alone: that may lie far ahead, and an event the edit inserts between the
// two would be passed over.
int32_t NextUnsentTick(Track* track, uint8_t (&slot)[8]) {
  const int32_t afterLastSent = LastSentTick(track) + 1;
  const auto* position = static_cast<const TrackEvent*>(LoadRunTimePointer(slot));
  const EventBlock block = EventBlockOf(track->eventList);
  const auto* at = reinterpret_cast<const uint8_t*>(position);
  if (position != nullptr && block.start != nullptr && at >= block.start && at < block.end &&
      EventHeadInBlock(position, block.end) && position->time != 0 && position->time < afterLastSent) {
    return position->time;
  }
  return afterLastSent;
}

uint8_t (&PlayListSlot(Track* track))[8] {
  return track->kind == kTrackKindRoutedAudio ? track->playPointer2 : track->playPointer;
}

bool IsLinkedCopy(const Section* s) { return s != nullptr && (s->sectionFlags & kSectionIsSubsection) != 0; }

bool SubsectionRefCurrent() { return gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kSubsectionRefNone; }

// Under the engine lock: the track counts ticks only and its re-seek is
// cancelled, so the clock leaves its event list alone.
void MarkEditing(Track* track) {
  track->trackFlags = uint8_t((track->trackFlags | kTrackEditing) & ~kTrackEditReseek);
}

void ApplyAtIndex(void (*callback)(void*), void* data, int32_t index) {
  if (index < gCurrentSection->trackCount) {
    SetCurrentTrackIndex(index);
    callback(data);
  }
}

struct CopyWalk {
  void (*callback)(void*);
  void* data;
  int32_t index;
};

void ApplyToSubsectionTrack(void* walk) {
  auto* w = static_cast<CopyWalk*>(walk);
  ApplyAtIndex(w->callback, w->data, w->index);
}

// The tracks whose node a bracket's begin put into an edit, with how many
// times (a subsection's track is visited once per reference): whichever
// end closes the bracket lets the node go as often, or the track would
// play silence once its node had played what it had read ahead. A node
// the table has no room to remember is not put into an edit at all.
struct OpenAudioEdit {
  const Track* track;
  int32_t count;
};
constexpr int32_t kAudioEditSlots = 16;
OpenAudioEdit gOpenAudioEdits[kAudioEditSlots];

bool RememberAudioEdit(const Track* track) {
  OpenAudioEdit* free = nullptr;
  for (OpenAudioEdit& slot : gOpenAudioEdits) {
    if (slot.track == track) {
      ++slot.count;
      return true;
    }
    if (slot.track == nullptr && free == nullptr) free = &slot;
  }
  if (free == nullptr) return false;
  *free = {track, 1};
  return true;
}

bool TakeAudioEdit(const Track* track) {
  for (OpenAudioEdit& slot : gOpenAudioEdits) {
    if (slot.track == track) {
      if (--slot.count == 0) slot.track = nullptr;
      return true;
    }
  }
  return false;
}

void LockWithAudioNotice(void*) {
  if (gCurrentTrack->audioData != 0 && gCurrentTrack->kind != 0 && RememberAudioEdit(gCurrentTrack)) {
    gAudioEngine.LiveTrackEdit(kAudioEditStopTrack, 0);
  }
  LockCurrentTrackForEdit();
}

void ResyncWithAudioNotice(void* data) {
  TakeAudioEdit(gCurrentTrack);
  if (gCurrentTrack->audioData != 0) {
    gAudioEngine.LiveTrackEdit(kAudioEditTrackChanged, data ? *static_cast<uint8_t*>(data) : 0);
  }
  ResyncTrackPlayPointer(data);
}

// The end of a bracket around an edit of the track's events alone: a node
// its begin put into an edit plays on, its table unchanged.
void ResyncClosingAudioEdit(void*) {
  if (TakeAudioEdit(gCurrentTrack)) gAudioEngine.LiveTrackEdit(kAudioEditTrackChanged, 0);
  ResyncTrackPlayPointer(nullptr);
}

// True when this call took the engine lock, which the caller then releases.
// Inside an edit this thread already holds the lock for, the clock is kept
// out already: false at once, nothing stopped (spinning on its own lock, it
// would give up and then wait for itself forever). Otherwise a false result
// means the clock kept the lock far too long: MIDI playback is stopped, and
// the step that held the lock is waited out before the edit goes on, since
// that step may still be walking the very list the edit is about to move.
bool TakeEditLock() {
  if (EngineLockHeldHere()) return false;
  if (AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kEditLockSpins) == 0) return true;
  gEditLockGiveUps.fetch_add(1);
  ResetTransportState();
  AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
  ReleaseSpinLock(&gEngineLock);
  return false;
}

// The section flags byte holds run-time bits that the clock writes while it
// plays: it is read under the lock then.
bool CurrentSectionIsLinkedCopy() {
  if (gCurrentSection == nullptr) return false;
  const bool locked = gPlaying != 0 && TakeEditLock();
  const bool linked = IsLinkedCopy(gCurrentSection);
  if (locked) ReleaseSpinLock(&gEngineLock);
  return linked;
}

// The section byte the clock also writes (its run-time bits) changes under
// the lock while playing.
void MarkSectionForRelink() {
  if (gCurrentSection == nullptr) return;
  const bool locked = gPlaying != 0 && TakeEditLock();
  if (IsLinkedCopy(gCurrentSection) && !SubsectionRefCurrent()) {
    gCurrentSection->sectionFlags |= kSectionEditedWhilePlaying;
  } else {
    gCurrentSection->sectionFlags &= uint8_t(~kSectionEditedWhilePlaying);
  }
  if (locked) ReleaseSpinLock(&gEngineLock);
}

}  // namespace

void BeginConductorEdit() { AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit); }

void EndConductorEdit(int32_t reseekTick) {
  Section* first = gPlayChainStart.load();
  if (gPlaying != 0 && first != nullptr && first == gCurrentSection) {
    SetChainConductorPosition(first, nullptr);
    gConductorReseekTick.store(reseekTick);
    first->sectionFlags |= kChainSectionReseekConductor;
  }
  ReleaseSpinLock(&gEngineLock);
  CutClockSleep();
}

void StopPlaybackForEdit(int32_t force) {
  const Rect scratch = gScratchRect;
  const bool audioActive = gAudioEngine.AudioEngineMode() >= 0;
  if (audioActive && (force != 0 || gAudioEngine.AudioEngineMode() == kEngineStatePaused))
    StopAudioEngineAndReport(false);
  const bool playing = gPlaying != 0;
  PositionRecord saved[2] = {gSongPosition, gSongPositionCopy};
  if (playing || (force != 0 && gAudioEngine.AudioEngineMode() == kEngineStatePaused)) {
    const uint32_t before = gTransportRequest.fetch_or(kTransportFromParent);
    PushCurrentSection();
    if (gPlaySectionHandle != 0) {
      SetCurrentSection(gPlaySectionHandle);
      RefreshCurrentTrack();
    }
    RunPlayProcedures();
    PopCurrentSection();
    RefreshCurrentTrack();
    // The word as it was: the bits the unwinding cleared come back, a stop
    // that another thread set meanwhile stays.
    const uint32_t now = gTransportRequest.load();
    const uint32_t restore = before & ~now;
    if (restore != 0) gTransportRequest.fetch_or(restore);
    if ((before & kTransportFromParent) == 0) gTransportRequest.fetch_and(~kTransportFromParent);
    gTransportState = 0;
  }
  MakeLinkedOriginalCurrent();
  MarkSectionEdited();
  if (!playing) {
    gSongPosition = saved[0];
    gSongPositionCopy = saved[1];
  }
  gScratchRect = scratch;
}

void LockCurrentTrackForEdit() {
  Track* track = gCurrentTrack;
  if (gPlaying == 0) {
    track->trackFlags &= uint8_t(~(kTrackEditing | kTrackEditPlaying));
    return;
  }
  const bool locked = TakeEditLock();
  MarkEditing(track);
  if (locked || EngineLockHeldHere()) {
    RememberOpenEdit({track, NextUnsentTick(track, PlayListSlot(track)), track->playStartTick, SongTicksPlayed(),
                      gCyclePassCount.load(), gSubsectionStarts.load()});
  } else {
    TakeOpenEdit(track);
  }
  if (track->kind == kTrackKindRoutedAudio && LoadRunTimePointer(track->playPointer2) == nullptr) {
    track->trackFlags |= kTrackEditNoPlayList;
  }
  // The clock passes over a track without a play position (it neither reads
  // its list nor counts its ticks), and the list, which playback keeps
  // locked, may grow and move while it is edited.
  StoreRunTimePointer(PlayListSlot(track), nullptr);
  if (track->eventList != 0) TbHandleUnlock(track->eventList);
  if (locked) ReleaseSpinLock(&gEngineLock);
  // A clock sleeping through the ticks it found empty sees the track under
  // edit at once.
  CutClockSleep();
  if (IsTrackAudioCapable() && gAudioEngine.AudioEngineBusyIndex() >= 0) {
    if (gAudioEngine.AudioEngineMulticore()) {
      gAudioEngine.WaitForRenderDone(kRenderDoneWaitMs);
    } else {
      // Bounded as the cores' wait is: a plug-in that never returns from
      // its block must not freeze the user interface with it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRenderDoneWaitMs);
      while (gAudioEngine.AudioEngineBusyIndex() >= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void ResyncTrackPlayPointer(void*) {
  Track* track = gCurrentTrack;
  const OpenEdit edit = TakeOpenEdit(track);
  // Only this thread changes the list, so the first event not sent is
  // sought before the lock: the clock then waits for a few stores, not for a
  // walk of a long list.
  TrackEvent* next = nullptr;
  if (edit.track != nullptr && track->eventList != 0) {
    const EventBlock block = EventBlockOf(track->eventList);
    if (block.start != nullptr) {
      next = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, edit.nextTick);
    }
  }
  const bool locked = gPlaying != 0 && TakeEditLock();
  if (!IsTrackLoopActive(track)) {
    if (track->eventList != 0 && gPlaying == 0) TbHandleUnlock(track->eventList);
    track->trackFlags &= uint8_t(~(kTrackEditing | kTrackEditPlaying));
  } else if (IsTrackEventListEmpty()) {
    if (track->eventList != 0) TbHandleLock(track->eventList);
    StoreRunTimePointer(track->playPointer, nullptr);
    track->trackFlags &= uint8_t(~(kTrackEditing | kTrackEditPlaying | kTrackEditReseek));
  } else if (edit.track != nullptr && (track->playFlags & kTrackLoops) == 0 && track->loopRecord == 0 &&
             edit.cyclePasses == gCyclePassCount.load() &&
             // A start places the tracks of a subsection, never those of the
             // section that plays.
             (edit.subsectionStarts == gSubsectionStarts.load() || gCurrentSectionHandle == gPlaySectionHandle)) {
    // The track catches up: its play tick moves on by the song ticks played
    // meanwhile, and it continues with the first event it had not sent, so
    // what fell due during the edit goes out at the next tick. A later cycle
    // jump finds its place from its play tick (the loop snapshot's position
    // lies in the list as it was).
    TbHandleLock(track->eventList);
    const int64_t played = int64_t(edit.playTick) + (SongTicksPlayed() - edit.ticksPlayed);
    track->playStartTick = int32_t(std::min<int64_t>(played, kLastTick));
    StoreRunTimePointer(PlayListSlot(track), next);
    track->trackFlags = uint8_t((track->trackFlags | kPlayReseekFromPlayTick) & ~(kTrackEditing | kTrackEditReseek));
  } else {
    // A looping track may have wrapped while it was edited, and a
    // subsection's track may have been placed anew by its start: the clock
    // finds its place again from the song tick.
    TbHandleLock(track->eventList);
    track->playStartTick = 0;
    track->trackFlags = uint8_t((track->trackFlags | kTrackEditReseek | kPlayReseekFromPlayTick) & ~kTrackEditing);
  }
  // The list may hold other events where the track's position points.
  ForgetTrackWakes();
  if (locked) ReleaseSpinLock(&gEngineLock);
  // The edit may have put an event before the tick the clock sleeps to.
  CutClockSleep();
}

void ApplyToPlayedSectionCopy(void (*callback)(void* data), void* data) {
  callback(data);
  if (gPlaying == 0 || gPlaySectionHandle == 0 || !CurrentSectionIsLinkedCopy()) return;
  const int32_t index = GetCurrentTrackIndex();
  PushCurrentSection();
  SetCurrentSection(gPlaySectionHandle);
  RefreshCurrentTrack();
  if (gCurrentSection != nullptr) {
    const uint16_t number = gCurrentSection->sectionNumber;
    gCurrentSection->sectionNumber = kSectionNumberPlayedCopy;
    ApplyAtIndex(callback, data, index);
    CopyWalk walk = {callback, data, index};
    gWalkAbort = 0;
    ForEachSubsectionRef(ApplyToSubsectionTrack, &walk);
    if (gCurrentSection != nullptr) gCurrentSection->sectionNumber = number;
  }
  PopCurrentSection();
  RefreshCurrentTrack();
}

void BeginTrackEdit() { ApplyToPlayedSectionCopy(LockWithAudioNotice, nullptr); }

void EndTrackEdit() {
  MarkSectionForRelink();
  ApplyToPlayedSectionCopy(ResyncClosingAudioEdit, nullptr);
}

void EndTrackEditWithAudio(void* data) {
  MarkSectionForRelink();
  ApplyToPlayedSectionCopy(ResyncWithAudioNotice, data);
}

OSErr EditTrackAudioWhilePlaying(OSErr (*edit)(void* data), void* data) {
  if (gPlaying == 0) return edit(data);
  BeginTrackEdit();
  const OSErr status = edit(data);
  // The engine's node re-reads the edited table (phase 2 of the audio
  // notice), from the place the song has reached.
  uint8_t phase = 2;
  EndTrackEditWithAudio(&phase);
  return status;
}

void CutCurrentEventToTemplate() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || gCurrentEvent == nullptr) return;
  const auto* p = reinterpret_cast<const uint8_t*>(gCurrentEvent);
  if (p < block.start || p + kLongEventSize > block.end) return;
  std::memcpy(&gEventTemplate, p, kLongEventSize);
  DeleteCurrentEvent();
}

void TakeCurrentEvent(uint8_t* buffer, int32_t length) {
  if (gCurrentEvent == nullptr || length <= 0 || length > kLongEventSize) return;
  ApplyToPlayedSectionCopy([](void*) { LockCurrentTrackForEdit(); }, nullptr);
  const int32_t time = gCurrentEvent->time;
  CutCurrentEventToTemplate();
  if (gCurrentTrack->eventList != 0) {
    const int32_t size = TbHandleSize(gCurrentTrack->eventList);
    if (size - length >= kEventEndRecordSize) TbHandleResize(gCurrentTrack->eventList, size - length);
  }
  gEditors.MarkEditorSlotsDirty();
  std::memcpy(buffer, &gEventTemplate, size_t(length));
  SetRangeTicks(time, time);
  EndTrackEdit();
}

bool TakeMatchingEvent(uint8_t* event) {
  auto* wanted = reinterpret_cast<TrackEvent*>(event);
  event[11] = 1;
  SetRangeTicks(wanted->time, wanted->time);
  if (wanted->time == 0) return false;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return false;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, gSelectionStartTick);
  while (e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) return false;
    wanted->flags = e->flags;
    if (length <= kLongEventSize && std::memcmp(e, event, size_t(length)) == 0) {
      const bool note = (e->status & 0xF0) < kEventKindPolyPressure;
      const int32_t end = note ? e->time + reinterpret_cast<const NoteEvent*>(e)->duration : 0;
      gCurrentEvent = e;
      TakeCurrentEvent(event, length);
      return note ? end >= GetTrackEndTick() : true;
    }
    e = EventAfter(e, length);
  }
  return false;
}

void SetTrackWindowTitle() {
  Str255 title;
  title[0] = 0;
  const bool sub = SubsectionRefCurrent();
  AppendIndexedString(kMiscStringList, sub ? kMiscSubWord : kMiscSectWord, title);
  Str255 number;
  TbNumberToString((sub ? gCurrentSubsectionRef : gCurrentSectionIndex) + 1, number);
  AppendPString(title, number);
  static const uint8_t kColon[] = {1, ':'};
  AppendPString(title, kColon);
  static const uint8_t kNoName[] = {0};
  AppendPString(title, NameOrDefault(gCurrentSection != nullptr ? gCurrentSection->name : kNoName));
  gWindows.SetTracksWindowTitle(title);
}

void ClampInputRoutesToOutputs(uint8_t) {
  // The input records carry no output index of their own in this build:
  // nothing can point past the main outputs. The transport shows the inputs.
  gWindows.UpdateTransportStatus();
}

void ReloadKeyAtPlayPosition() {
  if (gClockSource != kClockSourceMultimediaTimer) return;
  if (gMidiTimer.mode.load() <= kClockModeIdle) return;
  // The key edited must be the key of the section that plays.
  if (gCurrentSectionHandle != gPlaySectionHandle) return;
  ConductorState state = gConductorState;
  gKeySignature.store(int16_t(GetKeyAt(gConductorTick.load() + 1, &state)));
}

void ApplyTempoAtPlayPosition() {
  if (gPlaying == 0 || gCurrentSectionHandle != gPlaySectionHandle) return;
  // Under an external clock the tempo is the clock's, not the song's.
  const bool ownTempo = (gSyncFlags.load() & kSyncFlagClockFromSong) != 0 || gExternalSync.load() == 0;
  if (!ownTempo) return;
  const ConductorState saved = gConductorState;
  GetCurrentConductorStateAt(gConductorTick.load() + 1);
  const int32_t tempo = gConductorState.tempo;
  gConductorState = saved;
  SetEngineTempo(tempo);
}
