// The ASIO driver record's operations and the four callbacks: the engine
// state machine stepped on every buffer switch, rendering each block inline
// on the driver's thread, capture and monitoring, and the probes the setup
// dialogs use.
//
// With the helper thread the switch converts the block the helper finished
// and hands it the next one: the same blocks in the same order as inline
// rendering, one switch's rendering moved off the driver's thread.
//
// A buffer switch that arrives while another is inside leaves its index in
// the pending set and returns; the callback inside processes every pending
// index before it leaves, so no half is skipped and none is filled twice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "audio/devices/asio_driver.h"
#include "audio/audio_dialog_hooks.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "midi/clock/clock_start.h"
#include "audio/devices/audio_device_prefs.h"
#include "midi/files/setup_record.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/devices/input_capture.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/tempo_table.h"
#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/threads.h"
#include "platform/time.h"

namespace {

constexpr uint32_t kFastStopTicks = 60;
constexpr uint64_t kCallbackLeaveMicroseconds = 5000000;
constexpr int32_t kNoHelperChoice = 1;
// As long as the mixing cores are given for a block.
constexpr uint64_t kHelperWaitMicroseconds = 1000000;
std::atomic<bool> gHelperInUse{false};
// Entries of gAsioCores.
int32_t gAsioCoreArraySize = 0;
// The last wait for the cores timed out: until one succeeds, the half they
// may still be writing is not played.
bool gAsioCoresLate = false;

// Set on the user-interface thread while the driver may run (monitoring,
// the idle output), read by the buffer switch.
std::atomic<AudioInputRecord*> gRecordInput{nullptr};   // the first input of device type 17
std::atomic<AudioInputRecord*> gMonitorInput{nullptr};  // the first one that records the output mix
std::atomic<int32_t> gLastIndex{1};

bool DriverReady() { return gAsio.driver != nullptr && gAsio.channelInfo != nullptr; }

void PostCaptureError(OSErr status) {
  if (status != noErr) PostEngineError(status);
}

void MonitorStep(int32_t index) {
  if (gMonitorInput.load() == nullptr) return;
  PostCaptureError(CaptureAsioInputs(gAsioSettings.blockFrames, index, &gAudioInputs, gAsioDriver.nodeList, true));
}

AudioInputRecord* FirstAsioInput(bool outputMix) {
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next)
    if (input->deviceType == kDeviceTypeAsio && (!outputMix || input->recordsOutputMix != 0)) return input;
  return nullptr;
}

void FindAsioInputs() {
  gRecordInput.store((gAsioDriver.flags & kDriverHasInputs) != 0 ? FirstAsioInput(false) : nullptr);
  if (gMonitorInput.load() == nullptr) gMonitorInput.store(FirstAsioInput(true));
}

// The part of the first audible block that lies before the song's start:
// the MIDI clock begins that many ticks late, so that both start together.
void SetTicksBehindForFirstBlock(int32_t frames) {
  const int64_t offset = gPositionOffset64.load();
  if (frames <= offset || gAsio.rate <= 0.0) return;
  const double microseconds = double(frames - offset) * -1000000.0 / gAsio.rate;
  const double clocksPerMinute = double(gClocksPerQuarter) * double(gTempoWord.load()) / 10.0;
  gTicksBehind.store(int16_t(int64_t(microseconds * clocksPerMinute / 60000000.0)));
}

bool AsioCoresInUse() { return gMixCoreCount != 0 && gAsioSettings.coresInUse != 0 && gAsioCores != nullptr; }

