// A strip's level and pan as the mixer changes them: stored in the output
// record (the volume through the fader law), followed by the group, handed
// to the running engine.
#include "windows/mixer_values.h"

#include <algorithm>

#include "audio/mixer_gains.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "model/fader_law.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_midi.h"
#include "model/outputs_table_records.h"
#include "core/user_feedback.h"

int32_t gMixerPage = 0;

namespace {

OutputChannel* CurrentStrip() { return GetOutputRecord(gCurrentOutputIndex); }

int32_t OutputIndexOf(const OutputChannel* channel) {
  if (channel == nullptr || gOutputs == nullptr || channel < gOutputs) return -1;
  const auto index = int32_t(channel - gOutputs);
  return index < OutputRecordCount() ? index : -1;
}

// The master volume scales every audio gain: each main output and aux bus
// is given to the engine again, with its own values.
void ReapplyOutputsAfterMaster() {
  for (int32_t i = 0; i < gMainOutputCount + gAuxChannelCount; ++i) PostOutputToEngine(i, 0);
}

bool IsMasterStrip() { return gCurrentOutputIndex == gMainOutputCount + gAuxChannelCount; }

OutputSend* PageSend(OutputChannel* channel) {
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
}

// Follows the group's links from the strip back to the first member.
int32_t FirstChannelOfGroup(int32_t index) {
  for (int32_t guard = 0; guard < gMainOutputCount; ++guard) {
    const OutputChannel* channel = GetOutputRecord(index);
    if (channel == nullptr || channel->groupPrevious == 0 || channel->groupPrevious > gMainOutputCount) break;
    index = channel->groupPrevious - 1;
  }
  return index;
}

}  // namespace

// STAND-IN(windows): the mixer window's title names the page once the
// window is built.
void SetMixerPage(int32_t k) {
  if (k < 0) {
    SignalBeep(1);
    return;
  }
  gMixerPage = std::min(k, kMaxAuxBusses);
}

bool ShowsChannelValues() { return gMixerPage == 0 || gCurrentOutputIndex >= gMainOutputCount; }

int32_t GetStripLevel(bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return 0;
  OutputSend* send = channelValues ? nullptr : PageSend(channel);
  return send != nullptr ? send->value : channel->volume;
}

void StoreStripLevel(int32_t value, bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return;
  if (OutputSend* send = channelValues ? nullptr : PageSend(channel)) {
    send->value = uint16_t(std::clamp(value, 0, 127));
  } else {
    SetChannelVolume(channel, value);
  }
}

uint8_t* GetStripPanAddress(bool channelValues) {
  OutputChannel* channel = CurrentStrip();
  if (channel == nullptr) return nullptr;
  OutputSend* send = channelValues ? nullptr : PageSend(channel);
  return send != nullptr ? &send->pan : &channel->pan;
}

void ChangeStripLevel(int32_t value, bool send) {
  value = std::clamp(value, 0, 127);
  if (IsMasterStrip()) {
    SetMasterVolume(value, true);
    ReapplyOutputsAfterMaster();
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
  for (int32_t member = FirstChannelOfGroup(clicked), guard = 0; member >= 0 && guard <= gMainOutputCount; ++guard) {
    OutputChannel* channel = GetOutputRecord(member);
    if (channel == nullptr) break;
    gCurrentOutputIndex = member;
    int32_t level = value;
    if (member != clicked && !(channel->options & kOutputInGroup)) {
      const int32_t own = GetStripLevel(ShowsChannelValues());
      level = std::clamp((channel->flags & kOutputFaderNegative) != clickedDirection ? own - change : own + change, 0, 127);
    }
    ApplyLevelChange(level);
    member = channel->groupNext > 0 && channel->groupNext <= gMainOutputCount ? channel->groupNext - 1 : -1;
    if (member == clicked) break;
  }
  gCurrentOutputIndex = clicked;
}

void ChangeStripPan(int32_t value, int32_t, bool sendMidi, bool, bool send) {
  const bool channelValues = !send && ShowsChannelValues();
  uint8_t* pan = GetStripPanAddress(channelValues);
  if (pan == nullptr) return;
  const auto next = uint8_t(std::clamp(value, 0, 127));
  if (*pan == next) return;
  *pan = next;
  if (OutputChannel* channel = CurrentStrip()) ApplyChannelToEngine(channel);
  if (sendMidi && channelValues) SendChannelPan();
  RecordStripMove(kRecordPan);
}

void ApplyChannelToEngine(OutputChannel* channel) {
  const int32_t index = OutputIndexOf(channel);
  if (index < 0) return;
  PostOutputToEngine(index, index < gMainOutputCount ? gMixerPage : 0);
}
