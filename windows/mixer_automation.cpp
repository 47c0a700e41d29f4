// A playing node never sees its list change under it: each step builds a
// new list from the old one and hands it over (ReplaceLaneAutomation).
#include "windows/mixer_automation.h"

#include "audio/audio_time.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "windows/mixer_values.h"

namespace {

struct RecordingStep {
  const OutputChannel* channel;
  int32_t tick;
  int32_t which;
  bool failed;
};

// The points of one step into the owner's list; a missing channel data is
// made first.
bool RecordInto(Handle* owner, const RecordingStep& step) {
  if (*owner == 0 && NewAudioChannelData(owner, gAudioEngine.AudioDeviceSampleRate()) != noErr) return false;
  const auto* record = static_cast<const AudioChannelData*>(TbHandleDeref(*owner));
  if (record == nullptr) return false;
  const float rate = record->sampleRate;
  Handle list = 0;
  if (record->automation != 0 && CloneHandleChecked(record->automation, &list) != noErr) return false;
  TickSamplePosition cache{};
  const int64_t frame = TicksToSamples(step.tick, &cache, false, 0, rate);
  const bool channelValues = ShowsChannelValues();
  const auto gain = uint16_t(gFaderLawTable[size_t(GetStripLevel(channelValues) & 127)]);
  const uint8_t* pan = GetStripPanAddress(channelValues);
  const uint16_t panValue = pan != nullptr ? *pan : 64;
  const auto send = uint16_t(channelValues ? 0 : gMixerPage - 1);
  OSErr status = noErr;
  if ((step.which & kRecordLevel) != 0)
    status = AddAutomationPoint(&list, gain, frame, panValue,
                                channelValues ? kAutomationVolume : kAutomationSendVolume, send);
  if (status == noErr && (step.which & kRecordPan) != 0)
    status = AddAutomationPoint(&list, gain, frame, panValue, channelValues ? kAutomationPan : kAutomationSendPan,
                                send);
  if (status != noErr) {
    if (list != 0) TbHandleDispose(list);
    return false;
  }
  return ReplaceLaneAutomation(*owner, list) == noErr;
}

void RecordTrack(void* data) {
  auto* step = static_cast<RecordingStep*>(data);
  if (gCurrentTrack == nullptr || TrackTableOutput(gCurrentTrack) != step->channel) return;
  if (!RecordInto(&gCurrentTrack->audioData, *step)) step->failed = true;
}

}  // namespace

bool IsAutomationRecording() {
  return (gSettingsBlock[kSettingAutomation] & kAutomationRecordingOn) != 0 && gPlaying != 0;
}

bool RecordMixerAutomation(int32_t tick, int32_t which) {
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (channel == nullptr || FindOutputDriver(channel->slotType[0]) == nullptr) return true;
  RecordingStep step{channel, tick, which, false};
  if ((channel->flags & kOutputAuxBuss) != 0 || gCurrentOutputIndex >= gMainOutputCount) {
    step.failed = !RecordInto(&channel->audioData, step);
  } else {
    ForEachTrack(RecordTrack, &step);
  }
  return !step.failed;
}
