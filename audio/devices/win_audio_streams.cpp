// The Windows audio driver's streams: preparing a run, opening and starting
// the full-duplex stream, stopping (waiting for the callback to leave),
// closing, the input-monitoring streams, and a device that went away under
// an open stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "core/win32_helpers.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "platform/portaudio_host.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/time.h"

std::atomic<int32_t> gWinAudioState{kWinAudioClosed};

namespace {

// A stopped stream is given this long after its start to become active, so
// that it is stopped only once running (ticks, then the poll in ms).
constexpr uint32_t kStreamSettleTicks = 20;
constexpr uint32_t kStreamSettlePollMs = 16;
// The stop waits for the callback in 1 ms polls, at most about a second.
constexpr int32_t kStopPollLimit = 1000;
// Entries of gWinAudioCores: the processor count when they were made.
int32_t gWinAudioCoreArraySize = 0;
// No device delays its sound by this long. A longer latency is a wrong
// answer (PortAudio's JACK host reports a client's ports without latency of
// their own as a period less than nothing, wrapped around to a day), and
// the device is taken to delay by a block, as one that reports none.
constexpr double kLongestDeviceLatencySeconds = 10.0;

// The device's latency of `seconds` in frames at `rate`.
int32_t DeviceLatencyFrames(double rate, double seconds) {
  const double frames = rate * seconds;
  if (!(frames >= 0.0 && seconds <= kLongestDeviceLatencySeconds && frames <= double(INT32_MAX)))
    return gWinAudioSettings.blockFrames;
  return int32_t(frames);
}

bool WinAudioCoresIdle() {
  for (int32_t i = 0; gWinAudioCores != nullptr && i < gWinAudioCoreArraySize; ++i) {
    if (!WorkerRingEmpty(&gWinAudioCores[i])) return false;
  }
  return true;
}

bool NodeInList(const AudioChannelNode* node, const AudioChannelNode* list) {
  for (const AudioChannelNode* n = list; n != nullptr; n = n->next)
    if (n == node) return true;
  return false;
}

// A JACK stream we started stays active until we stop it, unless its server
// has gone: PortAudio marks it inactive when it hears so, which may be before
// the watcher beside it does. Stopping it then would wait ten minutes.
bool JackStreamEnded() {
  if (gWinAudioSettings.hostApiType != kPaHostApiJack) return false;
  for (int32_t slot = 0; slot < 2; ++slot)
    if (gWinAudio.streams[slot] != nullptr && gWinAudio.streamRunning[slot] &&
        PortAudio().IsStreamActive(gWinAudio.streams[slot]) == 0)
      return true;
  return false;
}

// PortAudio whose JACK server ended is never called again (the next start
// replaces it): its streams are dropped as they are.
bool StrandedByJack() {
  if (!gWinAudio.portAudioStranded && gWinAudio.initCount != 0 && (PortAudioJackServerGone() || JackStreamEnded()))
    gWinAudio.portAudioStranded = true;
  return gWinAudio.portAudioStranded;
}

// Stops and closes the stream of each slot, the state closed already.
// Errors are shown unless the device is known to be gone.
void CloseStreamSlots(bool showErrors) {
  // PortAudio's stop ends its callbacks by means of its own; the hand-over
  // of what they read and wrote is ours.
  WaitForWinAudioCallbacks();
  gWinAudio.duplexStream = false;
  if (StrandedByJack() && gWinAudioSettings.hostApiType == kPaHostApiJack) {
    gWinAudio.streams[0] = gWinAudio.streams[1] = nullptr;
    gWinAudio.streamRunning[0] = gWinAudio.streamRunning[1] = false;
    return;
  }
  for (int32_t slot = 0; slot < 2; ++slot) {
    PaStream* stream = gWinAudio.streams[slot];
    if (stream == nullptr) continue;
    for (int32_t polls = 0; polls <= int32_t(kStreamSettleTicks) && TbTicks() - gWinAudio.startTicks < kStreamSettleTicks &&
                            PortAudio().IsStreamActive(stream) == 0;
         ++polls)
      TimeSleepMilliseconds(kStreamSettlePollMs);
    if (PortAudio().IsStreamStopped(stream) == 0) {
      const PaError status = PortAudioStopStream(stream);
      if (showErrors && status != paStreamIsStopped) ShowPortAudioError(status, nullptr);
    }
    gWinAudio.streams[slot] = nullptr;
    gWinAudio.streamRunning[slot] = false;
    const PaError status = PortAudioCloseStream(stream);
    if (showErrors) ShowPortAudioError(status, nullptr);
  }
}

}  // namespace

