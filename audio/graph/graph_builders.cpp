// The builders of a run's graph: bus and output nodes first, then one node
// per audio track. Each node is set up for its driver's format and pushed at
// the head of the driver's list.
#include "audio/graph/graph_builders.h"

#include <algorithm>
#include <new>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/audio_time.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/output_vibrato.h"
#include "audio/engine_start.h"
#include "audio/devices/input_capture.h"
#include "audiofiles/record_files.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/plugins_hooks.h"
#include "model/resolution.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_outputs.h"
#include "model/track_event.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "midi/files/metronome_settings.h"
#include "platform/memory.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/synth_ports.h"

namespace {

constexpr uint8_t kOutputBusSkipsPlugins = 0x40;
constexpr uint32_t kStageBusSkippingPlugins = kStageFader | kStageSkipBusPlugins;

AudioDriverOps* DriverForType(int32_t deviceType) {
  if (gEngineRun.driver != nullptr) return gEngineRun.driver;
  return FindOutputDriver(deviceType);
}

}  // namespace

void SetNodeFormat(AudioChannelNode* node, AudioDriverOps* driver, int32_t pair) {
  int32_t bits = DriverPairBits(driver, pair);
  if (bits > 16 && bits < 32) bits = 32;
  node->driver = driver;
  node->outputSampleBits = int16_t(bits);
  node->sampleBits = int16_t(bits);
  node->bytesPerFrame = int16_t((bits + 7) / 8 * 2);
  node->framesPerBlock = uint16_t(driver->GetBlockFrames());
  node->sampleRate = driver->sampleRate;
  node->rate = driver->sampleRate;
  node->inverseRate = driver->sampleRate > 0.0f ? 1.0 / driver->sampleRate : 0.0;
  node->levelFactor = 1.0f;
  node->gainFactor = 1.0f;
  node->channels = 2;
}

