// A sound device of the tests: a driver record that the engine reaches like
// the Windows-audio record (device type 24), with a float capture per output
// pair in place of a device buffer. Each device block pre-rolls until the
// engine is ready, then renders one block of the node list on core 0 with a
// sink that adds every node's finished half into the capture of its output
// pair. The capture is indexed by the sink's rounds, so frame 0 is the first
// block the engine hands out after the pre-roll, whatever the block length.
//
// The device either runs a thread of its own (threaded) or lets the test
// step it block by block. A threaded device can be told to stop calling
// back, as a device that hangs would. Its records are program-wide, as a
// device driver's are: one capture device at a time.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "model/send_routines.h"

constexpr int32_t kCapturePairs = 6;

struct CaptureDevice {
  AudioDriverOps ops{};
  int32_t blockFrames = 256;
  int32_t subBlocks = 1;
  // Frames the capture holds per pair; blocks beyond are rendered but not
  // kept.
  int64_t capacity = 0;
  // Interleaved left/right floats on the +-1.0 scale, per output pair.
  std::vector<float> pairs[kCapturePairs];
  // Frames of the capture written so far (published after the samples).
  std::atomic<int64_t> capturedFrames{0};
  // Frames any sink wrote since the pairs were last cleared: a start
  // clears only those, not the whole capacity.
  std::atomic<int64_t> dirtyFrames{0};
  // Device blocks the device was called for, and the sink's rounds.
  std::atomic<int64_t> deviceBlocks{0};
  int64_t sinkRounds = 0;
  bool prerolled = false;
  AudioChannelNode* firstNode = nullptr;

  bool threaded = false;
  std::chrono::microseconds blockPeriod{500};
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> stalled{false};
  // While set the device thread is inside a block.
  std::atomic<bool> inBlock{false};
};

inline CaptureDevice gCaptureDevice;

// The disk worker has run every command posted to it.
inline bool DiskWorkerCaughtUp() {
  const WorkerCommandRing* ring = gDiskWorker.ring.load(std::memory_order_acquire);
  if (ring == nullptr) return true;
  return ring->readIndex.load(std::memory_order_acquire) == ring->writeIndex.load(std::memory_order_acquire);
}

// Adds one node's finished half into the capture of its output pair. 16-bit
// outputs hold interleaved 16-bit pairs, wider outputs interleaved floats.
inline void CaptureNodeSink(AudioChannelNode* node, int32_t half, void* data) {
  auto* device = static_cast<CaptureDevice*>(data);
  if (half < 0 || half > 1 || !node->halfHasSignal[half] || node->outputBuffers[half] == nullptr) return;
  node->halfHasSignal[half] = 0;
  if (node->outputPair >= kCapturePairs) return;
  const int64_t start = device->sinkRounds * device->blockFrames;
  int64_t frames = device->blockFrames;
  if (start >= device->capacity) return;
  if (start + frames > device->capacity) frames = device->capacity - start;
  int64_t dirty = device->dirtyFrames.load(std::memory_order_relaxed);
  while (dirty < start + frames && !device->dirtyFrames.compare_exchange_weak(dirty, start + frames)) {
  }
  float* out = device->pairs[node->outputPair].data() + start * 2;
  if (node->outputSampleBits <= 16) {
    const auto* in = static_cast<const int16_t*>(node->outputBuffers[half]);
    for (int64_t i = 0; i < frames * 2; ++i) out[i] += float(in[i]) / 32768.0f;
  } else {
    const auto* in = static_cast<const float*>(node->outputBuffers[half]);
    for (int64_t i = 0; i < frames * 2; ++i) out[i] += in[i];
  }
}

// One device block; `serviceWorker` takes the nodes' buffer services, as a
// mixing core's own worker does (null: the disk worker).
inline void RenderCaptureBlock(WorkerNode* serviceWorker = nullptr) {
  CaptureDevice& device = gCaptureDevice;
  device.deviceBlocks.fetch_add(1);
  AudioChannelNode* first = device.ops.nodeList;
  if (first == nullptr) return;
  if (!device.prerolled) {
    if (PrerollAudioNodes(first, device.blockFrames) == 0) return;
    device.prerolled = true;
  }
  if (first == gClockNode) AdvancePositionOffset(first, device.blockFrames);
  ProcessAudioBlock(first, CaptureNodeSink, &device, serviceWorker, 0);
  ++device.sinkRounds;
  int64_t captured = device.sinkRounds * device.blockFrames;
  if (captured > device.capacity) captured = device.capacity;
  device.capturedFrames.store(captured, std::memory_order_release);
}

inline void CaptureThreadMain() {
  CaptureDevice& device = gCaptureDevice;
  while (device.running.load()) {
    if (!device.stalled.load()) {
      device.inBlock.store(true);
      RenderCaptureBlock();
      device.inBlock.store(false);
    }
    std::this_thread::sleep_for(device.blockPeriod);
  }
}

