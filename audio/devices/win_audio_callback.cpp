// The Windows audio driver's stream callback: the engine step that takes
// the graph from pre-roll to running, the device buffer rendered block by
// block, each node's output mixed into its pair of the interleaved buffer,
// and the capture of the inputs (or of the output mix) into the records.
// Everything here runs on PortAudio's callback thread: it allocates nothing
// and waits on nothing the user-interface thread holds.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/devices/audio_drivers.h"
#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_format.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/input_capture.h"
#include "audio/devices/latency_preroll.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "midi/clock/clock_start.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/tempo_table.h"
#include "platform/status.h"

namespace {

// Frames of a capture converted at a time, on the stack.
constexpr int32_t kDeviceCaptureChunk = 256;

int32_t DeviceFrameBytes() {
  return PaBytesPerSample(gWinAudio.output.sampleFormat) * gWinAudio.outputChannels;
}

int32_t DeviceBlockFrames() { return std::max<int32_t>(gWinAudioSettings.blockFrames, 1); }

bool ExternalSyncHolds() { return gSyncMode.load() == kSyncMtc && gSyncHold; }

// The half the next callback would mix may still be written by the cores
// (they were late, or the engine drains and nothing is waited for): until
// a wait succeeds, nothing is mixed from the nodes.
bool gWinAudioCoresLate = false;

bool WinAudioCoresInUse() {
  return gMixCoreCount != 0 && gWinAudioSettings.coresInUse != 0 && gWinAudioCores != nullptr;
}

bool EngineDraining() { return (gEngineStateFlags.load() & kEngineStopping) != 0; }


// Mixes the half the cores finished into the device buffer, every N-th
// frame, and flips the half. Whether a node is done is read here, not kept
// in its skip byte: the block's final pass, on a core, writes that byte
// meanwhile.
void MixCoresHalf(AudioChannelNode* nodeList, void* buffer, int32_t stride) {
  const int32_t half = gWinAudioDriver.sinkHalf;
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) {
    if (node->finished.load() == 0) MixNodeIntoDeviceBuffer(node, half, buffer, gWinAudio.callbackFrames, stride);
  }
  gWinAudioDriver.sinkHalf ^= 1;
}

// A capture's error stops the transport while its record is writing.
void PostRecordCaptureError(OSErr status, const AudioInputRecord* record) {
  if (status != noErr && record != nullptr && record->writePointer != nullptr && record->recordingEnd != 0)
    PostEngineError(status);
}

void CaptureDeviceOutputMix(void* output, int32_t frames) {
  AudioInputRecord* monitor = gWinAudio.monitorInput.load(std::memory_order_relaxed);
  if (monitor == nullptr) return;
  const OSErr status = CaptureInputRecords(output, frames, &gAudioInputs, gWinAudio.nodeList, true);
  if (status != noErr) PostEngineError(status);
}

// The part of the first audible block that lies before the song's start:
// the MIDI clock begins that many ticks late, so that both start together.
void SetTicksBehindForFirstBlock() {
  const int64_t offset = gPositionOffset64.load();
  const int32_t block = DeviceBlockFrames();
  if (block <= offset || gWinAudio.openRate <= 0.0f) return;
  const double microseconds = double(block - offset) * -1000000.0 / double(gWinAudio.openRate);
  const double clocksPerMinute = double(gClocksPerQuarter) * double(gTempoWord.load()) / 10.0;
  gTicksBehind.store(int16_t(int64_t(microseconds * clocksPerMinute / 60000000.0)));
}