namespace {

OSErr AllocOutputBuffers(AudioChannelNode* node) {
  const size_t bytes = size_t(node->bytesPerFrame) * size_t(node->channels) * node->framesPerBlock;
  OSErr status = noErr;
  for (void*& buffer : node->outputBuffers)
    if (buffer == nullptr) buffer = TakeEngineBufferChecked(bytes, &status);
  return status;
}

void PushNode(AudioDriverOps* driver, AudioChannelNode* node) {
  node->next = driver->nodeList;
  driver->nodeList = node;
  if (gEngineRun.firstDriver == nullptr) gEngineRun.firstDriver = driver;
}

void LinkOutputNode(OutputChannel* output, AudioChannelNode* node) {
  if (AudioChannelData* data = OutputAudioData(output)) {
    SetChannelDataNode(data, node);
    data->sampleRate = node->sampleRate;
  }
}

// Gives a bus or output node the rack of its channel's chain; the node
// learns the chain's channels, latency and MIDI before its levels are set.
// The ReWire strip's rack takes its inputs from the current ReWire device,
// which learns the engine's block and rate first.
OSErr SetupChannelRack(AudioChannelNode* node, const OutputChannel* output) {
  if (output == nullptr) return noErr;
  const bool rewire = (output->flags & (kOutputAuxBuss | kOutputReWireStrip)) == (kOutputAuxBuss | kOutputReWireStrip);
  PluginInstance* chain = output->audioData != 0 ? ChannelRackHead(output->audioData) : nullptr;
  if (chain == nullptr && !rewire) return noErr;
  if (rewire) {
    if (const int16_t message = SetReWireAudioInfo(gMaxBlockFrames, node->sampleRate); message != 0) return message;
  }
  uint32_t outputMask = 0;
  int32_t outputs = 0;
  return SetupNodeRack(node, chain, &outputMask, &outputs, 2, node->sampleBits, 0, rewire ? &gReWireMixer : nullptr);
}

// The part of a bus or output node's set-up that both share once the node
// has its identity; the status of the driver or of the buffers.
OSErr FinishOutputNode(AudioChannelNode* node, AudioDriverOps* driver, OutputChannel* output) {
  if (const OSErr status = SetupChannelRack(node, output); status != noErr) return status;
  PositionRecord positions = gEngineRun.start;
  InitNodeLevels(node, driver, gEngineRun.start.tick, gEngineRun.end.tick, &positions, node->rate, true);
  if (const OSErr status = AllocOutputBuffers(node); status != noErr) return status;
  LinkOutputNode(output, node);
  PushNode(driver, node);
  return noErr;
}

OSErr BuildBusNode(int32_t d, AudioDriverOps* given) {
  const int32_t index = gMainOutputCount + d;
  OutputChannel* output = GetOutputRecord(index);
  if (output == nullptr) return noErr;
  AudioDriverOps* driver = given != nullptr ? given : FindOutputDriver(output->slotType[0]);
  if (driver == nullptr || (driver->flags & kDriverHasOutputs) == 0) return noErr;
  AudioChannelNode*& node = gChannelNodes[d];
  if (node == nullptr) node = new (std::nothrow) AudioChannelNode{};
  if (node == nullptr) return kErrMemFull;
  if (const OSErr status = PrepareDriverForNode(driver, node); status != noErr) return status;
  SetNodeFormat(node, driver, output->slotPort[0]);
  node->core = 0;
  node->busNumberPlus1 = uint8_t(d + 1);
  node->outputIndex = int16_t(index);
  node->outputPair = output->slotPort[0];
  node->master = index == OutputRecordCount() - 1;
  node->stageFlags = (output->options & kOutputBusSkipsPlugins) != 0 ? kStageBusSkippingPlugins : kStageFader;
  if (node->master == 0) {
    BuildSendList(node, index);
    // A send may name a bus the table no longer has: it is dropped and the
    // list closes up.
    int32_t kept = 0;
    for (int32_t s = 0; s < kNodeSendCount && node->sends[s].destination != 0; ++s)
      if (node->sends[s].destination <= gAuxChannelCount) node->sends[kept++] = node->sends[s];
    if (kept < kNodeSendCount) node->sends[kept] = NodeSend{};
  }
  return FinishOutputNode(node, driver, output);
}

OSErr BuildOutputNode(int32_t index, AudioDriverOps* given) {
  OutputChannel* output = GetOutputRecord(index);
  AudioDriverOps* driver = given != nullptr ? given : FindOutputDriver(output->slotType[0]);
  if (driver == nullptr || (driver->flags & kDriverHasOutputs) == 0) return noErr;
  AudioChannelNode* node = AllocChannelNode();
  if (node == nullptr) return ChannelNodeAllocError();
  ++gTrackNodeCount;
  if (const OSErr status = PrepareDriverForNode(driver, node); status != noErr) return status;
  SetNodeFormat(node, driver, output->slotPort[0]);
  node->outputNumberPlus1 = uint8_t(index + 1);
  InitChannelNodeForOutput(int16_t(index), -1, node);
  node->stageFlags = kStageFader;
  return FinishOutputNode(node, driver, output);
}

// The track's stage flags as the fader stage reads them: its play flags up
// to bit 4 (bit 2 audible: the stage runs), with bit 3 saying that its
// output is switched off.
uint32_t TrackStageFlags(const Track* track, int32_t outputIndex) {
  constexpr uint8_t kTrackStageBits = 0x1F;
  uint32_t flags = track->playFlags & kTrackStageBits & ~kStageOutputOff;
  const OutputChannel* output = outputIndex >= 0 ? GetOutputRecord(outputIndex) : nullptr;
  if (output != nullptr && (output->flags & kOutputMadeByInit) == 0) flags |= kStageOutputOff;
  return flags;
}

// The current track's audio data when it plays regions, else null.
AudioChannelData* TrackRegionData() {
  const Handle handle = GetTrackAudioHandle();
  auto* data = handle != 0 ? static_cast<AudioChannelData*>(TbHandleDeref(handle)) : nullptr;
  if (data == nullptr || data->regions == 0) return nullptr;
  return data;
}

// The instrument of the current track's own rack when the track plays no
// regions: the track's node then plays that instrument alone.
PluginInstance* TrackOwnInstrument() {
  const Handle handle = GetTrackAudioHandle();
  return handle != 0 ? FindChainInstrument(ChannelRackHead(handle)) : nullptr;
}

// What the build of the track nodes has to tell once it is done: tracks
// the node table had no room for, and the message for tracks whose audio
// device is not there (0 when every track found its device).
struct TrackBuildNotes {
  bool leftOut = false;
  OSErr silenced = noErr;
};

// One track's node; the notes say when the node table is full or the
// track's device is missing (the track then plays no audio). A track
// inside a subsection plays from the run tick after `offset` until the run
// tick `endTick` (0: to its own end), from its tick 1 + `barOffset` on.
OSErr BuildTrackNode(Handle section, int32_t n, int32_t offset, int32_t barOffset, int32_t endTick,
                     TrackBuildNotes* notes) {
  AudioChannelData* data = TrackRegionData();
  PluginInstance* ownInstrument = data == nullptr ? TrackOwnInstrument() : nullptr;
  if (data == nullptr && ownInstrument == nullptr) return noErr;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  if (type == kDeviceTypeOff) return noErr;
  int32_t outputIndex = GetTrackOutputIndex();
  if (ownInstrument != nullptr) {
    // The instrument's sound goes where its first pin pair is routed; pins
    // routed to no audio output play on the device's first pair, with the
    // track's own strip as their fader.
    data = static_cast<AudioChannelData*>(TbHandleDeref(GetTrackAudioHandle()));
    const int16_t routed = FindChainPinOutput(ownInstrument, 0);
    const OutputChannel* output = routed >= 0 ? GetOutputRecord(routed) : nullptr;
    if (routed >= 0) outputIndex = routed;
    type = output != nullptr ? output->slotType[0] : gAudioDeviceType;
    port = output != nullptr ? output->slotPort[0] : 0;
  }
  if (gTrackNodeCount >= gTrackNodeLimit) {
    gCurrentTrack->audioFlags |= kTrackAudioLeftOut;
    RequestWindowUpdate(kKindTracks);
    notes->leftOut = true;
    return noErr;
  }
  // A track whose device is not there stays silent; the rest of the song
  // (its MIDI above all) plays on.
  AudioDriverOps* driver = DriverForType(type);
  if (driver == nullptr) {
    notes->silenced = kMsgAudioDeviceMissing;
    return noErr;
  }
  if ((driver->flags & kDriverHasOutputs) == 0) {
    if (notes->silenced == noErr) notes->silenced = kMsgAudioHardwareMissing;
    return noErr;
  }
  AudioChannelNode* node = AllocChannelNode();
  if (node == nullptr) return ChannelNodeAllocError();
  ++gTrackNodeCount;
  AssignNodeCore(node, -1);
  node->section = section;
  node->trackIndex = int16_t(n);
  node->subsectionOffset = offset;
  node->subsectionBarOffset = barOffset;
  node->subsectionEndTick = endTick;
  node->outputPair = uint8_t(port);
  node->outputIndex = int16_t(outputIndex);
  node->stageFlags = TrackStageFlags(gCurrentTrack, outputIndex);
  node->automationList = GetTrackAudioStream(data);
  SetNodeFormat(node, driver, port);
  BuildSendList(node, outputIndex);
  SetChannelDataNode(data, node);
  if (const OSErr status = PrepareDriverForNode(driver, node); status != noErr) return status;
  PluginInstance* instrument =
      ownInstrument != nullptr ? ownInstrument : SynthPortInstrument(GetCurrentTrackSynthPort());
  if (instrument != nullptr) {
    PinOutputMask(node, instrument);
    if (const OSErr status = BuildLinkedNodes(node, driver, instrument, gEngineRun.mode); status != noErr)
      return status;
  }
  SetNodeDestination(node, int16_t(outputIndex), gEngineRun.mode);
  PushNode(driver, node);
  return noErr;
}

}  // namespace

