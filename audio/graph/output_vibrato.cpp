/*
 * Turns an output's vibrato settings into the running state that the engine or the MIDI clock
 * bends from. SetupOutputVibrato picks the path: an audio-capable track goes through the output's
 * synth port to a node and its table of 16 channel states, and a MIDI track goes to a numbered
 * entry of gOutputVibratoStates. Both paths end in an InitVibratoState overload, which copies the
 * settings. The output holds its table entry as a number, so the table and the outputs' numbers
 * have to be cleared together. Changes to the shared table are made inside an EngineEditScope.
 */
#include "audio/graph/output_vibrato.h"

#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/synth_channel_state.h"
#include "audio/graph/synth_port_engine.h"
#include "core/engine_lock.h"
#include "midi/clock/midi_clock_lfo.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/send_routines.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/synth_ports.h"

namespace {

constexpr uint8_t kModulationWheel = 1;
constexpr int32_t kCentsPerSemitone = 100;
constexpr int32_t kBendSpan = 8192;
// Only visible ports play a vibrato.
constexpr uint32_t kVisiblePortsOnly = kSynthPortHidden;

bool VibratoOn(const OutputChannel& output) { return (output.playReset & kOutputVibratoOn) != 0; }

MidiSendRoutine OutputSendRoutine(const OutputChannel& output) { return SendRoutineFromId(output.slotRoutine[0]); }

// A controller of 0 stands for the modulation wheel, in the output too.
uint8_t TakeVibratoController(OutputChannel* output) {
  if (output->vibratoController == 0) output->vibratoController = kModulationWheel;
  return output->vibratoController;
}

// The table keeps no separate count: its size in bytes gives it, so 24 bytes of 8-byte pointers
// are three states. No table counts as empty.
int32_t OutputStateCount() {
  return gOutputVibratoStates != 0 ? TbHandleSize(gOutputVibratoStates) / int32_t(sizeof(PitchBendLfo*)) : 0;
}

PitchBendLfo** OutputStates() { return static_cast<PitchBendLfo**>(TbHandleDeref(gOutputVibratoStates)); }

struct NodeSearch {
  PluginInstance* instrument;
  AudioChannelNode* found;
};

// Returning 1 ends the walk of ForEachAudioChannelNode at the first match. A null instrument is
// refused before the comparison, or it would match a rack whose chain is empty.
int32_t FindInstrumentNode(AudioChannelNode* node, void* data) {
  auto* search = static_cast<NodeSearch*>(data);
  if (node->rack == nullptr) return 0;
  if (search->instrument == nullptr || node->rackChainHead != search->instrument) return 0;
  search->found = node;
  return 1;
}

// The soft synth the output names: the node of the port's channel data, or
// the node whose rack the port's instrument heads.
void SetupSynthVibrato(OutputChannel* output) {
  SynthPort* port = FindSynthPortById(output->slotPort[0], kVisiblePortsOnly);
  if (port == nullptr) return;
  const Handle data = GetSynthPortChannelData(port, nullptr);
  const auto* record = data != 0 ? static_cast<const AudioChannelData*>(TbHandleDeref(data)) : nullptr;
  if (AudioChannelNode* node = record != nullptr ? ChannelDataNode(record) : nullptr; node != nullptr) {
    AttachNodeVibratoState(output, node);
    return;
  }
  // Without a node in the port's channel data, the nodes are searched for the instrument itself.
  // When neither way finds one, no state is made.
  NodeSearch search{SynthPortInstrument(port), nullptr};
  ForEachAudioChannelNode(FindInstrumentNode, &search);
  if (search.found != nullptr) AttachNodeVibratoState(output, search.found);
}

OSErr SetupPortVibrato(OutputChannel* output) {
  if (gOutputVibratoStates == 0) {
    // The clock reads the table's handle under the engine lock.
    const Handle made = TbHandleNewZeroed(0);
    if (made == 0) return kErrMemFull;
    EngineEditScope edit;
    gOutputVibratoStates = made;
  }
  const int32_t count = OutputStateCount();
  // vibratoState is the entry's index plus one, and 0 means none. A number past the table's end is
  // treated as missing too, so the output gets a new entry.
  if (output->vibratoState == 0 || int32_t(output->vibratoState) > count) {
    auto* state = static_cast<PitchBendLfo*>(TbPointerNewZeroed(int32_t(sizeof(PitchBendLfo))));
    if (state == nullptr) return kErrMemFull;
    // The clock reads the table while it plays the outputs' controllers:
    // it may move only while the clock is held off.
    EngineEditScope edit;
    TbHandleResize(gOutputVibratoStates, (count + 1) * int32_t(sizeof(PitchBendLfo*)));
    // The new state is in neither the table nor the clock's list yet, so it can be freed at once.
    // The output keeps the number it had.
    if (const OSErr err = TbMemoryLastError(); err != noErr) {
      TbPointerDispose(state);
      return err;
    }
    // With three entries before, the new state goes to index 3 and the output remembers 4.
    OutputStates()[count] = state;
    output->vibratoState = uint32_t(count + 1);
  }
  PitchBendLfo* state = OutputStates()[output->vibratoState - 1];
  if (state == nullptr) return kErrMemFull;
  LinkVibratoState(state);
  // The clock skips its step meanwhile rather than send a half-set state.
  EngineEditScope edit;
  InitVibratoState(state, output);
  return noErr;
}

}  // namespace