// The first buffer plays the pre-roll's first block (half 0); the next
// switch takes the second (half 1) while the first normal block renders into
// half 0, on the helper from now when there is one.
void PrimeAsioBuffers(int32_t index, AudioChannelNode* nodeList) {
  UpdateClockStartGates();
  gAsioBufferIndex.store(index);
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next)
    if (node->skipThisBlock == 0) ConvertToAsioOutput(node, 0, gAsio.bufferInfo);
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) node->halfHasSignal[0] = 0;
  gAsioDriver.bufferHalf = 0;
  gAsioDriver.sinkHalf = 1;
  StartDeviceClock(int64_t(gAudioOffsetSetting) - gAsio.outputLatency, gAsioSettings.blockFrames, float(gAsio.rate));
  gAsioState.store(kAsioRunning);
  if (nodeList == nullptr) return;
  if (AsioCoresInUse()) {
    // The first block is handed out without waiting: nothing is in flight.
    gAsioCoresLate = false;
    if (gRenderDoneEvent != nullptr) EventReset(gRenderDoneEvent);
    gMixCountdown.store(-1);
    DispatchCoreJobs(nodeList);
  } else if (gHelperInUse.load() && gAsioSettings.threadPriority != kNoHelperChoice && gAsioSettings.subBlocks <= 1) {
    PostWorkerCommand(nodeList, kWorkerRenderBlock, &gAsioHelper);
  }
}

// One switch of one index: capture, the engine step, the output-ready call.
void ProcessSwitch(int32_t index) {
  AudioChannelNode* nodeList = gAsioDriver.nodeList;
  const int32_t frames = gAsioSettings.blockFrames;
  const AudioInputRecord* recordInput = gRecordInput.load();
  if (gAsioState.load() == kAsioRunning && recordInput != nullptr && recordInput->recordsOutputMix == 0) {
    const OSErr status = CaptureAsioInputs(frames, index, &gAudioInputs, nodeList, false);
    if (status != noErr && (status != kMsgInputOutOfRange || TransportRequestHas(kTransportPunch)))
      PostEngineError(status);
  }
  StepAsioEngine(index, nodeList, frames);
  if (gAsio.outputReady && gAsio.driver != nullptr) gAsio.driver->ops->outputReady(gAsio.driver);
  if (gAsioSwitchHook != nullptr) gAsioSwitchHook(index);
  gLastIndex.store(index);
}

// Until the helper has rendered the block it was handed. A helper that is
// late costs a wait as long as the cores are given, not a half played twice.
bool HelperBlockDone() {
  const uint64_t start = TimeRealMicroseconds();
  while (!WorkerRingEmpty(&gAsioHelper)) {
    if (TimeRealMicroseconds() - start > kHelperWaitMicroseconds) return false;
    std::this_thread::yield();
  }
  return true;
}

void RenderOnHelper(int32_t index, AudioChannelNode* nodeList) {
  ClearAsioOutputs(index, gAsio.outputs);
  if (!HelperBlockDone()) {
    PostEngineError(kMsgTooSlowForPlayback);
    return;
  }
  AudioDriverOps* driver = nodeList != nullptr && nodeList->driver != nullptr ? nodeList->driver : &gAsioDriver;
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) {
    node->skipThisBlock = node->finished.load();
    if (node->skipThisBlock == 0) ConvertToAsioOutput(node, driver->sinkHalf, gAsio.bufferInfo);
  }
  driver->sinkHalf ^= 1;
  if (nodeList != nullptr && (gEngineStateFlags.load() & kEngineStopping) == 0)
    PostWorkerCommand(nodeList, kWorkerRenderBlock, &gAsioHelper);
}

// Converts the half the cores finished into the ASIO buffers and flips the
// half. Its data flags are cleared at once: the cores write the other half.
// Whether a node is done is read here, not kept in its skip byte: the
// block's final pass, on a core, writes that byte meanwhile.
void ConvertCoresHalf(AudioChannelNode* nodeList) {
  AudioDriverOps* driver = nodeList->driver != nullptr ? nodeList->driver : &gAsioDriver;
  const int32_t half = driver->sinkHalf;
  for (AudioChannelNode* node = nodeList; node != nullptr; node = node->next) {
    if (node->finished.load() == 0) ConvertToAsioOutput(node, half, gAsio.bufferInfo);
    node->halfHasSignal[half] = 0;
  }
  driver->sinkHalf ^= 1;
}