OSErr BuildOutputNodes(AudioDriverOps* driver, int32_t mode, AudioDriverOps** firstDriver) {
  int32_t top = gAuxChannelCount - 1;
  if (OutputHasChain(GetMasterOutput())) top = gAuxChannelCount;
  OSErr status = noErr;
  for (int32_t d = std::min(top, kChannelNodeCount - 1); d >= 0 && status == noErr; --d)
    status = BuildBusNode(d, driver);
  if (mode != kEngineModeJukebox) {
    for (int32_t i = 0; i < gMainOutputCount && status == noErr; ++i) {
      const OutputChannel* output = GetOutputRecord(i);
      if (output != nullptr && (OutputHasChain(output) || mode == kEngineModeRenderBusses))
        status = BuildOutputNode(i, driver);
    }
  }
  if (firstDriver != nullptr && *firstDriver == nullptr) *firstDriver = gEngineRun.firstDriver;
  return status;
}

OSErr BuildInputNodes(bool recording) {
  constexpr uint8_t kTrackKindMidi = 0;
  constexpr uint8_t kTrackKindDrums = 2;
  const int32_t savedTrack = GetCurrentTrackIndex();
  OSErr status = noErr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr && status == noErr; input = input->next) {
    if (gTrackNodeCount >= gTrackNodeLimit) break;
    AudioDriverOps* driver = FindOutputDriver(input->deviceType);
    if (driver == nullptr || (driver->flags & kDriverHasInputs) == 0) continue;
    if (gCurrentSection == nullptr || input->trackKey < 0 || input->trackKey >= gCurrentSection->trackCount) continue;
    SetCurrentTrackIndex(input->trackKey);
    Track* track = gCurrentTrack;
    if (track->kind != kTrackKindMidi && track->kind != kTrackKindDrums) ResetHeadInputFormat();
    const Handle dataHandle = GetTrackAudioHandle();
    if ((track->stateFlags & kTrackStateArmed) == 0 || dataHandle == 0 || !IsTrackAudioCapable()) continue;
    if (driver->nodeList != nullptr && input->active == 0) continue;
    if (recording || gEngineRun.firstDriver == nullptr) gEngineRun.firstDriver = driver;
    auto* data = static_cast<AudioChannelData*>(TbHandleDeref(dataHandle));
    AudioChannelNode* node = ChannelDataNode(data);
    const bool fresh = node == nullptr;
    if (fresh) {
      node = AllocChannelNode();
      if (node == nullptr) {
        status = ChannelNodeAllocError();
        break;
      }
      ++gTrackNodeCount;
    }
    const int32_t outputIndex = GetTrackOutputIndex();
    if (input->active != 0 && (track->playFlags & kTrackMute) == 0 && node->inputRecord == nullptr) {
      node->stageFlags = TrackStageFlags(track, outputIndex);
      AttachInputRecord(track, node, input);
    }
    if (!fresh) continue;
    node->section = gCurrentSectionHandle;
    node->trackIndex = int16_t(input->trackKey);
    const bool usesTable = (track->audioFlags & kTrackAudioUsesTable) != 0;
    const OutputChannel* output = usesTable && outputIndex >= 0 ? GetOutputRecord(outputIndex) : nullptr;
    SetNodeFormat(node, driver, output != nullptr ? output->slotPort[0] : track->audioPort);
    SetChannelDataNode(data, node);
    status = PrepareDriverForNode(driver, node);
    PushNode(driver, node);
    InitChannelNodeForOutput(int16_t(outputIndex), usesTable ? -1 : track->audioPort, node);
  }
  SetCurrentTrackIndex(savedTrack);
  return status;
}

