// The meters and the faders read the engine's nodes through their atomics
// alone: a pass takes each node's peaks (leaving -1, "none since") and the
// level and pan its automation last played, so it never waits on the
// engine and the engine never waits on it. What MIDI playback leaves in an
// output record (a volume or pan a controller set) is taken the same way.
#include "windows/mixer_feedback.h"

#include <algorithm>
#include <atomic>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_format.h"
#include "audio/graph/mixer_mailbox.h"
#include "core/engine_lock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/playback_meters.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/fader_law.h"
#include "model/iterators.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "platform/time.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_insert.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"

namespace {

// A peak word that no node has added to since the pass began.
constexpr int16_t kMixerNoPeak = -1;
// Ticks per second of the platform clock.
constexpr uint32_t kMixerTicksPerSecond = 60;

uint32_t gMixerNextFeedbackTick = 0;

// Adds a node's peak to a strip's peak word: the first one replaces the
// reset value; the sum stops at full scale.
void AddStripPeak(int16_t* word, int32_t peak) {
  if (peak < 0) return;
  const int32_t sum = *word < 0 ? peak : *word + peak;
  *word = int16_t(std::min(sum, kMeterPeakLimit));
}

bool IsSoftSynthStrip(const OutputChannel& strip) {
  return strip.slotType[0] == kDeviceTypeSoftSynth || strip.slotType[0] == kDeviceTypeRewire;
}

bool IsMidiPortStrip(const OutputChannel& strip) {
  return !IsSoftSynthStrip(strip) && FindOutputDriver(strip.slotType[0]) == nullptr;
}

// The strip a node's output is, or -1: an output node's own, a bus's, a
// track's output.
int32_t StripIndexOfNode(const AudioChannelNode* node) {
  if (node == nullptr || node->internalTrack != 0) return -1;
  const int32_t index = node->outputNumberPlus1 != 0 ? node->outputNumberPlus1 - 1 : node->outputIndex;
  return index >= 0 && index <= MixerMasterIndex() ? index : -1;
}

OutputChannel* StripOfNode(const AudioChannelNode* node) {
  const int32_t index = StripIndexOfNode(node);
  return index >= 0 ? GetOutputRecord(index) : nullptr;
}

// The level and pan the node's automation played wait in its strip as
// pending values (as what MIDI playback sets does), unless the strip is
// silenced or the node's output is off (it plays at 0 whatever its
// automation says). Several nodes of one strip leave the last one.
void FollowNodePlayback(AudioChannelNode* node) {
  int32_t gain = 0, pan = 0;
  if (!TakePlayedLevel(node, &gain, &pan)) return;
  const int32_t index = StripIndexOfNode(node);
  OutputChannel* strip = index >= 0 ? GetOutputRecord(index) : nullptr;
  if (strip == nullptr || index == MixerMasterIndex() || (strip->flags & kOutputMadeByInit) == 0 ||
      (StageFlagsOf(node) & kStageOutputOff) != 0)
    return;
  const int32_t level = GainToFaderPosition(uint16_t(std::clamp(gain, 0, int32_t(UINT16_MAX))));
  if (level != OutputVolume(strip))
    __atomic_store_n(&strip->playedVolume, uint8_t(level | kOutputPlayedPending), __ATOMIC_RELEASE);
  const auto played = uint8_t(std::clamp(pan, 0, int32_t(kMidiDataMask)));
  if (played != strip->pan)
    __atomic_store_n(&strip->panReceived, uint8_t(played | kOutputPlayedPending), __ATOMIC_RELEASE);
}

// While the song plays, each audible track playing through a MIDI output
// gives the output's meter the velocity of its latest note (scaled into the peaks'
// range by the output's volume on controller 7, then by the master's
// scale). The tracks' play positions are read under the engine lock, taken
// only when it is free: a pass while the clock holds it shows no MIDI
// levels.
int32_t MidiMeterPeak(const OutputChannel& strip, int32_t velocity) {
  const int32_t scaled = strip.volumeController == kVolumeController
                             ? velocity * std::clamp<int32_t>(OutputVolume(&strip), 0, kMixerTopValue) * kMeterPeakLimit /
                                   (kMixerTopValue * kMixerTopValue)
                             : velocity * kMeterPeakLimit / kMixerTopValue;
  return ScaleByMasterVolume(scaled, strip.slotType[0]);
}

void AddTrackMidiLevel(void*) {
  Track* track = gCurrentTrack;
  if ((track->playFlags & kTrackMultiOutput) == 0 || (track->playFlags & kTrackAudible) == 0) return;
  const int32_t velocity = LastNoteVelocity();
  if (velocity <= 0) return;
  ForEachTrackOutputEntry(track, [velocity](Track* t, int32_t entry) {
    OutputChannel* strip = GetOutputRecord(t->outputs[entry] >> 8);
    if (strip == nullptr || (t->outputs[entry] >> 8) >= gMainOutputCount || !IsMidiPortStrip(*strip)) return;
    AddStripPeak(&strip->leftPeak, MidiMeterPeak(*strip, velocity));
  });
}

void AddMidiTrackLevels() {
  if (gPlaying == 0 || gCurrentSection == nullptr) return;
  if (AcquireSpinLock(&gEngineLock, kEngineOwnerViews, 1) != 0) return;
  ForEachTrack(AddTrackMidiLevel, nullptr);
  ReleaseSpinLock(&gEngineLock);
}

// What an audio node gives its strip: its peaks since the last pass, and
// the level and pan its automation played.
void ReadNodeFeedback(AudioChannelNode* node) {
  if (node == nullptr) return;
  if (OutputChannel* strip = StripOfNode(node); strip != nullptr) {
    AddStripPeak(&strip->leftPeak, node->mixerPeakLeft.exchange(kMixerNoPeak, std::memory_order_relaxed));
    AddStripPeak(&strip->rightPeak, node->mixerPeakRight.exchange(kMixerNoPeak, std::memory_order_relaxed));
  }
  FollowNodePlayback(node);
}

// Without a rack of its own the master shows what the strips sum to.
void DeriveMasterPeaks(OutputChannel* master) {
  if (master->audioData != 0 && ChannelRackHead(master->audioData) != nullptr) return;
  for (int32_t index = 0; index < MixerMasterIndex(); ++index) {
    const OutputChannel* strip = GetOutputRecord(index);
    if (strip == nullptr || IsSoftSynthStrip(*strip)) continue;
    AddStripPeak(&master->leftPeak, strip->leftPeak);
    AddStripPeak(&master->rightPeak, strip->rightPeak);
  }
}

// The meter follows a rise at once and falls by kMixerMeterFall at most.
int16_t FollowPeak(int16_t shown, int16_t peak) {
  return int16_t(std::max<int32_t>({int32_t(peak), shown - kMixerMeterFall, 0}));
}

void ShowStripPeaks(OutputChannel* strip, uint32_t now) {
  strip->leftLevel = FollowPeak(strip->leftLevel, strip->leftPeak);
  strip->rightLevel = FollowPeak(strip->rightLevel, strip->rightPeak);
  if (std::max(strip->leftPeak, strip->rightPeak) >= kMeterPeakLimit) {
    strip->clipFlag = 1;
    strip->meterHoldDeadline = now + kMixerClipHoldTicks;
  } else if (strip->clipFlag != 0 && int32_t(now - strip->meterHoldDeadline) >= 0) {
    strip->clipFlag = 0;
  }
}

bool MixerWindowShown() {
  return gMixerWindow != nullptr && gMixerWindow->window != 0 && IsWindowVisible(gMixerWindow->window);
}

}  // namespace

