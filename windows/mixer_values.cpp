// A strip's level and pan as the mixer changes them: stored in the output
// record (the volume through the fader law), followed by the group, handed
// to the running engine.
#include "windows/mixer_values.h"

#include <algorithm>
#include <string>

#include "audio/mixer_gains.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/output_groups.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_feedback.h"
#include "windows/mixer_midi.h"
#include "model/outputs_table_records.h"
#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "midi/ports/output_names.h"
#include "plugins/plugin_insert.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

int32_t gMixerPage = 0;
bool gUseRotaryPanKnobs = false;

PluginInstance* GetChannelPluginChain(const OutputChannel& channel) {
  return channel.audioData != 0 ? ChannelRackHead(channel.audioData) : nullptr;
}

PluginInstance* GetMasterPluginChain() {
  const OutputChannel* master = GetOutputRecord(gMainOutputCount + gAuxChannelCount);
  return master != nullptr ? GetChannelPluginChain(*master) : nullptr;
}

std::string GetAuxChannelName(int32_t a) {
  // "Master", item 10 of the mixer's labels.
  constexpr int32_t kMixerLabelMaster = 10;
  if (a < 0) return {};
  if (a == gAuxChannelCount) return StringFromPascal(GetMixerLabel(kMixerLabelMaster));
  const OutputChannel* bus = a < gAuxChannelCount ? GetOutputRecord(gMainOutputCount + a) : nullptr;
  return bus != nullptr ? StringFromPascal(bus->name) : std::string();
}

namespace {

// "Mixer", entry 110 of "Misc": the window's title.
constexpr int16_t kMiscMixerTitle = 109;

OutputChannel* CurrentStrip() { return GetOutputRecord(gCurrentOutputIndex); }

int32_t OutputIndexOf(const OutputChannel* channel) {
  if (channel == nullptr || gOutputs == nullptr || channel < gOutputs) return -1;
  const auto index = int32_t(channel - gOutputs);
  return index < OutputRecordCount() ? index : -1;
}

// The master volume scales every audio gain: each main output and aux bus
// is given to the engine again, with its own values.
void ReapplyOutputsAfterMaster() {
  // What playback left pending is taken first: the engine gets the values
  // it plays, not the fader's older ones.
  ApplyAllEngineFeedback();
  for (int32_t i = 0; i < gMainOutputCount + gAuxChannelCount; ++i) PostOutputToEngine(i, 0);
}

bool IsMasterStrip() { return gCurrentOutputIndex == gMainOutputCount + gAuxChannelCount; }

SendSlot* PageSend(OutputChannel* channel) {
  return gMixerPage >= 1 && gMixerPage <= kMaxAuxBusses ? &channel->sends[gMixerPage - 1] : nullptr;
}

// While the song plays with recording on, the strip's move becomes a point
// of its automation at the playing tick; a point that could not be kept is
// signalled.
void RecordStripMove(int32_t which) {
  if (!IsAutomationRecording() || IsMasterStrip()) return;
  if (!RecordMixerAutomation(gTickCount.load(), which)) SignalBeep(1);
}

void ApplyLevelChange(int32_t value) {
  StoreStripLevel(value, ShowsChannelValues());
  if (OutputChannel* channel = CurrentStrip()) ApplyChannelToEngine(channel);
  SendChannelVolume();
  RecordStripMove(kRecordLevel);
  // The fader and value move as the level does: that strip alone is drawn.
  DrawMixerStripAt(gCurrentOutputIndex);
}

// The strips a page holds: the main outputs and the aux busses.
int32_t PageStripCount() { return gMainOutputCount + gAuxChannelCount; }

// The mute, solo and audible bits the current strip shows: its channel's,
// or its send's to the page's bus.
struct StripSwitches {
  uint8_t* byte;
  uint8_t muted;
  uint8_t soloed;
  uint8_t* audibleByte;
  uint8_t audible;
};
StripSwitches CurrentStripSwitches() {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return {};
  if (SendSlot* send = ShowsChannelValues() ? nullptr : PageSend(channel))
    return {&send->flags, kOutputSendMuted, kOutputSendSoloed, &send->flags, kOutputSendAudible};
  return {&channel->options, kOutputMuted, kOutputSoloed, &channel->flags, kOutputMadeByInit};
}

bool CurrentStripSoloed() {
  const StripSwitches switches = CurrentStripSwitches();
  return switches.byte != nullptr && (*switches.byte & switches.soloed) != 0;
}

// "Mixer", and on an aux page " - " and the bus's name.
std::string MixerPageTitle() {
  Str255 mixer;
  std::string title = StringFromPascal(GetMiscString(kMiscMixerTitle, mixer));
  const OutputChannel* bus = gMixerPage > 0 ? GetOutputRecord(gMainOutputCount + gMixerPage - 1) : nullptr;
  if (bus != nullptr && gMixerPage <= gAuxChannelCount) title += " - " + StringFromPascal(bus->name);
  return title;
}

}  // namespace

