// Songs made and freed directly, without the document code, for the tests,
// benchmarks and fuzz targets that work on sections and tracks.
#pragma once
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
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