void ApplyEngineFeedback(int32_t index) {
  OutputChannel* strip = GetOutputRecord(index);
  if (strip == nullptr) return;
  // A main strip on an aux page shows its send: its own values are only
  // kept, to be shown on the main page.
  const bool shown = index >= gMainOutputCount || gMixerPage == 0;
  const uint8_t volume = __atomic_fetch_and(&strip->playedVolume, uint8_t(~kOutputPlayedPending), __ATOMIC_ACQ_REL);
  if ((volume & kOutputPlayedPending) != 0 && index != MixerMasterIndex())
    FollowPlaybackLevel(index, volume & kMidiDataMask, shown);
  const uint8_t pan = __atomic_fetch_and(&strip->panReceived, uint8_t(~kOutputPlayedPending), __ATOMIC_ACQ_REL);
  if ((pan & kOutputPlayedPending) != 0 && (pan & kMidiDataMask) != strip->pan)
    FollowPlaybackPan(index, pan & kMidiDataMask, shown);
  // A program playback sent through a main output becomes its program.
  const uint8_t program = __atomic_fetch_and(&strip->shownProgram, uint8_t(~kOutputPlayedPending), __ATOMIC_ACQ_REL);
  if ((program & kOutputPlayedPending) != 0 && index < gMainOutputCount) {
    strip->startProgram = program & kMidiDataMask;
    if (shown) DrawMixerStripAt(index);
  }
}

