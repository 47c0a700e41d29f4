// Edits of the current section's conductor list over a range of ticks, as
// the edit commands make them: deleting, shifting, scaling, master-volume
// changes and ramps, and keeping time signatures on bar starts. Deletions and
// master-volume edits take gConductorEditStart..gConductorEditEnd (both ends
// included; an end of 0x7FFFFFFF is read as 0x7FFFFFFE); shifts and scaling
// take the edit selection gSelectionStartTick <= t < gSelectionEndTick.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Deletes every event of the type with start <= time <= end.
void DeleteConductorEventsInRange(uint8_t type);
// Lets audio regions and automation follow the coming change, then deletes
// the tempo events of the range.
void DeleteTempoEventsInRange();
// The events of the type in start <= time < end, as the two above delete
// them (the edit range of the conductor operations is kept).
void DeleteConductorTypeInSpan(uint8_t type, int32_t start, int32_t end);

struct MasterVolumeEdit {
  double offset;      // mode 1: added to each value
  int32_t startValue; // mode 3: the ramp's first value
  int32_t endValue;   // mode 3: the ramp's last value
  int32_t value;      // mode 0: the one value put
  double percentage;  // mode 2: each value scaled by it
};
constexpr int32_t kMasterVolumeSet = 0;
constexpr int32_t kMasterVolumeOffset = 1;
constexpr int32_t kMasterVolumePercent = 2;
constexpr int32_t kMasterVolumeRamp = 3;
OSErr EditMasterVolumeInRange(const MasterVolumeEdit* edit, int32_t mode);
// The tick after the current section's last conductor event (1 for an empty
// list; 0 without a section).
int32_t GetConductorEndTick();
// The current section's highest used tick becomes the tick after the last
// conductor event, or the given tick when that is later and the edit
// selection is not empty.
void UpdateSectionEndFromConductor(int32_t tick);

// Moves the events at or after the selection start by delta; a delta of 0
// or less deletes the selection and keeps the meter, tempo and key that were
// in force just after its start.
void ShiftConductorEvents(int32_t delta);
// Moves the tempo events (the master-volume events for lane 15) of the
// selection by delta (not below tick 1) and sorts the list when any moved.
void ShiftConductorTypeInRange(int32_t delta, int32_t lane);
// time = (time - start) x factor + start for the events of the selection
// whose type bit is set in the mask; a result below 1 becomes 0x7FFFFFFE.
void ScaleConductorTimes(uint32_t typeMask, double factor);
// Moves every time signature that does not begin a bar (or lies at tick 1) to
// the bar start at or after it, by the meters before it.
void SnapTimeSignaturesToBars();
