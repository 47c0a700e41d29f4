// One block of every open ReWire device, on the audio thread: the
// transport and the block's MIDI go out, the current device's stereo pair
// comes back into the strip's buffers, and the device's requests are taken
// for the idle routine and the transport. Nothing here allocates or waits.
#include <algorithm>
#include <cstring>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "core/arithmetic.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "model/generators_hooks.h"
#include "model/audio_hooks.h"
#include "model/conductor_event.h"
#include "model/locators.h"
#include "model/resolution.h"
#include "plugins/plugin_events.h"

namespace {

constexpr uint8_t kMidiStatusKindMask = 0xF0, kMidiStatusChannelMask = 0x0F, kMidiDataMask = 0x7F;
constexpr uint8_t kMidiSystemStatus = 0xF0;
// Program changes and channel pressures carry one data byte.
constexpr uint8_t kMidiTwoByteKindsMask = 0xE0, kMidiTwoByteKinds = 0xC0;
// Seven-bit data ends at 0x7F, so this value cannot be mistaken for a real second data byte.
constexpr uint8_t kInputTwoByteMarker = 0xFF;
constexpr uint8_t kMidiNoteOffKind = 0x80, kMidiNoteOnKind = 0x90;

// Scales by the song's own resolution: at 480 clocks per quarter, 240 ticks give half of
// kReWireTicksPerQuarter. A resolution of zero counts as 1 to avoid dividing by zero, and a
// negative position becomes 0.
int32_t TicksToReWire(double ticks) {
  const int32_t clocks = gDocClocksPerQuarter > 0 ? gDocClocksPerQuarter : 1;
  return std::max(0, int32_t(ticks * kReWireTicksPerQuarter / clocks));
}

// The transport fields every device is sent with this block.
void FillReWireTransport(ReWireDriveAudioInput* input, const AudioChannelNode* node) {
  ReWireMixerState& mixer = gReWireMixer;
  const bool connected = (gReWireOptions & kReWireOptionTransports) != 0;
  const bool programLoopOn = gLoopSnapshot != 0;
  if (connected && gEngineMode.load(std::memory_order_relaxed) == kEngineStatePlaying) {
    // The acquire pairs with the release in RepositionForReWire, which stores this state only
    // after moving the song and its range, so the ticks read below are the new ones. Clearing the
    // state afterwards makes the reposition play mode go out with one block only.
    if (mixer.repositionState.load(std::memory_order_acquire) == kReWireRepositionDone) {
      // The song now stands where the idle routine moved it, and its
      // current range is the device's loop.
      const int32_t clocks = gDocClocksPerQuarter;
      const int32_t position = __atomic_load_n(&gSongPosition.tick, __ATOMIC_RELAXED);
      const int32_t rangeEnd = __atomic_load_n(&gCueEnd.tick, __ATOMIC_RELAXED);
      // Song ticks count from 1 and ReWire's from 0, hence the subtraction: at 480 clocks, song
      // tick 481 lies exactly one quarter in. RepositionForReWire adds the 1 back in the other
      // direction.
      mixer.loopStart = MulDivRounded(position - 1, kReWireTicksPerQuarter, clocks);
      mixer.loopEnd = MulDivRounded(rangeEnd - 1, kReWireTicksPerQuarter, clocks);
      mixer.repositionState.store(kReWireRepositionNone, std::memory_order_release);
      input->playMode = kReWirePlayingAfterReposition;
    } else {
      input->playMode = kReWirePlaying;
    }
    mixer.signatureNumerator = gConductorState.beatsPerBar;
    const int32_t beat = gConductorState.clocksPerBeat;
    // The division runs only when the beat length changes, and a length of 0 leaves the old
    // denominator standing. With 1920 clocks to the whole, a beat of 480 gives 4 and one of 240
    // gives 8.
    if (beat != 0 && beat != mixer.lastBeatLength) {
      mixer.signatureDenominator = gClocksPerWhole / beat;
      mixer.lastBeatLength = beat;
    }
    input->loopOn = programLoopOn ? 1 : 0;
  } else if (connected) {
    input->playMode = kReWirePlayStopped;
    input->loopOn = mixer.deviceLoopOn;
  } else {
    // With the transports unconnected the device runs by its own requests: TakeReWireRequests
    // keeps this flag from the play and stop events, whatever the song is doing.
    input->playMode = mixer.playing.load(std::memory_order_relaxed) != 0 ? kReWirePlaying : kReWirePlayStopped;
    input->loopOn = programLoopOn ? 1 : 0;
  }
  // Tenths of a BPM become thousandths.
  input->tempo = node != nullptr ? node->blockContext.tempo * 100 : mixer.requestedTempo.load();
  input->signatureNumerator = mixer.signatureNumerator;
  input->signatureDenominator = mixer.signatureDenominator;
  input->loopStart = mixer.loopStart;
  input->loopEnd = mixer.loopEnd;
}

void AppendReWireMidi(ReWireEventBuffer* buffer, int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                      uint8_t port) {
  // The port byte of a ReWire output is its program channel; no device
  // channel answers to another.
  if (buffer->count >= buffer->capacity || port >= kReWireProgramChannels) return;
  const ReWireMixerState& mixer = gReWireMixer;
  const size_t programChannel = port;
  uint8_t kind = status & kMidiStatusKindMask;
  // By MIDI convention a note-on with velocity 0 is a note-off, so it is sent as one. The channel
  // nibble of the status is dropped here, because bus and channel come from the program channel
  // maps.
  if (kind == kMidiNoteOnKind && data2 == 0) kind = kMidiNoteOffKind;
  ReWireEvent& event = buffer->events[buffer->count++];
  event = ReWireEvent{};
  event.type = kReWireEventMidi;
  event.value = offset;
  event.bus = mixer.busOfProgramChannel[programChannel];
  event.channel = mixer.channelOfProgramChannel[programChannel];
  event.status = kind;
  event.data1 = data1;
  event.data2 = data2;
}

// The block's events and the live ones, for the current device.
void FillReWireInputEvents(ReWireDriveAudioInput* input, const PluginEventList* events, int32_t frames) {
  ReWireMixerState& mixer = gReWireMixer;
  // The block's events go in first, then the live ones, then the echo, so a full buffer loses the
  // later MIDI first.
  input->events.count = 0;
  if (events != nullptr) {
    // The list runs on past its declared two entries.
    PluginEvent* const* items = events->events;
    for (int32_t index = 0; index < events->numEvents; ++index) {
      const PluginEvent* event = items[index];
      if (event == nullptr || event->type != kPluginMidiEventType) continue;
      const auto* midi = reinterpret_cast<const PluginMidiEvent*>(event);
      // Keeps the offset inside the block: with 512 frames, 600 becomes 511 and -3 becomes 0. The
      // inner maximum holds the upper bound at 0 for an empty block, since std::clamp needs its
      // bounds in order.
      const int32_t offset = std::clamp(midi->deltaFrames, 0, std::max(frames - 1, 0));
      AppendReWireMidi(&input->events, offset, uint8_t(midi->midiData[0]), uint8_t(midi->midiData[1]),
                       uint8_t(midi->midiData[2]), uint8_t(midi->midiData[3]));
    }
  }
  uint32_t read = mixer.liveRead.load(std::memory_order_relaxed);
  // The acquire pairs with the release in SendReWireMidi, so each entry before this index is
  // completely written. Live events carry no time of their own and go out at the block's first
  // frame.
  const uint32_t write = mixer.liveWrite.load(std::memory_order_acquire);
  while (read != write) {
    const ReWireLiveEvent& live = mixer.liveRing[read];
    AppendReWireMidi(&input->events, 0, live.status, live.data1, live.data2, live.port);
    read = (read + 1) % kReWireLiveRingEntries;
  }
  // Published only after the entries were copied out, because this store hands their slots back to
  // SendReWireMidi. Events that found the buffer full are used up as well and do not return in the
  // next block.
  mixer.liveRead.store(read, std::memory_order_release);
  const int32_t echo = mixer.echoValue.load(std::memory_order_relaxed);
  // An echo goes out once per change of value. When the buffer is full echoSent stays as it was,
  // so the next block tries again.
  if (echo != mixer.echoSent && input->events.count < input->events.capacity) {
    ReWireEvent& event = input->events.events[input->events.count++];
    event = ReWireEvent{};
    event.type = kReWireEventEcho;
    event.value = echo;
    mixer.echoSent = echo;
  }
}

// MIDI the current device plays back to the program: offered to the remote
// control, then queued as MIDI input at the block's tick unless it was
// taken.
void QueueReWireMidiInput(MidiInputQueue* destination, const ReWireEvent& event, int32_t tick) {
  if (destination == nullptr) return;
  InputEvent input{};
  input.tick = tick;
  input.status = uint8_t((event.status & kMidiStatusKindMask) | (event.channel & kMidiStatusChannelMask));
  // Lets through channel messages only, 0x80 to 0xEF: kind 0x90 on channel 2 makes 0x92, while a
  // kind of 0xF0 or one below 0x80 is dropped.
  if (input.status < kMidiNoteOffKind || input.status >= kMidiSystemStatus) return;
  input.data1 = uint8_t(event.data1 & kMidiDataMask);
  // The mask ignores the bit that tells 0xC0 from 0xD0, so 0xC5 and 0xD3 both reduce to 0xC0,
  // while 0xB0 gives 0xA0 and 0xE0 stays 0xE0.
  const bool twoBytes = (input.status & kMidiTwoByteKindsMask) == kMidiTwoByteKinds;
  input.data2 = twoBytes ? kInputTwoByteMarker : uint8_t(event.data2 & kMidiDataMask);
  SentBefore before{};
  const bool passes = gGenerators.MatchRemoteControlInput(destination, &input, &before) != 0;
  // The events handed back in `before` are queued ahead of this one to keep their order, and they
  // are queued even when this one was taken.
  for (int32_t i = 0; i < before.count; ++i) QueueInputEvent(destination, &before.events[i]);
  if (passes) QueueInputEvent(destination, &input);
}

// The list use begun for the argument is ended here on each path, also when the queue is null or
// the event is rejected, so the two calls stay paired.
void TakeReWireMidiInput(const ReWireEvent& event, int32_t tick) {
  QueueReWireMidiInput(BeginInputListUse(), event, tick);
  EndInputListUse();
}

// Takes the requests a device returned with the block; MIDI only from the
// current device while a node plays it.
void TakeReWireRequests(const ReWireDriveAudioOutput& output, bool current, const AudioChannelNode* node) {
  ReWireMixerState& mixer = gReWireMixer;
  const bool connected = (gReWireOptions & kReWireOptionTransports) != 0;
  // A device may not claim more events than the buffer it was given.
  const uint32_t count = std::min(output.events.count, uint32_t(mixer.outputEvents.size()));
  for (uint32_t index = 0; index < count; ++index) {
    const ReWireEvent& event = mixer.outputEvents[index];
    switch (event.type) {
      case kReWireEventReposition:
        mixer.requestedPosition = event.value;
        // Stored after the position, with release, so that the idle routine sees the new position
        // once it sees the request. Unconnected, the position is only remembered and the song does
        // not move.
        if (connected) mixer.repositionState.store(kReWireRepositionRequested, std::memory_order_release);
        break;
      case kReWireEventTempo:
        mixer.requestedTempo = event.value;
        break;
      case kReWireEventLoop:
        mixer.loopStart = event.value;
        // A loop event carries its on flag in the low byte of the bus field. The end is taken only
        // when the loop is on; otherwise the previous end stays.
        mixer.deviceLoopOn = uint8_t(event.bus & 0xFF);
        if (mixer.deviceLoopOn != 0) mixer.loopEnd = event.value2;
        mixer.requestedPosition = mixer.loopStart.load();
        if (connected) mixer.repositionState.store(kReWireRepositionRequested, std::memory_order_release);
        break;
      case kReWireEventPlay:
        if (connected) SetTransportRequestBits(gLoopSnapshot != 0 ? kTransportCue : kTransportPlay);
        mixer.playing.store(1, std::memory_order_relaxed);
        break;
      case kReWireEventStop:
        if (connected) SetTransportRequestBits(kTransportStop);
        mixer.playing.store(0, std::memory_order_relaxed);
        break;
      case kReWireEventEcho:
        mixer.echoValue.store(event.value, std::memory_order_relaxed);
        break;
      case kReWireEventDeviceChanged:
        // Only a flag is raised here, because rebuilding the channel table allocates. ReWireIdle
        // clears the flag and does the rebuild.
        mixer.deviceChanged.store(1, std::memory_order_relaxed);
        break;
      case kReWireEventMidi:
        if (current && node != nullptr) TakeReWireMidiInput(event, int32_t(node->blockContext.blockStartTick));
        break;
      default:
        break;
    }
  }
}

}  // namespace