// The first buffer plays the pre-roll's first block (half 0); the sink
// then takes the second (half 1) while the first normal block renders
// into half 0.
void PrimeWinAudioBuffer(void* output, int32_t frames) {
  UpdateClockStartGates();
  AudioChannelNode* nodeList = gWinAudio.nodeList;
  ClearWinAudioBuffer(output, frames);
  gWinAudio.callbackFrames = std::min(frames, DeviceBlockFrames());
  gWinAudio.subBlockOffset = 0;
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next)
    if (node->finished.load(std::memory_order_relaxed) == 0)
      MixNodeIntoDeviceBuffer(node, 0, output, gWinAudio.callbackFrames, gWinAudio.subBlocks);
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) node->halfHasSignal[0] = 0;
  gWinAudioDriver.bufferHalf = 0;
  gWinAudioDriver.sinkHalf = 1;
  // The first block begins at the run's latency offset; with sub-blocks
  // each device frame plays that many of the song's.
  StartDeviceClock(gPrerollEndPosition.load() - 2 * int64_t(DeviceBlockFrames()),
                   std::min<int64_t>(int64_t(frames) * gWinAudio.subBlocks, DeviceBlockFrames()), gWinAudio.openRate);
  if (!WinAudioCoresInUse()) {
    gWinAudioState.store(kWinAudioRunning);
    return;
  }
  // The first block is handed out without waiting: nothing is in flight.
  gWinAudioCoresLate = false;
  if (gRenderDoneEvent != nullptr) EventReset(gRenderDoneEvent);
  gMixCountdown.store(-1);
  gWinAudioState.store(kWinAudioRunningCores);
  if (nodeList != nullptr) DispatchWinCoreJobs(nodeList);
}

// What mixing one node into the device buffer found: the largest
// magnitude per side, and whether a sum left the format's range.
template <typename Sample>
struct DeviceMixResult {
  typename EngineFormat<Sample>::Magnitude peaks[2] = {};
  bool clipped = false;
};

// Pair 0 of a two-channel buffer, four float frames per step (the buffer
// 16-byte aligned, else nothing): the frames done.
int32_t MixPairsVector(float* out, const float* in, int32_t frames, DeviceMixResult<float>* result) {
  if ((reinterpret_cast<uintptr_t>(out) & 15) != 0) return 0;
  const __m128 signMask = _mm_set1_ps(-0.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  __m128 peaks = _mm_setzero_ps();
  __m128 clip = _mm_setzero_ps();
  int32_t f = 0;
  for (; f + 4 <= frames; f += 4) {
    for (int32_t half = 0; half < 2; ++half) {
      const size_t at = size_t(f) * 2 + size_t(half) * 4;
      const __m128 source = _mm_loadu_ps(in + at);
      const __m128 sum = _mm_add_ps(_mm_load_ps(out + at), source);
      _mm_store_ps(out + at, sum);
      peaks = _mm_max_ps(peaks, _mm_andnot_ps(signMask, source));
      clip = _mm_or_ps(clip, _mm_or_ps(_mm_cmpge_ps(sum, one), _mm_cmplt_ps(sum, minusOne)));
    }
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, peaks);
  result->peaks[0] = std::max({result->peaks[0], lanes[0], lanes[2]});
  result->peaks[1] = std::max({result->peaks[1], lanes[1], lanes[3]});
  if (_mm_movemask_ps(clip) != 0) result->clipped = true;
  return f;
}

// The same for 16-bit frames, eight samples per step with the processor's
// saturating adds.
int32_t MixPairsVector(int16_t* out, const int16_t* in, int32_t frames, DeviceMixResult<int16_t>* result) {
  __m128i highest = _mm_set1_epi16(0);
  __m128i lowest = _mm_set1_epi16(0);
  __m128i clip = _mm_setzero_si128();
  int32_t f = 0;
  for (; f + 4 <= frames; f += 4) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(f) * 2));
    __m128i* at = reinterpret_cast<__m128i*>(out + size_t(f) * 2);
    const __m128i device = _mm_loadu_si128(at);
    const __m128i sum = _mm_adds_epi16(device, source);
    // Where the saturated sum differs from the wrapped one, it saturated.
    clip = _mm_or_si128(clip, _mm_xor_si128(sum, _mm_add_epi16(device, source)));
    _mm_storeu_si128(at, sum);
    highest = _mm_max_epi16(highest, source);
    lowest = _mm_min_epi16(lowest, source);
  }
  alignas(16) int16_t high[8], low[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(high), highest);
  _mm_store_si128(reinterpret_cast<__m128i*>(low), lowest);
  for (int32_t lane = 0; lane < 8; ++lane)
    result->peaks[lane % 2] = std::max({result->peaks[lane % 2], int32_t(high[lane]), -int32_t(low[lane])});
  if (_mm_movemask_epi8(clip) != 0) result->clipped = true;
  return f;
}