// A buffer on the mixing cores: the block they finished is played, and the
// next one is handed to them once they are done with it. With one
// sub-block a late core costs that buffer's dispatch only; the following
// buffers play silence until the cores have caught up, never a half they
// are still writing. With several sub-blocks a late core stops playback.
void RenderOnCores(int32_t index, AudioChannelNode* nodeList, int32_t frames, int32_t subBlocks) {
  ClearAsioOutputs(index, gAsio.outputs);
  if (nodeList == nullptr) return;
  const auto draining = [] { return (gEngineStateFlags.load() & kEngineStopping) != 0; };
  if (subBlocks <= 1) {
    if (!gAsioCoresLate) ConvertCoresHalf(nodeList);
    if (!FollowCoreBlock(&gAsioCoresLate, draining(), nodeList, DispatchCoreJobs) && !draining())
      OutputDebugStringA("multicore time out\n");
    return;
  }
  gAsioSettings.subBlockPosition = 0;
  for (int32_t i = 0; i < subBlocks; ++i) {
    if (!gAsioCoresLate) ConvertCoresHalf(nodeList);
    if (!draining()) gAsioSettings.subBlockPosition = int16_t(gAsioSettings.subBlockPosition + frames / subBlocks);
    if (!FollowCoreBlock(&gAsioCoresLate, draining(), nodeList, DispatchCoreJobs) && !draining()) {
      OutputDebugStringA("multicore time out\n");
      PostEngineError(kMsgTooSlowForPlayback);
      return;
    }
  }
}

void ClearInputRecords() {
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next)
    if (input->deviceType == kDeviceTypeAsio) input->framesToSkip = 0;
  gMonitorInput.store(nullptr);
}