// The bend range is in semitones and the depth in cents: a depth of 50 with a bend range of 2
// gives 50 x 8192 / 200 = 2048 steps, a quarter of the way from centre to full bend. The zero test
// also guards the division.
uint16_t OutputVibratoRange(const OutputChannel& output) {
  if (output.bendRange == 0) return 0;
  return uint16_t(int32_t(output.vibratoDepth) * kBendSpan / (int32_t(output.bendRange) * kCentsPerSemitone));
}

OSErr SetupOutputVibrato(OutputChannel* output) {
  if (output == nullptr) output = GetOutputRecord(GetTrackSlotOutputIndex(0));
  if (output == nullptr) return noErr;
  // The soft synth path reports no failure: noErr comes back even when no port, node or table
  // memory was found.
  if (IsTrackAudioCapable()) {
    SetupSynthVibrato(output);
    return noErr;
  }
  const uint8_t kind = gCurrentTrack->kind;
  const bool midiTrack = kind != kTrackKindAudio && kind != kTrackKindNoOutput && kind != kTrackKindRoutedAudio;
  if (!midiTrack || !VibratoOn(*output)) return noErr;
  return SetupPortVibrato(output);
}

// Sets one channel's entry of the node's table. With the vibrato off, no table is made, but an
// existing one is still set again, which clears the channel's enabled flag.
void AttachNodeVibratoState(OutputChannel* output, AudioChannelNode* node) {
  // The mask keeps the index within the table's 16 entries: 0x13 becomes 3.
  const int32_t channel = output->slotChannel[0] & 0x0F;
  SynthChannelState* table = node->vibratoTable;
  if (table == nullptr) {
    if (!VibratoOn(*output)) return;
    table = static_cast<SynthChannelState*>(
        TbPointerNewZeroed(int32_t(sizeof(SynthChannelState)) * kSynthChannelStates));
    if (table == nullptr) return;
    // The engine thread sees the table only once it is whole.
    __atomic_store_n(&node->vibratoTable, table, __ATOMIC_RELEASE);
  }
  InitVibratoState(&table[channel], output);
}

void InitVibratoState(SynthChannelState* state, OutputChannel* output) {
  const uint8_t controller = TakeVibratoController(output);
  const MidiSendRoutine send = OutputSendRoutine(*output);
  state->send = reinterpret_cast<void*>(send);
  state->basePeriod = float(output->vibratoDuration);
  // The period goes back to its base value, so the drift starts over from the set duration: 480
  // gives a period of 480 and a quarter of 120.
  state->period = state->basePeriod;
  state->quarterPeriod = state->period * 0.25f;
  state->periodDrift = output->vibratoDelta;
  state->range = OutputVibratoRange(*output);
  state->centre = kBendCentre;
  // Enabled needs a send routine as well as the switch; an output without a routine gets a state
  // that stays off.
  state->enabled = VibratoOn(*output) && send != nullptr ? 1 : 0;
  state->port = output->slotPort[0];
  state->channel = uint8_t(output->slotChannel[0] & 0x0F);
  state->controller = controller;
  state->blockFlag = 0;
}

void InitVibratoState(PitchBendLfo* state, OutputChannel* output) {
  const uint8_t controller = TakeVibratoController(output);
  state->send = OutputSendRoutine(*output);
  state->basePeriod = float(output->vibratoDuration);
  state->period = state->basePeriod;
  // Despite its name, this takes a quarter of the period, as quarterPeriod does in the node's
  // state.
  state->halfRampWidth = state->period * 0.25f;
  state->periodChange = output->vibratoDelta;
  state->range = OutputVibratoRange(*output);
  state->centre = kBendCentre;
  state->enabled = VibratoOn(*output) && state->send != nullptr ? 1 : 0;
  state->port = output->slotPort[0];
  state->channel = uint8_t(output->slotChannel[0] & 0x0F);
  state->controller = controller;
}

// The numbers are cleared even when there is no table. A leftover 2 would pass the range test once
// a new table held two entries, and two outputs would then share one state.
void FreeOutputVibratoStates() {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    if (OutputChannel* output = GetOutputRecord(i); output != nullptr) output->vibratoState = 0;
  }
  if (gOutputVibratoStates == 0) return;
  {
    EngineEditScope edit;
    const int32_t count = OutputStateCount();
    PitchBendLfo** states = OutputStates();
    for (int32_t i = 0; i < count; ++i) {
      if (states[i] == nullptr) continue;
      // A state has to leave the clock's list before its memory goes, or the list would still lead
      // to it.
      UnlinkVibratoState(states[i]);
      TbPointerDispose(states[i]);
    }
    TbHandleDispose(gOutputVibratoStates);
    gOutputVibratoStates = 0;
  }
}

// No lock is taken here, so the node must not be rendering: a thread that had already read the
// pointer would go on using the freed table.
void FreeNodeVibratoTable(AudioChannelNode* node) {
  SynthChannelState* table = node->vibratoTable;
  node->vibratoTable = nullptr;
  TbPointerDispose(table);
}
