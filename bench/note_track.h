// The track the edit commands' benchmarks walk: the current track of a
// one-track section holding n notes `spacing` clocks apart (pitch i mod
// 128, velocity i mod 127, 12 clocks long), the edit range over all of
// them and the track filters installed; the section is in 4/4 at 384
// clocks per quarter with a conductor list, as a song is.
#pragma once
#include <cstdint>

#include "bench/one_track_section.h"
#include "commands/event_walk.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

constexpr uint8_t kBenchBeatsPerBar = 4;
constexpr uint16_t kBenchClocksPerBeat = 384;

inline void PrepareNoteTrack(int32_t n, int32_t spacing) {
  UseOneTrackSection();
  if (gCurrentSection->conductorList == 0) {
    gCurrentSection->defaultBeatsPerBar = kBenchBeatsPerBar;
    gCurrentSection->defaultClocksPerBeat = kBenchClocksPerBeat;
    CreateConductorList();
  }
  if (gCurrentTrack->eventList != 0) TbHandleDispose(gCurrentTrack->eventList);
  const int32_t size = n * kLongEventSize + kEventEndRecordSize;
  gCurrentTrack->eventList = TbHandleNewZeroed(size);
  gCurrentTrack->eventBytes = size;
  auto* notes = static_cast<NoteEvent*>(TbHandleDeref(gCurrentTrack->eventList));
  for (int32_t i = 0; i < n; ++i) {
    notes[i] = NoteEvent{1 + i * spacing, 0, kEventKindNote, uint8_t(i % 128), uint8_t(i % 127), 64, 0, 0,
                         kEventLongMarker, 12};
  }
  gSelectionStartTick = 1;
  gSelectionEndTick = 1 + n * spacing;
  InstallTrackFilters();
}

// The baseline the commands are measured beside: one plain pass over the
// current track's records, touching each note.
template <class Touch>
void TouchEveryNote(Touch touch) {
  auto* at = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
  for (;;) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    if (e->time == 0) break;
    if ((e->status & 0xF0) == kEventKindNote) touch(reinterpret_cast<NoteEvent*>(e));
    at += GetEventLength(e);
  }
}