// Until no buffer switch is inside. A driver thread stuck in the engine is
// given up on after a few seconds so that the user interface never hangs.
bool WaitForCallbacksToLeave() {
  const uint64_t start = TimeRealMicroseconds();
  while (gAsio.reentry.load() >= 0) {
    if (TimeRealMicroseconds() - start > kCallbackLeaveMicroseconds) {
      OutputDebugStringA("ASIO buffer switch did not leave");
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

void StopAsioDevice(int32_t mode) {
  if (gAsioState.load() == kAsioStopped) return;
  if (mode == 0) {
    if (gAsio.resetNeeded == 0 && (gAsioSettings.fastStart & 1) != 0) {
      // The start is read before the state is announced, so that whoever
      // sees the stopping state also sees the sixty ticks already counting.
      const uint32_t start = TbTicks();
      gAsioState.store(kAsioStopping);
      while (gAsioState.load() == kAsioStopping && TbTicks() - start < kFastStopTicks) std::this_thread::yield();
      // The engine frees nodes once this returns: no callback may still be
      // inside, whether or not one moved the state, nor the helper still
      // render the block it was handed.
      WaitForCallbacksToLeave();
      if (gHelperInUse.load()) HelperBlockDone();
    } else {
      gAsio.resetNeeded = 0;
      WaitForCallbacksToLeave();
      if (gHelperInUse.load()) HelperBlockDone();
      if (gAsio.driver != nullptr) gAsio.driver->ops->stop(gAsio.driver);
      gAsioState.store(kAsioStopped);
      uint32_t end = 0;
      if (gAsioSettings.stopPauseTicks != 0) TbDelayTicks(gAsioSettings.stopPauseTicks, &end);
    }
  }
  ClearInputRecords();
}

void StartAsioDevice() {
  if (gAsioState.load() == kAsioStopped) return;
  AudioChannelNode* clock = gClockNode.load();
  bool clockInList = false;
  for (AudioChannelNode* node = gAsioDriver.nodeList; node != nullptr && !clockInList; node = node->next)
    clockInList = node == clock;
  if (!clockInList) {
    AsioStart();
    return;
  }
  gEngineSampleRate.store(gAsioDriver.sampleRate);
  if (gAsioDriver.sampleRate > 0.0f) gMsPerFrame = 1000.0 / gAsioDriver.sampleRate;
  if (gAsioState.load() == kAsioIdle) {
    gAsioState.store(kAsioWaitingFirst);
    return;
  }
  // A driver that does not start would leave the transport playing
  // silence: the user learns why instead.
  if (AsioStart() != noErr) {
    OutputDebugStringA("error starting ASIO");
    PostEngineError(kMsgAudioHardwareMissing);
  }
}

OSErr PrepareAsioNodeList(AudioChannelNode* first) {
  if (gAsioSettings.threadPriority == 0) gAsioSettings.threadPriority = kDefaultPriorityChoice;
  // The cores, when there are any, render every block in its place.
  if (gAsioCores == nullptr && gAsioSettings.threadPriority != kNoHelperChoice) StartAsioHelper();
  gAsioDriver.nodeList = first;
  gRecordInput.store(FirstAsioInput(false));
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next)
    if (input->deviceType == kDeviceTypeAsio && input->framesToSkip == 0) input->framesToSkip = gAsioSettings.blockFrames;
  if (gAsioState.load() != kAsioIdle) {
    ClearAllAsioOutputs(gAsio.bufferCount);
    gAsioState.store(kAsioWaitingFirst);
  }
  gPositionOffset64.store(int64_t(gAudioOffsetSetting) - gAsio.outputLatency);
  return noErr;
}

void SetAsioInputMonitoring(AudioInputRecord* input) {
  const bool monitorOff = !TransportRequestHas(kTransportPunch);
  if (input != nullptr && input->inputActive != 0) {
    if (gRecordInput.load() == nullptr && gMonitorInput.load() == nullptr) FindAsioInputs();
    const int32_t state = gAsioState.load();
    if (DriverReady() && (state == kAsioStopped || state >= kAsioStopping) && ApplyAsioSettings(nullptr) == noErr) {
      ClearAllAsioOutputs(gAsio.bufferCount);
      if (gAsioState.load() == kAsioStopped) AsioStart();
      gAsioState.store(kAsioMonitoring);
    }
  } else {
    if (gAsioState.load() == kAsioMonitoring) StopAsioDevice(0);
    if (monitorOff) {
      gMonitorInput.store(nullptr);
      gRecordInput.store(nullptr);
    }
  }
}

void IdleAsioOutput() {
  if (!DriverReady() || gAsioState.load() != kAsioStopped) return;
  if (ApplyAsioSettings(nullptr) != noErr) return;
  ClearAllAsioOutputs(gAsio.bufferCount);
  AsioStart();
  gAsioState.store(kAsioStopping);
}

void ReadAsioInputPeaks(AudioInputRecord* input, int16_t* left, int16_t* right) {
  if (gAsioState.load() == kAsioStopped) {
    input->peakLeft = input->peakRight = 0;
    input->peaksHeld = 0;
  }
  if (left != nullptr) *left = input->peakLeft;
  if (right != nullptr) *right = input->peakRight;
  input->peaksHeld = 0;
}

void GetAsioSampleRates(void* list) {
  auto* out = static_cast<SampleRateList*>(list);
  out->count = 0;
  out->rates = 0;
  out->fallbackRate = 11025.0f;
  if (gAsio.driver == nullptr || gAsio.inputs <= 0) return;
  static const double kRates[] = {11025.0, 11127.27, 22050.0, 22254.55, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0};
  float accepted[9];
  int32_t count = 0;
  for (double rate : kRates)
    if (gAsio.driver->ops->canSampleRate(gAsio.driver, rate) == kAsioOk) accepted[count++] = float(rate);
  if (count == 0) return;
  out->rates = TbHandleNew(int32_t(sizeof(float)) * count);
  if (out->rates == 0) return;
  std::memcpy(TbHandleDeref(out->rates), accepted, sizeof(float) * size_t(count));
  out->count = count;
}

void GetAsioBitDepths(void* list) {
  auto* out = static_cast<BitDepthList*>(list);
  out->count = 0;
  out->depths = 0;
  if (gAsio.pairBits == nullptr || gAsio.inputs <= 0 || gAsio.channelInfo == nullptr) return;
  int16_t depths[8] = {0};
  int32_t count = 0;
  for (int32_t i = 0; i < gAsio.inputs && count < 8; ++i) {
    const int16_t depth = int16_t(BitsOfAsioType(gAsio.channelInfo[gAsio.outputs + i].type));
    if (depth != 0 && std::find(depths, depths + count, depth) == depths + count) depths[count++] = depth;
  }
  const int16_t largest = count > 0 ? *std::max_element(depths, depths + count) : 0;
  auto has = [&](int16_t d) { return std::find(depths, depths + count, d) != depths + count; };
  if (largest > 16 && !has(16)) {
    std::move_backward(depths, depths + std::min(count, 7), depths + std::min(count, 7) + 1);
    depths[0] = 16;
    count = std::min(count + 1, 8);
  }
  if (largest > 24 && !has(24)) {
    std::move_backward(depths + 1, depths + std::min(count, 7), depths + std::min(count, 7) + 1);
    depths[1] = 24;
    count = std::min(count + 1, 8);
  }
  out->depths = TbHandleNewZeroed(int32_t(sizeof depths));
  if (out->depths == 0) return;
  std::memcpy(TbHandleDeref(out->depths), depths, sizeof depths);
  out->count = count;
}

void AppendText(Str255 name, const char* text) {
  for (const char* c = text; *c != 0 && name[0] < 255; ++c) name[++name[0]] = uint8_t(*c);
}

// "<driver's channel name> k k+1", k counted within the channel's group.
void PairName(int32_t first, int32_t channelCount, int32_t pair, Str255 name) {
  name[0] = 0;
  if (gAsio.channelInfo == nullptr || pair < 0 || 2 * pair + 1 >= channelCount) {
    AppendText(name, "[");
    AppendText(name, gAsio.openName[0] != 0 ? gAsio.openName : "No ASIO Driver");
    AppendText(name, "]");
    char number[16];
    snprintf(number, sizeof number, "%d", pair + 1);
    AppendText(name, number);
    return;
  }
  const AsioChannelInfo& info = gAsio.channelInfo[first + 2 * pair];
  int32_t before = 0;
  for (int32_t p = 0; p < pair; ++p)
    if (gAsio.channelInfo[first + 2 * p].channelGroup == info.channelGroup) ++before;
  const int32_t k = 1 + 2 * before;
  char text[40];
  snprintf(text, sizeof text, "%s", info.name);
  char digits[16];
  snprintf(digits, sizeof digits, "%d", k);
  size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == digits[0]) text[--length] = 0;
  char whole[64];
  snprintf(whole, sizeof whole, "%s%d %d", text, k, k + 1);
  AppendText(name, whole);
}

void AsioOutputName(int32_t pair, Str255 name) { PairName(0, gAsio.outputs, pair, name); }

void AsioInputName(int32_t channel, int32_t form, Str255 name) {
  if (form >= 2) {
    PairName(gAsio.outputs, gAsio.inputs, channel, name);
    return;
  }
  name[0] = 0;
  if (gAsio.channelInfo == nullptr || channel < 0 || channel >= gAsio.inputs) return;
  AppendText(name, gAsio.channelInfo[gAsio.outputs + channel].name);
}

int32_t AsioSetUps() { return gAsio.setUps; }
int32_t AsioPairCount() { return gAsio.outputs / 2; }
int32_t AsioBlockFrames() { return gAsioSettings.blockFrames; }
int32_t AsioInputLatency(AudioInputRecord*) { return gAsio.inputLatency; }
int32_t AsioInputCount() { return gAsio.inputs; }

// The channel argument is the pair of a stereo input or the channel of a
// mono one, as the Windows audio driver takes it.
OSErr AsioCheckInputChannel(AudioInputRecord* input, int32_t pair, bool stereo) {
  const int32_t mode = stereo ? kInputStereo : kInputLeft;
  input->channels = int16_t(mode >= kInputStereo ? 2 : 1);
  if (pair < 0) {
    input->leftChannel = gRecordLeftChannel;
    input->rightChannel = gRecordRightChannel;
  } else {
    input->leftChannel = 2 * pair;
    input->rightChannel = 2 * pair + 1;
  }
  if (input->recordsOutputMix != 0 || 2 * pair + (mode >= kInputRight ? 1 : 0) < gAsio.inputs) return noErr;
  return kMsgInputOutOfRange;
}

int32_t AsioSetSubBlocks(int32_t value) {
  gAsioSettings.subBlocks = int16_t(std::max(1, value >> 16));
  return gAsioSettings.subBlocks;
}

}  // namespace

