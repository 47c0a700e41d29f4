// The render loop: pulls one block after another through the mixing graph
// as fast as the processor allows, sums (or keeps per node) the nodes'
// outputs in blocks of the engine's own format and writes them to the
// render's files, converted to the files' big-endian samples once a block. It
// runs on the user-interface thread inside the engine start, and keeps the
// program alive through the progress and idle passes of gRenderProgress.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_format.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/devices/latency_preroll.h"
#include "audio/render/render_job.h"
#include "audio/render/render_progress.h"
#include "audio/graph/stereo_mix.h"
#include "audio/graph/worker_threads.h"
#include "core/win32_helpers.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "platform/time.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_service.h"

namespace {

// Entries of the "Progress" list.
constexpr int16_t kProgressMixingAudio = 20;
constexpr int16_t kProgressRenderingAudio = 34;
// The idle updates of the user interface run at most once a second while
// blocks render; the other idle work runs every block.
constexpr uint32_t kRenderIdleInterval = 60;
constexpr int32_t kDiskWaitIdleEvery = 8;
// A 24-bit sample's full scale.
constexpr double kInt24Scale = 8388608.0;
constexpr int32_t kInt24Max = 8388607;
constexpr int32_t kInt24Min = -8388608;
// The engine pre-rolls at most this many blocks (plug-in latency of a
// minute at the smallest packet); a pre-roll that never ends is a fault.
constexpr int32_t kPrerollBlockLimit = 1 << 16;
// The mixing cores of a render run just below the real-time drivers'.
constexpr int32_t kCorePriority = kThreadPriorityHighest;

// The file's form of the block (big-endian samples of the file's size), and
// the conductor event the master-volume walk goes on from.
uint8_t* gFileBlock = nullptr;
int32_t gConductorPlace = 0;
// Whether any node gave output over the render: a range where nothing
// sounds renders nothing.
bool gRenderHeard = false;
// Whether the render's mixing cores were started, and whether they were
// handed a block that has not been waited for yet.
bool gCoresStarted = false;
bool gSharedBlockInFlight = false;
// The core number of a pass that mixes every node of the block.
constexpr int32_t kEveryCore = -1;

int32_t RenderBits() { return gRenderDriver.sampleBits; }
// Bytes of one sample in the block (the engine's: 16-bit integers, or
// floats above 16 bits) and in the file.
int32_t BlockSampleBytes() { return RenderBits() <= 16 ? 2 : 4; }
int32_t FileSampleBytes() { return RenderBits() <= 16 ? 2 : RenderBits() <= 24 ? 3 : 4; }

void WriteFloatBE(uint8_t* p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteBE32(p, bits);
}

// The frames of the block that lie inside the range: the rest of a block
// that passes the end is left out unless the mix goes on until silence.
int64_t FramesInRange(int64_t frames) {
  if (gMixUntilSilence != 0) return frames;
  return std::min(frames, gRenderEnd - gRenderPosition.load());
}

// At the best quality the meters follow the render: each side's peak of
// the node's block on the 16-bit scale, and its clip flag at full scale.
void MeterRenderedNode(AudioChannelNode* node, const float* in, int64_t frames) {
  float peaks[2] = {0.0f, 0.0f};
  for (int64_t i = 0; i < frames * 2; ++i) peaks[i & 1] = std::max(peaks[i & 1], std::fabs(in[i]));
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t level = int32_t(std::min(peaks[c], 1.0f) * 32767.0f);
    (c == 0 ? node->peakLeft : node->peakRight).store(level, std::memory_order_relaxed);
    if (peaks[c] >= 1.0f) node->clipped = 1;
  }
}

// The largest magnitude of the block's first `frames` frames on the +-1.0
// scale, and the sample position of the peak per channel (float blocks).
template <typename Sample>
float BlockPeak(const Sample* block, int64_t frames, int64_t positions[2]) {
  float peak = 0.0f;
  float channelPeak[2] = {0.0f, 0.0f};
  for (int64_t i = 0; i < frames * 2; ++i) {
    const float magnitude = std::fabs(std::is_same_v<Sample, float> ? float(block[i]) : float(block[i]) / 32768.0f);
    if (magnitude > channelPeak[i & 1]) {
      channelPeak[i & 1] = magnitude;
      if (std::is_same_v<Sample, float>) positions[i & 1] = gRenderPosition.load() + i / 2;
    }
    peak = std::max(peak, magnitude);
  }
  return peak;
}

