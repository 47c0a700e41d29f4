// The fade-out is written as a new automation list handed to the playing
// node, inside one undo step that keeps the outputs table (and with it the
// bus's channel data).
#include "windows/mixer_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/audio_time.h"
#include "audio/engine_start.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "ui/drawing_ports.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"
#include "windows/mixer_window_layout.h"
#include "windows/mixer_values.h"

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
  int32_t position = std::clamp<int32_t>(OutputVolume(channel), 0, kTopFaderPosition);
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

// A track made current, shown in the Tracks window.
void ShowEntryTrack(int32_t number) {
  if (GetTrackByNumber(number) == nullptr) {
    SignalBeep(1);
    return;
  }
  SelectTrackNumber(number);
  gWindows.InvalidateTracksWindow();
  if (gTrackWindow != nullptr) ShowAndActivateWindow(gTrackWindow);
}

// A main output's strip made current and the only one selected, scrolled
// into the Mixer's view.
void ShowEntryStrip(int32_t index) {
  if (index < 0 || index >= gMainOutputCount + gAuxChannelCount) {
    SignalBeep(1);
    return;
  }
  gCurrentOutputIndex = index;
  for (int32_t other = 0; other <= gMainOutputCount + gAuxChannelCount; ++other) {
    OutputChannel* strip = GetOutputRecord(other);
    strip->flags = uint8_t(other == index ? strip->flags | kOutputSelected : strip->flags & ~kOutputSelected);
  }
  if (gMixerWindow == nullptr) return;
  Rect bounds{};
  GetPortBoundsLocal(gMixerWindow->port, &bounds);
  const int32_t shown = MixerVisibleStrips(int16_t(bounds.right - bounds.left));
  const int32_t scroll = GetMixerScrollValue();
  // Scrolled by its column among the shown strips; a hidden strip has none,
  // and a bus is always shown.
  const int32_t column = index < gMainOutputCount ? GetOutputRecord(index)->displayColumn : kNoMixerColumn;
  if (column != kNoMixerColumn && (column < scroll || column >= scroll + shown))
    SetMixerScrollValue(std::max(0, column - shown + 1));
  ShowAndActivateWindow(gMixerWindow);
  InvalidateWindowContent(gMixerWindow);
}

// The Effects window over a rack, its plug-in at `position` selected.
void ShowEntryRack(EfxTarget target, int32_t position) {
  gEfxTarget = target;
  if (PluginInstance* head = GetEfxRack()) SelectRackPlugin(head, position, false);
  if (gEfxWindow == nullptr) return;
  FitEfxWindowToRack();
  ShowAndActivateWindow(gEfxWindow);
  InvalidateWindowContent(gEfxWindow);
}

}  // namespace

int32_t FindBusRouting(uint8_t deviceType, uint8_t port, uint8_t channel) {
  for (int32_t k = 0; k < gAuxChannelCount; ++k) {
    const OutputChannel* bus = GetOutputRecord(gMainOutputCount + k);
    if (bus != nullptr && bus->slotType[0] == deviceType && bus->slotPort[0] == port &&
        bus->slotChannel[0] == channel)
      return gMainOutputCount + k;
  }
  return -1;
}

int32_t PluginPinDestination(uint8_t deviceType, uint8_t port, uint8_t channel) {
  if (deviceType == kPinNotRouted || deviceType == kDeviceTypeNone) return -1;
  const int32_t bus = FindBusRouting(deviceType, port, channel);
  return bus >= 0 ? bus : FindMatchingOutput(deviceType, port, channel, 0, false, false);
}

std::string BusNameWithRack(int32_t index) {
  const OutputChannel* bus = GetOutputRecord(index);
  if (bus == nullptr) return {};
  std::string name = index >= gMainOutputCount ? GetAuxChannelName(index - gMainOutputCount) : StringFromPascal(bus->name);
  const PluginInstance* first = GetChannelPluginChain(*bus);
  if (first != nullptr) name += " (" + std::string(first->name, strnlen(first->name, sizeof first->name)) + ")";
  return name;
}

void GoToMixerMenuEntry(const MixerMenuEntry& entry) {
  // A track's entries name it in their own section.
  const bool ownSection = entry.kind != kMixerEntryAuxBus && entry.kind != kMixerEntryMainOutput;
  if (ownSection && entry.section != gCurrentSectionIndex) {
    if (entry.section < 0 || entry.section >= SectionSlotCount() || gSectionHandles[entry.section] == 0) {
      SignalBeep(1);
      return;
    }
    SelectSectionByIndex(entry.section);
  }
  switch (entry.kind) {
    case kMixerEntryTrack: ShowEntryTrack(entry.number); break;
    case kMixerEntryMainOutput: ShowEntryStrip(entry.number); break;
    case kMixerEntryAuxBus: ShowEntryRack({kEfxTargetAux, entry.number + 1}, entry.extra); break;
    case kMixerEntryTrackPlugin:
      SelectTrackNumber(entry.number);
      ShowEntryRack({kEfxTargetTrack, entry.number}, entry.extra);
      break;
    case kMixerEntryOutputRack: ShowEntryRack({kEfxTargetMainOutput, entry.number}, entry.extra); break;
    case kMixerEntryJukebox:
    case kMixerEntryJukeboxPlayer:
      if (gJukeboxWindow == nullptr) {
        SignalBeep(1);
        break;
      }
      ShowAndActivateWindow(gJukeboxWindow);
      InvalidateWindowContent(gJukeboxWindow);
      break;
    default: SignalBeep(1); break;
  }
}

void ShowLocation(const SongLocation& location) {
  if (location.kind != kLocationOutput) {
    SignalBeep(1);
    return;
  }
  // Outputs belong to the whole song: no section is selected for them.
  MixerMenuEntry entry = {};
  entry.kind = kMixerEntryMainOutput;
  entry.number = location.index;
  entry.section = -1;
  GoToMixerMenuEntry(entry);
}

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