int32_t ReWireDriveAudio(AudioChannelNode* node, float* const* buffers, const PluginEventList* events,
                         int32_t frames) {
  ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.driving.load(std::memory_order_acquire)) return kReWireOk;
  ReWireDriveAudioInput& input = mixer.input;
  input.songPosition = node != nullptr ? TicksToReWire(node->blockContext.blockStartTick - 1) : 0;
  input.framesToRender = frames;
  FillReWireTransport(&input, node);
  for (int32_t channel = 0; channel < kReWireStripChannels; ++channel) input.audioBuffers[channel] = buffers[channel];
  const ReWireEntries& entries = mixer.library.entries;
  for (size_t device = 0; device < mixer.handles.size(); ++device) {
    ReWireDeviceHandle handle = mixer.handles[device];
    if (handle == nullptr) continue;
    // One input record serves all the devices in turn, so the previous device's channel bits must
    // go first. An inaudible device is still driven with no channels requested, and so keeps
    // receiving the transport.
    std::memset(input.requestedChannels, 0, sizeof input.requestedChannels);
    if (mixer.audible[device] != 0) {
      const int32_t wanted = std::min(kReWireStripChannels, mixer.devices[device].channelCount);
      for (int32_t channel = 0; channel < wanted; ++channel) SetReWireBit(input.requestedChannels, channel);
    }
    if (int32_t(device) == gReWireDevice) FillReWireInputEvents(&input, events, frames);
    else input.events.count = 0;
    mixer.output.events.count = 0;
    const int32_t result = entries.driveAudio(handle, &input, &mixer.output);
    if (result != kReWireOk) {
      SetTransportRequestBits(kTransportStop);
      int16_t none = 0;
      // The exchange succeeds only while no error is pending, so the first one is the one
      // reported. The devices after the failing one are not driven in this block.
      gEngineError.compare_exchange_strong(none, ReWireErrorToMessage(result));
      return result;
    }
    TakeReWireRequests(mixer.output, int32_t(device) == gReWireDevice, node);
  }
  return kReWireOk;
}

void SendReWireMidi(const uint8_t* event, uint8_t port) {
  ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.driving.load(std::memory_order_acquire) || gReWireDevice < 0) return;
  const uint32_t write = mixer.liveWrite.load(std::memory_order_relaxed);
  const uint32_t next = (write + 1) % kReWireLiveRingEntries;
  // Equal indexes mean an empty ring, so one slot always stays free and a full ring drops the new
  // event instead of overwriting unread ones.
  if (next == mixer.liveRead.load(std::memory_order_acquire)) return;
  mixer.liveRing[write] = {event[0], event[1], event[2], port};
  mixer.liveWrite.store(next, std::memory_order_release);
}
