// Song-wide resolution conversion. Ticks go through RescaleTick, lengths
// through MulDivRounded, so a bar start stays a bar start; the tracks' events
// go through the edit commands' time scaling, which truncates.
#include "model/resolution_convert.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "core/memory_helpers.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/locators.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_scaling.h"
#include "model/track_generator_block.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kLocatorCount = 8;
constexpr int32_t kSubsectionRefLimit = 64;

uint16_t ScaleWord(int32_t value, int32_t to, int32_t from) {
  return uint16_t(std::clamp(MulDivRounded(value, to, from), 0, int32_t(UINT16_MAX)));
}

void RescaleConductorList(Section* section, int32_t from, int32_t to) {
  for (ConductorEvent* e = GetConductorList(section); e->type != kConductorEnd; ++e) {
    if (e->type == kConductorTimeSignature) {
      e->value = ScaleWord(e->value, to, from);
      e->clocksPerBar = ScaleWord(e->clocksPerBar, to, from);
    }
    e->time = RescaleTick(e->time, from, to);
  }
  NoteConductorListChanged();
}

int32_t RescaleGeneratorRange(void* data, Track* track) {
  const auto* resolutions = static_cast<const int32_t*>(data);
  // The track's settings keep a stored generation range as two ticks.
  for (int32_t offset : {kGeneratorRangeStartAt, kGeneratorRangeEndAt}) {
    int32_t tick = 0;
    if (TrackGeneratorLong(track->generatorSettings, offset, &tick) && tick != 0) {
      StoreTrackGeneratorLong(track->generatorSettings, offset, RescaleTick(tick, resolutions[0], resolutions[1]));
    }
  }
  return 0;
}

// Marker ticks follow the resolution like every other tick of the section;
// a marker locked to its real time gets its tick from it again afterwards.
int32_t RescaleMarker(void* data, Marker* marker) {
  const auto* resolutions = static_cast<const int32_t*>(data);
  if (marker->time != 0 && marker->time != kMarkerEndTime) {
    marker->time = RescaleTick(marker->time, resolutions[0], resolutions[1]);
  }
  if (marker->kind != kMarkerKindShort && marker->length != 0) {
    marker->length = ScaleWord(marker->length, resolutions[1], resolutions[0]);
  }
  return 0;
}

// A tick remembered across the conversion: 0 (not set) stays 0, any other
// tick is rescaled and kept at least 1.
void RescaleSetTick(int32_t* tick, int32_t from, int32_t to) {
  if (*tick != 0) *tick = std::max(RescaleTick(*tick, from, to), 1);
}

struct RememberedSelection {
  int32_t start;
  int32_t end;
};

RememberedSelection RememberSelection() { return {gSelectionStartTick, gSelectionEndTick}; }

void RestoreSelectionRescaled(RememberedSelection selection, int32_t from, int32_t to) {
  SetRangeTicks(std::max(RescaleTick(selection.start, from, to), 1), std::max(RescaleTick(selection.end, from, to), 1));
}

}  // namespace

void RescaleSectionTimes(DeepWalkContext* /*context*/) {
  Section* section = gCurrentSection;
  int32_t to = gDocClocksPerQuarter;
  int32_t from = gResolutionBefore;
  if (section == nullptr || from <= 0 || to <= 0 || section->clocksPerQuarter == to) return;
  bool throughReference = gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kSubsectionRefLimit;
  if (throughReference && (section->sectionFlags & kSectionIsSubsection)) return;
  section->clocksPerQuarter = uint16_t(to);
  RescaleConductorList(section, from, to);
  for (int32_t i = 0; i < kLocatorCount; ++i) {
    if (section->locators[i].tick != 0) section->locators[i].tick = RescaleTick(section->locators[i].tick, from, to);
  }
  section->defaultClocksPerBeat = ScaleWord(section->defaultClocksPerBeat, to, from);
  section->highestTick = RescaleTick(section->highestTick, from, to);
  ScaleEventTimes(to, from);
  int32_t resolutions[2] = {from, to};
  ForEachTrackRecord(RescaleGeneratorRange, resolutions, false);
  ForEachMarker(RescaleMarker, resolutions);
  // Pixels per clock: the same music keeps its width on screen.
  section->editorZoom = float(section->editorZoom * double(from) / to);
}

void RescaleAllSections() {
  // The whole song, every track: what the event scaling acts on.
  SelectAllTracks();
  gSelectionStartTick = 1;
  gSelectionEndTick = kConductorEndTime;
  DeepWalkContext context{RescaleSectionTimes, nullptr};
  ForEachSection(WalkSectionDeep, &context);
  gDocumentDirty = 1;
}

void ConvertDocumentResolution(uint8_t* changed) {
  int32_t from = int32_t(gDocHeader.clocksPerQuarter);
  int32_t to = gDocClocksPerQuarter;
  if (from == to || from <= 0 || to <= 0) return;
  RememberedSelection selection = RememberSelection();
  *changed = 1;
  gResolutionBefore = from;
  RescaleAllSections();
  gWindows.RebuildAllTrackSummaries();
  gDocHeader.editorNoteValue = float(gDocHeader.editorNoteValue * double(to) / from);
  gDocHeader.clocksPerQuarter = uint32_t(to);
  RestoreSelectionRescaled(selection, from, to);
}

void ChangeClockResolution() {
  int32_t from = gDocClocksPerQuarter;
  int32_t to = int32_t(gDocHeader.clocksPerQuarter);
  if (from == to || to <= 0) return;
  RememberedSelection selection = RememberSelection();
  gConductorState.clocksPerBeat = 0;
  gResolutionBefore = from;
  gDocClocksPerQuarter = to;
  InitTimeBase();
  RescaleAllSections();
  DeepWalkContext context{RescaleSectionTimes, nullptr};
  ForEachSectionKept(&context, kKeptUndoSnapshots | kKeptClipboard, true);
  gDocHeader.editorNoteValue = float(gDocHeader.editorNoteValue * double(to) / from);
  gEditors.RedrawTrackViews(true);
  UpdateMarkerTimes(true);
  RestoreSelectionRescaled(selection, from, to);
  RescaleSetTick(&gCueStart.tick, from, to);
  RescaleSetTick(&gCueEnd.tick, from, to);
  for (LocatorMemory& memory : gLocatorTable) {
    RescaleSetTick(&memory.start.tick, from, to);
    RescaleSetTick(&memory.end.tick, from, to);
  }
  StoreSelectionInSection();
}