void FindWinAudioInputRecords() {
  for (AudioInputRecord* r = &gAudioInputs; r != nullptr; r = r->next) {
    if (r->deviceType != kDeviceTypeWinAudio) continue;
    if (gWinAudio.recordingInput == nullptr && (gWinAudioDriver.flags & kDriverHasInputs) != 0)
      gWinAudio.recordingInput = r;
    if (gWinAudio.monitorInput == nullptr && r->recordsOutputMix != 0) gWinAudio.monitorInput = r;
  }
}

OSErr ApplyWinAudioSettings(AudioChannelNode*) {
  StopWinAudio(0);
  if (gWinAudio.deviceLost && gWinAudio.deviceCount < 0) {
    // The device went away under its stream: the next start looks for it
    // again under its stored name.
    // Its streams go first: a callback still running would read the device
    // record that the opening rewrites.
    CloseWinAudioStreams();
    Str255 name;
    TbStringCopyCToPascal(gWinAudioSettings.outputDeviceName, name);
    InitWinAudioDriver(name);
  }
  gWinAudioDriver.sampleRate = gAudioSampleRate;
  gWinAudioSettings.coresInUse = gWinAudioSettings.multiCore != 0 ? uint8_t(std::min<int32_t>(gProcessorCount, 255)) : 0;
  gMixCoreCount = gWinAudioSettings.coresInUse;
  if (gWinAudio.openOutputName[0] != '\0' &&
      (gWinAudio.openRate != gAudioSampleRate || gWinAudioSettings.bitDepth != gRecordBitDepth)) {
    char name[kWinAudioNameRoom];
    std::memcpy(name, gWinAudio.openOutputName, sizeof name);
    CloseWinAudio(false);
    gWinAudioSettings.bitDepth = gRecordBitDepth;
    gWinAudioDriver.sampleBits = uint8_t(gRecordBitDepth);
    gWinAudio.openRate = gAudioSampleRate;
    gWinAudioDriver.sampleRate = gAudioSampleRate;
    SaveWinAudioSettings();
    Str255 pascalName;
    TbStringCopyCToPascal(name, pascalName);
    InitWinAudioDriver(pascalName);
  }
  FindWinAudioInputRecords();
  return noErr;
}

OSErr PrepareWinAudio(AudioChannelNode* first) {
  OSErr result = StartWinAudioCores();
  gWinAudio.nodeList = first;
  gWinAudio.recordingInput = nullptr;
  const bool recording = TransportRequestHas(kTransportRecordStart | kTransportPunch);
  for (AudioInputRecord* r = &gAudioInputs; r != nullptr; r = r->next) {
    if (r->deviceType != kDeviceTypeWinAudio) continue;
    if ((gWinAudioDriver.flags & kDriverHasInputs) != 0) {
      if (gWinAudio.recordingInput == nullptr) gWinAudio.recordingInput = r;
      // The first block of input is dropped.
      if (r->framesToSkip == 0) r->framesToSkip = gWinAudioSettings.blockFrames;
    } else if (recording && r->recordsOutputMix == 0) {
      result = kMsgInputOutOfRange;
    }
  }
  return result;
}

