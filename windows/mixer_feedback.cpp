// The meters read the engine's nodes through their atomics alone: a pass
// takes each node's peaks (leaving -1, "none since"), so it never waits on
// the engine and the engine never waits on it.
#include "windows/mixer_feedback.h"

#include <algorithm>
#include <atomic>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_format.h"
#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/time.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_insert.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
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

// The strip a node's output is, or null: an output node's own, a bus's,
// a track's output.
OutputChannel* StripOfNode(const AudioChannelNode* node) {
  if (node == nullptr || node->internalTrack != 0) return nullptr;
  const int32_t index = node->outputNumberPlus1 != 0 ? node->outputNumberPlus1 - 1 : node->outputIndex;
  return index >= 0 && index <= MixerMasterIndex() ? GetOutputRecord(index) : nullptr;
}

void TakeNodePeaks(AudioChannelNode* node) {
  OutputChannel* strip = StripOfNode(node);
  if (strip == nullptr) return;
  AddStripPeak(&strip->leftPeak, node->mixerPeakLeft.exchange(kMixerNoPeak, std::memory_order_relaxed));
  AddStripPeak(&strip->rightPeak, node->mixerPeakRight.exchange(kMixerNoPeak, std::memory_order_relaxed));
}

bool IsSoftSynthStrip(const OutputChannel& strip) {
  return strip.slotType[0] == kDeviceTypeSoftSynth || strip.slotType[0] == kDeviceTypeRewire;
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

void RunMixerFeedbackPass(uint32_t now) {
  const int32_t master = MixerMasterIndex();
  if (GetOutputRecord(master) == nullptr) return;
  for (int32_t index = 0; index <= master; ++index) {
    OutputChannel* strip = GetOutputRecord(index);
    strip->leftPeak = kMixerNoPeak;
    strip->rightPeak = kMixerNoPeak;
  }
  for (int32_t i = 0; i < gTrackNodeCount; ++i) TakeNodePeaks(gTrackNodes[i]);
  for (AudioChannelNode* bus : gChannelNodes) TakeNodePeaks(bus);
  DeriveMasterPeaks(GetOutputRecord(master));
  for (int32_t index = 0; index <= master; ++index) ShowStripPeaks(GetOutputRecord(index), now);
  DrawMixerMeters();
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

void UpdateMixerMeters() {
  if (!MixerWindowShown()) return;
  const uint32_t now = TbTicks();
  if (int32_t(now - gMixerNextFeedbackTick) < 0) return;
  RunMixerFeedbackPass(now);
  gMixerNextFeedbackTick = now + MixerFeedbackInterval();
}
