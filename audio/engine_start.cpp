// Taking the nodes of a run, pointing them at their outputs, and the start
// of a run: the graph is built, every node's stream and levels are set up,
// and the drivers are prepared. The drivers start later, from the MIDI clock.
#include "audio/engine_start.h"

#include <new>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/automation_playback.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/fader_stage.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/input_capture.h"
#include "audio/devices/latency_preroll.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "core/memory_helpers.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section_stack.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Builds one engine run and points its nodes at their outputs. StartAudioEngine resets the run's
// state, records its arguments in gEngineRun and calls the builders; StartNodeStreams then walks
// gTrackNodes to set up streams and levels, and PrepareDrivers hands node lists to the drivers.
// SetNodeDestination and BuildSendList look up output and bus nodes at the moment of the call, so
// those must exist before the nodes that play into them. The first error is the one returned,
// though later steps may still run after it.
EngineRun gEngineRun = {};
int32_t gNodeCoreCounter = 0;
std::atomic<double> gEngineSampleRate{0.0};

namespace {

// The modes that build the busses and output nodes: 0, 5, 7 and 8.
constexpr uint32_t kBusBuildingModes = 0x1A1;
constexpr int16_t kCentrePan = 64;
constexpr int32_t kPrerollBlocks = 2;

bool IsMainOutput(int32_t index) { return index >= 0 && index < gMainOutputCount; }

// Several devices in use is a warning, shown when the run ends; it never
// takes the place of an error of the run.
void NoteSeveralDevices() {
  int16_t none = 0;
  // The exchange succeeds only while the slot reads 0, so an error already there stays; on failure
  // none receives that error and is dropped.
  gEngineError.compare_exchange_strong(none, kMsgSeveralDevices);
}

// The output node of an output, linked from its audio data while a run
// lasts.
AudioChannelNode* OutputNode(const OutputChannel* output) {
  const AudioChannelData* data = OutputAudioData(output);
  return data != nullptr ? ChannelDataNode(data) : nullptr;
}

// Walks every counted node even when status already holds an error, and writes status only while
// it is noErr, so the caller gets the earliest failure.
void StartNodeStreams(const PositionRecord* start, const PositionRecord* end, int32_t mode, OSErr* status) {
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || node->driver == nullptr) continue;
    const bool hasSection = node->section != 0 || node->parentSection != 0;
    // A node's own section goes before its parent's. A node admitted only by outputNumberPlus1 has
    // neither, so it passes 0 as the section.
    if (node->automationList == 0 && node->internalTrack == 0 && (hasSection || node->outputNumberPlus1 != 0))
      AttachRegionsToNode(node, node->section != 0 ? node->section : node->parentSection);
    if (node->section != 0) {
      // GetTrackAudioHandle below takes no node, so the node's track has to be current first. The
      // PopCurrentSection in StartAudioEngine comes after this loop for the same reason.
      SelectNodeTrack(node);
      // A driver that does not take the node (it answers -4) leaves it out.
      if (node->driver->AcceptNode(node) == kErrUnimplemented) {
        node->finished.store(1);
        continue;
      }
      // This link is what ChannelDataNode reads back to get from a track's audio data to its node.
      if (Handle data = GetTrackAudioHandle(); data != 0)
        SetChannelDataNode(static_cast<AudioChannelData*>(TbHandleDeref(data)), node);
      if (node->inputRecord != nullptr) PrepareRecordNode(node, node->driver);
      const OSErr streamStatus =
          InitNodeStream(start, node, node->driver, mode, start->tick, end->tick, true);
      if (*status == noErr) *status = streamStatus;
      ChainSubsectionForAudio(node);
    } else {
      node->latencyCountdown = 0;
      // InitNodeLevels gets a writable copy, so whatever it changes cannot shift the start
      // position used for the next nodes.
      PositionRecord positions = *start;
      InitNodeLevels(node, node->driver, start->tick, end->tick, &positions, node->rate, true);
    }
    // The call is made whether or not a status is already kept; the node's own stream status was
    // stored first and so wins over the pending error.
    if (const OSErr pending = TakeEngineError(); pending != noErr && *status == noErr) *status = pending;
    node->driver->bufferHalf = 0;
    node->driver->sinkHalf = 0;
  }
}

// PrepareNodeList of the given driver, or of every active driver that plays
// nodes to its outputs.
OSErr PrepareDrivers(AudioDriverOps* driver) {
  // A given driver that received no nodes falls through to the active drivers. There a failure
  // does not end the loop: the remaining drivers are still prepared and the first error is
  // returned.
  if (driver != nullptr && driver->nodeList != nullptr) return driver->PrepareNodeList(driver->nodeList);
  OSErr status = noErr;
  int32_t prepared = 0;
  for (AudioDriverOps* d = gActiveAudioDrivers; d != nullptr; d = d->next) {
    if ((d->flags & kDriverHasOutputs) == 0 || d->nodeList == nullptr) continue;
    const OSErr result = d->PrepareNodeList(d->nodeList);
    if (status == noErr) status = result;
    ++prepared;
  }
  // Failed preparations count too, but NoteSeveralDevices gives way to an error already in
  // gEngineError.
  if (prepared >= 2) NoteSeveralDevices();
  return status;
}

}  // namespace

