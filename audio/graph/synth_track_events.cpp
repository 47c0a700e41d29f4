// The track collector of a soft synth's block: runs on the engine thread
// that renders the node, takes items from the node's pool and allocates
// nothing.
#include "audio/graph/synth_track_events.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/graph/channel_node.h"
#include "audio/graph/synth_channel_state.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/streams/subsection_play.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/note_output.h"
#include "midi/playback/velocity.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/device_types.h"
#include "model/drum_sets.h"
#include "model/event_list.h"
#include "model/loops.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_events.h"

namespace {

constexpr double kOffsetRounding = 0.001;
// Far below the offsets' rounding, far above what summing block lengths in
// ticks loses: the frames by which a block's edge may move.
constexpr double kClockSummingFrames = 1e-6;
constexpr int32_t kOctave = 12;
constexpr uint8_t kReleaseVelocityForComputed = 64;
constexpr uint8_t kSkippedEventFlags = 0x82;

PluginMidiEvent* Midi(PluginEvent* item) { return reinterpret_cast<PluginMidiEvent*>(item); }

// An item that joins the block: in the list and with the items in use, or
// back to the pool when the list is full.
bool Emit(const SynthTrackWindow& w, PluginEvent* item) {
  if (AppendBlockEvent(w.events, item)) {
    KeepSounding(w.soundingItems, item);
    return true;
  }
  ReturnEventItem(w.freeItems, item);
  return false;
}

// Samples of a note of `ticks` from tick t: at the window's tempo, or
// through the tempo changes it spans when the section has any.
int32_t NoteSamples(const SynthTrackWindow& w, int32_t trackTick, int32_t ticks) {
  const int32_t t = int32_t(trackTick + w.songTickShift);
  double seconds = ticks * w.secondsPerTick;
  if (w.section != nullptr) {
    ConductorState state{};
    auto* section = const_cast<Section*>(w.section);
    ConductorEvent* e = GetConductorStateAt(t, section, &state);
    double secondsPerTick = w.secondsPerTick;
    int32_t at = t;
    const int32_t end = t + ticks;
    bool changed = false;
    seconds = 0.0;
    for (; e != nullptr && e->type != kConductorEnd && e->time < end; e = NextConductorEvent(e)) {
      if (e->type != kConductorTempo || e->time <= t) continue;
      seconds += (e->time - at) * secondsPerTick;
      at = e->time;
      const int32_t tempo = ScaleTempo(e->value, 0);
      secondsPerTick = gClocksPerQuarter > 0 ? 600.0 / (double(tempo) * gClocksPerQuarter) : 0.0;
      changed = true;
    }
    seconds += (end - at) * secondsPerTick;
    if (!changed) seconds = ticks * w.secondsPerTick;
  }
  // The end lands on its own tick's sample, rounded as the start is: a
  // length of whole frames stays whole, and a note that starts between two
  // samples ends where its end tick falls.
  const double start = (t - w.startTick) * w.secondsPerTick * w.rate;
  return int32_t(std::floor(start + seconds * w.rate + kOffsetRounding) - std::floor(start + kOffsetRounding));
}

// The sample offset in the block of tick t inside the window.
int32_t OffsetOf(const SynthTrackWindow& w, int32_t t) {
  int32_t offset = int32_t((t - w.startTick) * w.secondsPerTick * w.rate + kOffsetRounding);
  if (offset >= w.segmentFrames) offset = w.segmentFrames - 1;
  if (offset < 0) offset = 0;
  return offset + w.firstOffset;
}

// A SysEx message with its leading 0xF0, copied into the block's SysEx
// bytes: the song's own record is never written.
bool FillSysex(const SynthTrackWindow& w, const TrackEvent* e, PluginEvent* item) {
  SysexMessageHead head;
  std::memcpy(&head, e, sizeof head);
  const int64_t room = int64_t(head.totalSize) - int64_t(sizeof head) - int64_t(sizeof(SysexEventTail));
  const int32_t length = int32_t(head.messageLength);
  SynthNodeEvents* ev = w.nodeEvents;
  if (length < 0 || length > room || ev == nullptr || ev->sysexUsed + length + 1 > kSynthSysexBytes) return false;
  uint8_t* dump = ev->sysexBytes + ev->sysexUsed;
  dump[0] = 0xF0;
  std::memcpy(dump + 1, reinterpret_cast<const uint8_t*>(e) + sizeof head, size_t(length));
  ev->sysexUsed += length + 1;
  auto* sysex = reinterpret_cast<PluginSysexEvent*>(item);
  const int32_t delta = sysex->deltaFrames;
  *sysex = PluginSysexEvent{};
  sysex->type = kPluginSysexEventType;
  sysex->byteSize = int32_t(sizeof(PluginSysexEvent));
  sysex->deltaFrames = delta;
  sysex->dumpBytes = length + 1;
  sysex->sysexDump = reinterpret_cast<char*>(dump);
  return true;
}

// A note-on and, when the note ends inside the block, its velocity-0 end.
void EmitNote(const SynthTrackWindow& w, const Track* track, const NoteEvent* note, int32_t t, PluginEvent* item) {
  PluginMidiEvent* m = Midi(item);
  m->noteOffVelocity = char(note->releaseVelocity & 0x7F);
  ApplyTrackNoteTransform(track, note, m, note->velocity);
  const int32_t ticks = std::min<int32_t>(w.noteLengthLimit, note->duration);
  m->noteLength = NoteSamples(w, t, ticks);
  if (!Emit(w, item)) return;
  const int32_t end = m->deltaFrames + m->noteLength;
  // A ReWire device's note ends in this call only inside the segment; a
  // longer one ends from the sounding notes in its own block.
  if (end >= (w.rewire ? w.firstOffset + w.segmentFrames : w.blockFrames)) return;
  PluginEvent* offItem = TakeEventItem(w.freeItems);
  if (offItem == nullptr) return;
  PluginMidiEvent* off = Midi(offItem);
  off->deltaFrames = end;
  off->midiData[0] = char(kEventKindNote | (uint8_t(m->midiData[0]) & 0x0F));
  off->midiData[1] = m->midiData[1];
  off->midiData[3] = m->midiData[3];
  // A note of no length ends where it starts: its end must not be moved
  // in front of it.
  if (m->noteLength == 0) off->flags = kNoteOffPinned;
  Emit(w, offItem);
}

SynthChannelState* StateFor(const SynthTrackWindow& w, uint8_t channel) {
  return w.channels != nullptr ? &w.channels[channel & 0x0F] : nullptr;
}

// Notes that would sound past the end of playback end there.
void CutNotesAtPlayEnd(const SynthTrackWindow& w, int32_t firstNew) {
  if (w.playEnd < 0) return;
  const int32_t count = w.soundingItems->count;
  for (int32_t i = firstNew; i < count; ++i) {
    PluginMidiEvent* m = Midi(w.soundingItems->items[i]);
    if (m->type != kPluginMidiEventType || (uint8_t(m->midiData[0]) & 0xF0) != kEventKindNote || m->noteLength <= 0)
      continue;
    if (w.blockPosition + m->deltaFrames + m->noteLength < w.playEnd) continue;
    m->noteLength = int32_t(std::max<int64_t>(0, w.playEnd - w.blockPosition - m->deltaFrames));
    const int64_t at = w.playEnd - w.blockPosition - 1;
    if (at < 0 || at >= w.blockFrames) continue;
    PluginEvent* offItem = TakeEventItem(w.freeItems);
    if (offItem == nullptr) return;
    PluginMidiEvent* off = Midi(offItem);
    off->deltaFrames = int32_t(at);
    off->midiData[0] = char(kEventKindNote | (uint8_t(m->midiData[0]) & 0x0F));
    off->midiData[1] = m->midiData[1];
    Emit(w, offItem);
  }
}

// The play-quantize grid moves an event to the start of its cell.
int32_t QuantizedTime(const Track* track, int32_t time) {
  const int32_t q = track->playbackQuantum;
  if (q <= 0) return time;
  const int32_t t = time + (q >> 1) - 1;
  return t + 1 - t % q;
}

// A controller's bank and mapped level go to the output and the port's
// controller state; the vibrato controller alone reaches the instrument.
bool TakeController(const SynthTrackWindow& w, PluginMidiEvent* m, SynthChannelState* state) {
  const uint8_t controller = uint8_t(m->midiData[1]);
  if (w.output != nullptr) UpdateOutputBank(w.output, controller, uint8_t(m->midiData[2]));
  uint8_t message[3] = {uint8_t(m->midiData[0]), controller, uint8_t(m->midiData[2])};
  MapControllerToOutput(kDeviceTypeSoftSynth, w.portNumber, message, message[0]);
  m->midiData[2] = char(message[2]);
  const bool vibrato = state != nullptr && state->enabled != 0;
  return vibrato && controller == state->controller && ControllerToBend(state, m, message[2]);
}

// A ReWire device takes every channel message as the track holds it; a
// controller also updates the port's controller state.
void ConvertReWireEvent(const SynthTrackWindow& w, const Track* track, const TrackEvent* e, int32_t t,
                        PluginEvent* item) {
  PluginMidiEvent* m = Midi(item);
  const auto* bytes = reinterpret_cast<const uint8_t*>(e);
  const uint8_t kind = e->status & 0xF0;
  const uint8_t channel = w.forcedChannel < 16 ? uint8_t(w.forcedChannel) : (e->status & 0x0F);
  m->midiData[0] = char(kind | channel);
  m->midiData[1] = char(bytes[6] & 0x7F);
  m->midiData[2] = bytes[7] < 128 ? char(bytes[7]) : 0;  // unused second bytes hold 0xFF
  m->midiData[3] = char(w.trackPort);
  if (kind == kEventKindNote) {
    if (w.noteLengthLimit >= 1) {
      EmitNote(w, track, reinterpret_cast<const NoteEvent*>(e), t, item);
    } else {
      ReturnEventItem(w.freeItems, item);
    }
    return;
  }
  if (kind == kEventKindController) {
    uint8_t message[3] = {uint8_t(m->midiData[0]), uint8_t(m->midiData[1]), uint8_t(m->midiData[2])};
    MapControllerToOutput(kDeviceTypeRewire, w.trackPort, message, message[0]);
  }
  Emit(w, item);
}

void ConvertEvent(const SynthTrackWindow& w, const Track* track, const TrackEvent* e, int32_t t) {
  const uint8_t kind = e->status & 0xF0;
  PluginEvent* item = TakeEventItem(w.freeItems);
  PluginMidiEvent* m = Midi(item);
  m->deltaFrames = OffsetOf(w, t);
  if (w.rewire) {
    ConvertReWireEvent(w, track, e, t, item);
    return;
  }
  if (kind == kEventKindSysex) {
    if (FillSysex(w, e, item)) {
      Emit(w, item);
    } else {
      ReturnEventItem(w.freeItems, item);
    }
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(e);
  const uint8_t channel = w.forcedChannel < 16 ? uint8_t(w.forcedChannel) : (e->status & 0x0F);
  m->midiData[0] = char(kind | channel);
  m->midiData[1] = char(bytes[6]);
  m->midiData[2] = bytes[7] < 128 ? char(bytes[7]) : 0;
  SynthChannelState* state = StateFor(w, channel);
  const bool vibrato = state != nullptr && state->enabled != 0;
  bool keep = false;
  switch (kind) {
    case kEventKindNote:
      if (w.noteLengthLimit >= 1) {
        EmitNote(w, track, reinterpret_cast<const NoteEvent*>(e), t, item);
        return;
      }
      break;
    case kEventKindController:
      keep = TakeController(w, m, state);
      break;
    case kEventKindProgram:
      if (w.output != nullptr) ShowOutputProgram(w.output, bytes[6]);
      break;
    case kEventKindChannelPressure:
      keep = vibrato && state->controller == kVibratoChannelPressure && ControllerToBend(state, m, bytes[6]);
      break;
    case kEventKindPitchBend:
      // While the vibrato swings, it sends the track's bends itself;
      // otherwise they reach the instrument as they are.
      keep = !vibrato || state->depth == 0;
      if (state != nullptr) {
        state->currentBend = uint16_t((bytes[6] & 0x7F) | (bytes[7] & 0x7F) << 7);
        if (!keep) PushPendingBend(state, float(t - w.startTick));
      }
      break;
    default:
      break;
  }
  if (keep) {
    Emit(w, item);
  } else {
    ReturnEventItem(w.freeItems, item);
  }
}

// Looping tracks wrap inside a segment as often as their loop fits; a loop
// too short to advance the walk is an engine fault, not a hang.
constexpr int32_t kMaxLoopPieces = 256;

bool TrackLoops(const Track* track) { return (track->playFlags & kTrackLoops) != 0; }

// The track's tick that plays at a song tick: inside its loop record's
// pass, or folded into its own length.
double TrackTickAt(Track* track, double songTick) {
  if (!TrackLoops(track)) return songTick;
  const double whole = std::floor(songTick);
  if (track->loopRecord != 0) return SeekLoopPosition(track, int32_t(whole)) + (songTick - whole);
  const int32_t length = track->endTick - 1;
  if (length < 1) return songTick;
  return std::fmod(songTick - 1.0, double(length)) + 1.0;
}

// One piece of a track's walk: [from, from + ticks) in frames at offset.
const TrackEvent* ConvertPiece(SynthTrackWindow w, const Track* track, const TrackEvent* e, double from,
                               double ticks, int32_t offset, int32_t frames, double songTick) {
  if (frames <= 0 || ticks <= 0.0) return e;
  w.firstOffset = offset;
  w.segmentFrames = frames;
  w.startTick = from;
  w.endTick = from + ticks;
  w.songTickShift = songTick - from;
  return w.rewire ? CollectReWireTrackEvents(w, track, e) : ConvertTrackEventsForSynth(w, track, e);
}

// A track's part of one segment. It plays on from its stored position and
// event pointer; the pointer is sought again from the position when it is
// missing or outside the track's list (an edit moved the list), and a track
// under edit is passed over: the edit empties its pointer and waits for the
// block to end before it touches the list. The track's tick t plays at song
// tick t + runShift (a track of a subsection; 0 for the song's own).
void PlayTrackSegment(SynthTrackWindow w, Track* track, double songTick, double runShift, double ticks,
                      bool jumped) {
  if ((track->trackFlags & kTrackEditing) != 0) {
    // It only counts its ticks meanwhile; a looping track finds its place
    // from the song's tick once the edit is over.
    track->playPosition += ticks;
    return;
  }
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return;
  w.listEnd = block.end;
  double position = track->playPosition;
  auto* e = static_cast<const TrackEvent*>(LoadRunTimePointer(track->playPointer2));
  const auto* at = reinterpret_cast<const uint8_t*>(e);
  if (at < block.start || at >= block.end) e = nullptr;
  // After an edit a looping track has no pointer and may have wrapped
  // meanwhile: it finds its place from the song's tick.
  const bool placeFromSong = e == nullptr && (track->trackFlags & kTrackEditReseek) != 0;
  if (jumped || position < 1.0 || placeFromSong) {
    position = TrackTickAt(track, songTick - runShift);
    e = nullptr;
  }
  if (e == nullptr) {
    // A quantized event may play up to half a grid before its own time.
    const int32_t from = int32_t(std::ceil(position)) - std::max<int32_t>(0, track->playbackQuantum);
    e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, std::max(1, from));
  }
  const double samplesPerTick = w.secondsPerTick * w.rate;
  int32_t offset = w.firstOffset;
  int32_t frames = w.segmentFrames;
  double left = ticks;
  for (int32_t piece = 0;; ++piece) {
    const double end = track->endTick;
    if (!TrackLoops(track) || position + left <= end) {
      e = ConvertPiece(w, track, e, position, left, offset, frames, songTick);
      position += left;
      break;
    }
    if (piece == kMaxLoopPieces) {
      PostEngineError(kMsgSoftSynthTiming);
      break;
    }
    // The piece up to the loop's end; a track whose end moved in front of
    // its position wraps at once.
    const double pieceTicks = std::max(0.0, end - position);
    const int32_t pieceFrames = std::clamp(int32_t(pieceTicks * samplesPerTick + kOffsetRounding), 0, frames);
    e = ConvertPiece(w, track, e, position, pieceTicks, offset, pieceFrames, songTick);
    offset += pieceFrames;
    frames -= pieceFrames;
    left -= pieceTicks;
    songTick += pieceTicks;
    if (track->loopRecord != 0) {
      TrackEvent* next = nullptr;
      const int32_t tick = NextLoopSegment(track->loopRecord, track, int32_t(end), &next);
      if (tick == 0) {
        // Played through its loops: the track is finished.
        position = end;
        break;
      }
      position = tick;
      e = next;
    } else {
      position = 1.0;
      e = reinterpret_cast<const TrackEvent*>(block.start);
    }
  }
  track->playPosition = position;
  StoreRunTimePointer(track->playPointer2, e);
}

}  // namespace

