// Recording a parameter change of a plug-in into its owner's automation.
#include <algorithm>
#include <climits>
#include <cmath>

#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "core/memory_helpers.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "plugins/parameter_automation.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"

PendingParameterEdit gPendingParameterEdit = {INT32_MAX, INT32_MIN, kNoPendingRangeStart, kNoPendingRangeEnd, 0, 0, {}};

namespace {

bool EditPending() {
  return gPendingParameterEdit.rangeStart != kNoPendingRangeStart ||
         gPendingParameterEdit.rangeEnd != kNoPendingRangeEnd;
}

// "Now" on the owner's time line: the song position at the owner's rate.
uint32_t OwnerTimeNow(const AudioChannelData* channel) {
  if (gPlaySectionHandle == 0 || !(channel->sampleRate > 0.0f)) return 0;
  const auto* section = static_cast<const Section*>(TbHandleDeref(gPlaySectionHandle));
  if (section == nullptr) return 0;
  const int64_t frames = ClocksToMs(gSongPosition.tick, section, double(channel->sampleRate));
  return uint32_t(std::clamp<int64_t>(frames, 0, kAutomationScanLimit - 1));
}

// Whether the owner's list holds any event of this instance's parameter.
bool HasEventOfParameter(Handle list, const AutomationEvent& event) {
  int32_t size = 0;
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
  for (int32_t i = 0; events != nullptr && i < size / kAutomationEventSize; ++i) {
    if (events[i].time >= kAutomationScanLimit) break;
    if (AutomationEventsMatch(events[i], event)) return true;
  }
  return false;
}

}  // namespace

// The owner's play position while its node renders, and the owner's
// interlocked guard against the MIDI input path, come with the engine's
// automation recording; until then "now" is the song position and the
// list is edited on the user-interface thread alone, through copies.
void RecordParameterAutomation(PluginInstance* instance, uint32_t target, int32_t index, uint32_t time,
                               float value, bool insertStartEvent) {
  if (instance == nullptr || index < 0) return;
  PendingParameterEdit& edit = gPendingParameterEdit;
  edit.lowestPosition = std::min(edit.lowestPosition, instance->position);
  edit.highestPosition = std::max(edit.highestPosition, instance->position);
  edit.event = {};
  edit.event.value = value;
  SetAutomationEffectPosition(&edit.event, target);
  edit.event.kind = kAutomationEffect;
  edit.event.index = uint16_t(std::min(index, int32_t(UINT16_MAX)));
  if (instance->owner == 0) return;
  AudioChannelData* channel = AudioChannelDataOf(instance->owner);
  if (channel == nullptr) return;

  edit.event.time = time == kAutomationTimeNow ? OwnerTimeNow(channel) : std::min(time, kAutomationScanLimit - 1);
  const bool first = !EditPending();
  // The range is written for this owner, the first change's included.
  if (first) edit.owner = instance->owner;
  // A stopped owner takes the whole edit in one write when the edit ends.
  if (channel->node != 0 || first) gWindows.WritePendingAutomationRange();
  // The list a playing node walks is locked and never grows in place: the
  // event goes into a copy, which is then handed over whole.
  Handle list = 0;
  if (channel->automation != 0 && CloneHandleChecked(channel->automation, &list) != noErr) return;
  OSErr status = noErr;
  if (insertStartEvent && !HasEventOfParameter(list, edit.event)) {
    AutomationEvent start = edit.event;
    start.time = 0;
    status = InsertAutomationEvent(&list, start, kAutomationOverwrite);
  }
  if (status == noErr) status = InsertAutomationEvent(&list, edit.event, kAutomationOverwrite);
  if (status != noErr) {
    if (list != 0) TbHandleDispose(list);
    return;
  }
  if (gAudioEngine.ReplaceChannelAutomation(instance->owner, list) != noErr) return;
  if (first) {
    edit.rangeStart = int32_t(edit.event.time);
    edit.rangeEnd = 0;
  }
  edit.latestTime = edit.event.time;
  edit.owner = instance->owner;
}