int16_t FindChainPinOutput(PluginInstance* instance, int32_t pin) {
  uint8_t port = 0, deviceType = 0, channel = 0;
  if (gPluginHost.GetPluginOutputRouting(instance, pin, &port, &deviceType, &channel, true) != noErr) return -1;
  if (deviceType == kDeviceTypeOff) return -1;
  return FindMatchingOutput(deviceType, port, channel, 0, false, false);
}

void PinOutputMask(AudioChannelNode* node, PluginInstance* instance) {
  uint32_t stereoMask = 0;
  const int32_t pairs = std::min(gPluginHost.GetPluginOutputPairs(instance, &stereoMask), kLinkedNodeCount);
  for (int32_t i = 0; i < pairs; ++i)
    if (FindChainPinOutput(instance, i) >= 0) node->routedPinMask |= 1u << i;
}

void SetChainPinOutputIfNone(PluginInstance* chain, int32_t pin, int32_t value) {
  for (int32_t position = 0;; ++position) {
    PluginInstance* instance = ChainInstanceAt(chain, position);
    if (instance == nullptr) return;
    uint8_t port = 0, deviceType = 0, channel = 0;
    if (gPluginHost.GetPluginOutputRouting(instance, pin, &port, &deviceType, &channel, false) != noErr) continue;
    if (deviceType == kDeviceTypeOff) gPluginHost.SetPluginOutputRouting(instance, pin, port, uint8_t(value), channel);
  }
}