// The record's operations.
inline OSErr CaptureInitDriver(const uint8_t*) { return noErr; }
inline int32_t CaptureOutputChannelCount() { return kCapturePairs * 2; }
inline int32_t CaptureOutputPairCount() { return kCapturePairs; }
inline void CaptureReadInputPeaks(AudioInputRecord*, int16_t* left, int16_t* right) {
  if (left != nullptr) *left = 0;
  if (right != nullptr) *right = 0;
}
inline int32_t CaptureBlockFrames() { return gCaptureDevice.blockFrames; }
inline OSErr CaptureApplySettings(AudioChannelNode*) { return noErr; }
inline OSErr CapturePrepareNodeList(AudioChannelNode* first) {
  gCaptureDevice.firstNode = first;
  return noErr;
}
inline OSErr CaptureAcceptNode(AudioChannelNode*) { return noErr; }
// Zeroes what sinks wrote since the last clear (one memset a pair: a
// sanitizer checks it as one range, not float by float).
inline void ClearCapturePairs(CaptureDevice& device) {
  const int64_t dirty = std::min(device.dirtyFrames.exchange(0), device.capacity);
  if (dirty <= 0) return;
  for (auto& pair : device.pairs) std::memset(pair.data(), 0, size_t(dirty) * 2 * sizeof(float));
}
inline void CaptureStopDevice(int32_t) {
  CaptureDevice& device = gCaptureDevice;
  if (device.thread.joinable()) {
    device.running.store(false);
    device.thread.join();
  }
}
inline void CaptureStartDevice() {
  CaptureDevice& device = gCaptureDevice;
  CaptureStopDevice(0);
  device.prerolled = false;
  device.sinkRounds = 0;
  device.capturedFrames.store(0);
  ClearCapturePairs(device);
  if (device.threaded) {
    device.running.store(true);
    device.thread = std::thread(CaptureThreadMain);
  }
}
inline void CaptureListNothing(void*) {}
inline int32_t CaptureInputLatency(AudioInputRecord*) { return 0; }
inline void CaptureSetupDialog(void*) {}
inline void CaptureInputMonitoring(AudioInputRecord*) {}
inline OSErr CaptureCheckInput(AudioInputRecord*, int32_t, bool) { return 110; }
inline int32_t CaptureSetSubBlocks(int32_t value) {
  gCaptureDevice.subBlocks = value < 0x10000 ? 1 : value >> 16;
  return gCaptureDevice.subBlocks;
}
inline void CaptureCloseDevice() { CaptureStopDevice(0); }
inline void CaptureChannelName(int32_t, Str255 name) { name[0] = 0; }
inline void CaptureInputName(int32_t, int32_t, Str255 name) { name[0] = 0; }
inline int32_t CaptureInputCount() { return 0; }

// Sets up the device record: block length, rate, sample bits (16 or 32),
// threaded or stepped, and room for that many seconds of capture.
inline AudioDriverOps* MakeCaptureDevice(int32_t blockFrames, float rate, int32_t sampleBits, bool threaded,
                                         double seconds = 12.0) {
  CaptureDevice& device = gCaptureDevice;
  CaptureStopDevice(0);
  device.blockFrames = blockFrames;
  device.threaded = threaded;
  device.stalled.store(false);
  // Sinks add into the capture, so every frame starts at zero. Only what a
  // sink wrote is zeroed again, and a new length fills only the frames it
  // adds: six pairs of ten seconds are 23 MB, and tests change the length
  // between runs.
  ClearCapturePairs(device);
  device.capacity = int64_t(seconds * rate);
  for (auto& pair : device.pairs) pair.resize(size_t(device.capacity) * 2, 0.0f);
  device.capturedFrames.store(0);
  device.deviceBlocks.store(0);
  device.sinkRounds = 0;
  device.prerolled = false;
  AudioDriverOps& ops = device.ops;
  ops = AudioDriverOps{};
  ops.InitDriver = CaptureInitDriver;
  ops.GetOutputChannelCount = CaptureOutputChannelCount;
  ops.GetOutputPairCount = CaptureOutputPairCount;
  ops.ReadInputPeaks = CaptureReadInputPeaks;
  ops.GetBlockFrames = CaptureBlockFrames;
  ops.ApplyDeviceSettings = CaptureApplySettings;
  ops.PrepareNodeList = CapturePrepareNodeList;
  ops.AcceptNode = CaptureAcceptNode;
  ops.StartDevice = CaptureStartDevice;
  ops.StopDevice = CaptureStopDevice;
  ops.GetSampleRates = CaptureListNothing;
  ops.GetBitDepths = CaptureListNothing;
  ops.GetInputLatency = CaptureInputLatency;
  ops.RunSetupDialog = CaptureSetupDialog;
  ops.SetInputMonitoring = CaptureInputMonitoring;
  ops.CheckInputChannel = CaptureCheckInput;
  ops.SetSubBlocks = CaptureSetSubBlocks;
  ops.CloseDevice = CaptureCloseDevice;
  ops.GetOutputChannelName = CaptureChannelName;
  ops.SendEvents = SendNothing;
  ops.flags = kDriverHasOutputs;
  ops.deviceType = kDeviceTypeWinAudio;
  ops.sampleBits = uint8_t(sampleBits);
  ops.sampleRate = rate;
  ops.GetInputChannelName = CaptureInputName;
  ops.GetInputChannelCount = CaptureInputCount;
  return &ops;
}

// Steps a stepped device: before each block the disk worker is given the
// time a real device's period would give it.
inline void StepCaptureBlocks(int32_t blocks) {
  for (int32_t i = 0; i < blocks; ++i) {
    for (int32_t wait = 0; wait < 10000 && !DiskWorkerCaughtUp(); ++wait) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    RenderCaptureBlock();
  }
}

// The captured frame of a pair: left (channel 0) or right (channel 1).
inline float CapturedSample(int32_t pair, int64_t frame, int32_t channel) {
  return gCaptureDevice.pairs[pair][size_t(frame * 2 + channel)];
}