void ApplyTrackNoteTransform(const Track* track, const NoteEvent* source, PluginMidiEvent* item, int32_t velocity) {
  int32_t value = velocity;
  if (velocity > 127) {
    value = VaryVelocity(source, uint8_t(velocity));
    item->noteOffVelocity = char(kReleaseVelocityForComputed);
  } else {
    value = std::clamp(velocity + track->velocityOffset, 0, 127);
  }
  item->midiData[2] = char(value);
  int32_t key = source->pitch + track->transpose;
  if (key < 0) key += kOctave * ((-key - 1) / kOctave + 1);
  if (key > 127) key -= kOctave * ((key - 128) / kOctave + 1);
  item->midiData[1] = char(key);
}

namespace {

// A note of a drum track whose key the user muted (or left out of a solo)
// in the track's drum set stays silent, as it does on a MIDI port.
bool DrumKeySilenced(const Track* track, const TrackEvent* e) {
  return (e->status & 0xF0) == kEventKindNote && (track->stateFlags & kTrackStateHasDrumSet) != 0 &&
         track->drumSet != 0 && !IsDrumPitchAudible(track->drumSet, reinterpret_cast<const NoteEvent*>(e)->pitch);
}

// The walk both converters share: the window says whether it feeds a soft
// synth or a ReWire device.
const TrackEvent* WalkTrackEvents(const SynthTrackWindow& w, const Track* track, const TrackEvent* e) {
  while (e != nullptr && EventHeadInBlock(e, w.listEnd) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, w.listEnd);
    if (length == 0) return nullptr;  // a damaged record ends the walk
    const uint8_t kind = e->status & 0xF0;
    if (kind < kEventKindSysex) return nullptr;
    const TrackEvent* next = EventAfter(const_cast<TrackEvent*>(e), length);
    if ((kind != kEventKindSysex || w.rewire) && kind < kEventKindNote) {
      e = next;
      continue;
    }
    if (w.freeItems->count == 0) return e;
    const int32_t t = w.rewire ? e->time : QuantizedTime(track, e->time);
    if (t >= w.endTick - w.slackTicks || (w.playEndTick > 0 && t + w.songTickShift >= w.playEndTick)) return e;
    // Subsections are started by the MIDI clock, which plays them for every
    // kind of track.
    if (w.converts && t >= w.startTick - w.slackTicks && kind != kEventKindSubsection &&
        (e->flags & kSkippedEventFlags) == 0 && !DrumKeySilenced(track, e)) {
      ConvertEvent(w, track, e, t);
    }
    e = next;
  }
  return e != nullptr && EventHeadInBlock(e, w.listEnd) ? e : nullptr;
}

}  // namespace