OSErr BuildLinkedNodes(AudioChannelNode* node, AudioDriverOps* driver, PluginInstance* instrument, int32_t) {
  uint32_t stereoMask = 0;
  int32_t pairs = std::min(gPluginHost.GetPluginOutputPairs(instrument, &stereoMask), kLinkedNodeCount + 1);
  if (pairs < 2) return noErr;
  // Trailing pairs routed nowhere would only render silence.
  while (pairs > 1 && FindChainPinOutput(instrument, pairs - 1) < 0) --pairs;
  for (int32_t pair = 1; pair < pairs; ++pair) {
    AudioChannelNode* linked = AllocChannelNode();
    if (linked == nullptr) return ChannelNodeAllocError();
    ++gTrackNodeCount;
    const int16_t outputIndex = FindChainPinOutput(instrument, pair);
    const OutputChannel* output = outputIndex >= 0 ? GetOutputRecord(outputIndex) : nullptr;
    const int32_t outputPair = output != nullptr ? output->slotPort[0] : node->outputPair;
    if (const OSErr status = PrepareDriverForNode(driver, linked); status != noErr) return status;
    SetNodeFormat(linked, driver, outputPair);
    if (outputIndex >= 0) InitChannelNodeForOutput(outputIndex, -1, linked);
    else linked->outputIndex = -1;
    linked->channels = (stereoMask & (1u << pair)) != 0 ? 2 : 1;
    linked->core = node->core;
    linked->section = node->section;
    linked->parentSection = node->section;
    linked->trackIndex = node->trackIndex;
    linked->outputPair = uint8_t(outputPair);
    linked->stageFlags = node->stageFlags;
    if (outputIndex < 0) linked->finished.store(1, std::memory_order_relaxed);
    if (const OSErr status = AllocOutputBuffers(linked); status != noErr) return status;
    node->linkedNodes[pair - 1] = linked;
    PushNode(driver, linked);
  }
  return noErr;
}