// The file's form of the block's first `frames` frames, big-endian: 16-bit
// and float samples as they stand; a 24-bit file takes the float mix scaled
// by 2^23, rounded to nearest (halves away from zero) and clamped to the
// 24-bit range, packed. NaN becomes silence.
const uint8_t* FileBytes(const uint8_t* block, int64_t frames) {
  uint8_t* out = gFileBlock;
  const int64_t samples = frames * 2;
  if (RenderBits() <= 16) {
    const auto* in = reinterpret_cast<const int16_t*>(block);
    for (int64_t i = 0; i < samples; ++i) WriteBE16(out + i * 2, uint16_t(in[i]));
    return out;
  }
  const auto* in = reinterpret_cast<const float*>(block);
  if (FileSampleBytes() == 4) {
    for (int64_t i = 0; i < samples; ++i) WriteFloatBE(out + i * 4, in[i]);
    return out;
  }
  for (int64_t i = 0; i < samples; ++i) {
    const double x = double(in[i]) * kInt24Scale;
    const int32_t v = x != x ? 0 : int32_t(std::clamp(std::round(x), double(kInt24Min), double(kInt24Max)));
    out[i * 3] = uint8_t(uint32_t(v) >> 16);
    out[i * 3 + 1] = uint8_t(uint32_t(v) >> 8);
    out[i * 3 + 2] = uint8_t(v);
  }
  return out;
}

OSErr WriteAll(NativeFile file, const uint8_t* bytes, int64_t count) {
  int32_t written = 0;
  const OSErr status = NativeFileWrite(file, bytes, int32_t(count), &written);
  if (status != noErr) return status;
  return written == count ? noErr : kErrDiskFull;
}

// Silence and the limit past the range's end, for Mix Until Silence.
void CountSilence(float peak, int64_t frames) {
  RenderJob* job = gRenderJob;
  const double rate = gRenderDriver.sampleRate;
  if (peak <= gSilenceThreshold) {
    job->silentFrames += frames;
    if (job->silentFrames >= int64_t(rate * double(gSilenceSeconds))) gRenderSilent = 1;
  } else {
    job->silentFrames = 0;
  }
  if (gRenderPosition.load() - gRenderEnd > int64_t(rate * kRenderSilenceLimitSeconds)) gRenderSilent = 1;
}

// The user stopped the render where its progress shows.
bool ProgressStopped(int64_t value) { return gRenderProgress.UpdateProgress(value) != noErr; }

// Waits until the disk worker has written and read everything asked of it.
OSErr WaitForDiskWorker(uint8_t* progressShown) {
  for (int32_t look = 0; !WorkerRingEmpty(&gDiskWorker); ++look) {
    if (look == 0) {
      if (progressShown != nullptr) *progressShown = 1;
      if (ProgressStopped(gRenderPosition.load() - gRenderJob->start)) return kErrUserCanceled;
    } else if (look % kDiskWaitIdleEvery == 0) {
      RenderIdle(gRenderIdleTick + kRenderIdleInterval);
    } else {
      std::this_thread::yield();
    }
  }
  return noErr;
}

// The master-volume events of the conductor list up to the block's tick
// play as they would in playback.
void FollowMasterVolume() {
  if ((gMasterVolumeSetting & (kMasterVolumePlays | kMasterVolumeOverridden)) != kMasterVolumePlays) return;
  if (gPlaySectionHandle == 0) return;
  auto* section = static_cast<Section*>(TbHandleDeref(gPlaySectionHandle));
  if (section->conductorList == 0) return;
  ConductorState state{};
  const int32_t tick = SamplesToClocks(&state, section, gRenderPosition.load(), gRenderDriver.sampleRate);
  const auto* events = static_cast<const ConductorEvent*>(TbHandleDeref(section->conductorList));
  const int32_t count = int32_t(TbHandleSize(section->conductorList) / kConductorEventSize);
  int32_t volume = -1;
  for (; gConductorPlace < count && events[gConductorPlace].type != kConductorEnd &&
         events[gConductorPlace].time <= tick;
       ++gConductorPlace) {
    if (events[gConductorPlace].type == kConductorMasterVolume) volume = events[gConductorPlace].value;
  }
  if (volume >= 0) SetMasterVolume(volume, false);
}

