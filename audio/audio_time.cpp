// Block counts and cached tick positions of the engine.
#include "audio/audio_time.h"

#include <cstdlib>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "midi/clock/audio_clock.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"

BlockCount BlocksForFrames(int64_t frames, int32_t blockFrames) {
  const int64_t m = frames < 0 ? -frames : frames;
  if (m == 0 || blockFrames <= 0) return {0, 0};
  // 100 frames in blocks of 64 give 163 / 64 = 2 blocks and 163 % 64 = 35, one less than the 36
  // frames in the last block.
  return {(m + blockFrames - 1) / blockFrames, (m + blockFrames - 1) % blockFrames};
}

int64_t TicksToSamples(int32_t tick, TickSamplePosition* cached, bool loop, int32_t loopTicks, float rate) {
  if (loop) {
    if (loopTicks <= 1) {
      tick = 1;
    } else if (tick - 1 >= loopTicks - 1) {
      // Ticks count from 1 and the loop spans loopTicks - 1 of them: with loopTicks 5, tick 4
      // stays, tick 5 becomes 1 and tick 6 becomes 2.
      tick = (tick - 1) % (loopTicks - 1) + 1;
    }
  }
  const Section* section = EngineTempoSection();
  // RescalePositionForRate is given no section, so a first computation for a section other than
  // the current one goes through that section's tempo map here.
  if (cached->rate <= 0.0f && section != gCurrentSection) {
    cached->sample = ClocksToMs(tick, section, rate);
    cached->rate = rate;
    return cached->sample;
  }
  RescalePositionForRate(cached, tick, rate);
  return cached->sample;
}

const Section* EngineTempoSection() {
  const Handle run = gEngineRunning.load() != 0 ? gEngineRun.section : 0;
  if (run == 0 || run == gCurrentSectionHandle) return gCurrentSection;
  return static_cast<const Section*>(TbHandleDeref(run));
}

std::atomic<int64_t> gPositionOffset64{0};
std::atomic<int64_t> gPrerollEndPosition{0};

void StartDeviceClock(int64_t firstFrame, int64_t songFrames, float rate) {
  // The position goes in before the rate, so a reader that acquires the new rate also sees the
  // position that belongs to it.
  gAudioClock.samplePosition.store(firstFrame + songFrames, std::memory_order_release);
  gAudioClock.sampleRate.store(rate, std::memory_order_release);
}

void AdvanceDeviceClock(int64_t songFrames) {
  gAudioClock.samplePosition.fetch_add(songFrames, std::memory_order_acq_rel);
}

// Only the rate is cleared; the last position stays readable.
void StopDeviceClock() { gAudioClock.sampleRate.store(0.0f, std::memory_order_release); }

void AdvancePositionOffset(AudioChannelNode* node, int32_t frames) {
  if (node != nullptr && node->backward != 0) {
    gPositionOffset64.fetch_sub(frames);
  } else {
    gPositionOffset64.fetch_add(frames);
  }
}

int64_t ChannelPositionWithOffset(const AudioChannelNode* node) {
  const int64_t position = node->startPosition + gPositionOffset64.load();
  return position < 0 ? 0 : position;
}

int32_t LatencyHalf(const AudioChannelNode* node, int64_t frames) {
  const int64_t block = node->framesPerBlock;
  if (block == 0) return 0;
  // With B = 64 and 64 frames, L = 0 gives 127 / 64 = 1, half 1; L = 64 gives 191 / 64 = 2, half
  // 0.
  return int32_t(((node->pluginLatency + frames + block - 1) / block) % 2);
}
