// A playing node's positions in frames, the stop of its stream and the
// live edit of its track. These run on the user-interface thread while the
// audio thread and the disk worker keep running; they meet the reader only
// under the node's stream spin flag and through its stream state, and every
// wait is bounded in platform ticks, so a device that stops calling back
// never freezes the program.
#include "audio/streams/stream_positions.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "audio/audio_time.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_streaming.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/subsection_play.h"
#include "audiofiles/region_editing.h"
#include "docs/automation_list.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "model/track_event.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"

namespace {

// The bounds of the waits: a stream state, a node's outstanding reads, and
// an edit's hold on a node.
constexpr uint32_t kStreamStateTicks = 30;
constexpr uint32_t kStreamIdleTicks = 40;
constexpr uint32_t kEditHoldTicks = 30;

// Spins (yielding) until `done` or until `ticks` platform ticks passed;
// whether it got done.
template <typename Done>
bool WaitTicks(uint32_t startTicks, uint32_t ticks, Done done) {
  while (!done()) {
    if (TbTicks() - startTicks > ticks) return false;
    std::this_thread::yield();
  }
  return true;
}

// Takes the node's stream spin flag: from then on no fill runs on the node
// until it is handed back.
bool TakeStreamSpin(AudioChannelNode* node, uint32_t ticks) {
  return WaitTicks(TbTicks(), ticks, [node] {
    int32_t free = 0;
    return node->streamSpin.compare_exchange_strong(free, 1, std::memory_order_acquire);
  });
}
void GiveStreamSpin(AudioChannelNode* node) { node->streamSpin.store(0, std::memory_order_release); }

bool ReadsOutstanding(const AudioChannelNode* node) {
  for (int32_t half = 0; half < 2; ++half) {
    if (node->fills.completed[half].load() < node->fills.requested[half].load()) return true;
  }
  return false;
}

// A stopped player's service: its halves are silence already.
OSErr IdleBufferService(AudioChannelNode*, int32_t, void*, uint8_t*) { return noErr; }

// Sustain off (controller 64, value 0) on all 16 channels, so that no note
// the player left sounding hangs on its pedal.
void SendSustainOff(MidiSendRoutine send, uint8_t port) {
  for (uint8_t channel = 0; channel < kMidiChannelCount; ++channel) {
    MidiPacket packet = {};
    packet.flags = kPacketFromProgram;
    packet.length = uint8_t(kMidiPacketHeaderSize + 3);
    packet.data[0] = uint8_t(kEventKindController | channel);
    packet.data[1] = kSustainController;
    packet.data[2] = 0;
    send(&packet, port);
  }
}

// Where the track ends: while the song plays a looping track, the end its
// loop record gives, else the track's own end.
int32_t TrackPlayEndTick(const Track* track) {
  if (gPlaying != 0 && (track->playFlags & kTrackLoops) != 0) {
    const LoopRecordView loops = ViewLoopRecord(track->loopRecord);
    if (loops.header != nullptr) return loops.header->trackEnd;
  }
  return track->endTick;
}

// The node plays its track's audio data.
AudioChannelNode* PlayingNodeOf(AudioChannelData* data) { return data != nullptr ? ChannelDataNode(data) : nullptr; }

// Playback stops at the next service pass, as the Stop button stops it.
void HaltPlayback() { SetTransportRequestBits(kTransportStop); }

// The node's end moves to the tick: a restart of the node plays up to it.
// No fill reads the end.
void MoveNodeEnd(AudioChannelNode* node, int32_t endTick) {
  node->endTick = endTick;
  if (node->sampleRate > 0.0f) {
    PositionRecord end{endTick, 0, 0.0f};
    node->endPosition = TicksToSamples(endTick, &end, false, 0, node->sampleRate);
  }
}

// A node's frame positions for a start tick, its own loop of loopTicks (the
// loop plays ticks 1 to loopTicks - 1 over and over) and its end.
struct NodeSamplePositions {
  int64_t start;
  int64_t end;
  int64_t loopStart;
  int64_t loopEnd;
  int64_t loopLength;
  int64_t cycleLength;
};
NodeSamplePositions ComputeNodeSamplePositions(int32_t startTick, bool loopOn, int32_t loopTicks,
                                               PositionRecord* startRecord, PositionRecord* endRecord, float rate) {
  NodeSamplePositions p{};
  const bool loop = loopOn && loopTicks >= 2;
  p.start = TicksToSamples(startTick, startRecord, loop, loopTicks, rate);
  p.end = TicksToSamples(endRecord->tick, endRecord, false, 0, rate);
  if (loop) {
    PositionRecord loopEnd{loopTicks, 0, 0.0f};
    p.loopEnd = TicksToSamples(loopTicks, &loopEnd, false, 0, rate);
    p.loopLength = p.loopEnd;
  }
  // The transport's cycle over the cue locators: the node's stream and
  // automation repeat it by themselves.
  if (TransportCycles() && !loop && gCueEnd.tick > gCueStart.tick) {
    PositionRecord cueStart{gCueStart.tick, 0, 0.0f};
    PositionRecord cueEnd{gCueEnd.tick, 0, 0.0f};
    p.loopStart = TicksToSamples(cueStart.tick, &cueStart, false, 0, rate);
    p.loopEnd = TicksToSamples(cueEnd.tick, &cueEnd, false, 0, rate);
    p.cycleLength = std::max<int64_t>(0, p.loopEnd - p.loopStart);
  }
  return p;
}

// The edit moved the end of the track (or of its loop) while the song
// plays: the node's end and loop follow, and a loop that grew takes the
// halves that already turned back at its old end on into the new material.
// Runs under the node's stream spin flag, so no fill reads the positions
// meanwhile; the node's own play position runs on untouched. False when
// the node cannot follow, so that playback must stop: a loop that shrank
// (how many times the node went round it is not known to the reader), or
// a transport cycle that now reaches past the end.
bool FollowEditedEnd(AudioChannelNode* node, int32_t endTick) {
  const float rate = node->sampleRate;
  const int64_t position = ChannelPositionWithOffset(node);
  ConductorState walk{};
  PositionRecord current{SamplesToClocks(&walk, EngineTempoSection(), position, rate), position, rate};
  const bool loop = node->loopOn != 0;
  const int32_t oldEnd = node->endTick;
  // The node's own copy of the table is cut again for the new end by the
  // edit's end, which gives it a fresh one.
  if (endTick == oldEnd) return true;
  node->endTick = endTick;
  PositionRecord end{endTick, 0, 0.0f};
  const NodeSamplePositions p =
      ComputeNodeSamplePositions(current.tick, loop, loop ? endTick : 0, &current, &end, rate);
  const int64_t oldLoopLength = node->loopLength;
  node->endPosition = p.end;
  node->loopLength = p.loopLength;
  node->cycleLength = p.cycleLength;
  // While the transport cycles the automation walk of the audio thread
  // reads the cycle's bounds: they stay as the start set them.
  const bool cycles = TransportCycles();
  if (!cycles) {
    node->loopStart = p.loopStart;
    node->loopEnd = p.loopEnd;
  }
  // A half that turned back at the old end lies at most two halves into
  // the loop; a loop shorter than a bar may have turned several times
  // within them and is left to its next turn.
  if (loop && endTick > oldEnd && oldEnd - 1 >= gConductorState.clocksPerBar && oldLoopLength > 0) {
    for (int32_t half = 0; half < 2; ++half) {
      WrapReadPosition(node, half, uint32_t(oldLoopLength), int32_t(oldLoopLength >> 32));
    }
  }
  const bool loopShrank = loop && oldEnd >= endTick;
  const bool cyclePastEnd = cycles && gCueEnd.tick > endTick;
  return node->started.load() == 0 || !(loopShrank || cyclePastEnd);
}

}  // namespace

