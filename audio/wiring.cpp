// The engine's routines in the song model's hook record: starting and
// stopping runs, the drivers that track outputs reach, and the live edit of
// a playing track. The MIDI clock thread reads the run state through these
// entries, so they read atomics only.
#include "audio/wiring.h"

#include <cstring>

#include "audio/devices/audio_device_prefs.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_streaming.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/output_vibrato.h"
#include "audio/conversion_node.h"
#include "audio/engine_start.h"
#include "audio/engine_warnings.h"
#include "audio/devices/latency_alignment.h"
#include "audio/render/render_job.h"
#include "audio/streams/stream_positions.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/track_audio.h"
#include "midi/clock/midi_packet.h"
#include "model/audio_hooks.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs.h"
#include "plugins/synth_ports.h"

namespace {

// The driver of the audio device type the settings chose; null when no
// driver record serves that type.
AudioDriverOps* DriverInUse() { return FindOutputDriver(gAudioDeviceType); }

// A driver the MIDI clock start will start: it has outputs (its clock flag)
// and nodes of this run.
bool ActiveDriverHasClock() {
  for (const AudioDriverOps* driver = gActiveAudioDrivers; driver != nullptr; driver = driver->next)
    if (driver->nodeList != nullptr && (driver->flags & kDriverHasOutputs) != 0) return true;
  return false;
}

}  // namespace

void WireAudioEngine() {
  // The record side waits on the same disk worker that streams playback.
  WireDiskWorkerHooks();
  WireSynthPortEngine();
  gAudioNodeHooks.StoreNodePlayFlags = StoreNodePlayFlags;
  gAudioEngine.StartAudioEngine = StartAudioEngine;
  gAudioEngine.StopAudioEngine = StopAudioEngine;
  gAudioEngine.StartActiveDrivers = StartActiveDrivers;
  gAudioEngine.AudioEngineMode = [] {
    return gEngineRunning.load() != 0 ? gEngineMode.load() : kEngineStateNotRunning;
  };
  gAudioEngine.AudioChannelNodesExist = [] { return gEngineRunning.load() != 0; };
  gAudioEngine.GetTrackOutputDriver = [](int32_t slot) {
    return slot >= 0 && slot < kAudioDriverCount ? gAudioDrivers[slot] : nullptr;
  };
  gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps* driver) { return driver->deviceType; };
  gAudioEngine.AudioDriverOutputName = [](const AudioDriverOps* driver, int32_t pair, Str255 name) {
    name[0] = 0;
    if (driver->GetOutputChannelName != nullptr) driver->GetOutputChannelName(pair, name);
  };
  gAudioEngine.AudioDriverOutputPairCount = DriverOutputPairCount;
  gAudioEngine.AudioDriverBlockFrames = [](const AudioDriverOps* driver) {
    return driver->GetBlockFrames != nullptr ? driver->GetBlockFrames() : 0;
  };
  gAudioEngine.AudioDriverEventCallback = [](const AudioDriverOps* driver) { return driver->SendEvents; };
  gAudioEngine.LiveTrackEdit = LiveTrackEdit;
  gAudioEngine.ReplaceChannelAutomation = ReplaceChannelAutomation;
  gAudioEngine.RestartStreamForRange = RestartStreamForRange;
  gAudioEngine.DeliverToRewireChannel = [](const MidiPacket* packet, uint8_t port) {
    uint8_t bytes[kMidiPacketMaxBytes] = {};
    std::memcpy(bytes, packet->data, MidiPacketByteCount(packet));
    SendReWireMidi(bytes, port);
  };
  gAudioEngine.GetReWireChannelName = GetReWireChannelName;
  gAudioEngine.FindMatchingOutput = FindMatchingOutput;
  gAudioEngine.SetupConversionNode = SetupConversionNode;
  gAudioEngine.ConvertNodeHalf = ConvertNodeHalf;
  gAudioEngine.SetupOutputVibrato = SetupOutputVibrato;
  gAudioEngine.GetSynthPortTrack = GetSynthPortTrack;
  // The driver records carry no sync operation: no device clocks the song
  // itself, so the device's own sync follows the audio clock instead.
  gAudioEngine.AudioDriverHasSync = [](const AudioDriverOps*) { return false; };
  gAudioEngine.ForgetSectionInAudioNodes = ForgetSectionInAudioNodes;
  gAudioEngine.ActiveDriverHasClock = ActiveDriverHasClock;
  gAudioEngine.AudioDriverTypeInUse = [] { return DriverInUse() != nullptr ? uint8_t(gAudioDeviceType) : uint8_t(0); };
  gAudioEngine.AudioDeviceSampleRate = [] {
    const AudioDriverOps* driver = DriverInUse();
    return driver != nullptr && driver->sampleRate > 0.0f ? driver->sampleRate : kDefaultDeviceSampleRate;
  };
  gAudioEngine.RecordAlignmentFrames = [](int16_t deviceType) {
    const AudioDriverOps* driver = FindOutputDriver(deviceType);
    if (driver == nullptr || driver->GetBlockFrames == nullptr) return 0;
    return gAudioDevicePrefs.trackAlignmentSamples + int32_t(gAudioDevicePrefs.trackAlignmentPackets) *
                                                         driver->GetBlockFrames();
  };
  gAudioEngine.AudioEngineSampleRate = [] { return gEngineRunning.load() != 0 ? gEngineSampleRate.load() : 0.0; };
  gAudioEngine.AudioEngineBlockFrames = [] {
    const AudioDriverOps* driver = gEngineRun.driver != nullptr ? gEngineRun.driver : DriverInUse();
    return driver != nullptr && driver->GetBlockFrames != nullptr ? driver->GetBlockFrames() : 0;
  };
  gAudioEngine.OfflineRenderRunning = [] { return gRenderEnd != 0; };
  gAudioEngine.OutputLayoutFitsDevice = OutputLayoutFitsDevice;
  gAudioEngine.PluginLatencyChanged = RealignNodesForLatency;
  gAudioEngine.LowerRackOutputChannels = [](void* instance, int32_t outputs) {
    LowerRackOutputChannels(static_cast<PluginInstance*>(instance), outputs);
  };
  gPluginHost.AudioNodeRackHead = [](const AudioChannelNode* node) { return node->rackChainHead; };
  // The outputs table renumbers the nodes with the rows it removes or moves.
  gPluginHost.GetAudioNodeOutputIndex = [](const AudioChannelNode* node) { return node->outputIndex; };
  gPluginHost.SetAudioNodeOutputIndex = [](AudioChannelNode* node, int16_t index) { node->outputIndex = index; };
  gAudioEngine.AudioEngineMulticore = [] { return gMixCoreCount != 0; };
  // Not negative while a block is in flight, inline or shared among cores:
  // an edit of a track the engine renders waits for the block to end.
  gAudioEngine.AudioEngineBusyIndex = [] { return gMixCountdown.load(); };
  // Without several cores no event exists, and no block is shared to wait for.
  gAudioEngine.WaitForRenderDone = [](uint32_t milliseconds) {
    return gRenderDoneEvent == nullptr || EventWait(gRenderDoneEvent, milliseconds) == WaitResult::Signaled;
  };
  gAudioEngine.SetEngineWarning = [](uint32_t bits, bool on) {
    if (on) gEngineWarnings.fetch_or(bits, std::memory_order_acq_rel);
    else gEngineWarnings.fetch_and(~bits, std::memory_order_acq_rel);
  };
}
