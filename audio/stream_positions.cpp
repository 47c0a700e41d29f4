// A playing node's positions in frames, the stop of its stream and the
// live edit of its track. These run on the user-interface thread while the
// audio thread and the disk worker keep running; they meet the reader only
// under the node's stream spin flag and through its stream state, and every
// wait is bounded in platform ticks, so a device that stops calling back
// never freezes the program.
#include "audio/stream_positions.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "audio/audio_time.h"
#include "audio/channel_node.h"
#include "audio/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/region_stream.h"
#include "audio/subsection_play.h"
#include "docs/automation_list.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"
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

// The automation list changes while the fader stage may walk it: the swap
// waits for the walk's busy flag, bounded.
bool SwapAutomationList(AudioChannelNode* node, Handle list) {
  const bool taken = WaitTicks(TbTicks(), kEditHoldTicks, [node] {
    int32_t free = 0;
    return node->automationBusy.compare_exchange_strong(free, 1, std::memory_order_acquire);
  });
  if (!taken) return false;
  if (list != 0) TbHandleLock(list);
  node->automationList = list;
  AutomationEvent* current = list != 0 ? SearchTimeIndex(list, node->playPosition) : nullptr;
  node->currentEvent = current;
  node->loopStartEvent = current;
  node->automationBusy.store(0, std::memory_order_release);
  return true;
}

// A stopped player's service: its halves are silence already.
OSErr IdleBufferService(AudioChannelNode*, int32_t, void*, uint8_t*) { return noErr; }

// Sustain off (controller 64, value 0) on all 16 channels, so that no note
// the player left sounding hangs on its pedal.
void SendSustainOff(MidiSendRoutine send, uint8_t port) {
  for (uint8_t channel = 0; channel < 16; ++channel) {
    MidiPacket packet = {};
    packet.flags = 0x80;
    packet.length = uint8_t(kMidiPacketHeaderSize + 3);
    packet.data[0] = uint8_t(0xB0 | channel);
    packet.data[1] = 64;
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

}  // namespace

void SetNodeSamplePositions(int32_t startTick, AudioChannelNode* node, int32_t loopTicks, PositionRecord* startRecord,
                            PositionRecord* endRecord, float rate) {
  const bool loop = node->loopOn != 0 && loopTicks >= 2;
  node->startPosition = TicksToSamples(startTick, startRecord, loop, loopTicks, rate);
  node->playPosition = node->startPosition;
  node->endTick = endRecord->tick;
  node->endPosition = TicksToSamples(endRecord->tick, endRecord, false, 0, rate);
  if (loop) {
    PositionRecord loopEnd{loopTicks, 0, 0.0f};
    node->loopStart = 0;
    node->loopEnd = TicksToSamples(loopTicks, &loopEnd, false, 0, rate);
    node->loopLength = node->loopEnd;
  } else {
    node->loopLength = 0;
  }
  // The transport's cycle over the cue locators: the node's stream and
  // automation repeat it by themselves.
  node->cycleLength = 0;
  const bool cycling = __atomic_load_n(&gCycleOn, __ATOMIC_RELAXED) != 0 ||
                       (gEngineEvents.load() & kEngineCueCycling) != 0;
  if (cycling && !loop && gCueEnd.tick > gCueStart.tick) {
    PositionRecord cueStart{gCueStart.tick, 0, 0.0f};
    PositionRecord cueEnd{gCueEnd.tick, 0, 0.0f};
    node->loopStart = TicksToSamples(cueStart.tick, &cueStart, false, 0, rate);
    node->loopEnd = TicksToSamples(cueEnd.tick, &cueEnd, false, 0, rate);
    node->cycleLength = std::max<int64_t>(0, node->loopEnd - node->loopStart);
  }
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
    if (track->kind == kTrackKindAudio && !frozenSynth && gEngineRunning.load() != 0 && gEngineMode.load() != 1 &&
        (data == nullptr || (data->flags & kAudioDataAudioCapable) == 0)) {
      SetTransportRequestBits(kTransportStop);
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

  // The edit may have moved the track's end: a restart of the node plays
  // up to the new one.
  const int32_t endTick = SubsectionPlayEndTick(node, TrackPlayEndTick(track));
  node->endTick = endTick;
  if (node->sampleRate > 0.0f) {
    PositionRecord end{endTick, 0, 0.0f};
    node->endPosition = TicksToSamples(endTick, &end, false, 0, node->sampleRate);
  }

  if (streamState != kStreamEditApplied) {
    // The begin: from here on fills leave the reader and the table alone;
    // once the flag was taken and handed back no fill is under way.
    node->streamState.store(kStreamEditing);
    if (!TakeStreamSpin(node, kEditHoldTicks)) return kMsgAudioHardwareMissing;
    GiveStreamSpin(node);
    return noErr;
  }
  // The edit is applied: the reader takes the edited table and finds its
  // place in it at its next fill; the automation follows at once.
  OSErr status = noErr;
  if (TakeStreamSpin(node, kEditHoldTicks)) {
    // A preloaded region holds the samples from before the edit: the
    // edited regions are read from their files again. No fill runs, and
    // fills copy preloaded samples only while they hold the flag.
    ReleaseRegionMemory(data, data->regions);
    if (data->regions != 0) TbHandleLock(data->regions);
    node->regionTable = data->regions;
    node->streamState.store(kStreamEditApplied);
    GiveStreamSpin(node);
  } else {
    // A fill never ends only when its thread stopped: the next fill (if
    // any) reads the edited table from its place.
    node->streamState.store(kStreamEditApplied);
    status = kMsgAudioHardwareMissing;
  }
  if (!SwapAutomationList(node, GetTrackAudioStream(data)) && status == noErr) status = kMsgAudioHardwareMissing;
  return status;
}