AudioChannelNode* AllocChannelNode() {
  if (gTrackNodeCount >= gTrackNodeLimit || gTrackNodeCount >= kTrackNodeLimit) return nullptr;
  // A reference into the table: a newly allocated node stays there for later runs. Until the
  // caller raises gTrackNodeCount, another call returns this same entry, cleared again.
  AudioChannelNode*& slot = gTrackNodes[gTrackNodeCount];
  if (slot == nullptr) {
    slot = new (std::nothrow) AudioChannelNode{};
    return slot;
  }
  ClearChannelNode(slot);
  return slot;
}

// Call it straight after the failed allocation, before the count changes. With a limit of 8, a
// count of 8 gives kMsgTooManyNodes and a count of 7 gives kErrMemFull.
OSErr ChannelNodeAllocError() {
  if (gMemoryErrorPending != noErr) return gMemoryErrorPending;
  return gTrackNodeCount < gTrackNodeLimit ? kErrMemFull : kMsgTooManyNodes;
}

void AssignNodeCore(AudioChannelNode* node, int32_t index) {
  if (gMixCoreCount == 0) return;
  if (index < 0) index = gNodeCoreCounter++;
  // Cores are numbered from 1: with 4 cores, indices 0 to 3 give cores 1 to 4 and index 4 gives
  // core 1 again.
  node->core = uint8_t(index % gMixCoreCount + 1);
}

// The index is kept even when no destination results. NodeSurvivesPause reads the node's input
// record, parent section and output number, so set those before calling this in
// kEngineModeNoActivity.
void SetNodeDestination(AudioChannelNode* node, int16_t outputIndex, int32_t mode) {
  node->outputIndex = outputIndex;
  node->destination = nullptr;
  if (!IsMainOutput(outputIndex)) return;
  const OutputChannel* output = GetOutputRecord(outputIndex);
  // An output without a chain normally needs no node in between, so the node goes to the device;
  // the bus render mixes through the output node regardless.
  if (!OutputHasChain(output) && mode != kEngineModeRenderBusses) return;
  if (mode == kEngineModeNoActivity && !NodeSurvivesPause(node)) return;
  node->destination = OutputNode(output);
}

OutputLevel ReadOutputLevel(AudioChannelNode* node) {
  // The click track belongs to no strip: it plays at unity, centred.
  if (node != nullptr && node->internalTrack != 0) return {kUnityGain, kCentrePan, false};
  int32_t index = node != nullptr ? node->outputIndex : -1;
  // Only a node that is not itself an output node falls back to the current track's output; an
  // output node without an index ends up at unity, centred.
  if (node == nullptr || (index < 0 && node->outputNumberPlus1 == 0)) index = GetTrackOutputIndex();
  OutputChannel* output = index >= 0 ? GetOutputRecord(index) : nullptr;
  if (output == nullptr) return {kUnityGain, kCentrePan, false};
  // A side effect callers must expect: reading the level also makes this output the current one.
  gCurrentOutputIndex = index;
  return OutputChannelLevel(output);
}

OutputLevel OutputChannelLevel(OutputChannel* output) {
  OutputLevel result{0, int16_t(output->pan), true};
  // A new output is switched on.
  if ((output->flags & kOutputMadeByInit) != 0) {
    // A gain of 0 on an enabled output is worked out again from its volume before it is read. If
    // it is still 0, the level is 0 but off stays false.
    if (output->gain == 0) SetChannelVolume(output, OutputVolume(output));
    result.level = int32_t(output->gain);
    result.off = false;
  }
  return result;
}

int32_t OutputSendLevel(const SendSlot& slot) {
  // The mask keeps the table index within 0 to 127 whatever the slot holds: a value of 200 reads
  // entry 72.
  return (slot.flags & kOutputSendAudible) != 0 ? gFaderLawTable[slot.value & 127] : 0;
}

bool OutputSendPostFader(const SendSlot& slot) { return (slot.flags & kOutputSendPostFader) != 0; }

void InitChannelNodeForOutput(int16_t outputIndex, int32_t outputPair, AudioChannelNode* node) {
  OutputChannel* output = GetOutputRecord(outputIndex);
  // The order matters: this stores the output index that ReadOutputLevel reads, and the level and
  // pan must be set before SetNodeFaderGains.
  SetNodeDestination(node, outputIndex, kEngineModePlay);
  const OutputLevel level = ReadOutputLevel(node);
  node->level = level.level;
  node->pan = level.pan;
  SetNodeFaderGains(node);
  // A negative pair takes the output's first port; if there is no output record either, the node
  // keeps the pair it had.
  if (outputPair >= 0) node->outputPair = uint8_t(outputPair);
  else if (output != nullptr) node->outputPair = output->slotPort[0];
  BuildSendList(node, outputIndex);
}

