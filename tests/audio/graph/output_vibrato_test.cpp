// The outputs' vibrato states: what they take from their output, where
// they live (a soft synth's node, or the MIDI clock's list), and the bends
// the clock sends for a MIDI port's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/graph_builders.h"
#include "audio/graph/output_vibrato.h"
#include "audio/graph/synth_channel_state.h"
#include "core/memory_helpers.h"
#include "midi/clock/midi_clock_lfo.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/send_routines.h"
#include "platform/memory.h"
#include "plugins/synth_ports.h"
#include "tests/audio/graph/vibrato_reference.h"
#include "tests/model/tempo_fixture.h"

namespace {

// Checks how an output's vibrato settings become an oscillator state and where that state lives:
// in a node's table by channel for a soft synth, or in the global table of states, linked into the
// clock's list, for a MIDI port. The fixture puts a small outputs table in place of the global one
// and restores it afterwards. Outputs send through a recording routine, so the bends that the
// clock produces can be compared with a reference triangle. States and outputs refer to each
// other, so the states are freed while the outputs table still exists.
struct SentBend {
  uint8_t port, status;
  int32_t value;
};
// Global because the send routine is a plain function with no context to carry a list; SetUp
// empties it.
std::vector<SentBend> gBends;

// The bend's 14 bits come as two 7-bit bytes, low one first: 0x00 and 0x40 give 0 | 64 << 7 =
// 8192, the centre.
void RecordBend(const MidiPacket* packet, uint8_t port) {
  gBends.push_back({port, packet->data[0], packet->data[1] | packet->data[2] << 7});
}

class OutputVibrato : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    // The three globals describe one table, so they are saved and restored together.
    savedHandle_ = gOutputsHandle;
    savedOutputs_ = gOutputs;
    savedMain_ = gMainOutputCount;
    gOutputsHandle = TbHandleNewZeroed(3 * kOutputChannelSize);
    // Derives the pointer and the count from the new handle; three records count as two main
    // outputs, so tests may use outputs 0 and 1.
    TakeOutputsPointer();
    ASSERT_EQ(gMainOutputCount, 2);
    gBends.clear();
    gLfoList.store(nullptr);
    gCurrentTrack->kind = 0;  // a MIDI track
  }
  void TearDown() override {
    // Must come before the outputs table is disposed of, because freeing the states also clears
    // the state index in their outputs.
    FreeOutputVibratoStates();
    gLfoList.store(nullptr);
    TbHandleUnlock(gOutputsHandle);
    DisposeHandleAndClear(&gOutputsHandle);
    gOutputsHandle = savedHandle_;
    gOutputs = savedOutputs_;
    gMainOutputCount = savedMain_;
    TempoSong::TearDown();
  }
  // Output n with a vibrato of `cents` over a bend range of `semitones`,
  // a period of 16 clocks growing by 4, on port 7 channel 5.
  OutputChannel* Output(int32_t n, bool on, uint16_t cents = 100, uint8_t semitones = 2) {
    OutputChannel* o = GetOutputRecord(n);
    o->slotMask = 1;
    o->slotPort[0] = 7;
    o->slotChannel[0] = 5;
    o->bendRange = semitones;
    o->vibratoDepth = cents;
    o->vibratoDuration = 16;
    o->vibratoDelta = 4;
    // Zero is left for InitVibratoState to turn into the modulation wheel.
    o->vibratoController = 0;
    o->slotRoutine[0] = SendRoutineId(RecordBend);
    // Overwrites the whole flag byte, so a second call on the same output starts from a known
    // setting.
    o->playReset = on ? kOutputVibratoOn : 0;
    return o;
  }
  static std::vector<PitchBendLfo*> ClockList() {
    std::vector<PitchBendLfo*> list;
    // The bound of 16 ends the walk if a state was linked twice and the list runs in a circle; the
    // test then fails instead of hanging.
    for (PitchBendLfo* s = gLfoList.load(); s != nullptr && list.size() < 16; s = s->next) list.push_back(s);
    return list;
  }

  Handle savedHandle_ = 0;
  OutputChannel* savedOutputs_ = nullptr;
  int32_t savedMain_ = 0;
};

// The range is cents x 8192 / (semitones x 100), rounded down: 100 cents over 2 semitones give
// 819200 / 200 = 4096, and 33 over 7 give 270336 / 700 = 386. A bend range of zero must give 0 and
// not divide. Both kinds of state are checked, as they must agree.
TEST_F(OutputVibrato, TheRangeIsTheCentsInBendStepsOfTheOutputsBendRange) {
  struct Case {
    uint16_t cents;
    uint8_t semitones;
    uint16_t range;
  };
  for (const Case& c : {Case{100, 2, 4096}, Case{200, 2, 8192}, Case{150, 12, 150 * 8192 / 1200},
                        Case{33, 7, 33 * 8192 / 700}, Case{500, 0, 0}}) {
    OutputChannel* o = Output(0, true, c.cents, c.semitones);
    SynthChannelState state{};
    InitVibratoState(&state, o);
    EXPECT_EQ(state.range, c.range) << c.cents << " cents over " << int(c.semitones);
    PitchBendLfo port{};
    InitVibratoState(&port, o);
    EXPECT_EQ(port.range, c.range) << c.cents << " cents over " << int(c.semitones);
  }
}