// One node, or two summed before the one saturation of each sample, into
// its pair of the device buffer (every `stride`-th source frame).
template <typename Sample>
void MixIntoDevice(Sample* out, const Sample* a, const Sample* b, int32_t n, int32_t stride, int32_t channels,
                   int32_t left, DeviceMixResult<Sample>* result) {
  using Format = EngineFormat<Sample>;
  int32_t first = 0;
  if (b == nullptr && stride == 1 && left == 0 && channels == 2) first = MixPairsVector(out, a, n, result);
  for (int32_t f = first; f < n; ++f) {
    const size_t at = size_t(f) * size_t(stride) * 2;
    const bool silent = a[at] == 0 && a[at + 1] == 0 && (b == nullptr || (b[at] == 0 && b[at + 1] == 0));
    if (stride > 1 && silent) continue;
    Sample* frame = out + size_t(f) * size_t(channels) + size_t(left);
    for (int32_t side = 0; side < 2; ++side) {
      typename Format::Scaled source = Format::Wide(a[at + side]);
      result->peaks[side] = std::max(result->peaks[side], Format::MagnitudeOf(a[at + side]));
      if (b != nullptr) {
        source += Format::Wide(b[at + side]);
        result->peaks[side] = std::max(result->peaks[side], Format::MagnitudeOf(b[at + side]));
      }
      const typename Format::Scaled sum = Format::Wide(frame[side]) + source;
      if (Format::SumClips(sum, false)) result->clipped = true;
      frame[side] = Format::Saturate(sum);
    }
  }
}

// A peak on the meters' 16-bit scale: a float one held at 32767, where it
// lights the clip byte too; a 16-bit one as it stands.
int32_t DevicePeak(float magnitude, bool* clipped) {
  const double scaled = double(magnitude) * 32768.0;
  if (scaled >= 32767.0) {
    *clipped = true;
    return 32767;
  }
  return int32_t(scaled);
}
int32_t DevicePeak(int32_t magnitude, bool* /*clipped*/) { return magnitude; }

// A later node of the list that feeds the same pair with data in the same
// half, not yet mixed.
AudioChannelNode* SamePairPartner(AudioChannelNode* node, int32_t half) {
  for (AudioChannelNode* other = node->next; other != nullptr; other = other->next)
    if (other->outputPair == node->outputPair && other->halfHasSignal[half] != 0 &&
        other->finished.load(std::memory_order_relaxed) == 0 && (StageFlagsOf(other) & kStageOutputOff) == 0 &&
        other->outputSampleBits <= 16 && other->outputBuffers[half] != nullptr)
      return other;
  return nullptr;
}

void KeepNodePeaks(AudioChannelNode* node, int32_t left, int32_t right, bool clipped) {
  if (left > node->peakLeft.load(std::memory_order_relaxed)) node->peakLeft.store(left, std::memory_order_relaxed);
  if (right > node->peakRight.load(std::memory_order_relaxed)) node->peakRight.store(right, std::memory_order_relaxed);
  if (clipped) node->clipped = 1;
}

// Reads one interleaved channel of the source as floats.
void LoadDeviceChannel(const uint8_t* source, PaSampleFormat format, int32_t channels, int32_t channel, int32_t frames,
                 float* out) {
  if (format == paFloat32) {
    const auto* in = reinterpret_cast<const float*>(source);
    for (int32_t f = 0; f < frames; ++f) out[f] = in[size_t(f) * size_t(channels) + size_t(channel)];
  } else {
    const auto* in = reinterpret_cast<const int16_t*>(source);
    for (int32_t f = 0; f < frames; ++f) out[f] = float(in[size_t(f) * size_t(channels) + size_t(channel)]) / 32768.0f;
  }
}

