// The section end after a conductor range edit.
#include "commands/conductor_section_end.h"

#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/selection_range.h"

// With the last conductor event at 1920 the end becomes 1921; a given tick of 3840 replaces that
// only while a range is selected. An empty list counts as 0, giving 1.
void UpdateSectionEndFromConductor(int32_t tick) {
  Section* section = gCurrentSection;
  if (section == nullptr) return;
  int32_t last = 0;
  for (ConductorEvent* e = GetConductorList(section); e->type != kConductorEnd; ++e) {
    if (e->time > last) last = e->time;
  }
  int32_t end = last < INT32_MAX ? last + 1 : last;
  if (tick > end && gSelectionStartTick < gSelectionEndTick) end = tick;
  section->highestTick = end;
}