void SetMixerPage(int32_t k) {
  if (k < 0) {
    SignalBeep(1);
    return;
  }
  gMixerPage = std::min(k, kMaxAuxBusses);
  if (gMixerWindow == nullptr || gMixerWindow->window == 0) return;
  const std::string title = MixerPageTitle();
  SetWindowText(gMixerWindow->window, title.c_str());
}

int32_t FirstChannelOfGroup(int32_t index) {
  for (int32_t guard = 0; guard < gMainOutputCount; ++guard) {
    const OutputChannel* channel = GetOutputRecord(index);
    if (channel == nullptr || channel->groupPrevious == 0 || channel->groupPrevious > gMainOutputCount) break;
    index = channel->groupPrevious - 1;
  }
  return index;
}

bool ShowsChannelValues() { return gMixerPage == 0 || gCurrentOutputIndex >= gMainOutputCount; }

int32_t GetStripLevel(bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return 0;
  SendSlot* send = channelValues ? nullptr : PageSend(channel);
  return send != nullptr ? send->value : OutputVolume(channel);
}

void StoreStripLevel(int32_t value, bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return;
  if (SendSlot* send = channelValues ? nullptr : PageSend(channel)) {
    send->value = uint16_t(std::clamp(value, 0, 127));
  } else {
    SetChannelVolume(channel, value);
  }
}

uint8_t* GetStripPanAddress(bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return nullptr;
  SendSlot* send = channelValues ? nullptr : PageSend(channel);
  return send != nullptr ? &send->pan : &channel->pan;
}

void ChangeStripLevel(int32_t value, bool send) {
  value = std::clamp(value, 0, 127);
  if (IsMasterStrip()) {
    const int32_t previous = GetMasterOutputVolume();
    SetMasterVolume(value, true);
    ReapplyOutputsAfterMaster();
    DrawMixerStripAt(gCurrentOutputIndex);
    if (IsAutomationRecording() && !RecordMasterVolume(gTickCount.load(), value, previous)) SignalBeep(1);
    return;
  }
  if (send || gCurrentOutputIndex >= gMainOutputCount) {
    ApplyLevelChange(value);
    return;
  }
  // A main strip moves its group: a member marked to follow takes the
  // value, the others move by the same change (against it when their fader
  // runs the other way).
  const int32_t clicked = gCurrentOutputIndex;
  const OutputChannel* strip = CurrentStrip();
  if (strip == nullptr) return;
  const int32_t change = value - GetStripLevel(ShowsChannelValues());
  const uint8_t clickedDirection = strip->flags & kOutputFaderNegative;
  ForEachGroupMember(clicked, [&](int32_t member, OutputChannel* channel) {
    gCurrentOutputIndex = member;
    int32_t level = value;
    if (member != clicked && !(channel->options & kOutputInGroup)) {
      const int32_t own = GetStripLevel(ShowsChannelValues());
      level = std::clamp((channel->flags & kOutputFaderNegative) != clickedDirection ? own - change : own + change, 0, 127);
    }
    ApplyLevelChange(level);
  });
  gCurrentOutputIndex = clicked;
}