void RenderDeviceBlocks(void* output, AudioChannelNode* nodeList, int32_t frames) {
  auto* buffer = static_cast<uint8_t*>(output);
  const int32_t frameBytes = DeviceFrameBytes();
  const int32_t block = DeviceBlockFrames();
  const bool clockList = nodeList != nullptr && nodeList == gClockNode.load();
  const int32_t subBlocks = std::max<int32_t>(gWinAudio.subBlocks, 1);
  if (subBlocks > 1) {
    const int32_t share = frames / subBlocks;
    gWinAudio.callbackFrames = frames;
    for (int32_t i = 0; i < subBlocks; ++i) {
      if (clockList) AdvancePositionOffset(nodeList, block);
      gWinAudio.subBlockOffset = 0;
      if (share > 0) ProcessAudioBlock(nodeList, MixNodeSink, buffer, nullptr, 0);
      buffer += size_t(share) * size_t(frameBytes);
    }
    return;
  }
  gWinAudio.callbackFrames = frames;
  if (gWinAudio.subBlockOffset != 0) buffer = RenderWinAudioRemainder(nodeList, buffer);
  // A callback longer than a block takes as many blocks as it needs.
  while (gWinAudio.callbackFrames > 0) {
    const int32_t mixed = std::min(gWinAudio.callbackFrames, block);
    const int32_t left = gWinAudio.callbackFrames - mixed;
    gWinAudio.callbackFrames = mixed;
    if (clockList) AdvancePositionOffset(nodeList, block);
    ProcessAudioBlock(nodeList, MixNodeSink, buffer, nullptr, 0);
    gWinAudio.subBlockOffset = mixed < block ? mixed : 0;
    buffer += size_t(mixed) * size_t(frameBytes);
    gWinAudio.callbackFrames = left;
  }
}

// A callback counted in (WaitForWinAudioCallbacks) from before it reads the
// state until it has left.
class CountedCallback {
 public:
  CountedCallback() { gWinAudio.inCallback.fetch_add(1); }
  ~CountedCallback() { gWinAudio.inCallback.fetch_sub(1); }
  CountedCallback(const CountedCallback&) = delete;
  CountedCallback& operator=(const CountedCallback&) = delete;
};

}  // namespace

void ClearWinAudioBuffer(void* buffer, int32_t frames) {
  if (buffer == nullptr || frames <= 0) return;
  std::memset(buffer, 0, size_t(frames) * size_t(DeviceFrameBytes()));
}

void MixNodeSink(AudioChannelNode* node, int32_t half, void* sinkData) {
  MixNodeIntoDeviceBuffer(node, half, sinkData, gWinAudio.callbackFrames, gWinAudio.subBlocks);
}

void MixNodeIntoDeviceBuffer(AudioChannelNode* node, int32_t half, void* buffer, int32_t frames, int32_t stride) {
  if (buffer == nullptr || frames <= 0 || half < -1 || half > 1) return;
  if ((StageFlagsOf(node) & kStageOutputOff) != 0) return;
  const int32_t sourceHalf = half >= 0 ? half : int32_t(node->deviceRestHalfPlus1) - 1;
  if (sourceHalf < 0 || node->outputBuffers[sourceHalf] == nullptr) return;
  if (half >= 0 && node->halfHasSignal[half] == 0) return;
  const int32_t channels = gWinAudio.outputChannels;
  const int32_t left = 2 * node->outputPair;
  if (left + 1 >= channels) return;
  stride = std::max<int32_t>(stride, 1);
  const int32_t block = DeviceBlockFrames();
  const int32_t offset = gWinAudio.subBlockOffset;
  // Never past the node's block, whatever the callback asks.
  const int32_t nodeFrames = node->framesPerBlock > 0 ? std::min<int32_t>(node->framesPerBlock, block) : block;
  const int32_t n = std::max(0, std::min(stride == 1 ? frames : frames / stride, (nodeFrames - offset) / stride));
  const bool deviceIsFloat = gWinAudio.output.sampleFormat == paFloat32;
  bool clipped = false;
  int32_t peaks[2] = {0, 0};
  // A node whose sample width differs from the device's plays nothing:
  // the driver prepares every node in its output's width.
  if (EngineFormat<float>::Carries(node->outputSampleBits) == deviceIsFloat) {
    WithEngineFormat(node->outputSampleBits, [&](auto format) {
      using Format = decltype(format);
      using Sample = typename Format::Sample;
      const auto* in = static_cast<const Sample*>(node->outputBuffers[sourceHalf]) + size_t(offset) * 2;
      // Two 16-bit nodes of one pair sum before they saturate; the partner's
      // half is taken here, so its own turn finds nothing to mix.
      const bool wholeBlock = gMixCoreCount == 0 && offset == 0 && n * stride >= block && half >= 0;
      AudioChannelNode* partner =
          wholeBlock && !EngineFormat<float>::Carries(node->outputSampleBits) ? SamePairPartner(node, half) : nullptr;
      const Sample* other = partner != nullptr ? static_cast<const Sample*>(partner->outputBuffers[half]) : nullptr;
      DeviceMixResult<Sample> result;
      MixIntoDevice(static_cast<Sample*>(buffer), in, other, n, stride, channels, left, &result);
      clipped = result.clipped;
      for (int32_t side = 0; side < 2; ++side) peaks[side] = DevicePeak(result.peaks[side], &clipped);
      if (partner != nullptr) {
        partner->halfHasSignal[half] = 0;
        KeepNodePeaks(partner, peaks[0], peaks[1], clipped);
      }
    });
  }
  KeepNodePeaks(node, peaks[0], peaks[1], clipped);

  if (half < 0) return;
  if (offset == 0) node->halfHasSignal[half] = 0;
  // The rest of a block the callback did not take waits for the next one.
  node->deviceRestHalfPlus1 = stride == 1 && offset + n < block ? uint8_t(half + 1) : 0;
}