namespace {

// One track's place in the run, as the walk of a section and the
// subsections its tracks start finds it: the track (current meanwhile) of
// `section` plays its tick t at run tick t + offset - barOffset, until run
// tick endTick (0: to its own end).
struct TrackPlacement {
  Handle section;
  int32_t track;
  // The track whose SubSection event started the section (0 and -1 for
  // the run's own section).
  Handle parentSection;
  int32_t parentTrack;
  int32_t offset;
  int32_t barOffset;
  int32_t endTick;
};
using PlacementVisitor = OSErr (*)(const TrackPlacement& placement, void* data);

OSErr WalkSectionPlacements(Handle section, int32_t offset, int32_t barOffset, int32_t endTick, int32_t depth,
                            const TrackPlacement* parent, PlacementVisitor visit, void* data);

// The sections the current track's SubSection events start, each at its
// event's tick and for its event's length, from its event's start bar,
// within the span of the subsection the track itself sits in, whose tick t
// plays at run tick t + offset - barOffset (the track's event list stays
// put while they are walked).
OSErr WalkSubsectionPlacements(int32_t offset, int32_t barOffset, int32_t endTick, int32_t depth,
                               PlacementVisitor visit, void* data) {
  const Handle list = gCurrentTrack->eventList;
  if (list == 0) return noErr;
  const uint8_t state = TbHandleStateGet(list);
  auto* start = static_cast<uint8_t*>(TbHandleLock(list));
  const uint8_t* const end = start + TbHandleSize(list);
  OSErr status = noErr;
  for (auto* e = reinterpret_cast<TrackEvent*>(start); status == noErr && EventHeadInBlock(e, end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, end);
    if (length == 0) break;
    if ((e->status & 0xF0) == kEventKindSubsection) {
      const auto* record = reinterpret_cast<const SubsectionEvent*>(e);
      const int32_t track = GetCurrentTrackIndex();
      const TrackPlacement parent{gCurrentSectionHandle, track, 0, -1, offset, barOffset, endTick};
      PushCurrentSection();
      SelectSubsectionRef(record->referenceWord / 4);
      int64_t start = int64_t(offset) - barOffset + e->time - 1;
      // A stored length past the last tick plays to the last tick.
      const int32_t end = int32_t(std::clamp<int64_t>(start + 1 + SubsectionEventLength(e), 0, INT32_MAX));
      if (gCurrentSection != nullptr && (start >= 0 || end > 1)) {
        // One that started before the run's first tick plays on from as far
        // into it as the run's first tick is.
        const int64_t innerBar = int64_t(SubsectionBarOffset(record, gCurrentSection)) - std::min<int64_t>(start, 0);
        status = WalkSectionPlacements(gCurrentSectionHandle, int32_t(std::clamp<int64_t>(start, 0, kLastTick)),
                                       int32_t(std::min<int64_t>(innerBar, kLastTick)),
                                       endTick != 0 ? std::min(endTick, end) : end, depth + 1, &parent, visit,
                                       data);
      }
      PopCurrentSection();
      SetCurrentTrackIndex(track);
    }
    e = EventAfter(e, length);
  }
  TbHandleStateSet(list, state);
  return status;
}

// Every track of the section (the current one), each followed by the
// subsections it starts.
OSErr WalkSectionPlacements(Handle section, int32_t offset, int32_t barOffset, int32_t endTick, int32_t depth,
                            const TrackPlacement* parent, PlacementVisitor visit, void* data) {
  const auto* block = static_cast<const Section*>(TbHandleDeref(section));
  // A damaged song can nest its subsections without end: the section stack
  // bounds how deep they play.
  if (block == nullptr || depth >= kSectionStackDepth) return noErr;
  // A caller that selected what plays has made that track current: it is
  // the only one built.
  const bool callerSelected = depth == 0 && (gEngineRun.flags & kFlagsCallerSelected) != 0;
  const int32_t savedTrack = GetCurrentTrackIndex();
  const int32_t first = callerSelected ? savedTrack : 0;
  const int32_t last = callerSelected ? savedTrack + 1 : block->trackCount;
  OSErr status = noErr;
  for (int32_t n = first; n < last && status == noErr; ++n) {
    SetCurrentTrackIndex(n);
    TrackPlacement placement{section, n, 0, -1, offset, barOffset, endTick};
    if (parent != nullptr) {
      placement.parentSection = parent->section;
      placement.parentTrack = parent->track;
    }
    status = visit(placement, data);
    if (status == noErr) status = WalkSubsectionPlacements(offset, barOffset, endTick, depth, visit, data);
  }
  SetCurrentTrackIndex(savedTrack);
  return status;
}

OSErr BuildPlacedTrackNode(const TrackPlacement& placement, void* notes) {
  // Its instruments' and ReWire devices' tracks play by the subsection's
  // place, with or without a node of their own.
  if (placement.parentSection != 0) {
    AddSubsectionRun({placement.section, placement.parentSection, placement.parentTrack, placement.offset,
                      placement.barOffset, placement.endTick});
  }
  // Every start decides afresh which tracks fit, so a track left out once
  // is not silenced for good.
  gCurrentTrack->audioFlags &= uint8_t(~kTrackAudioLeftOut);
  return BuildTrackNode(placement.section, placement.track, placement.offset, placement.barOffset,
                        placement.endTick, static_cast<TrackBuildNotes*>(notes));
}

OSErr CollectPlacement(const TrackPlacement& placement, void* list) {
  static_cast<std::vector<TrackPlacement>*>(list)->push_back(placement);
  return noErr;
}

bool SamePlacement(const AudioChannelNode* node, const TrackPlacement& p) {
  return node->section == p.section && node->trackIndex == p.track && node->subsectionOffset == p.offset &&
         node->subsectionBarOffset == p.barOffset && node->subsectionEndTick == p.endTick;
}

// The vibrato of every track's output, once the nodes that play the soft
// synths are there.
OSErr SetupTrackVibratos(Handle section) {
  const auto* block = static_cast<const Section*>(TbHandleDeref(section));
  if (block == nullptr) return noErr;
  const int32_t savedTrack = GetCurrentTrackIndex();
  OSErr status = noErr;
  for (int32_t n = 0; n < block->trackCount && status == noErr; ++n) {
    SetCurrentTrackIndex(n);
    if (gCurrentTrack->kind != kTrackKindNoOutput && TrackTableOutput(gCurrentTrack) != nullptr)
      status = SetupOutputVibrato(nullptr);
  }
  SetCurrentTrackIndex(savedTrack);
  return status;
}

}  // namespace

int64_t TakeSubsectionLeadIn(AudioChannelNode* node, int64_t* start, double rate) {
  SetSubsectionFrames(node, rate);
  int64_t leadIn = 0;
  *start = SubsectionMaterialPosition(node, *start, &leadIn);
  return leadIn;
}