TEST_F(OutputVibrato, AStateTakesItsOutputsSettingsAndKeepsItsMotion) {
  OutputChannel* o = Output(0, true);
  SynthChannelState state{};
  // Values that a fresh state would not have, so that the checks below can tell whether setting up
  // left the motion alone. The block flag is the exception and must come back as 0.
  state.phase = 3.0f;
  state.depth = 77;
  state.depthTarget = 78;
  state.lastBendSent = 9000;
  state.shape = 1;
  state.blockFlag = 1;
  InitVibratoState(&state, o);
  EXPECT_EQ(o->vibratoController, 1) << "a controller of 0 is the modulation wheel, in the output too";
  EXPECT_EQ(state.controller, 1);
  EXPECT_EQ(state.send, reinterpret_cast<void*>(RecordBend));
  EXPECT_EQ(state.basePeriod, 16.0f);
  EXPECT_EQ(state.period, 16.0f);
  // A quarter of the period of 16: the triangle's ramp from the centre to a peak.
  EXPECT_EQ(state.quarterPeriod, 4.0f);
  EXPECT_EQ(state.periodDrift, 4);
  EXPECT_EQ(state.centre, 8192);
  EXPECT_EQ(state.port, 7);
  EXPECT_EQ(state.channel, 5);
  EXPECT_EQ(state.enabled, 1);
  EXPECT_EQ(state.blockFlag, 0);
  EXPECT_EQ(state.phase, 3.0f);
  EXPECT_EQ(state.depth, 77);
  EXPECT_EQ(state.depthTarget, 78);
  EXPECT_EQ(state.lastBendSent, 9000);
  EXPECT_EQ(state.shape, 1);

  // Enabled only with the vibrato on and a way to send.
  o->vibratoController = 128;  // channel pressure stays
  // The vibrato is still switched on here, so the missing send routine alone must disable the
  // state.
  o->slotRoutine[0] = 0;
  InitVibratoState(&state, o);
  EXPECT_EQ(state.enabled, 0);
  EXPECT_EQ(state.controller, 128);
  // Puts the send routine back and switches the vibrato off, which tests the other condition by
  // itself.
  o = Output(0, false);
  InitVibratoState(&state, o);
  EXPECT_EQ(state.enabled, 0);
}

TEST_F(OutputVibrato, ANodeGetsATableOnlyForAVibratoAndKeepsItsStatesSetAfresh) {
  AudioChannelNode node{};
  OutputChannel* o = Output(0, false);
  // The highest MIDI channel, counted from zero, so the checks below read the table's entry for
  // it.
  o->slotChannel[0] = 15;
  AttachNodeVibratoState(o, &node);
  EXPECT_EQ(node.vibratoTable, nullptr) << "no vibrato, no table";

  o->playReset = kOutputVibratoOn;
  AttachNodeVibratoState(o, &node);
  ASSERT_NE(node.vibratoTable, nullptr);
  EXPECT_EQ(node.vibratoTable[15].enabled, 1);
  EXPECT_EQ(node.vibratoTable[15].range, 4096);
  EXPECT_EQ(node.vibratoTable[15].channel, 15);
  EXPECT_EQ(ClockList().size(), 0u) << "the node sends its own bends";

  // Switched off, the state stays and is set again, silent.
  node.vibratoTable[15].depth = 300;
  o->playReset = 0;
  AttachNodeVibratoState(o, &node);
  EXPECT_EQ(node.vibratoTable[15].enabled, 0);
  EXPECT_EQ(node.vibratoTable[15].depth, 300);
  FreeNodeVibratoTable(&node);
  EXPECT_EQ(node.vibratoTable, nullptr);
}

