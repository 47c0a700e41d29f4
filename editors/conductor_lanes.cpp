// The tempo and master-volume lanes.
#include "editors/conductor_lanes.h"

#include <algorithm>

#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/tempo_table.h"
#include "model/time_ruler.h"
#include "platform/status.h"

namespace {

constexpr int32_t kFirstTick = 1;

uint8_t ConductorTypeOf(uint8_t laneKind) {
  return laneKind == kLaneTempo ? kConductorTempo : kConductorMasterVolume;
}

OSErr WriteConductorFromBuffer(uint8_t type, int32_t left, int32_t right) {
  Section* section = gCurrentSection;
  if (section == nullptr || left > right) return noErr;
  const int32_t start = LaneColumnTick(left);
  // The range ends one tick before the column after `right`. When neighbouring columns share a
  // tick that would fall before the start, so at least the start tick is kept: start 97 and next
  // column 97 give 97, not 96.
  const int32_t end = std::max(start, LaneColumnTick(right + 1) - 1);
  BeginConductorEdit();
  // The delete calls below take no range; it reaches them through these two globals, which must be
  // set first.
  gConductorEditStart = start;
  gConductorEditEnd = end;
  if (type == kConductorTempo) {
    DeleteTempoEventsInRange();
  } else {
    DeleteConductorEventsInRange(type);
  }
  OSErr status = noErr;
  for (int32_t c = left; c <= right && status == noErr; ++c) {
    const uint16_t value = gLaneValues.values[size_t(c)];
    // Only changes become events: columns of 100, 100, 101 after a 90 write two, and a column
    // without a value writes none.
    if (value == kLaneNoValue || value == LaneValueBefore(c)) continue;
    const int32_t tick = LaneColumnTick(c);
    if (type == kConductorMasterVolume) {
      status = SetMasterVolumeAt(value, tick);
      continue;
    }
    // A tempo of 0 would stop the clock for good.
    const auto tempo = uint16_t(std::clamp<int32_t>(value, kMinTempo, kMaxTempo));
    // The tempo at the first tick lives in the section, not in the list. No event is put for it,
    // so the change is announced here.
    if (tick <= kFirstTick) {
      section->defaultTempo = tempo;
      NoteConductorListChanged();
    } else {
      status = SetTempoAt(tick, tempo);
    }
  }
  // A failed write ends the loop but still comes through here, so that the bracket opened above is
  // closed.
  UpdateSectionEndFromConductor(end);
  EndConductorEdit(start);
  if (type == kConductorTempo) UpdateMarkerTimes(true);
  return status;
}

}  // namespace

void CollectConductorValues(uint8_t laneKind) {
  const Section* section = gCurrentSection;
  if (section == nullptr) return;
  const uint8_t type = ConductorTypeOf(laneKind);
  // Master volume has no value of its own in the section, so the columns before its first event
  // stay without one.
  uint16_t held = type == kConductorTempo ? uint16_t(section->defaultTempo) : kLaneNoValue;
  int32_t from = 0;
  for (const ConductorEvent* e = GetConductorList(section); e->type != kConductorEnd; ++e) {
    if (e->type != type) continue;
    // Each event closes the run of the value before it, which is why `held` changes only after the
    // call. The run after the last event is filled below the loop.
    HoldLaneValue(&from, ClocksToEditorX(e->time, gViewStartTick) - gLaneValues.left, held, 0);
    held = e->value;
  }
  HoldLaneValue(&from, int32_t(gLaneValues.values.size()), held, 0);
}

OSErr WriteTempoFromBuffer(int32_t left, int32_t right) {
  return WriteConductorFromBuffer(kConductorTempo, left, right);
}

OSErr WriteMasterVolumeFromBuffer(int32_t left, int32_t right) {
  return WriteConductorFromBuffer(kConductorMasterVolume, left, right);
}