// The automation list changes while the fader stage may walk it: the swap
// waits for the walk's busy flag, bounded. The play position is the
// renderer's own (a walk that finds the flag taken still moves it on), so
// the swap leaves the place in the new list for the next walk to find.
bool SwapAutomationList(AudioChannelNode* node, Handle list) {
  const bool taken = WaitTicks(TbTicks(), kEditHoldTicks, [node] {
    int32_t free = 0;
    return node->automationBusy.compare_exchange_strong(free, 1, std::memory_order_acquire);
  });
  if (!taken) return false;
  if (list != 0) TbHandleLock(list);
  node->automationList = list;
  node->currentEvent = nullptr;
  node->automationBusy.store(0, std::memory_order_release);
  return true;
}

bool ResyncNodeAutomation(AudioChannelData* data) {
  AudioChannelNode* node = PlayingNodeOf(data);
  if (node == nullptr) return true;
  Handle list = GetTrackAudioStream(data);
  // A node whose rate differs from its driver's plays the times scaled, as
  // its start gave it; the copy is made before the swap holds the flag.
  Handle copy = 0;
  const double rate = node->rate;
  const double driverRate = node->driver != nullptr ? double(node->driver->sampleRate) : 0.0;
  if (list != 0 && rate > 0.0 && driverRate > 0.0 && rate != driverRate && TbHandleDuplicate(list, &copy) == noErr) {
    RescaleAutomationTimes(copy, rate, driverRate);
    list = copy;
  }
  if (!SwapAutomationList(node, list)) {
    if (copy != 0) TbHandleDispose(copy);
    return false;
  }
  // The scaled copy the node played before is no longer walked.
  ReleaseAutomationCopy(node);
  node->automationCopy = copy;
  return true;
}

