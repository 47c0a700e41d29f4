#include "commands/clipboard_automation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/streams/stream_positions.h"
#include "audiofiles/audio_regions.h"
#include "commands/clipboard_copy.h"
#include "commands/clipboard_editor_hooks.h"
#include "commands/event_walk.h"
#include "commands/track_time.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"

namespace {

bool KeptInTicks(const AudioChannelData& record) { return (record.flags & kAudioDataAutomationInTicks) != 0; }

// The events of the list (up to the scan limit), in order.
std::vector<AutomationEvent> EventsOfList(Handle list) {
  std::vector<AutomationEvent> events;
  int32_t size = 0;
  const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
  for (int32_t i = 0; e != nullptr && i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i) {
    events.push_back(e[i]);
  }
  return events;
}

// A list of the events and its terminator; 0 without memory.
Handle NewListOf(const std::vector<AutomationEvent>& events) {
  const Handle list = NewHandleChecked(int32_t(events.size() + 1) * kAutomationEventSize);
  if (list == 0) return 0;
  auto* out = static_cast<AutomationEvent*>(TbHandleDeref(list));
  if (!events.empty()) std::memcpy(out, events.data(), events.size() * sizeof(AutomationEvent));
  AutomationEvent end{};
  end.time = kAutomationEnd;
  out[events.size()] = end;
  return list;
}

// A frame count at one rate taken to another (unchanged when either rate
// is unknown).
int64_t FramesAtRate(int64_t frames, float from, float to) {
  if (!(from > 0.0f) || !(to > 0.0f) || from == to) return frames;
  return int64_t(std::llround(double(frames) * double(to) / double(from)));
}

// Where a clip event `offset` after the clip's start lands in the
// destination's list when the clip is pasted at the tick: the same span of
// ticks, or of time, as in the clip, in the destination's own units.
int64_t PastedPosition(const AudioChannelData& clip, const AudioChannelData& destination, int32_t pasteTick,
                       int64_t offset) {
  if (KeptInTicks(clip)) return AutomationPositionOfTick(destination, int32_t(pasteTick + offset));
  if (!KeptInTicks(destination)) {
    return AutomationPositionOfTick(destination, pasteTick) +
           FramesAtRate(offset, clip.sampleRate, destination.sampleRate);
  }
  ConductorState state{};
  const int64_t frame = ClocksToMs(pasteTick, gCurrentSection, clip.sampleRate) + offset;
  return SamplesToClocks(&state, gCurrentSection, frame, clip.sampleRate);
}

// The record whose automation the copy takes: with a lane of the editor in
// front that shows a mixer channel, that channel's (the clip names it);
// otherwise the current track's own.
Handle CopiedAutomationOwner() {
  const ClipboardInfo* info = GetClipboardInfo();
  if (info != nullptr && info->laneChannel > 0) {
    const OutputChannel* channel = GetMixerChannelRecord(info->laneChannel);
    return channel != nullptr ? channel->audioData : 0;
  }
  return gCurrentTrack != nullptr ? gCurrentTrack->audioData : 0;
}

}  // namespace

OSErr CopyRangeAutomation(Handle* clip) {
  const Handle own = CopiedAutomationOwner();
  const AudioChannelData* found = AudioChannelDataOf(own);
  if (found == nullptr || found->automation == 0) return noErr;
  const AudioChannelData source = *found;
  const int64_t start = AutomationPositionOfTick(source, gSelectionStartTick);
  const int64_t end = AutomationPositionOfTick(source, gSelectionEndTick);
  if (*clip == 0) {
    if (const OSErr status = CloneAudioChannelData(own, clip, false); status != noErr) return status;
    if (*clip == 0) return kErrMemFull;
  }
  AudioChannelData* copy = AudioChannelDataOf(*clip);
  if (copy == nullptr) return kErrParam;
  // The clip's audio may come from the track's other slot, at another rate:
  // its events are timed at the clip record's rate.
  const bool inTicks = KeptInTicks(source);
  const float rate = copy->sampleRate;
  std::vector<AutomationEvent> taken;
  for (AutomationEvent e : EventsOfList(source.automation)) {
    if (int64_t(e.time) < start || int64_t(e.time) >= end) continue;
    const int64_t offset = int64_t(e.time) - start;
    e.time = uint32_t(inTicks ? offset : FramesAtRate(offset, source.sampleRate, rate));
    taken.push_back(e);
  }
  const Handle list = NewListOf(taken);
  if (list == 0) return kErrMemFull;
  copy->flags = uint8_t(inTicks ? copy->flags | kAudioDataAutomationInTicks : copy->flags & ~kAudioDataAutomationInTicks);
  copy->automation = list;
  if (gEditFocusKind != kFocusNoteLane && gEditFocusKind != kFocusDataLane) return noErr;
  // Copied in a lane of the graphic editor: what the lane shows.
  const OSErr status = gClipboardEditorHooks.KeepLaneAutomation(*clip);
  TbHandleDispose(list);
  return status;
}