WorkerNode gAsioHelper;
OSErr (*gAsioStartHelperThread)(int32_t, WorkerNode*, void (*)(WorkerNode*), int32_t) = StartWorkerThread;

void StartAsioHelper() {
  if (gHelperInUse.load()) return;
  // The helper runs as a mixing core does: at the chosen priority, denormals
  // flushed, a full ring its poster's business.
  gAsioHelper.priority.store(CorePriorityForChoice(gAsioSettings.threadPriority));
  gAsioHelper.blockFrames.store(gAsioSettings.blockFrames);
  gAsioHelper.coreIndex.store(0);
  const OSErr status =
      gAsioStartHelperThread(kCoreWorkerRingSize, &gAsioHelper, CoreWorkerThreadMain, kCoreWorkerTimeoutSeconds);
  while (status == noErr && gAsioHelper.threadId.load() != 0 && gAsioHelper.wakeEvent.load() == nullptr &&
         gAsioHelper.result.load() == noErr)
    std::this_thread::yield();
  if (status != noErr || gAsioHelper.result.load() != noErr || gAsioHelper.threadId.load() == 0) {
    gAsioSettings.threadPriority = kNoHelperChoice;
    return;
  }
  gHelperInUse.store(true);
  PostWorkerCommand(nullptr, kWorkerReloadBlockFrames, &gAsioHelper);
}