// The block to the files: per node when the per-channel switch holds the
// node files back until the whole block is mixed, else to the mix file
// (modes 2, 4 and 5) or, in the per-node modes, the bookkeeping alone.
OSErr WriteBlock(AudioChannelNode* nodes, uint8_t* block, NativeFile mixFile, uint8_t* progressShown) {
  const int32_t mode = RenderJobMode();
  if (mode == kRenderOutputFiles) {
    for (int32_t i = 0; i < gRenderTargetCount; ++i) {
      RenderOutputTarget& target = gRenderTargets[i];
      if (target.hasFile == 0 || target.block == nullptr) continue;
      const OSErr status = WriteRenderBlock(target.block, target.output.file, false, nullptr);
      std::memset(target.block, 0, size_t(gRenderBlockBytes));
      if (status != noErr) return status;
    }
    return WriteRenderBlock(block, kNoNativeFile, true, progressShown);
  }
  if (RenderModeWritesNodeFiles(mode) && gRenderJob->perChannelSwitch != 0) {
    // The pass's track hears the whole mix, its busses' returns included:
    // the complete block goes to its file.
    for (AudioChannelNode* node = nodes; node != nullptr; node = node->next) {
      const RenderFileRecord* file = NodeRenderFile(node);
      if (file == nullptr || file->file == kNoNativeFile) continue;
      if (const OSErr status = WriteRenderBlock(block, file->file, false, nullptr);
          status != noErr && gRenderJob->status == noErr)
        gRenderJob->status = status;
    }
    const OSErr status = WriteRenderBlock(block, kNoNativeFile, true, progressShown);
    if (gRenderJob->status == noErr) gRenderJob->status = status;
    return gRenderJob->status;
  }
  return WriteRenderBlock(block, RenderModeWritesNodeFiles(mode) ? kNoNativeFile : mixFile, true, progressShown);
}

// The mix file of modes 2, 4 and 5: the render opened it before the loop.
NativeFile MixFile() {
  if (RenderModeWritesNodeFiles(RenderJobMode())) return kNoNativeFile;
  return gRenderJob->mixFile.file;
}

OSErr OpenNodeFiles(AudioChannelNode* nodes) {
  // In the order of the tracks (or outputs), whatever order the graph
  // holds them in: of two tracks named alike the first keeps the name.
  std::vector<AudioChannelNode*> ordered;
  for (AudioChannelNode* node = nodes; node != nullptr; node = node->next) ordered.push_back(node);
  const bool byOutput = RenderJobMode() == kRenderOutputFiles;
  std::stable_sort(ordered.begin(), ordered.end(), [byOutput](const AudioChannelNode* a, const AudioChannelNode* b) {
    return byOutput ? a->outputIndex < b->outputIndex : a->trackIndex < b->trackIndex;
  });
  OSErr first = noErr;
  for (AudioChannelNode* node : ordered) {
    const OSErr status = PrepareNodeRenderFile(node);
    if (first == noErr) first = status;
  }
  if (first != noErr) return first;
  int32_t opened = 0;
  if (RenderJobMode() == kRenderOutputFiles) {
    if (gRenderTargets == nullptr) return kMsgRenderLogic;
    for (int32_t i = 0; i < gRenderTargetCount; ++i) {
      RenderOutputTarget& target = gRenderTargets[i];
      if (target.hasFile == 0) continue;
      ++opened;
      target.block = new (std::nothrow) uint8_t[size_t(gRenderBlockBytes)]();
      if (target.block == nullptr) return kErrMemFull;
    }
  } else {
    for (const RenderTrackEntry& entry : gRenderJob->tracks) opened += entry.state == kRenderEntryFileOpen;
  }
  return opened > 0 ? noErr : kRenderNothingRendered;
}

// Offline no deadline holds, so strict plug-in timing must not stop the
// render: the flag covers the whole loop, whichever way it ends.
struct OfflineRenderScope {
  OfflineRenderScope() {
    gOfflineRenderActive.store(1);
    gRenderOnOneProcessor.store(gProcessorCount == 1);
  }
  ~OfflineRenderScope() {
    gRenderOnOneProcessor.store(false);
    gOfflineRenderActive.store(0);
  }
  OfflineRenderScope(const OfflineRenderScope&) = delete;
  OfflineRenderScope& operator=(const OfflineRenderScope&) = delete;
};