const TrackEvent* ConvertTrackEventsForSynth(const SynthTrackWindow& w, const Track* track, const TrackEvent* e) {
  return WalkTrackEvents(w, track, e);
}

const TrackEvent* CollectReWireTrackEvents(const SynthTrackWindow& w, const Track* track, const TrackEvent* e) {
  SynthTrackWindow window = w;
  window.rewire = true;
  return WalkTrackEvents(window, track, e);
}

void PushPendingBend(SynthChannelState* state, float time) {
  if (state->pendingCount >= kPendingBendLimit) return;
  state->pendingBends[state->pendingCount++] = {time, state->currentBend};
}

int32_t NextPendingBend(SynthChannelState* state, int32_t* position) {
  const int32_t count = state->pendingCount;
  if (*position >= count) return -1;
  if (count < 2) return *position;
  float smallest = FLT_MAX;
  for (int32_t i = *position; i < count; ++i) smallest = std::min(smallest, state->pendingBends[i].time);
  int32_t last = -1;
  for (int32_t i = *position; i < count; ++i)
    if (state->pendingBends[i].time == smallest) last = i;
  for (int32_t i = *position; i < last; ++i)
    if (state->pendingBends[i].time == smallest) state->pendingBends[i].time = FLT_MAX;
  while (*position < last && state->pendingBends[*position].time == FLT_MAX) ++*position;
  return last;
}