void ChangeMasterFader(int32_t volume, bool send) {
  const int32_t current = gCurrentOutputIndex;
  gCurrentOutputIndex = gMainOutputCount + gAuxChannelCount;
  ChangeStripLevel(volume, send);
  gCurrentOutputIndex = current;
}

namespace {

// Links output `member` (in no group) on after the last member of the group
// output `chain` is in.
// Appends `member` to the end of the chain through `chain`; the whole chain
// then takes the lowest number no other output holds.
void LinkChannelToGroup(int32_t member, int32_t chain) {
  int32_t last = chain;
  for (int32_t guard = 0; guard < gMainOutputCount; ++guard) {
    const uint8_t next = GetOutputRecord(last)->groupNext;
    if (next == 0 || next > gMainOutputCount || next - 1 == chain) break;
    last = next - 1;
  }
  GetOutputRecord(member)->groupPrevious = uint8_t(last + 1);
  GetOutputRecord(last)->groupNext = uint8_t(member + 1);
  NumberGroupOf(chain);
}

}  // namespace

void FindSimilarChannels(int32_t index) {
  OutputChannel* clicked = GetOutputRecord(index);
  if (clicked == nullptr || index >= gMainOutputCount) return;
  const auto similar = [clicked](const OutputChannel& other) {
    return (other.bankFlags & kOutputVolumeByTemplate) == 0 && other.slotType[0] == clicked->slotType[0] &&
           other.slotPort[0] == clicked->slotPort[0] && other.slotChannel[0] == clicked->slotChannel[0] &&
           other.volumeController == clicked->volumeController;
  };
  // A group needs a number of its own; with every number taken the
  // outputs stay as they are.
  if (!NumberGroupOf(index)) {
    SignalBeep(1);
    return;
  }
  bool joined = false;
  const EngineEditScope edit;
  // From the next output round to the one before the clicked one.
  for (int32_t step = 1; step < gMainOutputCount; ++step) {
    const int32_t candidate = (index + step) % gMainOutputCount;
    OutputChannel* other = GetOutputRecord(candidate);
    if (other->groupPrevious != 0 || other->groupNext != 0 || !similar(*other)) continue;
    other->options |= kOutputInGroup;
    LinkChannelToGroup(candidate, index);
    joined = true;
  }
  clicked->options = uint8_t(joined ? clicked->options | kOutputInGroup : clicked->options & ~kOutputInGroup);
  // An output alone holds no group's number.
  if (clicked->groupPrevious == 0 && clicked->groupNext == 0) clicked->groupNumber = 0;
  if (joined) gDocumentDirty = 1;
}

void FollowPlaybackLevel(int32_t index, int32_t level, bool shown) {
  OutputChannel* strip = GetOutputRecord(index);
  if (strip == nullptr) return;
  SetChannelVolume(strip, level);
  if (shown) DrawMixerStripAt(index);
  if (index >= gMainOutputCount) return;
  const int32_t current = gCurrentOutputIndex;
  ForEachGroupMember(index, [index, level, shown](int32_t member, OutputChannel* channel) {
    if (member == index || (channel->options & kOutputInGroup) == 0 || OutputVolume(channel) == level) return;
    SetChannelVolume(channel, level);
    ApplyChannelToEngine(channel);
    if (shown) DrawMixerStripAt(member);
  });
  gCurrentOutputIndex = current;
}

void FollowPlaybackPan(int32_t index, int32_t pan, bool shown) {
  OutputChannel* strip = GetOutputRecord(index);
  if (strip == nullptr) return;
  strip->pan = uint8_t(std::clamp(pan, 0, 127));
  if (shown) DrawMixerStripAt(index);
}

