// Input capture: arming, the per-block commit into the record buffers, the
// float capture, and the input side of the graph.
#include "audio/devices/input_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/engine_start.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "audiofiles/sample_formats.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "midi/recording/recording.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/section_stack.h"
#include "model/tempo_samples.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "plugins/plugin_chain.h"

namespace {

constexpr int16_t kSmallestInputBits = 8;

int32_t BytesPerSample(const AudioInputRecord* input) { return (input->bits + 7) / 8; }

// Block frames of the input's driver; the special input has no driver and
// counts its own buffer.
int32_t InputBlockFrames(const AudioInputRecord* input, AudioDriverOps* driver) {
  if (input->deviceType == kInputDeviceSpecial) {
    const int32_t frameBytes = input->channels * BytesPerSample(input);
    return frameBytes > 0 ? input->deviceBufferBytes / frameBytes : 0;
  }
  return driver->GetBlockFrames();
}

int64_t PositiveModulo(int64_t value, int64_t modulus) {
  if (modulus <= 0) return 0;
  const int64_t rest = value % modulus;
  return rest < 0 ? rest + modulus : rest;
}

// Whether the transport records only the punch range: the punch request
// (which also carries loop recording) or the setting that records the
// whole song keep their own start.
bool RecordingStartsAtRequest() {
  return TransportRequestHas(kTransportRecordStart) && !TransportRequestHas(kTransportPunch) &&
         (gTransportSettings & kTransportSettingRecordingAtOnce) == 0;
}

// A record file is made only for a recording, and only for an input that
// feeds an armed track: playing with armed tracks monitors them and leaves
// no file behind.
bool TrackArmed(const AudioInputRecord* input) {
  const Track* track = gCurrentSection != nullptr ? GetTrackByIndex(input->trackKey) : nullptr;
  return track != nullptr && (track->stateFlags & kTrackStateArmed) != 0;
}

bool TakesRecording(const AudioInputRecord* input) {
  return TransportRequestHas(kTransportRecordStart | kTransportPunch) && TrackArmed(input);
}

void ArmInputForRun(AudioInputRecord* input, int32_t k, const PositionRecord* start, AudioDriverOps* driver) {
  const float rate = input->deviceType == kInputDeviceSpecial ? input->sampleRate : driver->sampleRate;
  input->blockFrames = InputBlockFrames(input, driver);
  if (RecordingStartsAtRequest()) gPunchInLocator = *start;
  RescalePositionForRate(&gPunchInLocator, gPunchInLocator.tick, rate);
  RescalePositionForRate(&gPunchOutLocator, gPunchOutLocator.tick, rate);
  const int64_t passFrames = gPunchOutLocator.sample - gPunchInLocator.sample;
  input->recordingStart = gPunchInLocator.sample;
  if ((gRecordOptions & kRecordInputPerPass) != 0) input->recordingStart += k * passFrames;
  if (TransportRequestHas(kTransportPunch)) {
    const int64_t end = input->recordingStart + passFrames;
    input->recordingEnd = end > input->recordingStart ? end : INT64_MAX;
  } else if (TransportRequestHas(kTransportRecordStart) ||
             (gTransportSettings & kTransportSettingRecordingAtOnce) != 0) {
    // A plain recording runs until the transport stops: no end to reach.
    input->recordingEnd = INT64_MAX;
  }
  input->inputPosition = ClocksToMs(start->tick, gCurrentSection, rate);
  // No setting delays the inputs by a latency of their own: the takes are
  // aligned when they are placed.
  input->framesToSkip = 0;
  input->startOffset = int32_t(PositiveModulo(input->recordingStart - input->inputPosition, input->blockFrames));
  input->waitsForPreRoll = gPreRollHold.load() != 0 ? 1 : 0;
  if (input->waitsForPreRoll != 0) input->startOffset += input->blockFrames;
}

// Hands the full current buffer to the disk worker; false when the worker
// still holds it or could not take it (the error is posted).
bool PostFullBuffer(AudioInputRecord* input, uint8_t* start) {
  DiskReadRequest* request = &input->writeEntries[input->currentBuffer].request;
  if (RequestState(request) != noErr) {
    PostEngineError(kErrRecordOverrun);
    return false;
  }
  const int32_t filled = int32_t(input->writePointer - start);
  request->buffer = start;
  request->byteCount = filled;
  request->bytesRead = 0;
  SetRequestOffset(request, input->headerSize + input->bytesWritten);
  SetRequestState(request, kRequestTaken);
  if (const OSErr status = PostWorkerCommand(request, kWorkerWriteRequest, &gDiskWorker); status != noErr) {
    // The bytes never reach the file: the request keeps why.
    SetRequestState(request, status);
    return false;
  }
  input->bytesWritten += filled;
  return true;
}

void NextRecordBuffer(AudioInputRecord* input) {
  const int32_t count = std::clamp(input->bufferCount, 1, kMaxRecordBuffers);
  input->currentBuffer = (input->currentBuffer + 1) % count;
  input->writePointer = input->buffers[input->currentBuffer];
}

int16_t FloatTo16(float value) {
  if (value >= 1.0f) return 32767;
  if (value <= -1.0f) return -32768;
  if (std::isnan(value)) return 0;
  return int16_t(value * 32768.0f);
}

void StoreBE16(uint8_t* at, int16_t value) {
  at[0] = uint8_t(uint16_t(value) >> 8);
  at[1] = uint8_t(value);
}

int32_t FloatTo24(float value) {
  if (value >= 1.0f) return 8388607;
  if (value <= -1.0f) return -8388608;
  if (std::isnan(value)) return 0;
  return int32_t(value * 8388608.0f);
}

// Writes the samples at the write pointer, interleaved for a stereo input,
// through `store` (which answers the sample's peak on the 16-bit scale),
// and commits them. A block that would pass the end of the current buffer
// is cut there: the part that fits is committed first (which moves on to
// the next buffer when this one is full), then the rest.
template <int32_t kSampleBytes, class Store>
void CaptureFloats(AudioInputRecord* input, const float* left, const float* right, int32_t frames, Store store) {
  // A stereo record fed by one channel takes it on both sides.
  const bool stereo = input->channels == 2;
  if (right == nullptr) right = left;
  const int32_t frameBytes = stereo ? 2 * kSampleBytes : kSampleBytes;
  int32_t done = 0;
  do {
    int32_t chunk = frames - done;
    uint8_t* out = input->writePointer;
    if (out != nullptr) {
      const uint8_t* end = input->buffers[input->currentBuffer] + input->recordBufferSize;
      chunk = std::min<int32_t>(chunk, int32_t((end - out) / frameBytes));
    }
    int32_t peakLeft = 0, peakRight = 0;
    for (int32_t i = done; i < done + chunk; ++i) {
      peakLeft = std::max(peakLeft, store(left[i], out));
      if (stereo) peakRight = std::max(peakRight, store(right[i], out != nullptr ? out + kSampleBytes : nullptr));
      if (out != nullptr) out += frameBytes;
    }
    CommitCapturedInput(input, chunk * frameBytes, chunk, peakLeft, peakRight);
    if (chunk <= 0) break;
    done += chunk;
  } while (done < frames);
}

}  // namespace