bool NextVibratoBend(SynthChannelState* state, PluginMidiEvent* message, float step) {
  const uint16_t value =
      VibratoBendAt(state->phase, state->period, state->quarterPeriod, state->depth, state->centre, state->shape != 0);
  const bool changed = value != state->lastBendSent;
  if (changed) {
    message->midiData[0] = char(kEventKindPitchBend | (state->channel & 0x0F));
    message->midiData[1] = char(value & 0x7F);
    message->midiData[2] = char((value >> 7) & 0x7F);
    state->lastBendSent = value;
  }
  AdvanceVibratoPhase(&state->phase, &state->period, &state->quarterPeriod, state->periodDrift, step);
  return changed;
}

void GenerateVibratoBends(PluginEventList* events, SynthEventStack* soundingItems, double rate, double length,
                          SynthChannelState* state, SynthEventStack* freeItems) {
  if (state == nullptr) return;
  if (state->enabled != 0) {
    const double samplesPerTick = rate * gSecondsPerTick.load(std::memory_order_relaxed);
    const uint16_t blockBend = state->currentBend;
    int32_t position = 0;
    int32_t next = NextPendingBend(state, &position);
    for (int32_t step = 0; step < length && freeItems->count > 0; ++step) {
      // The track's own bends reach the instrument through the vibrato,
      // which swings about the latest of them.
      while (next >= 0 && state->pendingBends[next].time <= float(step)) {
        state->currentBend = state->pendingBends[next].value;
        state->centre = state->currentBend;
        position = next + 1;
        next = NextPendingBend(state, &position);
      }
      PluginMidiEvent message{};
      if (!NextVibratoBend(state, &message, 1.0f)) continue;
      PluginEvent* item = TakeEventItem(freeItems);
      auto* m = reinterpret_cast<PluginMidiEvent*>(item);
      std::memcpy(m->midiData, message.midiData, sizeof m->midiData);
      m->deltaFrames = int32_t(step * samplesPerTick);
      if (!AppendBlockEvent(events, item)) {
        ReturnEventItem(freeItems, item);
        break;
      }
      KeepSounding(soundingItems, item);
    }
    state->currentBend = blockBend;
  }
  state->pendingCount = 0;
}