uint8_t* RenderWinAudioRemainder(AudioChannelNode* nodeList, uint8_t* buffer) {
  const int32_t block = DeviceBlockFrames();
  const int32_t offset = gWinAudio.subBlockOffset;
  const int32_t frames = std::min(block - offset, gWinAudio.callbackFrames);
  if (frames <= 0) return buffer;
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next)
    if (node->deviceRestHalfPlus1 != 0) MixNodeIntoDeviceBuffer(node, -1, buffer, frames, 1);
  gWinAudio.subBlockOffset = offset + frames < block ? offset + frames : 0;
  if (gWinAudio.subBlockOffset == 0)
    for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) node->deviceRestHalfPlus1 = 0;
  gWinAudio.callbackFrames -= frames;
  return buffer + size_t(frames) * size_t(DeviceFrameBytes());
}

void RenderWinAudioSubBlocks(void* output, AudioChannelNode* nodeList, int32_t frames) {
  ClearWinAudioBuffer(output, frames);
  if (gWinAudioState.load() != kWinAudioRunningCores || !WinAudioCoresInUse()) {
    RenderDeviceBlocks(output, nodeList, frames);
    return;
  }
  if (nodeList == nullptr) return;
  auto* buffer = static_cast<uint8_t*>(output);
  const int32_t frameBytes = DeviceFrameBytes();
  const int32_t subBlocks = std::max<int32_t>(gWinAudio.subBlocks, 1);
  if (subBlocks > 1) {
    const int32_t share = frames / subBlocks;
    gWinAudio.callbackFrames = frames;
    for (int32_t i = 0; i < subBlocks; ++i) {
      gWinAudio.subBlockOffset = 0;
      if (frames > 0 && !gWinAudioCoresLate) MixCoresHalf(nodeList, buffer, subBlocks);
      FollowCoreBlock(&gWinAudioCoresLate, EngineDraining(), nodeList, DispatchWinCoreJobs);
      buffer += size_t(share) * size_t(frameBytes);
    }
    return;
  }
  const int32_t block = DeviceBlockFrames();
  const int32_t offset = gWinAudio.subBlockOffset;
  gWinAudio.callbackFrames = frames;
  if (offset != 0) buffer = RenderWinAudioRemainder(nodeList, buffer);
  if (gWinAudio.callbackFrames > 0 && !gWinAudioCoresLate) MixCoresHalf(nodeList, buffer, 1);
  FollowCoreBlock(&gWinAudioCoresLate, EngineDraining(), nodeList, DispatchWinCoreJobs);
  gWinAudio.subBlockOffset = frames + offset < block ? frames + offset : 0;
}

void StepWinAudioEngine(void* output, int32_t frames) {
  switch (gWinAudioState.load()) {
    case kWinAudioIdle:
      // Silence only: the user-interface thread may be rebuilding or arming
      // the input records, so the output mix is not captured into them.
      ClearWinAudioBuffer(output, frames);
      return;
    case kWinAudioMonitoring:
      ClearWinAudioBuffer(output, frames);
      break;
    case kWinAudioStarted:
      StopDeviceClock();
      gWinAudioState.store(kWinAudioPreroll);
      [[fallthrough]];
    case kWinAudioPreroll:
      ClearWinAudioBuffer(output, frames);
      if (PrerollAudioNodes(gWinAudio.nodeList, DeviceBlockFrames()) == 0) return;
      if (!AudioMayLeavePreroll()) break;
      gWinAudioState.store(kWinAudioPrime);
      if (gPositionOffset64.load() < 0) return;
      if (!ExternalSyncHolds()) {
        SetTicksBehindForFirstBlock();
        UpdateClockStartGates();
      }
      return;
    case kWinAudioPrime:
      if (AudioMustWaitForClock()) {
        ClearWinAudioBuffer(output, frames);
        return;
      }
      PrimeWinAudioBuffer(output, frames);
      break;
    case kWinAudioRunning:
    case kWinAudioRunningCores:
      RenderWinAudioSubBlocks(output, gWinAudio.nodeList, frames);
      AdvanceDeviceClock(int64_t(frames) * gWinAudio.subBlocks);
      break;
    default:
      return;
  }
  CaptureDeviceOutputMix(output, frames);
}

