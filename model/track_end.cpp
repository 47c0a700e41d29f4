// Track ends and the section length that follows from them.
#include "model/track_end.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "core/engine_lock.h"
#include "core/packed_words.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/markers.h"
#include "model/midi_hooks.h"
#include "model/resolution.h"
#include "model/tempo_map.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"

namespace {

// Finds and moves track ends, and derives the section's last bar and length from them. Reads and
// writes go through ActiveLoopRecord, which decides whether the loop record's end or the track's
// own applies. SetTrackEndRoundedToBar stores a new end and then calls UpdateSectionEndBar, which
// passes the length to the play engine and refreshes the time ruler. The clock shares the flag
// bytes, so edits that depend on them hold the engine lock.
constexpr int32_t kLastDrawnBar = 9999;

Track* OrCurrent(const Track* track) {
  return const_cast<Track*>(track != nullptr ? track : gCurrentTrack);
}

// Null means that the track's own endTick applies. The track must not be null here, unlike in
// IsTrackLoopActive.
LoopRecordHeader* ActiveLoopRecord(const Track* track) {
  if (!IsTrackLoopActive(track) || track->loopRecord == 0) return nullptr;
  return ViewLoopRecord(track->loopRecord).header;
}

}  // namespace

bool IsTrackLoopActive(const Track* track) {
  const Track* t = OrCurrent(track);
  // The clock marks its repeat passes in the same byte (atomically).
  return gPlaying != 0 && (__atomic_load_n(&t->stateFlags, __ATOMIC_RELAXED) & kTrackStateLoopPlays) != 0;
}

// The answer can change when playback starts or stops, so it should not be kept across that.
int32_t TrackEndTickOf(const Track* track) {
  LoopRecordHeader* record = ActiveLoopRecord(track);
  return record != nullptr ? record->trackEnd : track->endTick;
}

int32_t GetTrackEndTick() { return TrackEndTickOf(gCurrentTrack); }

// The lock spans the flag test, the choice of record and the store. This stores the end only; the
// section's length follows through UpdateSectionEndBar.
void SetTrackEndTick(int32_t tick) {
  Track* track = gCurrentTrack;
  // The flags' byte holds the clock's play bits too: read under the lock.
  EngineEditScope clockKeptOut;
  // A locked end is left alone without notice, so callers that must move it call UnlockTrackEnd
  // first.
  if (track->trackFlags & kTrackFlagEndLocked) return;
  LoopRecordHeader* record = ActiveLoopRecord(track);
  if (record != nullptr) {
    record->trackEnd = tick;
  } else {
    track->endTick = tick;
  }
}

void SetTrackEndRoundedToBar(int32_t tick, bool redraw) {
  // Limited so that t + 1 below cannot overflow.
  int32_t t = std::min(tick, kLastTick);
  // With bars of 3840 clocks starting at 1, 3841 and 7681, tick 3840 gives the end 3841 and tick
  // 3841 gives 7681.
  int32_t end = BarToTicks(TicksToBarCeil(t + 1));
  // A negative end marks a bar beyond the tick range. The tests on clocksPerBar make each step
  // move back and keep t above 0.
  while (end < 0 && gConductorState.clocksPerBar > 0 && t > gConductorState.clocksPerBar) {
    t -= gConductorState.clocksPerBar;
    end = BarToTicks(TicksToBarCeil(t + 1));
  }
  if (end < 0 || end == GetTrackEndTick()) return;
  SetTrackEndTick(end);
  // Comes after the store, since it reads the tracks' ends again.
  UpdateSectionEndBar();
  if (redraw) gEditors.RedrawTrackViews(true);
}

// Takes the largest end among audio, events and the last loop. With quiet set the track views are
// not redrawn, but the tracks window is still invalidated.
void RecalcTrackEnd(bool quiet) {
  Track* track = gCurrentTrack;
  int32_t oldEnd = GetTrackEndTick();
  int32_t candidate = 0;
  if (track->audioData != 0) {
    int64_t samples = 0;
    // The 1 taken off is added back by the rounding, so a region ending at 3841, a bar start,
    // keeps that end and gains no empty bar.
    candidate = std::max(gAudioFilesHooks.LastAudioRegionEnd(track->audioData, &samples) - 1, 0);
  }
  if (track->eventList != 0) candidate = GetEventsEndTick(track->eventList, candidate);
  if ((track->playFlags & kTrackLoops) && track->loopRecord != 0 &&
      (track->trackFlags & kTrackFlagEndLocked) == 0) {
    LoopRecordView view = ViewLoopRecord(track->loopRecord);
    // The last entry stands for the whole loop list.
    if (view.count > 0) candidate = std::max(candidate, view.entries[view.count - 1].spanEnd - 1);
  }
  if (candidate > 0) {
    SetTrackEndRoundedToBar(candidate, !quiet);
  } else {
    SetTrackEndTick(0);
  }
  RefreshAfterTrackEnd(oldEnd);
}

