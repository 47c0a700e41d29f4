// The CLAP side of a block: the block's VST events in the plug-in's MIDI
// dialect, the merge of the event queues into one time-ordered input, the
// transport, and the process call with its processing states. Engine
// thread only; the user-interface queue is taken over only when its
// interlocked flag is free, so the engine never waits for that thread.
#include <algorithm>
#include <cmath>

#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/generators_hooks.h"
#include "model/resolution.h"
#include "plugins/clap_event_list.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_processing.h"
#include "plugins/plugin_time_info.h"
#include "plugins/vst2_host.h"

namespace {

// A negative offset becomes 0, since the header's time is unsigned and would otherwise turn into a
// huge one.
clap_event_header Header(uint32_t size, int32_t time, uint16_t type) {
  return {size, uint32_t(std::max(time, 0)), CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

void PushSysex(ClapEventList& list, const PluginSysexEvent* event) {
  clap_event_midi_sysex sysex{};
  sysex.header = Header(sizeof(sysex), event->deltaFrames, CLAP_EVENT_MIDI_SYSEX);
  // Only the pointer goes into the queue, not the dump. The sender's bytes must stay valid until
  // the process call that reads them has returned.
  sysex.buffer = reinterpret_cast<const uint8_t*>(event->sysexDump);
  sysex.size = uint32_t(std::max(event->dumpBytes, 0));
  list.push(&sysex.header);
}

void PushExpression(ClapEventList& list, int32_t time, int32_t expression, int16_t channel, double value) {
  clap_event_note_expression note{};
  note.header = Header(sizeof(note), time, CLAP_EVENT_NOTE_EXPRESSION);
  note.expression_id = expression;
  // In CLAP, -1 is a wildcard: with note id, port and key open, the expression applies to every
  // note on the channel, which is the reach of a MIDI controller.
  note.note_id = -1;
  note.port_index = -1;
  note.channel = channel;
  note.key = -1;
  note.value = value;
  list.push(&note.header);
}

// Controllers that have a note expression of their own.
struct ControllerExpression {
  uint8_t controller;
  int32_t expression;
};
// A controller that is missing here produces no event in the note dialect. PushAsNote scales the
// values by 1/127, so volume 127 becomes 1.0, which is unity gain in CLAP.
constexpr ControllerExpression kControllerExpressions[] = {
    {1, CLAP_NOTE_EXPRESSION_VIBRATO},    {7, CLAP_NOTE_EXPRESSION_VOLUME},
    {10, CLAP_NOTE_EXPRESSION_PAN},       {11, CLAP_NOTE_EXPRESSION_EXPRESSION},
    {74, CLAP_NOTE_EXPRESSION_BRIGHTNESS},
};

// Translates one MIDI message for a plug-in that takes notes and expressions. Polyphonic pressure
// and program changes have no case here and are dropped.
void PushAsNote(PluginInstance* instance, const PluginMidiEvent* event) {
  ClapEventList& list = instance->records->noteEvents;
  const uint8_t status = uint8_t(event->midiData[0]);
  // Data bytes are masked to seven bits, so a stray high bit cannot give a key above 127 or a
  // velocity above 1.0.
  const uint8_t data1 = uint8_t(event->midiData[1]) & 0x7F;
  const uint8_t data2 = uint8_t(event->midiData[2]) & 0x7F;
  const auto channel = int16_t(status & 0x0F);
  const int32_t time = event->deltaFrames;
  switch (status & 0xF0) {
    case 0x80:
    case 0x90: {
      clap_event_note note{};
      // A note-on with velocity 0 is a note-off by MIDI convention. 0x93 0x3C 0x64 gives note-on,
      // channel 3, key 60, velocity 100/127, about 0.787; with 0x00 as the last byte it is a
      // note-off.
      const bool on = (status & 0xF0) == 0x90 && data2 > 0;
      note.header = Header(sizeof(note), time, on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF);
      note.note_id = -1;
      note.port_index = 0;
      note.channel = channel;
      note.key = data1;
      note.velocity = data2 / 127.0;
      list.push(&note.header);
      return;
    }
    case 0xE0:
      // The two data bytes form a 14-bit value centred on 8192, the second one carrying the upper
      // seven bits. Bytes 0 and 80 give 10240 - 8192 = 2048, which a divisor of 4096 would turn
      // into 0.5. The centre gives 0 whatever the divisor.
      PushExpression(list, time, CLAP_NOTE_EXPRESSION_TUNING, channel,
                     double((data2 << 7 | data1) - 8192) / instance->bendDivisor);
      return;
    case 0xB0:
      for (const ControllerExpression& known : kControllerExpressions) {
        if (known.controller == data1) PushExpression(list, time, known.expression, channel, data2 / 127.0);
      }
      return;
    case 0xD0:
      PushExpression(list, time, CLAP_NOTE_EXPRESSION_PRESSURE, channel, data1 / 127.0);
      return;
    default:
      return;
  }
}

// The raw dialect passes channel, controller and program messages through as they are; only the
// data bytes are masked to seven bits.
void PushAsMidi(ClapEventList& list, const PluginMidiEvent* event) {
  clap_event_midi midi{};
  midi.header = Header(sizeof(midi), event->deltaFrames, CLAP_EVENT_MIDI);
  midi.port_index = 0;
  midi.data[0] = uint8_t(event->midiData[0]);
  midi.data[1] = uint8_t(event->midiData[1]) & 0x7F;
  midi.data[2] = uint8_t(event->midiData[2]) & 0x7F;
  list.push(&midi.header);
}

// The 0-based bar of the bar start: counted through the meter changes of
// the section that plays; without one, by the block's own meter.
int32_t BarIndex(const VstTimeInfo* time) {
  Section* section = gPlayChainStart.load(std::memory_order_acquire);
  if (section != nullptr && gDocClocksPerQuarter > 0) {
    ConductorState state{};
    int32_t bars = 0, remainder = 0;
    // The quarter position is converted to document clocks and rounded to the nearest one before 1
    // is added: quarter 4 at 480 clocks gives 1921.
    const auto tick = int32_t(std::lround(time->barStartPos * gDocClocksPerQuarter)) + 1;
    TicksToBarsAndRemainderInSection(&state, section, tick, &bars, &remainder);
    return bars;
  }
  // Without a usable meter there is nothing to divide by, so the first bar is reported.
  if (time->timeSigNumerator <= 0 || time->timeSigDenominator <= 0) return 0;
  const double quartersPerBar = 4.0 * time->timeSigNumerator / time->timeSigDenominator;
  // A bar of 6/8 is 4 × 6 / 8 = 3 quarters, so a bar start at quarter 12 is bar 4. The small
  // addition keeps a quotient such as 3.9999999999 from being floored to 3.
  return int32_t(std::floor(time->barStartPos / quartersPerBar + 1e-9));
}

// CLAP carries beats and seconds as integers scaled by a fixed factor; rounding to the nearest
// avoids a steady downward error from truncation.
int64_t Fixed(double value, int64_t factor) { return int64_t(std::llround(value * double(factor))); }

// Whether the plug-in processes this call, after the state changes the
// call brings.
bool ReadyToProcess(PluginInstance* instance) {
  const clap_plugin* plugin = instance->clapPlugin;
  switch (instance->clapState) {
    case kClapActive:
      // start_processing is called from here, within the block, so that it runs on the thread that
      // processes. A missing function counts as a refusal, and this block is not processed.
      if (plugin->start_processing == nullptr || !plugin->start_processing(plugin)) {
        instance->clapState = kClapProcessingFailed;
        return false;
      }
      instance->clapState = kClapProcessing;
      return true;
    // Another thread only asks for the stop; it is carried out here, and this block goes
    // unprocessed.
    case kClapStopRequested:
      if (plugin->stop_processing != nullptr) plugin->stop_processing(plugin);
      instance->clapState = kClapStopped;
      return false;
    default:
      return instance->clapState == kClapProcessing || instance->clapState < 0;
  }
}

}  // namespace

void ConvertEventsForClap(PluginInstance* instance, const PluginEventList* events) {
  // The list runs on past its declared two entries.
  PluginEvent* const* items = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const PluginEvent* event = items[i];
    if (event == nullptr) continue;
    // The type decides which record the event really is, so it must be tested before the cast.
    // Types other than sysex and MIDI are skipped.
    if (event->type == kPluginSysexEventType) {
      PushSysex(instance->records->noteEvents, reinterpret_cast<const PluginSysexEvent*>(event));
    } else if (event->type == kPluginMidiEventType) {
      const auto* midi = reinterpret_cast<const PluginMidiEvent*>(event);
      // Dialect 1 turns messages into notes and expressions; every other value sends them as raw
      // MIDI. Sysex takes the same form in both.
      if (instance->midiDialect == 1) PushAsNote(instance, midi);
      else
        PushAsMidi(instance->records->noteEvents, midi);
    }
  }
}

const clap_input_events* MergeClapInputEvents(PluginInstance* instance) {
  ClapEventList& notes = instance->records->noteEvents;
  ClapEventList& parameters = instance->records->parameterEvents;
  ClapEventList* queue = instance->uiQueue;
  const bool queued = queue != nullptr && queue->size() > 0;
  // With nothing queued and one list empty there is nothing to merge, so the other list is handed
  // over without a copy. When both are empty the plug-in gets the empty note list.
  if (!queued && (notes.size() == 0 || parameters.size() == 0)) {
    return parameters.size() > 0 ? parameters.Input() : notes.Input();
  }
  ClapEventList& merged = instance->records->mergedEvents;
  merged.clear();
  int32_t free = 0;
  // One attempt only, and the strong form, because a spurious failure would hold the values back
  // for a block. If the other thread has the lock, the queue stays as it is and is tried again at
  // the next block.
  if (queued && instance->queueLock.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
    // Queued events go in front without a comparison of times, so they must not carry a time later
    // than the events that follow them.
    for (uint32_t i = 0; i < queue->size(); ++i) merged.push(queue->get(i));
    queue->clear();
    instance->queueLock.store(0, std::memory_order_release);
  }
  uint32_t n = 0, p = 0;
  while (n < notes.size() || p < parameters.size()) {
    const clap_event_header* note = notes.get(n);
    const clap_event_header* parameter = parameters.get(p);
    // Both lists must already be in time order. On a tie the parameter goes first: with both at
    // frame 64, the note starts with the new value. get gives null past the end, so when one list
    // runs out the rest of the other is taken.
    if (parameter != nullptr && (note == nullptr || parameter->time <= note->time)) {
      merged.push(parameter), ++p;
    } else {
      merged.push(note), ++n;
    }
  }
  return merged.Input();
}

void FillClapTransport(PluginInstance* instance, const VstTimeInfo* time) {
  clap_event_transport& transport = instance->records->transport;
  transport.header = Header(sizeof(transport), 0, CLAP_EVENT_TRANSPORT);
  transport.bar_number = BarIndex(time);
  transport.bar_start = Fixed(time->barStartPos, CLAP_BEATTIME_FACTOR);
  transport.tempo = time->tempo;
  transport.song_pos_beats = Fixed(time->ppqPos, CLAP_BEATTIME_FACTOR);
  // Song seconds are derived from the sample position: 96000 samples at 48000 give 2.0. Without a
  // sample rate the position is 0 instead of a division by zero.
  transport.song_pos_seconds =
      time->sampleRate > 0.0 ? Fixed(time->samplePos / time->sampleRate, CLAP_SECTIME_FACTOR) : 0;
  transport.tsig_num = uint16_t(std::clamp(time->timeSigNumerator, 0, 0xFFFF));
  transport.tsig_denom = uint16_t(std::clamp(time->timeSigDenominator, 0, 0xFFFF));
  constexpr uint32_t kRunning = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_RECORDING | CLAP_TRANSPORT_IS_LOOP_ACTIVE;
  // The record lives on between blocks, so the running flags are removed first; otherwise a
  // transport that has stopped would still be reported as playing.
  uint32_t flags = (transport.flags & ~kRunning) | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                   CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
  if ((time->flags & kVstTransportPlaying) != 0) flags |= CLAP_TRANSPORT_IS_PLAYING;
  if ((time->flags & kVstTransportRecording) != 0) flags |= CLAP_TRANSPORT_IS_RECORDING;
  if ((time->flags & kVstTransportCycleActive) != 0) flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
  transport.flags = flags;
}

namespace {

// A value queued at an offset of a full block reaches a shorter one (the
// pre-roll's, a render's last): a plug-in may index its block by the time,
// so it is held to the block's last frame.
void KeepParameterEventsInBlock(ClapEventList& events, uint32_t frames) {
  // In a block of 64 frames an event at 100 moves to 63 and one at 10 stays. Taking the minimum
  // keeps the list in time order, which the merge relies on.
  const uint32_t last = frames > 0 ? frames - 1 : 0;
  for (uint32_t i = 0; i < events.size(); ++i) {
    // Reached through the heap and offsets because get gives only a const header, and the time is
    // changed in place.
    auto* header = reinterpret_cast<clap_event_header*>(events.heap + events.offsets[i]);
    header->time = std::min(header->time, last);
  }
}

}  // namespace

void CallClapProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames) {
  const clap_plugin* plugin = instance->clapPlugin;
  if (plugin == nullptr || !ReadyToProcess(instance)) return;
  FillClapTransport(instance, GetPluginTimeInfo(kVstTransportChanged | kVstBarsValid | kVstTempoValid, instance));
  clap_process& process = instance->records->process;
  process.frames_count = uint32_t(frames);
  process.transport = &instance->records->transport;
  if (instance->clapInputs != nullptr) {
    // Each input port takes two channel pointers, so port 1 begins at inputs[2].
    for (uint32_t j = 0; j < process.audio_inputs_count; ++j) instance->clapInputs[j].data32 = inputs + 2 * j;
  }
  if (instance->clapOutputs != nullptr) {
    int32_t channel = 0;
    for (uint32_t i = 0; i < process.audio_outputs_count; ++i) {
      instance->clapOutputs[i].data32 = outputs + channel;
      // Output ports are packed by their real width: with stereo, mono, stereo (bits 101) they
      // begin at channels 0, 2 and 3.
      channel += (instance->stereoPins >> i & 1u) != 0 ? 2 : 1;
    }
  }
  process.audio_inputs = instance->clapInputs;
  process.audio_outputs = instance->clapOutputs;
  // Must come before the merge, which copies the events or hands out this very list.
  KeepParameterEventsInBlock(instance->records->parameterEvents, process.frames_count);
  process.in_events = MergeClapInputEvents(instance);
  // The bounded form makes a push that finds the list full fail, so the plug-in's output cannot
  // cause an allocation during the block.
  process.out_events = instance->records->outputEvents.BoundedOutput();
  if (plugin->process != nullptr) plugin->process(plugin, &process);
  // The steady time counts the frames of the calls that got this far, whatever the song position
  // does.
  process.steady_time += frames;
  HandleClapOutputEvents(instance);
  // The lists are cleared only now: in_events may point straight at one of them, and the output
  // events have just been read.
  instance->records->outputEvents.clear();
  instance->records->noteEvents.clear();
  instance->records->parameterEvents.clear();
}

