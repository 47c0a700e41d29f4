// The time information a plug-in asks for (audioMasterGetTime, and the
// CLAP transport): on the engine thread from the block being rendered, on
// other threads from the engine's clock and the play section's tempo map
// and meter.
#include "plugins/plugin_time_info.h"

#include <algorithm>
#include <atomic>

#include "core/thread_roles.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/conductor_bars.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/menu_switches.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/vst2_host.h"

VstTimeInfo gSharedTimeInfo = {};

namespace {

// The transport bits of the filter that the host's state replaces.
constexpr int32_t kTransportBits = kVstTransportPlaying | kVstTransportCycleActive | kVstTransportRecording |
                                   kVstAutomationWriting | kVstAutomationReading;
constexpr uint32_t kRecordingRequest = 0x44;

const EngineBlockContext* EngineBlock() { return gEngineContext != nullptr ? gEngineBlock : nullptr; }

// Frames the instances after this one in its rack delay the signal by.
int32_t LatencyAfter(const PluginInstance* instance) {
  int32_t frames = 0;
  for (const PluginInstance* next = instance != nullptr ? instance->next : nullptr; next != nullptr;
       next = next->next)
    frames += std::max(next->latency, 0);
  return frames;
}

// The last time information the engine or the user-interface thread
// worked out, for the plug-ins' own threads: a sequence count around the
// fields (odd while written). A writer that finds another one writing
// skips its update rather than wait.
struct TimeSnapshot {
  std::atomic<uint32_t> sequence{0};
  std::atomic<bool> writing{false};
  // Until the first time is worked out: the start of a song at the rate a
  // device that has not told its own plays at.
  std::atomic<double> samplePos{0}, sampleRate{kDefaultDeviceSampleRate}, ppqPos{0}, tempo{120.0}, barStartPos{0};
  std::atomic<int32_t> numerator{4}, denominator{4}, flags{0};
};
TimeSnapshot gTimeSnapshot;

void PublishTimeInfo(const VstTimeInfo& info) {
  TimeSnapshot& snapshot = gTimeSnapshot;
  if (snapshot.writing.exchange(true, std::memory_order_acquire)) return;
  const uint32_t sequence = snapshot.sequence.load(std::memory_order_relaxed);
  snapshot.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  snapshot.samplePos.store(info.samplePos, std::memory_order_relaxed);
  snapshot.sampleRate.store(info.sampleRate, std::memory_order_relaxed);
  snapshot.ppqPos.store(info.ppqPos, std::memory_order_relaxed);
  if ((info.flags & kVstTempoValid) != 0) snapshot.tempo.store(info.tempo, std::memory_order_relaxed);
  snapshot.barStartPos.store(info.barStartPos, std::memory_order_relaxed);
  snapshot.numerator.store(info.timeSigNumerator, std::memory_order_relaxed);
  snapshot.denominator.store(info.timeSigDenominator, std::memory_order_relaxed);
  snapshot.flags.store(info.flags, std::memory_order_relaxed);
  snapshot.sequence.store(sequence + 2, std::memory_order_release);
  snapshot.writing.store(false, std::memory_order_release);
}

// The block of callers not matched to an instance: the shared one on the
// user-interface thread; each mixing core renders on a thread of its own,
// so each engine thread has a block of its own.
VstTimeInfo* UnmatchedBlock() {
  thread_local VstTimeInfo engineBlock = {};
  return gEngineContext != nullptr ? &engineBlock : &gSharedTimeInfo;
}

// A plug-in's own thread reads the last snapshot into a block of its own
// (two such threads never share a block); the filter keeps the fields it
// asked for, and a transport change is never reported from there.
const VstTimeInfo* OwnThreadTimeInfo(int32_t filter) {
  thread_local VstTimeInfo info = {};
  const TimeSnapshot& snapshot = gTimeSnapshot;
  constexpr int32_t kAttempts = 64;
  int32_t published = 0;
  for (int32_t attempt = 0; attempt < kAttempts; ++attempt) {
    const uint32_t before = snapshot.sequence.load(std::memory_order_acquire);
    info.samplePos = snapshot.samplePos.load(std::memory_order_relaxed);
    info.sampleRate = snapshot.sampleRate.load(std::memory_order_relaxed);
    info.ppqPos = snapshot.ppqPos.load(std::memory_order_relaxed);
    info.tempo = snapshot.tempo.load(std::memory_order_relaxed);
    info.barStartPos = snapshot.barStartPos.load(std::memory_order_relaxed);
    info.timeSigNumerator = snapshot.numerator.load(std::memory_order_relaxed);
    info.timeSigDenominator = snapshot.denominator.load(std::memory_order_relaxed);
    published = snapshot.flags.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if ((before & 1) == 0 && snapshot.sequence.load(std::memory_order_relaxed) == before) break;
  }
  const int32_t transport = kTransportBits | kVstTransportChanged;
  info.flags = (filter & ~transport & ~(kVstNanosValid | kVstSmpteValid | kVstClockValid | kVstCyclePosValid)) |
               (published & kTransportBits);
  if ((published & kVstBarsValid) == 0) info.flags &= ~kVstBarsValid;
  return &info;
}

}  // namespace

bool OnPluginsOwnThread() {
  if (gEngineContext != nullptr) return false;
  const ThreadRole role = CurrentThreadRole();
  return role != ThreadRole::kUserInterface && role != ThreadRole::kAudio && role != ThreadRole::kClock;
}

double PluginEngineSampleRate() {
  const EngineBlockContext* block = EngineBlock();
  if (block != nullptr && block->sampleRate > 0) return block->sampleRate;
  const double running = gAudioEngine.AudioEngineSampleRate();
  return running > 0 ? running : double(gAudioEngine.AudioDeviceSampleRate());
}