OSErr ReplaceChannelAutomation(Handle owner, Handle list) {
  auto* record = owner != 0 && TbHandleSize(owner) >= int32_t(sizeof(AudioChannelData))
                     ? static_cast<AudioChannelData*>(TbHandleDeref(owner))
                     : nullptr;
  if (record == nullptr) {
    if (list != 0) TbHandleDispose(list);
    return kErrParam;
  }
  const Handle old = record->automation;
  record->automation = list;
  if (!ResyncNodeAutomation(record)) {
    // The node still walks the old list: it stays the owner's.
    record = static_cast<AudioChannelData*>(TbHandleDeref(owner));
    record->automation = old;
    if (list != 0) TbHandleDispose(list);
    return kMsgAudioHardwareMissing;
  }
  if (old != 0 && old != list) TbHandleDispose(old);
  return noErr;
}

bool TransportCycles() {
  return __atomic_load_n(&gCycleOn, __ATOMIC_RELAXED) != 0 || (gEngineEvents.load() & kEngineCueCycling) != 0;
}

void SetNodeSamplePositions(int32_t startTick, AudioChannelNode* node, int32_t loopTicks, PositionRecord* startRecord,
                            PositionRecord* endRecord, float rate) {
  const NodeSamplePositions p =
      ComputeNodeSamplePositions(startTick, node->loopOn != 0, loopTicks, startRecord, endRecord, rate);
  node->startPosition = p.start;
  node->playPosition = p.start;
  node->endTick = endRecord->tick;
  node->endPosition = p.end;
  node->loopStart = p.loopStart;
  node->loopEnd = p.loopEnd;
  node->loopLength = p.loopLength;
  node->cycleLength = p.cycleLength;
}

int64_t WrapReadPosition(AudioChannelNode* node, int32_t half, uint32_t offsetLow, int32_t offsetHigh) {
  half &= 1;
  const int64_t offset = int64_t((uint64_t(uint32_t(offsetHigh)) << 32) | offsetLow);
  const int64_t limit = int64_t(node->halfFrames) * 2;
  int64_t& position = node->halfRegionPosition[half];
  // A position already beyond the loop is left as it stands.
  if ((position >> 32) > 0 || (position & 0xFFFFFFFF) >= limit || node->loopLength <= 0) return position;
  position = ((position + offset) % node->loopLength + node->loopLength) % node->loopLength;
  if (node->halfRegionPositionCopy[half] < limit) node->halfRegionPositionCopy[half] = position;
  return position;
}

bool SecondsElapsed(int32_t n) {
  const AudioChannelNode* clock = gClockNode.load();
  const double started = clock != nullptr ? clock->startTimeStamps[0] : 0.0;
  return double(TimeMicroseconds()) * 1e-6 - started >= double(n);
}

void StopNodeStream(AudioChannelNode* node, bool resetControllers) {
  if (node->regionTable == 0) return;
  // While the flag is held no fill of the node is under way; later ones
  // find the stream stopped.
  const bool held = TakeStreamSpin(node, kStreamStateTicks);
  node->pendingServices.store(0);
  NodePlayState* player = node->playState;
  if (player != nullptr && player->entryCount > 0) {
    // The player's halves may still hold a block: from now on they are
    // silence and nothing converts or swaps them again.
    node->swapSwitch = 0;
    node->bufferService = IdleBufferService;
    for (void* half : node->streamBuffers) {
      if (half != nullptr) std::memset(half, 0, size_t(node->halfBytes));
    }
  }
  if (held) GiveStreamSpin(node);
  if (node->streamState.load() == kStreamStopped) node->streamState.store(kStreamEditApplied);
  if (node->hold == 0 && player != nullptr && player->resetControllers != 0 && player->send != nullptr &&
      resetControllers) {
    SendSustainOff(player->send, player->port);
  }
}