OSErr ArmAudioInputs(const PositionRecord* start) {
  OSErr openStatus = noErr;
  PushCurrentSection();
  int32_t k = 0;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next, ++k) {
    AudioDriverOps* driver = FindOutputDriver(input->deviceType);
    if (input->recordFile == kNoNativeFile && openStatus == noErr && TakesRecording(input)) {
      SetCurrentTrackIndex(input->trackKey);
      openStatus = OpenRecordFile(input);
    }
    input->recordingStart = 0;
    input->recordingEnd = 0;
    input->blockFrames = 0;
    // A track disarmed while the song played keeps its input until the
    // inputs are built again, but the input no longer captures: nothing
    // monitors or records it.
    if (!TrackArmed(input)) input->active = 0;
    if (start != nullptr && (driver != nullptr || input->deviceType == kInputDeviceSpecial))
      ArmInputForRun(input, k, start, driver);
  }
  PopCurrentSection();
  return openStatus;
}

void CommitCapturedInput(AudioInputRecord* input, int32_t bytes, int32_t frames, int32_t peakLeft,
                         int32_t peakRight) {
  // The meters take the peaks on the user-interface thread (the driver's
  // ReadInputPeaks), so both sides reach them atomically.
  const bool held = input->peaksHeld != 0;
  const auto keep = [held](int16_t* peak, int32_t blockPeak) {
    const int32_t before = __atomic_load_n(peak, __ATOMIC_RELAXED);
    __atomic_store_n(peak, int16_t(held ? std::max(before, blockPeak) : blockPeak), __ATOMIC_RELAXED);
  };
  keep(&input->peakLeft, peakLeft);
  keep(&input->peakRight, peakRight);
  input->peaksHeld = 1;
  if (input->writePointer == nullptr) return;
  if (input->waitsForPreRoll != 0) {
    if (gPreRollHold.load() != 0) return;
    input->waitsForPreRoll = 0;
  }
  if (input->framesToSkip > 0 || input->recordingEnd == 0) return;
  const int64_t p = input->inputPosition;
  const int64_t q = p + frames;
  if (q <= input->recordingStart || p >= input->recordingEnd || input->active == 0) return;

  // A write the worker failed holds its error: 0 is done, 1 is still busy.
  const OSErr failed = RequestState(&input->writeEntries[input->currentBuffer].request);
  if (failed != noErr && failed != kRequestTaken) {
    PostEngineError(failed);
    return;
  }
  uint8_t* const start = input->buffers[input->currentBuffer];
  // A driver never writes past the buffer's end; a block that would reach
  // beyond it is cut there rather than let the pointer leave the buffer.
  input->writePointer = std::min(input->writePointer + bytes, start + input->recordBufferSize);
  if (input->writePointer == start + input->recordBufferSize) {
    PostFullBuffer(input, start);
    NextRecordBuffer(input);
  }
  if (AudioInputRecord* next = input->next; next != nullptr && q >= input->recordingEnd && next->active == 0) {
    input->active = 0;
    next->active = 1;
  }
}

