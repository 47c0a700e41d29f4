// The node of an offline conversion reads its source through a channel
// record of its own, so that the engine's reader picks the same converter
// and rate ratio a playing track with that source would get.
#include "audio/conversion_node.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/streams/region_stream.h"
#include "model/audiofiles_hooks.h"
#include "platform/status.h"

namespace {

constexpr double kFixedOne = 65536.0;
// The resampler reads this many frames past the last output's position.
constexpr int64_t kInterpolationLead = 2;

}  // namespace

OSErr SetupConversionNode(ConversionRecord* record, AudioChannelNode** slot, int32_t mode) {
  if (mode == kConversionNodeRelease) {
    AudioChannelNode* node = *slot;
    if (node == nullptr) return noErr;
    ReleaseChannelNode(node, kStopRelease, false);
    delete node->channelData;
    node->channelData = nullptr;
    return noErr;
  }
  if (mode != kConversionNodeCreate) return kErrMemFull;
  if (gEngineRunning.load() != 0) {
    gAudioFilesHooks.StopJukeboxAndRefresh();
    StopAudioEngine(kStopRelease, false);
  }
  // Not counted among the run's nodes: the next run takes the entry again.
  AudioChannelNode* node = AllocChannelNode();
  AudioChannelData* source = node != nullptr ? new (std::nothrow) AudioChannelData{} : nullptr;
  if (source == nullptr) {
    *slot = nullptr;
    return kErrMemFull;
  }
  const SoundDescription& format = *record->source;
  source->format = format;
  source->sampleRate = float(double(format.rateFixed) / kFixedOne);
  node->channelData = source;
  node->sampleRate = source->sampleRate;
  node->channels = std::max<int32_t>(format.channels, record->minimumChannels);
  node->sampleBits = format.bits;
  node->framesPerBlock = kConversionBlockFrames;
  const OSErr status = SetupNodeReader(node, kConversionBlockFrames, double(record->destinationRate),
                                       record->engineSampleSize, kEngineModeOffline, 0, true);
  *slot = node;
  return status;
}

OSErr ConvertNodeHalf(AudioChannelNode* node, AudioEngineHooks::ConversionPull pull, void* context, void* output,
                      int32_t* frames) {
  *frames = 0;
  if (node == nullptr || node->bufferService == nullptr) return kErrParam;
  StreamConversion& c = node->conversion;
  void* input = c.sourceHalves[0] != nullptr ? c.sourceHalves[0] : output;
  // A resampled half takes the source frames its outputs reach, two ahead
  // for the interpolation; a half at the same rate takes its own frames.
  int64_t wanted = node->halfFrames;
  if (c.sourceHalves[0] != nullptr) {
    node->convertedFrames += node->halfFrames;
    const int64_t needed = int64_t(std::ceil(double(node->convertedFrames) * double(c.rateStep))) + kInterpolationLead;
    wanted = std::clamp<int64_t>(needed - node->sourceFramesRead, 0, SourceHalfFrames(node));
  }
  int32_t got = 0;
  if (wanted > 0) {
    if (const OSErr status = pull(context, input, int32_t(wanted), &got); status != noErr) return status;
  }
  got = std::clamp(got, 0, int32_t(wanted));
  node->sourceFramesRead += got;
  uint8_t hasData = 1;
  if (c.sourceHalves[0] != nullptr) {
    c.halfFrames = got;
  } else if (got < wanted) {
    std::fill_n(static_cast<uint8_t*>(input) + size_t(got) * size_t(c.inputFrameSize),
                size_t(wanted - got) * size_t(c.inputFrameSize), uint8_t(0));
  }
  const OSErr status = node->bufferService(node, 0, output, &hasData);
  // The source's end: the rest of the half is zeros, and nothing is lost.
  if (status != noErr && status != kErrRateInputShort) return status;
  *frames = node->halfFrames;
  return noErr;
}