TEST_F(OutputVibrato, ARoutedTracksOutputGivesTheStateToTheNodeOfItsSoftSynthsPort) {
  // Port 7 plays the rack of main output 0, which the node plays.
  const Handle savedPorts = gSynthPorts;
  const int32_t savedCount = gSynthPortCount;
  gSynthPorts = TbHandleNewZeroed(int32_t(sizeof(SynthPort)));
  gSynthPortCount = 1;
  // The path to the node is: slot port 7, the synth port of that number, its main output, that
  // output's audio data, and the node stored there. A break in any link would leave the node
  // without a table.
  auto* port = static_cast<SynthPort*>(TbHandleDeref(gSynthPorts));
  port->number = 7;
  // -1 stands for no aux; the main output is stored plus one, so 1 below means output 0.
  port->auxIndex = -1;
  port->mainOutputPlus1 = 1;
  OutputChannel* o = Output(0, true);
  o->slotType[0] = kDeviceTypeSoftSynth;
  o->audioData = TbHandleNewZeroed(int32_t(sizeof(AudioChannelData)));
  AudioChannelNode node{};
  SetChannelDataNode(static_cast<AudioChannelData*>(TbHandleDeref(o->audioData)), &node);
  // Replaces the MIDI kind from SetUp, under which the state would go to the clock's list instead.
  gCurrentTrack->kind = kTrackKindRoutedAudio;

  ASSERT_EQ(SetupOutputVibrato(o), noErr);
  ASSERT_NE(node.vibratoTable, nullptr);
  EXPECT_EQ(node.vibratoTable[5].enabled, 1);
  EXPECT_EQ(node.vibratoTable[5].range, 4096);
  // The table has entries for other channels too, but they stay silent.
  EXPECT_EQ(node.vibratoTable[4].enabled, 0);
  EXPECT_TRUE(ClockList().empty()) << "the node sends its own bends";
  EXPECT_EQ(gOutputVibratoStates, 0u);

  // The table hangs from a local node, so it has to be freed before the node goes out of scope.
  FreeNodeVibratoTable(&node);
  DisposeHandleAndClear(&o->audioData);
  DisposeHandleAndClear(&gSynthPorts);
  gSynthPorts = savedPorts;
  gSynthPortCount = savedCount;
}

TEST_F(OutputVibrato, AMidiOutputsStateIsMadeOnceLinkedForTheClockAndFreedWithTheTable) {
  OutputChannel* off = Output(1, false);
  ASSERT_EQ(SetupOutputVibrato(off), noErr);
  EXPECT_EQ(off->vibratoState, 0u) << "no vibrato, no state";
  EXPECT_TRUE(ClockList().empty());

  OutputChannel* o = Output(0, true);
  ASSERT_EQ(SetupOutputVibrato(o), noErr);
  // The output holds its state's place in the table counted from one, which leaves 0 to mean no
  // state.
  ASSERT_EQ(o->vibratoState, 1u);
  ASSERT_NE(gOutputVibratoStates, 0u);
  // The table holds pointers and not the states themselves, so a state keeps its address in the
  // clock's list when the table grows.
  ASSERT_EQ(TbHandleSize(gOutputVibratoStates), int32_t(sizeof(PitchBendLfo*)));
  PitchBendLfo* state = static_cast<PitchBendLfo**>(TbHandleDeref(gOutputVibratoStates))[0];
  EXPECT_EQ(ClockList(), std::vector<PitchBendLfo*>{state});
  EXPECT_EQ(state->range, 4096);
  EXPECT_EQ(state->enabled, 1);

  // A change of the settings sets the same state again, linked once.
  o->vibratoDepth = 200;
  // Stands for a depth set by the controller, which a change of settings during play must not
  // lose.
  state->depth = 55;
  ASSERT_EQ(SetupOutputVibrato(o), noErr);
  EXPECT_EQ(o->vibratoState, 1u);
  EXPECT_EQ(TbHandleSize(gOutputVibratoStates), int32_t(sizeof(PitchBendLfo*)));
  EXPECT_EQ(ClockList(), std::vector<PitchBendLfo*>{state});
  EXPECT_EQ(state->range, 8192);
  EXPECT_EQ(state->depth, 55) << "the controller's depth is kept";

  // Switched off, a MIDI output's state is left as it is.
  o->playReset = 0;
  // This differs from a node's state, which is set again and disabled when the vibrato is switched
  // off.
  ASSERT_EQ(SetupOutputVibrato(o), noErr);
  EXPECT_EQ(state->enabled, 1);

  // An entry past the table (a stale index) makes a new one.
  off->playReset = kOutputVibratoOn;
  // The table has one entry, so 9 can't be valid; the new state becomes the second entry and the
  // index is corrected to 2.
  off->vibratoState = 9;
  ASSERT_EQ(SetupOutputVibrato(off), noErr);
  EXPECT_EQ(off->vibratoState, 2u);
  EXPECT_EQ(ClockList().size(), 2u);

  // One call undoes it all: the table, the links in the clock's list and the index in both
  // outputs.
  FreeOutputVibratoStates();
  EXPECT_EQ(gOutputVibratoStates, 0u);
  EXPECT_TRUE(ClockList().empty());
  EXPECT_EQ(o->vibratoState, 0u);
  EXPECT_EQ(off->vibratoState, 0u);
}