void StopAsioHelper() {
  if (!gHelperInUse.exchange(false)) return;
  StopWorkerThread(&gAsioHelper);
}

bool AsioHelperInUse() { return gHelperInUse.load(); }

WorkerNode* gAsioCores = nullptr;

OSErr StartAsioCores() {
  const int32_t cores = gAsioSettings.coresInUse;
  if (cores <= 0) return noErr;
  if (gAsioSettings.threadPriority == 0) gAsioSettings.threadPriority = kDefaultPriorityChoice;
  // The array holds exactly the cores in use: a new count needs a new one.
  if (gAsioCores != nullptr && gAsioCoreArraySize != cores) StopAsioCores();
  if (gAsioCores == nullptr) {
    gAsioCores = new (std::nothrow) WorkerNode[size_t(cores)];
    if (gAsioCores == nullptr) return kErrMemFull;
    gAsioCoreArraySize = cores;
  }
  return StartCoreWorkers(gAsioCores, cores, gAsioSettings.blockFrames,
                          CorePriorityForChoice(gAsioSettings.threadPriority));
}

void StopAsioCores() {
  if (gAsioCores == nullptr) return;
  StopCoreWorkers(gAsioCores, gAsioCoreArraySize);
  delete[] gAsioCores;
  gAsioCores = nullptr;
  gAsioCoreArraySize = 0;
}

std::atomic<int32_t> gAsioState{kAsioStopped};
std::atomic<int32_t> gAsioBufferIndex{0};
AsioCallbacks gAsioCallbacks{OnAsioBuffer, OnAsioRateChange, OnAsioMessage, OnAsioBufferTimed};
void (*gAsioSwitchHook)(int32_t index) = nullptr;