void MarkNodeStreamEnd(AudioChannelNode* node) {
  if (node->playState != nullptr) node->playState->endOfStream.store(1);
}

void StopAllStreams() {
  // Notes echoed into a soft synth or a ReWire device would hang once the
  // engine no longer renders it.
  for (MidiInputQueue* input = gMidiInputList; input != nullptr; input = input->next) {
    if (ThruReachesAudioSynth(input)) ReleaseNotesOfSource(input);
  }
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || node->regionTable == 0) continue;
    if (node->streamState.load() < kStreamEditing) node->streamState.store(kStreamStopping);
  }
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node != nullptr && node->regionTable != 0 && node->finished.load() == 0) MarkNodeStreamEnd(node);
  }
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || node->regionTable == 0) continue;
    // Holding the flag, no fill is under way: the stream is stopped.
    if (TakeStreamSpin(node, kStreamStateTicks)) {
      node->streamState.store(kStreamStopped);
      GiveStreamSpin(node);
    }
  }
  const uint32_t now = TbTicks();
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    if (gTrackNodes[i] != nullptr) WaitStreamIdle(gTrackNodes[i], now);
  }
}

void WaitStreamIdle(AudioChannelNode* node, uint32_t startTicks) {
  // Reads still on the disk worker's ring, or a player still at work,
  // write into the node's halves: they must land before the halves are
  // freed. A finished node writes nothing more; a held node's player
  // waits for the engine, which no longer runs.
  WaitTicks(startTicks, kStreamIdleTicks, [node] {
    // A walk posted before the node finished still fills its half.
    if (HalfWalksPending(node)) return false;
    if (node->finished.load() != 0) return true;
    const NodePlayState* player = node->playState;
    if (player != nullptr && player->busy.load() != 0 && node->hold == 0) return false;
    return !ReadsOutstanding(node);
  });
}