TEST_F(OutputVibrato, EveryEngineBuildStartsTheMidiOutputsStatesAfreshFromTheTracksOutputs) {
  // A state left from an earlier run, of an output no track plays now.
  OutputChannel* earlier = Output(1, true);
  ASSERT_EQ(SetupOutputVibrato(earlier), noErr);
  ASSERT_EQ(ClockList().size(), 1u);
  OutputChannel* o = Output(0, true);
  // With this flag the track plays the outputs in its own list, here output 0 alone, so output 1
  // has no track.
  gCurrentTrack->playFlags |= kTrackMultiOutput;
  gCurrentTrack->outputCount = 1;
  gCurrentTrack->outputs[0] = 0;
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  EXPECT_EQ(earlier->vibratoState, 0u);
  // The index is 1 again and not 2: the build emptied the table before it set up the outputs in
  // use.
  ASSERT_EQ(o->vibratoState, 1u);
  ASSERT_EQ(ClockList().size(), 1u);
  EXPECT_EQ(ClockList()[0], static_cast<PitchBendLfo**>(TbHandleDeref(gOutputVibratoStates))[0]);
  EXPECT_EQ(ClockList()[0]->channel, 5);
  gCurrentTrack->playFlags &= uint8_t(~kTrackMultiOutput);
}

// A new state goes in at the head, so linking a, b, c reads back as c, b, a, and linking b again
// does not move it. The removals then cover the middle, a state that was never linked, the head
// and the last one left.
TEST_F(OutputVibrato, TakingAStateOutLeavesTheOthersLinkedInTheirOrder) {
  PitchBendLfo a{}, b{}, c{}, stranger{};
  LinkVibratoState(&a);
  LinkVibratoState(&b);
  LinkVibratoState(&c);
  LinkVibratoState(&b);  // already there
  EXPECT_EQ(ClockList(), (std::vector<PitchBendLfo*>{&c, &b, &a}));
  UnlinkVibratoState(&b);
  EXPECT_EQ(ClockList(), (std::vector<PitchBendLfo*>{&c, &a}));
  UnlinkVibratoState(&stranger);
  EXPECT_EQ(ClockList(), (std::vector<PitchBendLfo*>{&c, &a}));
  UnlinkVibratoState(&c);
  EXPECT_EQ(ClockList(), (std::vector<PitchBendLfo*>{&a}));
  UnlinkVibratoState(&a);
  EXPECT_TRUE(ClockList().empty());
}

TEST_F(OutputVibrato, TheClockSendsAMidiOutputsTriangleWithItsDriftToItsPort) {
  gRenderPosition.store(0);
  OutputChannel* o = Output(0, true);
  // Set before the setup call, since the state copies its periods from the output at that point.
  o->vibratoDuration = 8;
  o->vibratoDelta = 4;
  ASSERT_EQ(SetupOutputVibrato(o), noErr);
  PitchBendLfo* state = ClockList().at(0);
  EXPECT_TRUE(ClockList().size() == 1);
  StepLfos();
  EXPECT_TRUE(gBends.empty()) << "no depth before the controller moves";
  // The modulation wheel at 127 gives the full range, and is consumed.
  uint8_t wheel[3] = {0xB5, 1, 127};
  // False means that there is nothing to send in place of the controller message. The depth is 127
  // x 4096 / 127 = 4096, the whole range.
  EXPECT_FALSE(LfoControllerChange(state, wheel, 127));
  EXPECT_EQ(state->depth, 4096);
  // A bend goes out when the value differs from the last one sent. Starting from the centre
  // matches the start value handed to the reference below; the two must agree or the first bends
  // would differ.
  state->lastSent = kBendCentre;
  // A first period of 8 steps, a second grown by the drift to 12, and 5 steps into the third, so
  // the drift is seen taking effect twice.
  constexpr int32_t kSteps = 8 + 12 + 5;
  for (int32_t k = 0; k < kSteps; ++k) StepLfos();
  std::vector<int32_t> values;
  for (const SentBend& b : gBends) {
    EXPECT_EQ(b.port, 7);
    // Pitch bend on channel 5, the channel of the output's first slot.
    EXPECT_EQ(b.status, 0xE5);
    values.push_back(b.value);
  }
  std::vector<int32_t> expected;
  for (const ExpectedBend& b : ExpectedVibratoBends(kSteps, 8.0, 4, 4096, [](int32_t) { return kBendCentre; },
                                                    kBendCentre))
    expected.push_back(b.value);
  EXPECT_EQ(values, expected);

  // Nothing while a render runs.
  gBends.clear();
  // The state stays linked with its full depth, so the render position is what silences it.
  gRenderPosition.store(1);
  for (int32_t k = 0; k < 4; ++k) StepLfos();
  EXPECT_TRUE(gBends.empty());
  gRenderPosition.store(0);
}

}  // namespace