// Each pre-roll pass, like each block, finds what the disk worker was
// asked for read.
OSErr Preroll(AudioChannelNode* nodes) {
  for (int32_t blocks = 0; blocks < kPrerollBlockLimit; ++blocks) {
    while (!WorkerRingEmpty(&gDiskWorker)) std::this_thread::yield();
    if (PrerollAudioNodes(nodes, gRenderBlockFrames) != 0) return noErr;
    if (const OSErr status = TakeEngineError(); status != noErr) return status;
  }
  return kMsgRenderLogic;
}

}  // namespace

OSErr RenderLoop(AudioChannelNode* nodes) {
  const OfflineRenderScope offline;
  RenderJob* job = gRenderJob;
  if (job == nullptr || gRenderBlockFrames <= 0) return kErrParam;
  const int32_t mode = job->mode;
  gRenderBlockBytes = int64_t(gRenderBlockFrames) * 2 * BlockSampleBytes();

  gRenderPosition.store(gSelectionStartSample);
  job->start = gSelectionStartSample;
  gRenderPlayEnd = 0;
  if (gPlayEndTick < kConductorEndTime && gPlaySectionHandle != 0)
    gRenderPlayEnd = ClocksToMs(gPlayEndTick, static_cast<Section*>(TbHandleDeref(gPlaySectionHandle)),
                                gRenderDriver.sampleRate);
  gRenderEnd = gSelectionEndSample;
  gRenderSilent = 0;
  job->silentFrames = 0;
  job->peak = 0.0f;
  job->mixPeak = 0.0f;
  gConductorPlace = 0;
  gRenderHeard = false;

  auto* block = new (std::nothrow) uint8_t[size_t(gRenderBlockBytes)]();
  gFileBlock = new (std::nothrow) uint8_t[size_t(gRenderBlockFrames) * 2 * size_t(FileSampleBytes())]();
  OSErr status = block != nullptr && gFileBlock != nullptr ? noErr : kErrMemFull;

  if (status == noErr) {
    const int16_t message = RenderModeWritesNodeFiles(mode) ? kProgressRenderingAudio : kProgressMixingAudio;
    if (gRenderProgress.BeginProgress(message, std::max<int64_t>(gRenderEnd - gRenderPosition.load(), 1)) != noErr)
      status = kErrUserCanceled;
  }
  ClearRenderPassFiles();
  if (status == noErr && RenderModeWritesNodeFiles(mode)) status = OpenNodeFiles(nodes);
  if (status == noErr) status = Preroll(nodes);
  job->status = status;

  // The mixing cores live for this render alone, from the first block
  // worth sharing on: a song too small to share never starts them.
  const int32_t coreCount = gMixCoreCount;
  WorkerNode* cores = nullptr;
  gCoresStarted = false;
  if (job->status == noErr && coreCount > 0) {
    cores = new (std::nothrow) WorkerNode[size_t(coreCount)];
    if (cores == nullptr) job->status = kErrMemFull;
    BeginOfflineSharing(coreCount);
  }

  const NativeFile mixFile = MixFile();
  uint8_t progressShown = 0;
  bool first = true;
  while (job->status == noErr) {
    if (gRenderPosition.load() >= gRenderEnd && (gMixUntilSilence == 0 || gRenderSilent != 0)) break;
    if (!RenderModeFreezes(mode)) FollowMasterVolume();
    if (progressShown == 0 && ProgressStopped(gRenderPosition.load() - job->start)) {
      job->status = kErrUserCanceled;
      break;
    }
    progressShown = 0;
    job->status = RenderOneBlock(nodes, block, cores, coreCount, first);
    first = false;
    if (job->status == noErr) job->status = WriteBlock(nodes, block, mixFile, &progressShown);
  }
  // Notes the soft synths still hold would otherwise sound into the next
  // run.
  ReleaseHangingNotes();
  // A player that feeds a node from a decoded file learns that no more is
  // wanted.
  for (AudioChannelNode* node = nodes; node != nullptr; node = node->next)
    if (node->playState != nullptr && node->finished.load() == 0) node->playState->endOfStream.store(1);
  status = job->status;
  if (status == noErr && !gRenderHeard) status = kRenderNothingRendered;
  job->status = status;

  if (cores != nullptr) {
    // A block still in flight is let finish before the graph goes.
    if (gSharedBlockInFlight) WaitCoreJobsOffline(cores, coreCount);
    gSharedBlockInFlight = false;
    StopCoreWorkers(cores, coreCount);
    delete[] cores;
  }
  StopAudioEngine(kStopRelease, false);
  for (int32_t i = 0; gRenderTargets != nullptr && i < gRenderTargetCount; ++i) {
    delete[] gRenderTargets[i].block;
    gRenderTargets[i].block = nullptr;
  }
  delete[] block;
  delete[] gFileBlock;
  gFileBlock = nullptr;
  gRenderProgress.EndProgress();
  SetMasterVolume(gRenderSavedMasterVolume, false);
  gRenderEnd = 0;
  gRenderPosition.store(0);
  return status;
}