OSErr PasteClipAutomation(Handle clip, int32_t pasteTick, int32_t clipLength, bool replace) {
  const AudioChannelData* found = AudioChannelDataOf(clip);
  if (found == nullptr || found->automation == 0 || gCurrentTrack == nullptr) return noErr;
  if (gCurrentTrack->audioData == 0) {
    if (const OSErr status = NewAudioChannelData(&gCurrentTrack->audioData, found->sampleRate); status != noErr) {
      return status;
    }
    if (gCurrentTrack->audioData == 0) return kErrMemFull;
  }
  return PasteClipAutomationInto(gCurrentTrack->audioData, clip, pasteTick, clipLength, replace);
}

OSErr PasteClipAutomationInto(Handle owner, Handle clip, int32_t pasteTick, int32_t clipLength, bool replace) {
  const AudioChannelData* found = AudioChannelDataOf(clip);
  if (found == nullptr || found->automation == 0) return noErr;
  const AudioChannelData from = *found;
  const AudioChannelData* target = AudioChannelDataOf(owner);
  if (target == nullptr) return kErrParam;
  const AudioChannelData to = *target;
  Handle list = 0;
  if (to.automation != 0) {
    if (const OSErr status = CloneHandleChecked(to.automation, &list); status != noErr) return status;
  }
  if (replace && list != 0) {
    CutAutomationRange(list, AutomationPositionOfTick(to, pasteTick), AutomationPositionOfTick(to, pasteTick + clipLength),
                       kAutomationFilterAllKinds, nullptr);
  }
  for (AutomationEvent e : EventsOfList(from.automation)) {
    const int64_t at = PastedPosition(from, to, pasteTick, e.time);
    e.time = uint32_t(std::clamp<int64_t>(at, 0, int64_t(kAutomationScanLimit) - 1));
    if (const OSErr status = InsertAutomationEvent(&list, e, kAutomationOverwrite); status != noErr) {
      if (list != 0) TbHandleDispose(list);
      return status;
    }
  }
  if (list == 0) return noErr;
  return ReplaceChannelAutomation(owner, list);
}

void ClipAutomationLaneValues(Handle clip, int32_t clipStart, std::vector<LaneValueAt>* values) {
  values->clear();
  const AudioChannelData* found = AudioChannelDataOf(clip);
  if (found == nullptr || found->automation == 0 || gCurrentSection == nullptr) return;
  const AudioChannelData from = *found;
  const int64_t startFrame = KeptInTicks(from) ? 0 : ClocksToMs(clipStart, gCurrentSection, from.sampleRate);
  int32_t last = -1;
  for (const AutomationEvent& e : EventsOfList(from.automation)) {
    const int32_t value = LaneValueOfAutomation(e);
    if (value < 0 || value == last) continue;
    last = value;
    int32_t offset = int32_t(e.time);
    if (!KeptInTicks(from)) {
      ConductorState state{};
      offset = SamplesToClocks(&state, gCurrentSection, startFrame + int64_t(e.time), from.sampleRate) - clipStart;
    }
    values->push_back({std::max(offset, 0), value});
  }
}