OSErr BuildMetronomeNode() {
  if (!IsMetronomeOnPlugin()) return noErr;
  PluginInstance* chain = gMetronomeChannelData != 0 ? ChannelRackHead(gMetronomeChannelData) : nullptr;
  if (chain == nullptr) return noErr;
  AudioDriverOps* driver = FindOutputDriver(gAudioDeviceType);
  if (driver == nullptr || (driver->flags & kDriverHasOutputs) == 0) return noErr;
  // The song's tracks come first: the click is left out when they fill
  // the node table.
  if (gTrackNodeCount >= gTrackNodeLimit) return noErr;
  AudioChannelNode* node = AllocChannelNode();
  if (node == nullptr) return ChannelNodeAllocError();
  ++gTrackNodeCount;
  node->internalTrack = 1;
  node->trackIndex = -1;
  node->outputIndex = -1;
  node->outputPair = 0;
  node->stageFlags = kStageFader;
  SetNodeFormat(node, driver, 0);
  BuildSendList(node, -1);
  if (const OSErr status = PrepareDriverForNode(driver, node); status != noErr) return status;
  if (const OSErr status = InitInstrumentNode(&gEngineRun.start, node, driver, chain, gEngineRun.start.tick,
                                              gEngineRun.end.tick);
      status != noErr)
    return status;
  SetNodeDestination(node, -1, gEngineRun.mode);
  PushNode(driver, node);
  return noErr;
}

OSErr BuildTrackNodes(Handle section) {
  // Every run makes the MIDI outputs' vibrato states afresh.
  FreeOutputVibratoStates();
  ResetSubsectionRuns(false);
  TrackBuildNotes notes;
  OSErr status = WalkSectionPlacements(section, 0, 0, 0, 0, nullptr, BuildPlacedTrackNode, &notes);
  if (status == noErr) status = SetupTrackVibratos(section);
  // The tracks that fit play; the user learns once that some do not, and
  // once per play that some have no device to sound on.
  if (notes.leftOut) ReportError(kMsgTooManyNodes);
  if (notes.silenced != noErr && gEngineRun.mode == kEngineModePlay) ReportError(notes.silenced);
  return status;
}

bool ResyncSubsectionStreams() {
  if (gEngineRunning.load() == 0 || gEngineRun.section == 0) return false;
  std::vector<TrackPlacement> placements;
  PushCurrentSection();
  SetCurrentSection(gEngineRun.section);
  const OSErr status = WalkSectionPlacements(gEngineRun.section, 0, 0, 0, 0, nullptr, CollectPlacement, &placements);
  PopCurrentSection();
  if (status != noErr) return false;
  // The instruments' and ReWire devices' tracks follow the places as they
  // are now.
  ResetSubsectionRuns(true);
  for (const TrackPlacement& place : placements) {
    if (place.parentSection != 0) {
      AddSubsectionRun({place.section, place.parentSection, place.parentTrack, place.offset, place.barOffset,
                        place.endTick});
    }
  }
  ShowSubsectionRuns();
  // A node whose place the song still holds keeps it. A place no node has
  // is a moved one: it goes to a node of the same track whose own place
  // the song no longer holds.
  std::vector<bool> nodeKept(size_t(gTrackNodeCount), false);
  std::vector<bool> placementKept(placements.size(), false);
  for (size_t p = 0; p < placements.size(); ++p) {
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      if (nodeKept[size_t(i)] || gTrackNodes[i] == nullptr || !SamePlacement(gTrackNodes[i], placements[p])) continue;
      nodeKept[size_t(i)] = placementKept[p] = true;
      break;
    }
  }
  bool moved = false;
  for (size_t p = 0; p < placements.size(); ++p) {
    if (placementKept[p]) continue;
    const TrackPlacement& place = placements[p];
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      AudioChannelNode* node = gTrackNodes[i];
      if (nodeKept[size_t(i)] || node == nullptr || !PlaysInSubsection(node) || node->section != place.section ||
          node->trackIndex != place.track) {
        continue;
      }
      nodeKept[size_t(i)] = true;
      const double rate = node->rate > 0.0 ? node->rate : double(node->sampleRate);
      PostSubsectionPlacement(node, SubsectionPlacementAt(place.section, place.offset, place.barOffset,
                                                          place.endTick, rate));
      moved = true;
      break;
    }
  }
  if (moved) RequestTrackNodeRestart();
  return moved;
}