void BuildSendList(AudioChannelNode* node, int32_t outputIndex) {
  // A chain on the master output counts for every node, including the click, which gets no sends
  // of its own.
  bool feedsEffects = OutputHasChain(GetMasterOutput());
  int32_t filled = 0;
  const OutputChannel* output = outputIndex >= 0 ? GetOutputRecord(outputIndex) : nullptr;
  if (output != nullptr && node->internalTrack == 0) {
    feedsEffects = feedsEffects || OutputHasChain(output);
    for (int32_t j = 0; j < kNodeSendCount && j < kChannelNodeCount; ++j) {
      const AudioChannelNode* bus = gChannelNodes[j];
      if (bus == nullptr || bus->outputBuffers[0] == nullptr) continue;
      const SendSlot& slot = output->sends[j];
      NodeSend& send = node->sends[filled++];
      // Entries are packed while the destination keeps the bus number: if only busses 0 and 2
      // exist, the first two entries hold destinations 1 and 3.
      send.destination = uint8_t(j + 1);
      send.preFader = !OutputSendPostFader(slot);
      send.pan = slot.pan;
      send.level = OutputSendLevel(slot);
      const StereoGains gains = PanGains(send.level, send.pan);
      send.leftGain = gains.left;
      send.rightGain = gains.right;
      // A silent send still takes an entry, but alone does not make the node feed effects.
      if (send.level != 0) feedsEffects = true;
    }
  }
  // An empty entry follows the last send; entries after it keep their old contents, and a full
  // list has no such entry.
  if (filled < kNodeSendCount) node->sends[filled] = NodeSend{};
  KeepOutputSends(node);
  node->feedsEffects = feedsEffects;
}

bool NodeSurvivesPause(const AudioChannelNode* node) {
  return node->inputRecord != nullptr || node->parentSection != 0 || node->outputNumberPlus1 != 0;
}

// There is no early return after the run is marked as running, so a failed start leaves
// gEngineRunning at 1 and the next start stops that run first.
OSErr StartAudioEngine(const PositionRecord* start, const PositionRecord* end, int32_t flags, AudioDriverOps* driver,
                       int32_t mode) {
  // This must come before the node count is zeroed and gEngineRun is overwritten, because the stop
  // still needs the old nodes and the saved section bytes.
  if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, false);
  const StartReadDeadline readDeadline;
  PushCurrentSection();
  gClockNode = nullptr;
  gTrackNodeCount = 0;
  ResetSubsectionClocks();
  gEngineError.store(0);
  gTrackActivityOn.store(mode != kEngineModeNoActivity);
  for (AudioDriverOps* d = gActiveAudioDrivers; d != nullptr; d = d->next) d->nodeList = nullptr;
  // The given driver need not be in the active list, so its node list is cleared separately.
  if (driver != nullptr) driver->nodeList = nullptr;
  // firstDriver starts null for the builders to fill, and markedSection stays 0 unless a playing
  // section is marked below.
  gEngineRun = {*start, *end, flags, mode, driver, nullptr, gCurrentSectionHandle, 0, 0, 0};

  gEngineRunning.store(1);
  gEngineStartTick = start->tick;
  if (gPlaySectionHandle != 0) {
    auto* playing = static_cast<Section*>(TbHandleDeref(gPlaySectionHandle));
    gEngineRun.markedSection = gPlaySectionHandle;
    // Both bytes are saved before marking: play flags of 0x02 become 0x07 for the run, and only
    // the saved copy tells which bits were set before.
    gEngineRun.savedPlayFlags = playing->playFlags;
    gEngineRun.savedAudioEngineByte = playing->audioEngineByte;
    playing->playFlags |= kSectionPlaysAudio;
    playing->audioEngineByte = 1;
  }
  StartDiskWorker();
  gNodeCoreCounter = 0;

  OSErr status = noErr;
  // The mode picks a bit of the mask: shifting by 5 leaves 0xD, whose low bit is set, while
  // shifting by 4 leaves 0x1A, whose low bit is clear.
  if ((kBusBuildingModes >> mode) & 1) status = BuildOutputNodes(driver, mode, &gEngineRun.firstDriver);
  if (status == noErr) status = BuildTrackNodes(gCurrentSectionHandle);
  // A render, or a run of selected tracks, leaves the click out.
  if (status == noErr && driver == nullptr && (flags & kFlagsCallerSelected) == 0) status = BuildMetronomeNode();
  // Recording (the transport's record bit) or a run through the busses
  // takes the audio inputs along.
  const bool recording = TransportRequestHas(kTransportRecordStart);
  if (status == noErr && (recording || ((kBusBuildingModes >> mode) & 1) != 0)) status = BuildInputNodes(recording);
  if (const OSErr scratch = EnsureScratchBuffers(2, 2, 1, 0); status == noErr) status = scratch;
  if (gTrackActivityOn.load() != 0) ResetChainActivity();

  // The given driver leads only if the builders gave it nodes. With no driver at all, gClockNode
  // stays null and the sample rate keeps its earlier value.
  AudioDriverOps* first = driver != nullptr && driver->nodeList != nullptr ? driver : gEngineRun.firstDriver;
  if (first != nullptr) {
    gClockNode = first->nodeList;
    gEngineSampleRate.store(first->sampleRate);
    // At 48000 frames per second this is about 0.0208 ms; a rate of 0 gives 0 instead of a
    // division by zero.
    gMsPerFrame = first->sampleRate > 0.0f ? 1000.0 / first->sampleRate : 0.0;
  }
  StartNodeStreams(start, end, mode, &status);
  if (mode != kEngineModeOffline) {
    // A separate pass, so that every node has been through StartNodeStreams before any side chain
    // is routed.
    for (int32_t i = 0; i < gTrackNodeCount; ++i)
      if (gTrackNodes[i] != nullptr && gTrackNodes[i]->driver != nullptr) RouteSideChainInputs(gTrackNodes[i], true);
    gPrerollCount.store(kPrerollBlocks);
  }
  PopCurrentSection();
  if (status == noErr) status = ArmAudioInputs(start);

  gPositionOffset64.store(0);
  gEngineMode.store(mode <= kEngineModeNoBusses ? kEngineStatePlaying
                    : mode == kEngineModeJukebox ? kEngineStateJukebox
                                                 : kEngineStateOtherRun);
  if (status == noErr && mode != kEngineModeOffline) status = PrepareDrivers(driver);
  // What the last run kept and this one did not take (fewer tracks, other
  // sizes) is given back: no more is kept than one run uses.
  FreeKeptEngineBuffers();
  return status;
}

