// The range is lifted out and laid down where it lands: the frames between
// its old and new place keep their positions however far it moves, as the
// events outside a shifted range do.
#include "audiofiles/channel_shift.h"

#include <algorithm>

#include "audiofiles/audio_regions.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/region_editing.h"
#include "core/memory_helpers.h"
#include "core/sorting.h"
#include "core/user_feedback.h"
#include "docs/automation_list.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "model/midi_hooks.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The range's frames moved in the channel's table, merged again; the
// overview of every tick whose frames changed is built again.
OSErr MoveRangeFrames(Handle channel, int32_t a, int32_t b, int32_t d, int64_t p, int64_t q, int64_t f) {
  const Handle table = AudioChannelDataOf(channel)->regions;
  const OSErr status = MoveRegionRange(table, p, q, f);
  if (status != noErr) return status;
  AudioChannelDataOf(channel)->regions = CoalesceRegions(table, true);
  gDocumentDirty = 1;
  RefreshOverviewRange(channel, std::max(1, std::min(a, a + d)), std::max(b, b + d));
  return noErr;
}

// The range's events that pass the filter move by f frames in a copy of
// the list, which the engine then plays.
OSErr MoveRangeAutomation(Handle channel, int64_t p, int64_t q, int64_t f, uint32_t filter,
                          const AutomationEvent* target) {
  const Handle list = AudioChannelDataOf(channel)->automation;
  int32_t size = 0;
  const auto* events = static_cast<const AutomationEvent*>(list != 0 ? TbHandleDerefSized(list, &size) : nullptr);
  if (events == nullptr || size < kAutomationEventSize || int64_t(events->time) >= q) return noErr;
  Handle moved = 0;
  if (const OSErr status = CloneHandleChecked(list, &moved); status != noErr) return status;
  ShiftAutomationRange(moved, f, p, q, filter, target);
  // Every event but the terminator, which stays last.
  const int32_t count = TbHandleSize(moved) / kAutomationEventSize;
  QuickSortRange(TbHandleDeref(moved), 0, count - 2, 0, CompareAutomationTimes, SwapAutomationEvents);
  return gAudioEngine.ReplaceChannelAutomation(channel, moved);
}

}  // namespace

int32_t CompareAutomationTimes(void* array, int32_t i, int32_t j, uintptr_t) {
  const auto* events = static_cast<const AutomationEvent*>(array);
  if (events[i].time == events[j].time) return 0;
  return events[j].time < events[i].time ? 1 : -1;
}

void SwapAutomationEvents(void* array, int32_t i, int32_t j, uintptr_t) {
  auto* events = static_cast<AutomationEvent*>(array);
  std::swap(events[i], events[j]);
}

OSErr ShiftChannelAudio(int32_t tickA, int32_t tickB, Handle channel, int64_t rangeStart, int64_t rangeEnd,
                        int32_t tickShift, int64_t frameShift, uint32_t automationFilter,
                        const AutomationEvent* automationTarget) {
  if (channel == 0 || TbHandleSize(channel) < int32_t(sizeof(AudioChannelData))) return kErrParam;
  if (frameShift == 0 || rangeEnd <= rangeStart || rangeStart < 0) return noErr;
  OSErr result = noErr;
  if (AnyAudioInRegions(AudioChannelDataOf(channel)->regions)) {
    // The engine streams from its own copy of the table: it would go on
    // playing the old one.
    gPlayEngine.StopPlaybackForEdit(0);
    result = MoveRangeFrames(channel, tickA, tickB, tickShift, rangeStart, rangeEnd, frameShift);
  }
  const OSErr automation =
      MoveRangeAutomation(channel, rangeStart, rangeEnd, frameShift, automationFilter, automationTarget);
  if (result == noErr) result = automation;
  if (result != noErr) ReportError(result);
  return result;
}