// What a CLAP plug-in sent during its block: the end of a parameter gesture
// ends the pending parameter edit; its MIDI is recorded as a VST 2 plug-in's
// is, when it records MIDI and a node renders it. Everything else goes with
// the block.
void HandleClapOutputEvents(PluginInstance* instance) {
  const ClapEventList& events = instance->records->outputEvents;
  const bool recordMidi = (instance->optionFlags & kInstanceOptionRecordMidi) != 0 && gEngineContext != nullptr;
  for (uint32_t i = 0; i < events.size(); ++i) {
    const clap_event_header* header = events.get(i);
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    if (header->type == CLAP_EVENT_PARAM_GESTURE_END) {
      RequestParameterEditFlush();
    } else if (header->type == CLAP_EVENT_MIDI && header->size == sizeof(clap_event_midi) && recordMidi) {
      const auto* midi = reinterpret_cast<const clap_event_midi*>(header);
      const uint8_t status = midi->data[0];
      const uint8_t type = status & 0xF0;
      // Program change and channel pressure have a single data byte, so 255, which no MIDI data
      // byte can be, marks the second as absent.
      const uint8_t data2 = type == 0xC0 || type == 0xD0 ? 255 : midi->data[2];
      // Adding 0.5 before the cast rounds to the nearest tick: 10.6 becomes 11, where truncation
      // alone would give 10.
      const int32_t position = int32_t(PluginEventTicks(header->time) + 0.5);
      gGenerators.RecordPluginMidi(status, midi->data[1], data2, position, instance->midiOutputTarget, 0);
    }
  }
}