OSErr LiveTrackEdit(int32_t streamState, uint8_t phase) {
  AudioChannelData* data = AudioChannelDataOf(GetTrackAudioHandle());
  AudioChannelNode* node = PlayingNodeOf(data);
  const Track* track = gCurrentTrack;
  if (node == nullptr) {
    // An audio track edited while the song plays with no node to follow
    // the edit: playback stops rather than play stale audio. A frozen soft
    // synth's track plays through its synth, not through a node of its own.
    const bool frozenSynth = (track->audioFlags & kTrackAudioSecondSlot) != 0 &&
                             track->deviceType == kDeviceTypeSoftSynth;
    if (track->kind == kTrackKindAudio && !frozenSynth && gEngineRunning.load() != 0 &&
        gEngineMode.load() != kEngineStatePaused && (data == nullptr || (data->flags & kAudioDataAudioCapable) == 0)) {
      HaltPlayback();
    }
    return noErr;
  }
  // The song model's edit bracket gives no phase: its begin is a first
  // begin, its end an end.
  if (phase == 0) phase = streamState == kStreamEditApplied ? 2 : 1;
  switch (phase) {
    case 1:
      if (node->editNesting++ != 0) return noErr;
      break;
    case 2:
      if (node->editNesting == 0) return noErr;
      if (--node->editNesting != 0) return noErr;
      break;
    case 3:
      node->editNesting = 0;
      break;
    default:
      return noErr;
  }

  // A node of a subsection plays up to the track's end on the run's
  // timeline, and no further than its subsection.
  const int32_t endTick = SubsectionPlayEndTick(node, TrackPlayEndTick(track));
  if (node->regionTable == 0) {
    // The node streams nothing: it plays its automation (and its rack) up
    // to the track's end, which it follows with the edited automation. A
    // frozen track, and a plain audio track (neither routed audio nor a
    // frozen synth's, which IsTrackAudioCapable accepts), moved to another
    // output has nothing more to play through this node: it ends.
    const bool frozen = (track->audioFlags & kTrackAudioSecondSlot) != 0;
    if ((frozen || !IsTrackAudioCapable()) && GetTrackOutputIndex() != node->outputIndex) {
      node->finished.store(1);
      node->endTick = 0;
      node->streamState.store(uint8_t(streamState));
      return noErr;
    }
    MoveNodeEnd(node, endTick);
    node->streamState.store(uint8_t(streamState));
    if (streamState != kStreamEditApplied || ResyncNodeAutomation(data)) return noErr;
    return kMsgAudioHardwareMissing;
  }

  if (streamState != kStreamEditApplied) {
    // The begin: from here on fills leave the reader and the table alone;
    // once the flag was taken and handed back no fill is under way. The
    // edit may then resize the table (the run holds it locked) and drop the
    // samples of its preloaded regions, which hold the audio from before.
    // A walk the audio thread has asked for runs first: edits that follow
    // each other closely (a drag) must not keep it waiting for good.
    WaitTicks(TbTicks(), kEditHoldTicks, [node] { return !HalfWalksPending(node); });
    MoveNodeEnd(node, endTick);
    node->streamState.store(kStreamEditing);
    if (!TakeStreamSpin(node, kEditHoldTicks)) return kMsgAudioHardwareMissing;
    GiveStreamSpin(node);
    // The memory blocks are the stored table's; the node's own copy only
    // borrowed them and forgets them with them.
    ReleaseRegionMemory(data, data->regions);
    if (node->playbackCopy != 0) ForgetLentRegionMemory(node->playbackCopy);
    TbHandleUnlock(node->regionTable);
    return noErr;
  }

  // The edit is applied. A read of the node's that never landed means its
  // disk has stopped answering: the song stops with the disk's message
  // rather than wait on it.
  if (!WaitTicks(TbTicks(), kEditHoldTicks, [node] { return !ReadsOutstanding(node); })) {
    PostEngineError(kMsgTooSlowForPlayback);
    return kMsgTooSlowForPlayback;
  }
  // The reader walks the edited table from the audio thread: it stays put
  // for the rest of the run. A node that walked its own copy takes a copy
  // of the edited table, cut for the end the edit gives the track.
  const Handle stored = data->regions;
  const Handle oldCopy = node->playbackCopy;
  const Handle copy = oldCopy != 0 ? CutPlaybackCopy(node, stored, endTick, kEngineModePlay) : 0;
  const Handle table = copy != 0 ? copy : stored;
  if (table != 0) TbHandleLock(table);
  // The reader takes the edited table and finds its place in it at its
  // next fill; no fill walks the old copy any more. A fill that never
  // handed the flag back has stopped with its thread.
  const bool spinTaken = TakeStreamSpin(node, kEditHoldTicks);
  const bool halts = spinTaken && gPlaying != 0 && !FollowEditedEnd(node, endTick);
  if (spinTaken && !halts && gPlaying == 0) MoveNodeEnd(node, endTick);
  node->regionTable = table;
  node->playbackCopy = copy;
  // A halted node stays in its edit, playing silence until the stop.
  if (!halts) node->streamState.store(kStreamEditApplied);
  if (spinTaken) GiveStreamSpin(node);
  if (oldCopy != 0) TbHandleDispose(oldCopy);
  if (halts) {
    HaltPlayback();
    return noErr;
  }
  OSErr status = spinTaken ? noErr : kMsgAudioHardwareMissing;
  // The automation follows at once.
  if (!ResyncNodeAutomation(data) && status == noErr) status = kMsgAudioHardwareMissing;
  return status;
}

OSErr RestartStreamForRange() {
  AudioChannelNode* node = PlayingNodeOf(AudioChannelDataOf(GetTrackAudioHandle()));
  if (gPlaying == 0 || node == nullptr) return noErr;
  const bool ranOut = node->finished.load() != 0;
  // The loop's bounds are the track's and its copy's alone: the switch is an
  // edit of the track that leaves its table as it is. The edit ends whatever
  // its begin answered, so that the node never stays in it.
  const OSErr begun = LiveTrackEdit(kAudioEditStopTrack, 1);
  const OSErr applied = LiveTrackEdit(kAudioEditTrackChanged, 2);
  const OSErr status = begun != noErr ? begun : applied;
  // A node whose track had run out comes back where the song stands, when
  // the cut table has material there (a track that now loops); the thread
  // that renders it takes it from its next block on.
  if (ranOut && status == noErr && node->regionTable != 0 && node->finished.load() != 0) {
    node->revivePending.store(1, std::memory_order_release);
  }
  return status;
}