// Scores each enabled output and keeps the best. The same type alone scores 8, above the 7 that
// another type can reach with port and channel (4 + 2 + 1), so type always decides first.
int16_t FindMatchingOutput(uint8_t deviceType, uint8_t port, uint8_t channel, int32_t maskBit, bool exact,
                           bool audioOnly) {
  constexpr int32_t kExactScore = 11;
  const bool wantedHasDriver = FindOutputDriver(deviceType) != nullptr;
  int32_t best = 0;
  int16_t found = -1;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    if ((output->slotMask & 0x01) == 0) continue;
    if ((maskBit != 0 && (output->flags & maskBit) != 0) || (audioOnly && OutputHasChain(output))) continue;
    int32_t score = 0;
    if (output->slotType[0] == deviceType) {
      score = 8;
    } else {
      // The off type matches only itself; other types compete only with outputs that agree on
      // having an audio driver.
      if (deviceType == kDeviceTypeOff) continue;
      if ((FindOutputDriver(output->slotType[0]) != nullptr) != wantedHasDriver) continue;
      score = 4;
    }
    if (output->slotPort[0] == port) score += 2;
    if (output->slotChannel[0] == channel) score += 1;
    // The strict comparison leaves the earlier output in place on a tie.
    if (score > best) {
      best = score;
      found = int16_t(i);
    }
  }
  // With exact, a match of type and port but not channel scores 10 and is refused; 11 is the full
  // score.
  return exact && best < kExactScore ? -1 : found;
}

AudioChannelNode* ChannelDataNode(const AudioChannelData* data) {
  // The pointer is held as a 64-bit integer in the record and goes through LoadField and
  // StoreField, so both accessors must keep the same width and offset.
  return reinterpret_cast<AudioChannelNode*>(uintptr_t(LoadField<uint64_t>(data, offsetof(AudioChannelData, node))));
}

void SetChannelDataNode(AudioChannelData* data, AudioChannelNode* node) {
  StoreField<uint64_t>(data, offsetof(AudioChannelData, node), uint64_t(uintptr_t(node)));
}

AudioChannelData* OutputAudioData(const OutputChannel* output) {
  return output != nullptr && output->audioData != 0
             ? static_cast<AudioChannelData*>(TbHandleDeref(output->audioData))
             : nullptr;
}

bool OutputHasChain(const OutputChannel* output) {
  // A null output or one without audio data counts as having no chain, which lets callers pass a
  // record lookup straight in.
  const AudioChannelData* data = OutputAudioData(output);
  return data != nullptr && LoadField<uint64_t>(data, offsetof(AudioChannelData, rack)) != 0;
}