namespace {

// Opens (without starting) the full-duplex stream, or the output-only one
// without input, and learns the device's latencies from it; PortAudio's
// status.
PaError OpenMainStream(bool withInput) {
  if (gWinAudio.streams[1] != nullptr) {
    PortAudioCloseStream(gWinAudio.streams[1]);
    gWinAudio.streams[1] = nullptr;
    gWinAudio.streamRunning[1] = false;
  }
  const PaError status =
      PortAudioOpenStream(&gWinAudio.streams[0], withInput ? &gWinAudio.input : nullptr, &gWinAudio.output,
                          gWinAudioDriver.sampleRate, uint32_t(gWinAudioSettings.blockFrames), OnWinAudioStream,
                          gWinAudio.nodeList);
  if (status != paNoError) {
    gWinAudio.streams[0] = nullptr;
    return status;
  }
  if (const PaStreamInfo* info = PortAudio().GetStreamInfo(gWinAudio.streams[0])) {
    gWinAudio.inputLatencyFrames = DeviceLatencyFrames(info->sampleRate, info->inputLatency);
    gWinAudio.outputLatencyFrames = DeviceLatencyFrames(info->sampleRate, info->outputLatency);
  }
  gWinAudio.streamsOpened = true;
  gWinAudio.duplexStream = withInput;
  return paNoError;
}

bool DuplexStreamOpen() { return gWinAudio.streams[0] != nullptr && gWinAudio.duplexStream; }

}  // namespace

void OpenWinAudioStreamForDevice() {
  if (gWinAudio.openOutputName[0] == '\0' || gWinAudio.output.device < 0 || gWinAudioState.load() != kWinAudioClosed ||
      gWinAudio.streams[0] != nullptr || gWinAudio.streams[1] != nullptr)
    return;
  // A failure here is met again, and reported, by the first start; a device
  // whose inputs do not open with its outputs still shows its outputs.
  const bool withInput = gWinAudio.inputChannels > 0 && gWinAudio.input.device >= 0;
  if (OpenMainStream(withInput) != paNoError && withInput) OpenMainStream(false);
}

void StartWinAudio() {
  if (gWinAudioState.load() > kWinAudioStarted) return;
  if (gWinAudio.streams[0] == nullptr) {
    const bool withInput =
        gWinAudio.recordingInput != nullptr && gWinAudio.inputChannels > 0 && gWinAudio.input.device >= 0;
    if (withInput || gWinAudio.streams[1] == nullptr) {
      const PaError status = OpenMainStream(withInput);
      if (status != paNoError) {
        CloseWinAudioStreams();
        OSErr code = kErrUserCanceled;  // the error is shown already
        if (status == paInvalidDevice) {
          gWinAudio.openRate = 0.0f;
          code = kErrAudioDeviceInvalid;
        } else {
          ShowPortAudioError(status, nullptr);
        }
        PostEngineError(code);
        return;
      }
    }
  }
  const int32_t latency = gWinAudio.outputLatencyFrames;
  gAudioLatencyOffset = gAudioOffsetSetting - latency;
  gPositionOffset64.store(int64_t(gAudioLatencyOffset));
  gPrerollEndPosition.store(int64_t(gAudioLatencyOffset) + 2 * int64_t(gWinAudioSettings.blockFrames));
  gWinAudio.subBlockOffset = 0;
  if (NodeInList(gClockNode.load(), gWinAudio.nodeList) && gWinAudioDriver.sampleRate > 0.0f) {
    gEngineSampleRate.store(gWinAudioDriver.sampleRate);
    gMsPerFrame = 1000.0 / gWinAudioDriver.sampleRate;
  }
  PaError status = paNoError;
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (gWinAudio.streams[slot] == nullptr) continue;
    status = PortAudioStartStream(gWinAudio.streams[slot]);
    if (status == paStreamIsNotStopped) {
      status = paNoError;
      break;
    }
    if (status != paNoError) break;
    gWinAudio.streamRunning[slot] = true;
  }
  gWinAudio.startTicks = TbTicks();
  if (status == paNoError) gWinAudioState.store(kWinAudioStarted);
  else ShowPortAudioError(status, nullptr);
}

void StopWinAudio(int32_t wait) {
  if (wait == 0) gWinAudioState.store(kWinAudioIdle);
  gWinAudio.monitorInput = nullptr;
  if (wait != 0) return;
  bool settled = WaitForWinAudioCallbacks();
  // The cores finish the block a callback handed them.
  for (int32_t polls = 0; settled && !WinAudioCoresIdle(); ++polls) {
    if (polls >= kStopPollLimit) settled = false;
    TimeSleepMilliseconds(1);
  }
  if (!settled) PostEngineError(kErrEngineStopFailed);
}