void OnAsioBuffer(int32_t index, int32_t directProcess) {
  AsioTime time{};
  OnAsioBufferTimed(&time, index, directProcess);
}

AsioTime* OnAsioBufferTimed(AsioTime*, int32_t index, int32_t) {
  gAsio.pendingIndexes.fetch_or(1 << (index & 1));
  if (gAsio.reentry.fetch_add(1) + 1 != 0) return nullptr;
  do {
    const int32_t pending = gAsio.pendingIndexes.exchange(0);
    // Both halves waiting: the one after the last processed comes first.
    const int32_t first = gLastIndex.load() ^ 1;
    for (int32_t i : {first, first ^ 1})
      if ((pending & (1 << i)) != 0) ProcessSwitch(i);
  } while (gAsio.reentry.fetch_sub(1) - 1 >= 0);
  return nullptr;
}

void OnAsioRateChange(double rate) {
  if (!std::isfinite(rate) || rate <= 0.0) return;
  gAsio.rate = rate;
  gAsioDriver.sampleRate = float(rate);
  gAudioSampleRate = float(rate);
  GetAsioBufferSize();
}

int32_t OnAsioMessage(int32_t selector, int32_t value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      return value == kAsioSelectorSupported || value == kAsioEngineVersion || value == kAsioResetRequest ||
             value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo;
    case kAsioEngineVersion:
      return 2;
    case kAsioResetRequest:
      gAsio.resetRequest.store(1);
      return 1;
    case kAsioLatenciesChanged:
      if (gAsio.driver == nullptr) return 0;
      GetAsioLatencies();
      return 1;
    case kAsioSupportsTimeInfo:
      return 1;
    default:
      return 0;
  }
}

void StepAsioEngine(int32_t index, AudioChannelNode* nodeList, int32_t frames) {
  switch (gAsioState.load()) {
    case kAsioMonitoring:
      for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next)
        if (input->deviceType == kDeviceTypeAsio) MeasureAsioInputPeaks(input, frames, index);
      break;
    case kAsioWaitingFirst:
      if (index == 0) return;
      StopDeviceClock();
      gAsioState.store(kAsioPreroll);
      [[fallthrough]];
    case kAsioPreroll:
      if (PrerollAudioNodes(nodeList, frames) == 0) return;
      if (!AudioMayLeavePreroll()) break;
      gAsioState.store(kAsioPrime);
      if (gPositionOffset64.load() < 0) return;
      if (!(gSyncMode.load() == kSyncMtc && gSyncHold)) {
        SetTicksBehindForFirstBlock(frames);
        UpdateClockStartGates();
      }
      return;
    case kAsioPrime: {
      const bool held = gSyncMode.load() == kSyncMtc && gSyncHold;
      if (!held && index == 1) {
        ClearAsioOutputs(index, gAsio.outputs);
        return;
      }
      PrimeAsioBuffers(index, nodeList);
      break;
    }
    case kAsioRunning:
      RenderAsioBuffer(index, nodeList, frames);
      break;
    case kAsioStopping:
      gAsioState.store(kAsioIdle);
      [[fallthrough]];
    case kAsioIdle:
      ClearAsioOutputs(index, gAsio.outputs);
      return;
    default:
      break;
  }
  MonitorStep(index);
}