OSErr RenderOneBlock(AudioChannelNode* nodes, uint8_t* block, WorkerNode* cores, int32_t coreCount, bool first) {
  std::memset(block, 0, size_t(gRenderBlockBytes));
  // The idle may not give plug-ins their service pass for a long while (or
  // ever, at the fastest quality): a latency a plug-in changed is taken
  // before the next block, so that the rest of the file stays aligned.
  ServicePluginHostChanges();
  if (cores == nullptr || coreCount <= 0) {
    if (nodes == gClockNode.load()) AdvancePositionOffset(nodes, gRenderBlockFrames);
    ProcessAudioBlock(nodes, RenderSink, block, nullptr, 0);
    return TakeEngineError();
  }
  // The cores render one block ahead of the one written: the block they
  // were given last is taken into this one once it is finished (offline
  // there is no deadline; this thread mixes the shares no core took), and
  // only then is the next one posted, so that never two blocks are in
  // flight.
  if (!first && gRenderQuality == kRenderQualityFastest) RenderIdle(gRenderIdleTick + kRenderIdleInterval);
  if (gSharedBlockInFlight) {
    gSharedBlockInFlight = false;
    if (const OSErr status = WaitCoreJobsOffline(cores, coreCount); status != noErr) return status;
  }
  AudioDriverOps* driver = nodes->driver;
  for (AudioChannelNode* node = nodes; node != nullptr; node = node->next) {
    if (node->finished.load() == 0) RenderSink(node, driver->sinkHalf, block);
  }
  driver->sinkHalf ^= 1;
  if (const OSErr status = TakeEngineError(); status != noErr) return status;
  if (const int32_t wake = OfflineCoresToWake(nodes, coreCount); wake > 0) {
    if (!gCoresStarted) {
      gCoresStarted = true;
      if (const OSErr status = StartCoreWorkers(cores, coreCount, gRenderBlockFrames, kCorePriority); status != noErr)
        return status;
    }
    PostCoreJobsOffline(cores, coreCount, wake, nodes);
    gSharedBlockInFlight = true;
    return noErr;
  }
  // A block too small to share is mixed here whole, in one pass, with the
  // cores' floating-point mode: it comes out as the shared one would.
  if (nodes == gClockNode.load()) AdvancePositionOffset(nodes, gRenderBlockFrames);
  const uint32_t floatMode = ThreadFlushDenormalsSaving();
  const uint64_t start = TimePerformanceNanoseconds();
  ProcessAudioBlock(nodes, nullptr, nullptr, nullptr, kEveryCore);
  NoteBlockMixedAlone(TimePerformanceNanoseconds() - start);
  ThreadRestoreFloatMode(floatMode);
  return TakeEngineError();
}

void RenderSink(AudioChannelNode* node, int32_t half, void* data) {
  auto* block = static_cast<uint8_t*>(data);
  const int32_t mode = RenderJobMode();
  if (mode == kRenderOutputFiles) {
    // Every node of an output adds into that output's block, which is
    // written once the whole block is in.
    if (RenderOutputTarget* target = RenderOutputTargetOf(node); target != nullptr && target->block != nullptr)
      MixNodeIntoBlock(node, half, target->block);
    return;
  }
  MixNodeIntoBlock(node, half, block);
  if (!RenderModeWritesNodeFiles(mode) || gRenderJob->perChannelSwitch != 0 || gRenderJob->status != noErr) return;
  for (AudioChannelNode* input : node->linkedNodes) {
    if (input == nullptr) break;
    MixNodeIntoBlock(input, half, block);
  }
  gRenderJob->status = WriteNodeFiles(node, block);
}