int32_t PluginEngineBlockSize() { return gAudioEngine.AudioEngineBlockFrames(); }

double PluginEventTicks(int64_t frame) {
  const EngineBlockContext* block = EngineBlock();
  if (block == nullptr || block->sampleRate <= 0 || block->secondsPerTick <= 0) return 1.0;
  return double(frame) / block->sampleRate / block->secondsPerTick + block->blockStartTick;
}

double PluginTickAtSample(double samplePosition, double sampleRate, Section* section) {
  if (section == nullptr || sampleRate <= 0) return 1.0;
  const double subframes = samplePosition / sampleRate * SubframesPerSecond();
  ConductorState state = gConductorState;
  return double(SubframesToTicksExact(&state, section, subframes));
}

const VstTimeInfo* GetPluginTimeInfo(int32_t filter, PluginInstance* instance) {
  if (OnPluginsOwnThread()) return OwnThreadTimeInfo(filter);
  const EngineBlockContext* block = EngineBlock();
  Section* const section = gPlayChainStart.load();
  const double sampleRate = block != nullptr ? block->sampleRate : PluginEngineSampleRate();
  const double samplePosition = block != nullptr ? double(block->samplePosition - block->latencyOffset)
                                                 : double(gAudioClock.samplePosition.load());
  filter &= ~kVstNanosValid;
  const bool ownRecord =
      instance != nullptr && instance->records != nullptr && (filter & (kVstTempoValid | kVstTransportChanged)) != 0;
  VstTimeInfo* info = ownRecord ? &instance->records->timeInfo : UnmatchedBlock();
  ConductorState state = gConductorState;
  if ((filter & kVstTempoValid) != 0) {
    int32_t tenths = ScaleTempo(state.tempo, 0);
    if (block != nullptr)
      tenths = instance != nullptr && (instance->runFlags & kRunSendTempoEarly) != 0 ? block->earlyTempo : block->tempo;
    info->tempo = tenths * 0.1;
  }

  // The song position of the sample position, in ticks.
  double tick;
  if (block != nullptr && gPlaying != 0 && block->secondsPerTick > 0) {
    const double frames = double(block->latencyOffset - LatencyAfter(instance));
    tick = block->blockStartTick + frames / block->sampleRate / block->secondsPerTick;
  } else if (samplePosition < 0) {
    const double secondsPerTick = block != nullptr && block->secondsPerTick > 0
                                      ? block->secondsPerTick
                                      : SecondsPerTickAtTempo(ScaleTempo(state.tempo, 0));
    tick = secondsPerTick > 0 && sampleRate > 0 ? 1.0 + samplePosition / sampleRate / secondsPerTick : 1.0;
  } else {
    tick = PluginTickAtSample(samplePosition, sampleRate, section);
  }
  const double clocksPerQuarter = std::max(gClocksPerQuarter, 1);
  const double ppqPosition = (tick - 1.0) / clocksPerQuarter;

  double barStart = 0;
  int32_t beatLength = 0;
  int32_t numerator = 0;
  if (section != nullptr) {
    int32_t bar = 0, beat = 0, clock = 0;
    TicksToBarBeatClockInSection(section, &state, std::max(int32_t(tick), 1), &bar, &beat, &clock);
    numerator = state.beatsPerBar;
    beatLength = state.clocksPerBeat;
    barStart = ppqPosition < 0 ? -double(bar) : (BarToTicksInSection(&state, section, bar) - 1) / clocksPerQuarter;
  } else {
    filter &= ~kVstBarsValid;
    numerator = gConductorState.beatsPerBar;
    beatLength = gConductorState.clocksPerBeat;
  }
  const int32_t denominator = beatLength > 0 ? int32_t(4 * clocksPerQuarter) / beatLength : 4;
  filter &= ~(kVstSmpteValid | kVstClockValid);

  const uint32_t request = gTransportRequest.load();
  if ((filter & kVstTransportChanged) != 0) {
    if (instance == nullptr || (instance->transportState & 0xFF) == (request & 0xFF)) filter &= ~kVstTransportChanged;
    else instance->transportState = uint16_t(request);
  }
  filter &= ~kTransportBits;
  if ((request & kTransportPlay) != 0) filter |= kVstTransportPlaying;
  if (gCycleOn != 0) filter |= kVstTransportCycleActive;
  if ((gSettingsBlock[kSettingAutomation] & kAutomationPlaybackOn) != 0) filter |= kVstAutomationReading;
  if ((request & kRecordingRequest) != 0) filter |= kVstTransportRecording;
  // The cycle is the cue range. Only a known instance is told it, so a
  // block filled for an unknown caller claims no cycle positions.
  if (instance != nullptr) {
    info->cycleStartPos = (__atomic_load_n(&gCueStart.tick, __ATOMIC_RELAXED) - 1) / clocksPerQuarter;
    info->cycleEndPos = (__atomic_load_n(&gCueEnd.tick, __ATOMIC_RELAXED) - 1) / clocksPerQuarter;
  } else {
    filter &= ~kVstCyclePosValid;
  }

  info->samplePos = samplePosition;
  info->sampleRate = sampleRate;
  info->ppqPos = ppqPosition;
  info->barStartPos = barStart;
  info->timeSigNumerator = numerator;
  info->timeSigDenominator = denominator;
  info->flags = filter;
  PublishTimeInfo(*info);
  return info;
}

void RefreshPluginTimeSnapshot() {
  GetPluginTimeInfo(kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid, nullptr);
}