void RenderAsioBuffer(int32_t index, AudioChannelNode* nodeList, int32_t frames) {
  const int32_t subBlocks = std::max<int32_t>(gAsioSettings.subBlocks, 1);
  gAsioBufferIndex.store(index);
  AdvanceDeviceClock(int64_t(frames) * subBlocks);
  if (AsioCoresInUse()) {
    RenderOnCores(index, nodeList, frames, subBlocks);
    return;
  }
  if (subBlocks <= 1 && gAsioSettings.threadPriority != kNoHelperChoice && gHelperInUse.load()) {
    RenderOnHelper(index, nodeList);
    return;
  }
  ClearAsioOutputs(index, gAsio.outputs);
  const bool clockList = nodeList != nullptr && nodeList == gClockNode.load();
  if (subBlocks <= 1) {
    if (clockList) AdvancePositionOffset(nodeList, frames);
    ProcessAudioBlock(nodeList, ConvertToAsioOutput, gAsio.bufferInfo, nullptr, 0);
    return;
  }
  gAsioSettings.subBlockPosition = 0;
  for (int32_t i = 0; i < subBlocks; ++i) {
    if (clockList) AdvancePositionOffset(nodeList, frames);
    ProcessAudioBlock(nodeList, ConvertToAsioOutput, gAsio.bufferInfo, nullptr, 0);
    gAsioSettings.subBlockPosition = int16_t(gAsioSettings.subBlockPosition + frames / subBlocks);
  }
}

OSErr ApplyAsioSettings(AudioChannelNode*) {
  bool typesChanged = false;
  for (int32_t i = 0; gAsio.channelInfo != nullptr && i < gAsio.outputs && i < kAsioSavedTypeCount; ++i)
    typesChanged |= gAsio.savedTypes[i] != uint8_t(gAsio.channelInfo[i].type);
  const bool rateChanged = double(gAsioDriver.sampleRate) != gAsio.rate;
  if (rateChanged || typesChanged || gAsioSettings.clockSource.index != gAsio.clockIndex) gAsio.resetNeeded = 1;
  StopAsioDevice(0);
  gMixCoreCount = gAsioSettings.coresInUse;
  gAsioDriver.sampleRate = gAudioSampleRate;
  if (!DriverReady() || gAsio.bufferInfo == nullptr || gAsio.pairBits == nullptr) return kErrParam;
  OSErr status = noErr;
  const int32_t clock = gAsioSettings.clockSource.index;
  if (clock >= 0 && clock != gAsio.clockIndex && gAsio.driver->ops->setClockSource(gAsio.driver, clock) == kAsioOk)
    gAsio.clockIndex = clock;
  if (double(gAsioDriver.sampleRate) != gAsio.rate || typesChanged) {
    DisposeAsioBuffers();
    status = AsioSetSampleRate(gAsioDriver.sampleRate);
    if (status == noErr) {
      gAsio.rate = gAsioDriver.sampleRate;
      GetAsioBufferSize();
    }
    const OSErr created = CreateAsioBuffers();
    if (status == noErr) status = created;
  }
  if (status == noErr && gAsioSettings.coresInUse != 0) status = StartAsioCores();
  FindAsioInputs();
  return status;
}

void InstallAsioDriverOps(AudioDriverOps* record) {
  record->InitDriver = InitAsioDriver;
  record->GetOutputChannelCount = AsioSetUps;
  record->GetOutputPairCount = AsioPairCount;
  record->ReadInputPeaks = ReadAsioInputPeaks;
  record->GetBlockFrames = AsioBlockFrames;
  record->ApplyDeviceSettings = ApplyAsioSettings;
  record->PrepareNodeList = PrepareAsioNodeList;
  record->AcceptNode = AcceptAnyNode;
  record->StartDevice = StartAsioDevice;
  record->StopDevice = StopAsioDevice;
  record->GetSampleRates = GetAsioSampleRates;
  record->GetBitDepths = GetAsioBitDepths;
  record->GetInputLatency = AsioInputLatency;
  record->RunSetupDialog = [](void* context) {
    gAudioDialogs.RunAsioSetupDialog(static_cast<DialogContext*>(context));
  };
  record->SetInputMonitoring = SetAsioInputMonitoring;
  record->CheckInputChannel = AsioCheckInputChannel;
  record->SetSubBlocks = AsioSetSubBlocks;
  record->CloseDevice = CloseAsioDevice;
  record->GetOutputChannelName = AsioOutputName;
  record->GetInputChannelName = AsioInputName;
  record->GetInputChannelCount = AsioInputCount;
  record->IdleOutput = IdleAsioOutput;
}