bool WaitForWinAudioCallbacks() {
  for (int32_t polls = 0; gWinAudio.inCallback.load() != 0; ++polls) {
    if (polls >= kStopPollLimit) return false;
    TimeSleepMilliseconds(1);
  }
  return true;
}

WorkerNode* gWinAudioCores = nullptr;

OSErr StartWinAudioCores() {
  int32_t cores = gWinAudioSettings.coresInUse;
  if (cores == 0) return noErr;
  // A song of few nodes shares each block among as many cores only.
  cores = std::min(cores, std::max<int32_t>(1, gNodeCoreCounter));
  gWinAudioSettings.coresInUse = uint8_t(cores);
  gMixCoreCount = uint8_t(cores);
  if (gWinAudioSettings.threadPriorityChoice == 0) gWinAudioSettings.threadPriorityChoice = kDefaultPriorityChoice;
  gWinAudioSettings.coreThreadPriority = CorePriorityForChoice(gWinAudioSettings.threadPriorityChoice);
  if (gWinAudioCores == nullptr) {
    const int32_t entries = std::max<int32_t>(gProcessorCount, cores);
    gWinAudioCores = new (std::nothrow) WorkerNode[size_t(entries)];
    if (gWinAudioCores == nullptr) return kErrMemFull;
    gWinAudioCoreArraySize = entries;
  }
  cores = std::min(cores, gWinAudioCoreArraySize);
  return StartCoreWorkers(gWinAudioCores, cores, gWinAudioSettings.blockFrames,
                          gWinAudioSettings.coreThreadPriority);
}

void StopWinAudioCores() {
  if (gWinAudioCores == nullptr) return;
  StopCoreWorkers(gWinAudioCores, gWinAudioCoreArraySize);
  delete[] gWinAudioCores;
  gWinAudioCores = nullptr;
  gWinAudioCoreArraySize = 0;
}

void CloseWinAudioStreams() {
  if (gWinAudio.streams[0] == nullptr && gWinAudio.streams[1] == nullptr && gWinAudioState.load() == kWinAudioClosed)
    return;
  gWinAudioState.store(kWinAudioClosed);
  CloseStreamSlots(true);
  if (gWinAudioSettings.savedBlockFrames != 0) {
    gWinAudioSettings.blockFrames = gWinAudioSettings.savedBlockFrames;
    gWinAudioSettings.savedBlockFrames = 0;
  }
  gWinAudio.monitorInput = nullptr;
}

void CloseWinAudio(bool stopEngine) {
  if (gWinAudio.deviceCount < 0) return;
  if (stopEngine) StopAudioEngine(kStopRelease, false);
  CloseWinAudioStreams();
  StopWinAudioCores();
  OpenWinAudioDevices(nullptr, nullptr, gWinAudioSettings.hostApiType);
  gWinAudio.deviceCount = -1;
  if (gWinAudio.initCount != 0 && !StrandedByJack()) {
    const PaError status = PortAudioTerminate();
    gWinAudio.initCount = 0;
    if (status != paNoError) ShowPortAudioError(status, nullptr);
  }
  FreeInputDeviceList();
}

void SetWinAudioMonitoring(AudioInputRecord* input) {
  const bool monitorOff = !TransportRequestHas(kTransportRecordStart | kTransportPunch);
  if (input != nullptr && input->inputActive != 0) {
    if (gWinAudio.recordingInput == nullptr && gWinAudio.monitorInput == nullptr) FindWinAudioInputRecords();
    if (gWinAudio.openOutputName[0] != '\0' && gWinAudioState.load() <= kWinAudioIdle) {
      if (gWinAudio.streamsOpened && !DuplexStreamOpen()) {
        CloseWinAudioStreams();
        gWinAudio.streamsOpened = false;
      }
      if (ApplyWinAudioSettings(nullptr) == noErr) OpenWinAudioMonitorStreams();
    }
  } else {
    if (gWinAudioState.load() == kWinAudioMonitoring) StopWinAudio(0);
    if (monitorOff) {
      gWinAudio.monitorInput = nullptr;
      gWinAudio.recordingInput = nullptr;
    }
  }
}

