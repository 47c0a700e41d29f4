// The fade-out is written as a new automation list handed to the playing
// node, inside one undo step that keeps the outputs table (and with it the
// bus's channel data).
#include "windows/mixer_menu.h"

#include <algorithm>

#include "audio/audio_time.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "model/outputs_table_records.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"

namespace {

constexpr int32_t kTopFaderPosition = 127;

// What the undo step's operation works on: the undo wrapper resets the
// selection before it runs, so the range is taken first.
struct FadeoutRequest {
  int32_t output;
  int32_t startTick;
  int32_t endTick;
  bool failed;
};
FadeoutRequest gFadeout{};

// The fader position of the last level point at or before the frame, or
// the channel's own volume when no point comes before it. A gain above
// unity (a damaged list) counts as the top of the fader.
int32_t LevelInForceAt(Handle list, int64_t frame, const OutputChannel* channel) {
  int32_t position = std::clamp<int32_t>(channel->volume, 0, kTopFaderPosition);
  int32_t size = 0;
  const auto* events = list != 0 ? static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size)) : nullptr;
  for (int32_t i = 0; events != nullptr && i < size / int32_t(sizeof(AutomationEvent)); ++i) {
    const AutomationEvent& e = events[i];
    if (e.time >= kAutomationScanLimit || int64_t(e.time) > frame) break;
    if (e.kind == kAutomationVolume && (e.flags & kAutomationEventOff) == 0)
      position = std::min<int32_t>(GainToFaderPosition(e.volume), kTopFaderPosition);
  }
  return position;
}

bool HasLevelPointAtZero(Handle list) {
  int32_t size = 0;
  const auto* events = list != 0 ? static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size)) : nullptr;
  for (int32_t i = 0; events != nullptr && i < size / int32_t(sizeof(AutomationEvent)); ++i) {
    if (events[i].time != 0) break;
    if (events[i].kind == kAutomationVolume) return true;
  }
  return false;
}

void WriteFadeout() {
  FadeoutRequest& request = gFadeout;
  OutputChannel* channel = GetOutputRecord(request.output);
  if (channel == nullptr ||
      (channel->audioData == 0 && NewAudioChannelData(&channel->audioData, gAudioEngine.AudioDeviceSampleRate()) != noErr)) {
    request.failed = true;
    return;
  }
  const auto* record = static_cast<const AudioChannelData*>(TbHandleDeref(channel->audioData));
  const float rate = record->sampleRate;
  TickSamplePosition startCache{};
  TickSamplePosition endCache{};
  const int64_t start = TicksToSamples(request.startTick, &startCache, false, 0, rate);
  const int64_t end = TicksToSamples(request.endTick, &endCache, false, 0, rate);
  Handle list = 0;
  if (record->automation != 0 && CloneHandleChecked(record->automation, &list) != noErr) {
    request.failed = true;
    return;
  }
  const int32_t n = LevelInForceAt(list, start, channel);
  AutomationEvent key{};
  key.kind = kAutomationVolume;
  CutAutomationRange(list, start, end + 1, key);
  OSErr status = noErr;
  // n + 1 points down the fader law, the last one, at the selection's end,
  // silent; each point's place is taken from the whole length, so that the
  // last one lands on the end exactly.
  for (int32_t k = 0; n != 0 && k <= n && status == noErr; ++k) {
    const int64_t at = start + (end - start) * k / n;
    status = AddAutomationPoint(&list, gFaderLawTable[size_t(n - k)], at, channel->pan, kAutomationVolume, 0);
  }
  if (status == noErr && n != 0 && !HasLevelPointAtZero(list))
    status = AddAutomationPoint(&list, gFaderLawTable[size_t(n)], 0, channel->pan, kAutomationVolume, 0);
  if (status != noErr) {
    if (list != 0) TbHandleDispose(list);
    request.failed = true;
    return;
  }
  SetCurrentUndoKind(kUndoKindContinuous);
  if (ReplaceChannelAutomation(channel->audioData, list) != noErr) request.failed = true;
}

}  // namespace

// STAND-IN(windows, the mixer's menus): the mixer does not open a strip,
// rack or track from an entry yet.
void GoToMixerMenuEntry(const MixerMenuEntry&) {}

void AddMixerFadeout() {
  if (gSelectionEndTick <= gSelectionStartTick || GetOutputRecord(gCurrentOutputIndex) == nullptr) {
    SignalBeep(1);
    return;
  }
  gFadeout = {gCurrentOutputIndex, gSelectionStartTick, gSelectionEndTick, false};
  if (RunUndoableKeepLocators(WriteFadeout) == 0 || gFadeout.failed) {
    SignalBeep(1);
    return;
  }
  gDocumentDirty = 1;
}