SynthTrackTarget SynthTrackTargetOf(const Track* track) {
  SynthTrackTarget target{nullptr, track->deviceType, track->outputPort, track->channel};
  OutputChannel* output = track->kind != kTrackKindNoOutput ? TrackTableOutput(track) : nullptr;
  if (output == nullptr) return target;
  return {output, output->slotType[0], output->slotPort[0], uint8_t(output->slotChannel[0] & 0x0F)};
}

namespace {

// The tracks of a section (a block of `size` bytes) that play into the
// node, each its part of the segment; with the window's convert flag clear
// (a muted track started the section) they only move on.
void PlaySectionTracks(SynthTrackWindow w, Section* s, int32_t size, double songTick, double runShift, double ticks,
                       bool jumped) {
  const bool sounds = w.converts;
  int32_t at = kSectionHeaderSize;
  Track* track = SectionFirstTrack(s);
  for (int32_t i = 0; i < s->trackCount; ++i, track = NextTrackRecord(track)) {
    // A damaged record ends the walk.
    if (track->recordSize < kTrackRecordSize || int64_t(at) + track->recordSize > size) break;
    at += track->recordSize;
    const SynthTrackTarget target = SynthTrackTargetOf(track);
    const bool plays = w.rewire ? target.deviceType == kDeviceTypeRewire
                                : target.deviceType == kDeviceTypeSoftSynth && target.port == w.portNumber;
    if (track->kind != kTrackKindRoutedAudio || !plays || track->eventList == 0) continue;
    w.forcedChannel = target.channel;
    w.output = target.output;
    w.trackPort = target.port;
    w.converts = sounds && (track->playFlags & kTrackAudible) != 0;
    PlayTrackSegment(w, track, songTick, runShift, ticks, jumped);
  }
}

// Track n of a section, or null when the block holds no such record.
const Track* SectionTrackAt(Handle handle, int32_t n) {
  int32_t size = 0;
  auto* s = static_cast<Section*>(TbHandleDerefSized(handle, &size));
  if (s == nullptr || size < kSectionHeaderSize || n < 0 || n >= s->trackCount) return nullptr;
  int32_t at = kSectionHeaderSize;
  Track* track = SectionFirstTrack(s);
  for (int32_t i = 0;; ++i, track = NextTrackRecord(track)) {
    if (track->recordSize < kTrackRecordSize || int64_t(at) + track->recordSize > size) return nullptr;
    if (i == n) return track;
    at += track->recordSize;
  }
}

// The tracks of the subsections the run plays, each while its subsection
// runs inside the segment: the part of the segment before the subsection
// starts and after it ends stays silent, its notes end with it, and a
// track that begins the subsection in this segment takes its place there.
// A muted track silences the subsections it starts, as on the MIDI clock.
// When a block moved while the song plays, every one of them is placed
// anew.
void PlaySubsectionTracks(const SynthTrackWindow& w, const Section* song, double songTick, double ticks,
                          bool jumped) {
  const double samplesPerTick = w.secondsPerTick * w.rate;
  if (samplesPerTick <= 0.0) return;
  int32_t count = 0;
  uint32_t generation = 0;
  const SubsectionRun* runs = BeginSubsectionRuns(&count, &generation);
  if (generation != w.nodeEvents->subsectionRunsSeen) {
    w.nodeEvents->subsectionRunsSeen = generation;
    jumped = true;
  }
  for (int32_t k = 0; k < count; ++k) {
    const SubsectionRun& run = runs[k];
    const double from = std::max(songTick, double(run.offset) + 1.0);
    const double to = std::min(songTick + ticks, double(run.endTick));
    if (to - from <= w.slackTicks) continue;
    int32_t size = 0;
    auto* sub = static_cast<Section*>(TbHandleDerefSized(run.section, &size));
    const Track* parent = SectionTrackAt(run.parentSection, run.parentTrack);
    if (sub == nullptr || size < kSectionHeaderSize || parent == nullptr) continue;
    const int32_t lead =
        std::clamp(int32_t((from - songTick) * samplesPerTick + kOffsetRounding), 0, w.segmentFrames);
    const int32_t until = to >= songTick + ticks ? w.segmentFrames
                                                 : std::clamp(int32_t((to - songTick) * samplesPerTick + kOffsetRounding),
                                                              lead, w.segmentFrames);
    SynthTrackWindow piece = w;
    piece.firstOffset = w.firstOffset + lead;
    piece.segmentFrames = until - lead;
    piece.converts = (parent->playFlags & kTrackAudible) != 0;
    // The end in the frames the segment's offsets count in: the song's
    // frames from the segment's first tick to the subsection's end.
    const double whole = std::floor(songTick);
    const double toEnd = double(ClocksToMs(run.endTick, song, w.rate) - ClocksToMs(int32_t(whole), song, w.rate)) -
                         (songTick - whole) * samplesPerTick;
    const int64_t end = w.blockPosition + w.firstOffset + std::llround(toEnd);
    if (piece.playEnd < 0 || end < piece.playEnd) piece.playEnd = end;
    const int32_t firstNew = w.soundingItems->count;
    const bool enters = jumped || songTick <= double(run.offset) + 1.0;
    PlaySectionTracks(piece, sub, size, from, double(run.offset) - run.barOffset, to - from, enters);
    CutNotesAtPlayEnd(piece, firstNew);
  }
  EndSubsectionRuns();
}

// One segment of the tracks that play into the node: a soft synth's port
// (the port's tracks) or the ReWire strip (every ReWire channel's tracks).
void CollectTrackEventsOfSegment(AudioChannelNode* node, PluginEventList* events, void* freeItems,
                                 void* soundingItems, int32_t segmentFrames, double rate, int32_t portNumber,
                                 int32_t offset, int64_t endPosition, double ticks, int32_t blockFrames,
                                 bool rewire) {
  SynthNodeEvents* ev = node->synthEvents;
  if (ev == nullptr || ev->clock.section == nullptr) return;
  const Section* section = ev->clock.section;
  SynthTrackWindow w{};
  w.events = events;
  w.freeItems = static_cast<SynthEventStack*>(freeItems);
  w.soundingItems = static_cast<SynthEventStack*>(soundingItems);
  w.nodeEvents = ev;
  w.firstOffset = offset;
  w.segmentFrames = segmentFrames;
  w.rate = rate;
  w.secondsPerTick = ev->clock.secondsPerTick;
  // The clock sums each block's ticks, so a tick that falls exactly on a
  // block's edge may come out a summing error past it: it belongs to the
  // block that starts there, not at the last frame of the one before.
  w.slackTicks = w.secondsPerTick > 0.0 && rate > 0.0 ? kClockSummingFrames / (w.secondsPerTick * rate) : 0.0;
  w.blockPosition = endPosition - offset - segmentFrames;
  w.blockFrames = blockFrames;
  w.playEndTick = gPlayEndTick;
  w.playEnd = gPlayEndTick > 0 ? ClocksToMs(gPlayEndTick, section, rate) : -1;
  w.noteLengthLimit = INT32_MAX;
  w.portNumber = portNumber;
  w.rewire = rewire;
  // A ReWire device has no vibrato states, and its notes are timed at the
  // block's tempo; a tempo the transport holds times a synth's long notes
  // as it times the block.
  w.channels = rewire ? nullptr : node->vibratoTable;
  w.section = rewire || TransportRequestHas(kTransportFixedTempo) ? nullptr : section;
  // Every track takes its place from the clock when the clock started anew
  // (play, a relocation, the cycle's jump).
  const bool jumped = ev->placeTracks != 0;
  const int32_t firstNew = w.soundingItems->count;
  w.converts = true;
  PlaySectionTracks(w, const_cast<Section*>(section), INT32_MAX, ev->clock.tick, 0.0, ticks, jumped);
  CutNotesAtPlayEnd(w, firstNew);
  PlaySubsectionTracks(w, section, ev->clock.tick, ticks, jumped);
}

}  // namespace

void CollectSynthTrackEvents(AudioChannelNode* node, PluginEventList* events, void* freeItems, void* soundingItems,
                             int32_t segmentFrames, double rate, int32_t portNumber, int32_t offset,
                             int64_t endPosition, double ticks, bool, int32_t blockFrames, int32_t) {
  CollectTrackEventsOfSegment(node, events, freeItems, soundingItems, segmentFrames, rate, portNumber, offset,
                              endPosition, ticks, blockFrames, false);
}

void ScheduleReWireEvents(AudioChannelNode* node, PluginEventList* events, void* freeItems, void* soundingItems,
                          int32_t segmentFrames, double rate, int32_t portNumber, int32_t offset,
                          int64_t endPosition, double ticks, bool, int32_t blockFrames, int32_t) {
  CollectTrackEventsOfSegment(node, events, freeItems, soundingItems, segmentFrames, rate, portNumber, offset,
                              endPosition, ticks, blockFrames, true);
}