OSErr OpenWinAudioMonitorStreams() {
  gWinAudio.startTicks = TbTicks();
  PaError status = paNoError;
  const double rate = gWinAudioDriver.sampleRate;
  const auto frames = uint32_t(gWinAudioSettings.blockFrames);
  auto openAndStart = [&](int32_t slot, const PaStreamParameters* in, const PaStreamParameters* out,
                          PaStreamCallback* callback) {
    PaError result = PortAudioOpenStream(&gWinAudio.streams[slot], in, out, rate, frames, callback, nullptr);
    if (result == paNoError) {
      result = PortAudioStartStream(gWinAudio.streams[slot]);
      gWinAudio.streamRunning[slot] = result == paNoError;
    } else {
      gWinAudio.streams[slot] = nullptr;
    }
    if (result != paNoError) {
      ShowPortAudioError(result, nullptr);
      status = result;
    }
  };
  if (DuplexStreamOpen()) {
    // The device's own stream monitors as it plays: closed for two halves,
    // its JACK ports would come back under other names.
    if (!gWinAudio.streamRunning[0]) {
      status = PortAudioStartStream(gWinAudio.streams[0]);
      gWinAudio.streamRunning[0] = status == paNoError;
      if (status != paNoError) ShowPortAudioError(status, nullptr);
    }
  } else {
    if (gWinAudio.inputChannels > 0 && gWinAudio.streams[0] == nullptr && gWinAudio.input.device >= 0)
      openAndStart(0, &gWinAudio.input, nullptr, OnWinAudioInput);
    if (gWinAudio.outputChannels > 0 && gWinAudio.streams[1] == nullptr && gWinAudio.output.device >= 0)
      openAndStart(1, nullptr, &gWinAudio.output, OnWinAudioOutput);
  }
  if (status == paNoError) gWinAudioState.store(kWinAudioMonitoring);
  return OSErr(status);
}

void SetWinAudioBlockFrames(int32_t frames) {
  if (gWinAudioSettings.savedBlockFrames == 0) gWinAudioSettings.savedBlockFrames = gWinAudioSettings.blockFrames;
  gBlockTicks.store(0);
  gWinAudioSettings.blockFrames = frames;
}

bool CheckWinAudioDeviceLost() {
  bool streamEnded = false;
  if (gWinAudioState.load() != kWinAudioClosed)
    for (int32_t slot = 0; slot < 2; ++slot)
      if (gWinAudio.streams[slot] != nullptr && gWinAudio.streamRunning[slot] &&
          PortAudio().IsStreamActive(gWinAudio.streams[slot]) != 1)
        streamEnded = true;
  // The end of PortAudio's JACK server is heard beside it too, by a watcher
  // of ours, and either may hear it first: a watcher that is first finds the
  // streams still reading active. Whichever heard it, what ran on the
  // device ends the same way; that PortAudio cannot be ended after that.
  const bool jackEnded = !gWinAudio.portAudioStranded && StrandedByJack();
  if (!streamEnded && !jackEnded) return false;
  // No callback comes any more: a run or monitoring in progress stops with
  // the error (an idle device goes quietly), and the devices are looked at
  // again later.
  if (gWinAudioState.exchange(kWinAudioClosed) >= kWinAudioMonitoring) PostEngineError(kMsgAudioHardwareMissing);
  // A JACK stream ends only with its server (or with the server dropping
  // the client): PortAudio's JACK client is of no more use, whether or not
  // the end of the server has been heard yet.
  if (gWinAudioSettings.hostApiType == kPaHostApiJack) gWinAudio.portAudioStranded = true;
  CloseStreamSlots(false);
  gWinAudio.streamsOpened = false;
  CloseWinAudio(false);
  gWinAudio.deviceLost = true;
  gDeviceRecheckDeadline.store(TbTicks() + kDeviceRecheckDelayTicks);
  return true;
}