OSErr CaptureInputToRecord(AudioInputRecord* record, const void* buffer, int32_t frames, bool monitor) {
  const bool stereo = record->channels >= 2;
  const int32_t channels = monitor ? gWinAudio.outputChannels : gWinAudio.inputChannels;
  const PaSampleFormat format = monitor ? gWinAudio.output.sampleFormat : gWinAudio.input.sampleFormat;
  if (record->leftChannel < 0 || record->leftChannel >= channels) return kMsgInputOutOfRange;
  if (stereo && (record->rightChannel < 0 || record->rightChannel >= channels)) return kMsgInputOutOfRange;
  if (monitor && gWinAudio.nodeList == nullptr) return noErr;
  if (buffer == nullptr || frames < 0) return kErrParam;
  if (format != paFloat32 && format != paInt16) return kErrUnimplemented;
  const int32_t sampleBytes = format == paFloat32 ? 4 : 2;
  auto capture = record->bits <= 16 ? CaptureFloatAs16 : record->bits <= 24 ? CaptureFloatAs24 : CaptureFloatAsFloat;
  const auto* source = static_cast<const uint8_t*>(buffer);
  float left[kDeviceCaptureChunk];
  float right[kDeviceCaptureChunk];
  for (int32_t done = 0; done < frames; done += kDeviceCaptureChunk) {
    const int32_t chunk = std::min(kDeviceCaptureChunk, frames - done);
    const uint8_t* at = source + size_t(done) * size_t(channels) * size_t(sampleBytes);
    LoadDeviceChannel(at, format, channels, record->leftChannel, chunk, left);
    if (stereo) LoadDeviceChannel(at, format, channels, record->rightChannel, chunk, right);
    capture(record, left, stereo ? right : nullptr, chunk);
  }
  return noErr;
}

OSErr CaptureInputRecords(const void* buffer, int32_t frames, AudioInputRecord* first, AudioChannelNode*,
                          bool monitor) {
  OSErr status = noErr;
  for (AudioInputRecord* record = first; record != nullptr; record = record->next) {
    if ((record->recordsOutputMix != 0) != monitor || record->active == 0 || record->deviceType != kDeviceTypeWinAudio)
      continue;
    const int32_t skipped = record->framesToSkip;
    record->framesToSkip = std::max(skipped - frames, 0);
    status = CaptureInputToRecord(record, buffer, frames, monitor);
    if (skipped == 0) record->inputPosition += frames;
  }
  return status;
}

int OnWinAudioInput(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void*) {
  const CountedCallback counted;
  AudioInputRecord* record = gWinAudio.recordingInput.load(std::memory_order_relaxed);
  const int32_t state = gWinAudioState.load();
  const bool capturing = state == kWinAudioMonitoring || state == kWinAudioRunning || state == kWinAudioRunningCores;
  // The state first: while the engine is idle the user-interface thread
  // may be rebuilding the input records, and none of them is read.
  if (!capturing || record == nullptr || record->recordsOutputMix != 0) return paContinue;
  PostRecordCaptureError(CaptureInputRecords(input, int32_t(frames), record, gWinAudio.nodeList, false), record);
  return paContinue;
}

int OnWinAudioOutput(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                     PaStreamCallbackFlags, void*) {
  const CountedCallback counted;
  StepWinAudioEngine(output, int32_t(frames));
  return paContinue;
}

int OnWinAudioStream(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags flags, void* userData) {
  OnWinAudioInput(input, nullptr, frames, time, flags, userData);
  return OnWinAudioOutput(nullptr, output, frames, time, flags, userData);
}