void CaptureFloatAs16(AudioInputRecord* input, const float* left, const float* right, int32_t frames) {
  CaptureFloats<2>(input, left, right, frames, [](float value, uint8_t* out) {
    const int16_t sample = FloatTo16(value);
    if (out != nullptr) StoreBE16(out, sample);
    return int32_t(sample);
  });
}

void CaptureFloatAs24(AudioInputRecord* input, const float* left, const float* right, int32_t frames) {
  CaptureFloats<3>(input, left, right, frames, [](float value, uint8_t* out) {
    const int32_t sample = FloatTo24(value);
    if (out != nullptr) {
      out[0] = uint8_t(uint32_t(sample) >> 16);
      out[1] = uint8_t(uint32_t(sample) >> 8);
      out[2] = uint8_t(sample);
    }
    return sample >> 8;
  });
}

void CaptureFloatAsFloat(AudioInputRecord* input, const float* left, const float* right, int32_t frames) {
  CaptureFloats<4>(input, left, right, frames, [](float value, uint8_t* out) {
    if (std::isnan(value)) value = 0.0f;
    if (out != nullptr) {
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      for (int32_t i = 0; i < 4; ++i) out[i] = uint8_t(bits >> (24 - 8 * i));
    }
    return int32_t(FloatTo16(value));
  });
}

void SetInputRecordChannels(AudioInputRecord* input, int32_t pair, int32_t mode, int32_t defaultLeft,
                            int32_t defaultRight) {
  input->channels = mode < kInputStereo ? 1 : 2;
  if (pair >= 0) {
    input->leftChannel = 2 * pair + (mode == kInputRight ? 1 : 0);
    input->rightChannel = 2 * pair + 1;
  } else {
    input->leftChannel = mode == kInputRight ? defaultRight : defaultLeft;
    input->rightChannel = defaultRight;
  }
  input->firstChannel = int16_t(input->leftChannel);
}

void AttachInputRecord(Track* track, AudioChannelNode* node, AudioInputRecord* input) {
  if (input == nullptr) {
    if (node->inputRecord != nullptr) node->inputRecord->inputNode = nullptr;
    node->inputRecord = nullptr;
    return;
  }
  node->inputRecord = input;
  input->inputNode = node;
  if ((track->audioFlags & kTrackAudioUsesTable) == 0) return;
  int16_t outputIndex = int16_t(GetTrackOutputIndex());
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  if (type == kDeviceTypeSoftSynth) {
    if (PluginInstance* instrument = SynthPortInstrument(GetCurrentTrackSynthPort()); instrument != nullptr) {
      if (const int16_t routed = FindChainPinOutput(instrument, 0); routed >= 0) outputIndex = routed;
    }
  }
  SetNodeDestination(node, outputIndex, gEngineRun.mode);
}

void PrepareRecordNode(AudioChannelNode* node, AudioDriverOps* driver) {
  if (node->channels == 0) node->channels = 1;
  node->rate = driver->sampleRate;
  node->inverseRate = node->rate > 0 ? 1.0 / node->rate : 0.0;
  node->recordBufferFrames = int32_t(kRecordNodeSeconds * node->rate);
  node->sampleBits = driver->sampleBits;
  node->conversion.source.code = kSampleNone;
  node->conversion.source.sampleSize = node->sampleBits;
  node->recordedFrames = 0;
}

OSErr AllocRecordNodeBuffers(AudioChannelNode* node, int32_t bytes) {
  OSErr status = noErr;
  for (void*& buffer : node->recordBuffers) {
    if (buffer == nullptr) buffer = TakeEngineBufferChecked(size_t(std::max(bytes, 0)), &status);
    if (status != noErr) return status;
  }
  return noErr;
}

OSErr ResetHeadInputFormat() {
  gAudioInputs.bytesWritten = 0;
  if (gAudioInputs.bits < kSmallestInputBits) {
    if (const OSErr status = PrepareInputFormat(&gAudioInputs); status != noErr) return status;
  }
  return AdoptInputFormatForTrack(&gAudioInputs);
}

OSErr PrepareTrackAudioForRecording(Handle trackData) {
  if (trackData == 0) return kErrParam;
  OSErr status = noErr;
  if (static_cast<AudioChannelData*>(TbHandleDeref(trackData))->regions == 0) status = ResetHeadInputFormat();
  auto* data = static_cast<AudioChannelData*>(TbHandleDeref(trackData));
  if (data->automation == 0) {
    Handle list = 0;
    const OSErr made = NewAutomationSlot(&list, nullptr, nullptr);
    static_cast<AudioChannelData*>(TbHandleDeref(trackData))->automation = list;
    if (status == noErr) status = made;
  }
  return status;
}