void UnlockTrackEnd() {
  EngineEditScope clockKeptOut;
  // This reads, changes and writes back the whole byte; without the lock a bit set by the clock in
  // between could be lost.
  gCurrentTrack->trackFlags &= uint8_t(~kTrackFlagEndLocked);
}

void ShrinkTrackEndIfPast(int32_t tick) {
  if (tick < GetTrackEndTick()) return;
  UnlockTrackEnd();
  RecalcTrackEnd(false);
}

// The end is unlocked first, or SetTrackEndTick would ignore the new one.
void ExtendTrackEnd(int32_t tick) {
  if (tick <= GetTrackEndTick()) return;
  UnlockTrackEnd();
  SetTrackEndRoundedToBar(tick, true);
}

void RefreshAfterTrackEnd(int32_t /*oldEnd*/) {
  // The end cell is part of the tracks window; redrawing the window covers
  // both the changed and the unchanged end.
  gWindows.InvalidateTracksWindow();
}

void FormatTrackEndCell(int32_t endTick, uint8_t* text) {
  // Bars count from 0 inside and from 1 in the cell.
  int32_t bar = TicksToBarFloor(endTick) + 1;
  char digits[16];
  int length = bar > kLastDrawnBar ? std::snprintf(digits, sizeof digits, "***")
                                   : std::snprintf(digits, sizeof digits, "%d", bar);
  // The text is a length byte followed by the characters, with no closing zero: bar 12 is stored
  // as 2, '1', '2'. A four-digit bar takes 5 bytes.
  text[0] = uint8_t(length);
  std::copy(digits, digits + length, text + 1);
}

namespace {

constexpr int32_t kNoEndSubframes = 0x7FFFFFFF;

struct LastEnd {
  int32_t tick;
};

int32_t TakeTrackEnd(void* data, Track* track) {
  auto* last = static_cast<LastEnd*>(data);
  last->tick = std::max(last->tick, TrackEndTickOf(track));
  return 0;
}

}  // namespace

int32_t ComputeSectionLastBar(int32_t highestTick) {
  LastEnd last{highestTick};
  int32_t markers = GetMarkerCount();
  if (markers > 0) {
    // The 1 added makes a marker on a bar start count the bar it opens: with 3840-clock bars, a
    // marker at 3841 needs 2 bars.
    int32_t lastMarker = GetMarker(markers - 1)->time;
    if (lastMarker < kMarkerEndTime) last.tick = std::max(last.tick, lastMarker + 1);
  }
  {
    // The clock writes the tracks' state bits the ends are read by.
    EngineEditScope clockKeptOut;
    ForEachTrackRecord(TakeTrackEnd, &last, false);
  }
  return std::max(TicksToBarCeil(last.tick), 1);
}

int32_t SectionLastBar(const Section* section) {
  // Joins the two 16-bit halves that UpdateSectionEndBar stores.
  return int32_t(uint32_t(section->lastBarHigh) << 16 | section->lastBarLow);
}

int32_t GetLatestTrackEnd(bool* loops) {
  *loops = false;
  if (gCurrentSection == nullptr) return 0;
  int32_t latest = 0;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if ((t->playFlags & kTrackNeverAudible) != 0) continue;
    if (t->eventList == 0 && t->audioData == 0) continue;
    const int32_t end = TrackEndTickOf(t);
    const bool thisLoops = (t->playFlags & kTrackLoops) != 0 && t->loopRecord == 0;
    // A later end replaces the loop answer, while an equal one adds to it: a looping track ending
    // at 3841 no longer counts once another ends at 7681.
    if (end > latest) {
      latest = end;
      *loops = thisLoops;
    } else if (end == latest) {
      *loops = *loops || thisLoops;
    }
  }
  return latest;
}

bool LongestTrackLoops() {
  bool loops = false;
  GetLatestTrackEnd(&loops);
  return loops;
}

void StoreSectionLength(int32_t endTick) {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  // The audio thread reads the length through the tempo map as it plays.
  StorePackedWord(s, offsetof(Section, sectionLength), endTick);
  // LongestTrackLoops reads the ends as they are now, so they must be settled before this call.
  s->lengthSubframes = LongestTrackLoops() ? kNoEndSubframes : TicksToSubframes(endTick);
}

void UpdateSectionEndBar() {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  int32_t lastBar = ComputeSectionLastBar(section->highestTick);
  int32_t length = BarToTicks(lastBar);
  while (length < 0 && lastBar > 1) length = BarToTicks(--lastBar);  // a bar beyond the tick range
  // Stored after the loop above, so the bar matches the length even when it was brought back.
  section->lastBarLow = uint16_t(lastBar & 0xFFFF);
  section->lastBarHigh = uint16_t(uint32_t(lastBar) >> 16);
  gPlayEngine.SetSectionLength(length);
  // Last, because the ruler reads the section's last bar and length.
  UpdateTimeRuler();
}