void ApplyAllEngineFeedback() {
  for (int32_t index = 0; index <= MixerMasterIndex() && index < OutputRecordCount(); ++index)
    ApplyEngineFeedback(index);
}

void RunMixerFeedbackPass(uint32_t now) {
  const int32_t master = MixerMasterIndex();
  if (GetOutputRecord(master) == nullptr) return;
  for (int32_t index = 0; index <= master; ++index) {
    OutputChannel* strip = GetOutputRecord(index);
    strip->leftPeak = kMixerNoPeak;
    strip->rightPeak = kMixerNoPeak;
  }
  AddMidiTrackLevels();
  for (int32_t i = 0; i < gTrackNodeCount; ++i) ReadNodeFeedback(gTrackNodes[i]);
  for (AudioChannelNode* bus : gChannelNodes) ReadNodeFeedback(bus);
  ApplyAllEngineFeedback();
  DeriveMasterPeaks(GetOutputRecord(master));
  // Only a meter or clip light that changed is drawn again: a pass over
  // still meters draws nothing.
  for (int32_t index = 0; index <= master; ++index) {
    OutputChannel* strip = GetOutputRecord(index);
    const int16_t left = strip->leftLevel, right = strip->rightLevel;
    const uint8_t clip = strip->clipFlag;
    ShowStripPeaks(strip, now);
    if (strip->leftLevel != left || strip->rightLevel != right || strip->clipFlag != clip) DrawMixerMeterAt(index);
  }
}

uint32_t MixerFeedbackInterval() {
  uint32_t interval = 1;
  const auto longest = [&interval](const AudioChannelNode* node) {
    if (node == nullptr || node->sampleRate <= 0.0f) return;
    const auto ticks = uint32_t(double(node->framesPerBlock) * kMixerTicksPerSecond / double(node->sampleRate));
    interval = std::max(interval, ticks);
  };
  for (int32_t i = 0; i < gTrackNodeCount; ++i) longest(gTrackNodes[i]);
  for (const AudioChannelNode* bus : gChannelNodes) longest(bus);
  return interval;
}

void UpdateMixerMeters() { PollMixerFeedback(); }

void PollMixerFeedback() {
  const uint32_t now = TbTicks();
  if (!MixerWindowShown() || int32_t(now - gMixerNextFeedbackTick) < 0) {
    // Between passes, and with the window hidden, what playback set still
    // reaches the strips and their groups.
    ApplyAllEngineFeedback();
    return;
  }
  RunMixerFeedbackPass(now);
  gMixerNextFeedbackTick = now + MixerFeedbackInterval();
}