void ChangeStripPan(int32_t value, int32_t, bool sendMidi, bool redraw, bool send) {
  const bool channelValues = !send && ShowsChannelValues();
  uint8_t* pan = GetStripPanAddress(channelValues);
  if (pan == nullptr) return;
  const auto next = uint8_t(std::clamp(value, 0, 127));
  if (*pan == next) return;
  *pan = next;
  if (OutputChannel* channel = CurrentStrip()) ApplyChannelToEngine(channel);
  if (sendMidi && channelValues) SendChannelPan();
  RecordStripMove(kRecordPan);
  if (redraw) DrawMixerStripAt(gCurrentOutputIndex);
}

void ApplyChannelToEngine(OutputChannel* channel) {
  const int32_t index = OutputIndexOf(channel);
  if (index < 0) return;
  PostOutputToEngine(index, index < gMainOutputCount ? gMixerPage : 0);
}

int32_t GetCurrentChannelLevel(bool shown) {
  const OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return 0;
  if (!shown) return OutputVolume(channel);
  const bool channelValues = ShowsChannelValues();
  if (!channelValues) {
    const SendSlot* send = PageSend(const_cast<OutputChannel*>(channel));
    return send != nullptr && (send->flags & kOutputSendAudible) != 0 ? std::clamp<int32_t>(send->value, 0, 127) : 0;
  }
  const bool volumeOnSeven = gCurrentOutputIndex >= gMainOutputCount || channel->volumeController == kVolumeController;
  if (!volumeOnSeven) return OutputVolume(channel);
  return (channel->flags & kOutputMadeByInit) != 0 ? std::clamp<int32_t>(OutputVolume(channel), 0, 127) : 0;
}

int32_t CountSoloStrips() {
  const int32_t shown = gCurrentOutputIndex;
  int32_t count = 0;
  for (int32_t i = 0; i < PageStripCount(); ++i) {
    gCurrentOutputIndex = i;
    if (CurrentStripSoloed()) ++count;
  }
  gCurrentOutputIndex = shown;
  return count;
}

void ToggleStripMute() {
  if (IsMasterStrip()) return;
  if (CountSoloStrips() > 0) {
    ToggleStripSolo(false);
    return;
  }
  const StripSwitches switches = CurrentStripSwitches();
  if (switches.byte == nullptr) return;
  *switches.byte ^= switches.muted;
  ApplyMuteSolo();
}

void ToggleStripSolo(bool clearAll) {
  if (IsMasterStrip()) return;
  if (clearAll) {
    const int32_t shown = gCurrentOutputIndex;
    for (int32_t i = 0; i < PageStripCount(); ++i) {
      gCurrentOutputIndex = i;
      const StripSwitches switches = CurrentStripSwitches();
      if (switches.byte != nullptr) *switches.byte &= uint8_t(~switches.soloed);
    }
    gCurrentOutputIndex = shown;
  } else {
    const StripSwitches switches = CurrentStripSwitches();
    if (switches.byte == nullptr) return;
    *switches.byte ^= switches.soloed;
  }
  ApplyMuteSolo();
}

void ApplyMuteSolo() {
  const bool soloActive = CountSoloStrips() > 0;
  const int32_t shown = gCurrentOutputIndex;
  for (int32_t i = 0; i < PageStripCount(); ++i) {
    gCurrentOutputIndex = i;
    const StripSwitches switches = CurrentStripSwitches();
    if (switches.byte == nullptr) continue;
    const bool audible = soloActive ? (*switches.byte & switches.soloed) != 0 : (*switches.byte & switches.muted) == 0;
    *switches.audibleByte = uint8_t(audible ? *switches.audibleByte | switches.audible
                                            : *switches.audibleByte & ~switches.audible);
    OutputChannel* channel = CurrentStrip();
    ApplyChannelToEngine(channel);
    const uint8_t type = channel->slotType[0];
    if (type != kDeviceTypeSoftSynth && type != kDeviceTypeRewire) SendChannelVolume();
  }
  gCurrentOutputIndex = shown;
  gDocumentDirty = 1;
}
