// Songs made and freed directly, without the document code, for the tests,
// benchmarks and fuzz targets that work on sections and tracks.
#pragma once
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "core/memory_helpers.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "platform/memory.h"

// A section block with one fresh track record; null when out of memory.
inline Handle NewOneTrackSection() {
  const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  if (h == 0) return 0;
  auto* section = static_cast<Section*>(TbHandleDeref(h));
  section->trackCount = 1;
  SectionFirstTrack(section)->recordSize = kTrackRecordSize;
  return h;
}

// Every section goes the way the program frees it, with its tracks' data and
// its lists; nothing is current afterwards.
inline void DisposeEverySection() {
  for (int32_t i = SectionSlotCount() - 1; i >= 0; --i) {
    if (gSectionHandles[i] == 0) continue;
    SelectSectionByIndex(i);
    RelockCurrentSection();
    const DisposeSectionContext force = {1};
    DisposeCurrentSection(&force);
  }
  SetCurrentSection(0);
  gCurrentTrack = &gDummyTrack;
}

// After the sections go, a new document's one section with its conductor
// and marker lists, its track current.
inline void FreshDocumentSection() {
  DisposeEverySection();
  NewDocumentSections();
  SelectSectionByIndex(0);
  RelockCurrentSection();
  CreateConductorList();
  CreateMarkerList();
  SetCurrentTrackIndex(0);
}

// A one-section song at 384 clocks per quarter, 30 frames per second, 4/4 at
// 120.0 BPM, with a fresh conductor list and one empty track, made directly
// without the document code; current afterwards, 0 when out of memory or
// without a conductor list.
inline Handle MakeTempoSong() {
  gDocClocksPerQuarter = 384;
  gSmpteFormat = 3;
  gTempoScale = kTempoScaleUnity;
  gTimecodeOffset = 0;
  gConductorMarkByte = 0;
  gConductorState = ConductorState{};
  gConductorState.tempo = 1200;
  InitTimeBase();
  const Handle section = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  if (section == 0) return 0;
  TbHandleLock(section);
  SetCurrentSection(section);
  gCurrentSection->defaultTempo = 1200;
  gCurrentSection->sectionLength = 1;
  gCurrentSection->trackCount = 1;
  Track* track = SectionFirstTrack(gCurrentSection);
  track->recordSize = kTrackRecordSize;
  track->pitchBend = 8192;
  SetCurrentTrackIndex(0);
  return CreateConductorList() == noErr ? section : 0;
}

// The song and its lists go; nothing is current afterwards.
inline void FreeTempoSong(Handle section) {
  if (gCurrentSection != nullptr) {
    DisposeHandleAndClear(&gCurrentSection->conductorList);
    DisposeHandleAndClear(&gCurrentSection->markerList);
    Track* track = SectionFirstTrack(gCurrentSection);
    DisposeHandleAndClear(&track->eventList);
    DisposeHandleAndClear(&track->loopRecord);
  }
  SetCurrentSection(0);
  TbHandleDispose(section);
}