void MixNodeIntoBlock(AudioChannelNode* node, int32_t half, uint8_t* block) {
  if (half < 0 || half > 1) return;
  const void* buffer = node->outputBuffers[half];
  const bool output = node->halfHasSignal[half] != 0;
  node->halfHasSignal[half] = 0;
  if (!output || buffer == nullptr || (StageFlagsOf(node) & kStageFader) == 0) return;
  const int64_t frames = FramesInRange(std::min<int64_t>(node->framesPerBlock, gRenderBlockFrames));
  if (frames <= 0) return;
  // A node's buffer carries the render's own sample form.
  if ((node->outputSampleBits <= 16) != (RenderBits() <= 16)) return;
  gRenderHeard = true;
  WithEngineFormat(RenderBits(), [&](auto format) {
    using Format = decltype(format);
    using Sample = typename Format::Sample;
    const auto* in = static_cast<const Sample*>(buffer);
    uint8_t filled = 1;
    MixStereo(in, reinterpret_cast<Sample*>(block), int32_t(frames), &filled, Format::kUnity, Format::kUnity, 2,
              nullptr);
    if constexpr (std::is_same_v<Sample, float>) {
      if (gRenderQuality == kRenderQualityBest) MeterRenderedNode(node, in, frames);
    }
  });
}

OSErr WriteRenderBlock(uint8_t* block, NativeFile file, bool advance, uint8_t* progressShown) {
  RenderJob* job = gRenderJob;
  const int32_t mode = RenderJobMode();
  const bool pastEnd = gRenderPosition.load() >= gRenderEnd;
  int64_t frames = gRenderBlockFrames;
  if (!pastEnd) frames = FramesInRange(frames);

  // Every file's block counts towards the block's peak; the call that
  // moves the render on judges the silence past the end once per block,
  // whether the block went to one mix file or to a file per node.
  if (mode == kRenderFaderPeak || pastEnd) {
    const float peak = RenderBits() <= 16
                           ? BlockPeak(reinterpret_cast<const int16_t*>(block), frames, job->peakPositions)
                           : BlockPeak(reinterpret_cast<const float*>(block), frames, job->peakPositions);
    job->peak = std::max(job->peak, peak);
    job->mixPeak = std::max(job->mixPeak, peak);
  }
  if (pastEnd && advance) {
    if (mode == kRenderFaderPeak) gRenderSilent = 1;
    else CountSilence(job->peak, frames);
    job->peak = 0.0f;
  }
  if (mode != kRenderFaderPeak && file != kNoNativeFile) {
    if (const OSErr status = WriteAll(file, FileBytes(block, frames), frames * 2 * FileSampleBytes());
        status != noErr)
      return status;
  }

  if (!advance) return noErr;
  gRenderPosition.fetch_add(frames);
  if (gRenderQuality == kRenderQualityBest) gRenderProgress.PumpMessages();
  if (gRenderQuality != kRenderQualityFastest) RenderIdle(gRenderIdleTick + kRenderIdleInterval);
  return WaitForDiskWorker(progressShown);
}

OSErr WriteNodeFiles(AudioChannelNode* node, uint8_t* block) {
  OSErr status = noErr;
  if (RenderFileRecord* file = NodeRenderFile(node); file != nullptr && file->file != kNoNativeFile)
    status = WriteRenderBlock(block, file->file, false, nullptr);
  std::memset(block, 0, size_t(gRenderBlockBytes));
  return status;
}

void RenderIdle(uint32_t deadline) {
  const uint32_t now = TbTicks();
  if (int32_t(now - deadline) >= 0 || gRenderProgress.IdleKeyDown()) {
    gRenderIdleTick = now;
    gRenderProgress.RunIdleUpdates();
    return;
  }
  if (gRenderQuality == kRenderQualityFastest) return;
  ServicePluginsOnMainThread();
  ReWireIdle();
}
