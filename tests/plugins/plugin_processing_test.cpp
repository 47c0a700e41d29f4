// A rack's block: audio through the instances (bypass, instruments mixing
// what they carry, short effect records, plug-ins without the replacing
// flag), the MIDI filters, and the CLAP side (event conversions in both
// dialects, the merge, the transport, the processing states, the event
// queue's memory).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/thread_roles.h"
#include "midi/input/input_queues.h"
#include "model/generators_hooks.h"
#include "model/windows_hooks.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_service.h"
#include "model/conductor_edits.h"
#include "model/conductor_state.h"
#include "model/audio_hooks.h"
#include "plugins/clap_event_list.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_processing.h"
#include "plugins/vst2_host.h"
#include "tests/model/tempo_fixture.h"
#include "tests/plugins/fake_effect.h"

namespace {

// Every block here is 64 frames long, so a valid event time runs from 0 to 63. MakeClapInstance
// also passes it as the block size an instance is constructed with.
constexpr int32_t kFrames = 64;

// One instance of a rack under test.
struct Stage {
  // No inputs marks an instrument. The expected values take an instrument's gain as the constant
  // level it writes, and an effect's gain as the factor on its input.
  int32_t inputs, outputs;
  float gain;
  bool bypassed;
};

// The rack's input (two channels of distinct values, or one) and its
// output set, sized as the engine sizes it from ReadChainChannels.
class RackBlock {
 public:
  // Appends the stages in order: link points at the place where the next instance belongs, first
  // head_ and then the next field of the instance just made, so no stage needs a special case. The
  // channel counts can be read only once the whole chain is linked.
  RackBlock(const std::vector<Stage>& stages, int32_t inputChannels) : inputChannels_(inputChannels) {
    PluginInstance** link = &head_;
    for (const Stage& stage : stages) {
      fakes_.push_back(std::make_unique<FakeEffect>(stage.inputs, stage.outputs));
      fakes_.back()->gain = stage.gain;
      *link = MakeInstance(*fakes_.back());
      (*link)->bypassed = stage.bypassed ? 1 : 0;
      link = &(*link)->next;
    }
    const ChainChannels channels = ReadChainChannels(head_);
    // There are at least two input buffers even for a rack that reads one or none, so a test with
    // a mono input still has a second, different channel that would show up if it were used by
    // mistake.
    for (int32_t c = 0; c < std::max(channels.inputs, 2); ++c) {
      input_.emplace_back(kFrames);
      // Channel 0 runs from 0.01 to 0.64 and channel 1 is twice that at every frame, so swapped
      // channels or shifted frames change the result.
      for (int32_t f = 0; f < kFrames; ++f) input_.back()[size_t(f)] = float(c + 1) * 0.01f * float(f + 1);
    }
    // NaN compares unequal to everything, itself included, so a frame the chain leaves unwritten
    // fails the comparison instead of passing as silence.
    for (int32_t c = 0; c < channels.outputs; ++c) output_.emplace_back(kFrames, std::nanf(""));
    for (auto& buffer : input_) inputPointers_.push_back(buffer.data());
    for (auto& buffer : output_) outputPointers_.push_back(buffer.data());
  }
  // Takes the first instance off until none is left, each removal giving the new head. This body
  // runs before the members are destroyed, so the fakes are still alive while their instances are
  // released.
  ~RackBlock() {
    while (head_ != nullptr) head_ = RemoveNthPluginFromChain(head_, 0, nullptr, false);
  }
  uint8_t Run() {
    // Neither 0 nor 1, so a chain that doesn't write the flag can't match an expected value.
    uint8_t produced = 9;
    ProcessPluginChain(head_, inputPointers_.data(), outputPointers_.data(), kFrames, inputChannels_, nullptr,
                       &produced);
    return produced;
  }
  float In(int32_t channel, int32_t frame) const { return input_[size_t(channel)][size_t(frame)]; }
  float Out(int32_t channel, int32_t frame) const { return output_[size_t(channel)][size_t(frame)]; }
  PluginInstance* head() const { return head_; }
  FakeEffect& fake(size_t i) { return *fakes_[i]; }

 private:
  int32_t inputChannels_;
  // Held by pointer so that each fake keeps its address while the vector grows: the instances are
  // made from these objects, and fake() hands out references to them.
  std::vector<std::unique_ptr<FakeEffect>> fakes_;
  PluginInstance* head_ = nullptr;
  std::vector<std::vector<float>> input_, output_;
  std::vector<float*> inputPointers_, outputPointers_;
};

// Each case runs one block through a fresh rack and compares both output channels with a formula
// on the input. The cases differ in which stages are bypassed and how many channels they have,
// which decides whether audio passes, is replaced, is mixed or is doubled to both sides.
TEST(PluginChainProcessing, BypassInstrumentsAndCarriedAudio) {
  struct Case {
    const char* name;
    std::vector<Stage> stages;
    int32_t inputChannels;
    uint8_t produced;
    // The expected output of channel c at frame f from the input x(c, f).
    std::function<float(const RackBlock&, int32_t c, int32_t f)> expected;
  };
  const Case cases[] = {
      {"a bypassed instrument then an effect give silence",
       {{0, 2, 0.5f, true}, {2, 2, 2.0f, false}}, 2, 1, [](const RackBlock&, int32_t, int32_t) { return 0.0f; }},
      {"a bypassed effect passes its input", {{2, 2, 3.0f, true}}, 2, 1,
       [](const RackBlock& b, int32_t c, int32_t f) { return b.In(c, f); }},
      {"an instrument after an effect mixes what it carries", {{2, 2, 0.5f, false}, {0, 2, 0.25f, false}}, 2, 1,
       [](const RackBlock& b, int32_t c, int32_t f) { return 0.25f + b.In(c, f) * 0.5f; }},
      {"two effects in turn", {{2, 2, 2.0f, false}, {2, 2, 3.0f, false}}, 2, 1,
       [](const RackBlock& b, int32_t c, int32_t f) { return b.In(c, f) * 2.0f * 3.0f; }},
      {"three effects in turn", {{2, 2, 2.0f, false}, {2, 2, 3.0f, false}, {2, 2, 0.5f, false}}, 2, 1,
       [](const RackBlock& b, int32_t c, int32_t f) { return b.In(c, f) * 3.0f; }},
      {"a bypassed effect keeps both channels for the next", {{2, 2, 5.0f, true}, {2, 2, 2.0f, false}}, 2, 1,
       [](const RackBlock& b, int32_t c, int32_t f) { return b.In(c, f) * 2.0f; }},
      {"a mono input feeds both inputs", {{2, 2, 1.0f, false}}, 1, 1,
       [](const RackBlock& b, int32_t, int32_t f) { return b.In(0, f); }},
      {"a mono effect plays on both sides", {{1, 1, 2.0f, false}}, 1, 1,
       [](const RackBlock& b, int32_t, int32_t f) { return b.In(0, f) * 2.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RackBlock block(c.stages, c.inputChannels);
    EXPECT_EQ(block.Run(), c.produced);
    // The comparison is exact. That works because gains of 2 and 0.5 scale a float without
    // rounding, so x * 2 * 3 * 0.5 rounds just as x * 3 does. Channel 1 is read in the mono
    // effect's case too, so ReadChainChannels has to report two outputs for an effect that has
    // one.
    for (int32_t channel = 0; channel < 2; ++channel)
      for (int32_t f = 0; f < kFrames; ++f) ASSERT_EQ(block.Out(channel, f), c.expected(block, channel, f)) << f;
  }
}

// With nothing after the bypassed instrument the rack reports 0, whereas the same instrument
// followed by an active effect reports 1 and gives silence. The slot naming the current instance
// has to be empty again once the block is over.
TEST(PluginChainProcessing, ABypassedInstrumentAloneProducesNothing) {
  RackBlock block({{0, 2, 1.0f, true}}, 0);
  EXPECT_EQ(block.Run(), 0);
  EXPECT_EQ(block.fake(0).processCalls, 0);
  EXPECT_EQ(gPluginTlsIndex, nullptr);
}

TEST(PluginChainProcessing, EachInstanceIsNamedInTheSlotWhileItProcesses) {
  RackBlock block({{2, 2, 1.0f, false}, {2, 2, 1.0f, false}}, 2);
  std::vector<PluginInstance*> seen;
  for (size_t i = 0; i < 2; ++i) {
    // The hook runs inside Run(), while the slot is still set; reading it afterwards would tell
    // nothing. It also copies input to output so that the second effect gets defined audio.
    block.fake(i).onProcess = [&seen](float** in, float** out, int32_t frames) {
      seen.push_back(gPluginTlsIndex);
      for (int32_t c = 0; c < 2; ++c) std::copy(in[c], in[c] + frames, out[c]);
    };
  }
  block.Run();
  EXPECT_EQ(seen, (std::vector<PluginInstance*>{block.head(), block.head()->next}));
  // Positions count from zero, so the second instance is at 1.
  EXPECT_EQ(block.head()->next->chainPosition, 1);
}

TEST(PluginChainProcessing, AnEffectRecordOfOnly128BytesIsNeverReadPastItsEnd) {
  // Allocated at its exact size, so that the address sanitizer sees any
  // read of the fields after processReplacing.
  FakeEffect fake(2, 2, effFlagsCanReplacing, FakeEffect::kShortRecord);
  fake.gain = 0.5f;
  PluginInstance* instance = MakeInstance(fake);
  std::vector<float> in(kFrames, 1.0f), out0(kFrames), out1(kFrames), out2(kFrames), out3(kFrames);
  float* inputs[] = {in.data(), in.data()};
  // This instance is not built through RackBlock, so nothing sizes its outputs from
  // ReadChainChannels; four buffers are handed over for an effect with two outputs.
  float* outputs[] = {out0.data(), out1.data(), out2.data(), out3.data()};
  uint8_t produced = 0;
  // Setting the rate and block size, processing and releasing all work on the short record, so
  // each of these paths is covered by the sanitizer's check.
  SetChainSampleRateAndBlockSize(instance, 44100.0f, 512);
  ProcessPluginChain(instance, inputs, outputs, kFrames, 2, nullptr, &produced);
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(out1[kFrames - 1], 0.5f);
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
}

// The outputs start at 7, an input of 1 with gain 2 should give 2, and an accumulating routine run
// on outputs that were not cleared would give 9.
TEST(PluginChainProcessing, WithoutTheReplacingFlagTheOutputsAreZeroedFirst) {
  struct Case {
    bool hasProcess;  // the old accumulating form
    float want;       // output for an input of 1 and gain 2
  };
  for (const Case& c : {Case{true, 2.0f}, Case{false, 2.0f}}) {
    FakeEffect fake(2, 2, 0);
    // The replacing routine is there, only the flag is missing.
    fake.effect->processReplacing = FakeEffect::ProcessReplacing;
    fake.gain = 2.0f;
    // Only the first case installs an accumulating routine. The second must reach the same 2
    // without one.
    if (c.hasProcess) {
      // The lambda captures nothing, so it converts to the plain function pointer the record
      // holds, and it finds its gain through the effect's object pointer.
      fake.effect->process = [](AEffect* e, float** in, float** out, int32_t frames) {
        for (int32_t ch = 0; ch < 2; ++ch)
          for (int32_t f = 0; f < frames; ++f) out[ch][f] += in[ch][f] * static_cast<FakeEffect*>(e->object)->gain;
      };
    }
    PluginInstance* instance = MakeInstance(fake);
    std::vector<float> in(kFrames, 1.0f), out0(kFrames, 7.0f), out1(kFrames, 7.0f);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out0.data(), out1.data()};
    ProcessPluginInstance(instance, inputs, outputs, kFrames, 2);
    EXPECT_EQ(out0[3], c.want);
    EXPECT_EQ(out1[kFrames - 1], c.want);
    ReleasePluginInstance(instance);
  }
}

// The events of one block.
struct BlockEvents {
  // Events are delivered in the order of these calls, whatever their deltas, so a test has to add
  // them in time order if it needs that.
  void Midi(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    auto event = std::make_unique<PluginMidiEvent>();
    *event = {};
    event->type = kPluginMidiEventType;
    // In VST2 an event's byteSize leaves out its first two fields, type and byteSize, which take 8
    // bytes.
    event->byteSize = int32_t(sizeof(PluginMidiEvent)) - 8;
    event->deltaFrames = delta;
    event->midiData[0] = char(status);
    event->midiData[1] = char(data1);
    event->midiData[2] = char(data2);
    pointers.push_back(reinterpret_cast<PluginEvent*>(event.get()));
    midi.push_back(std::move(event));
  }
  void Sysex(int32_t delta, std::vector<char> dump) {
    // The dump is stored before its address is taken. When dumps grows later, its inner vectors
    // are moved and keep their heap memory, so the sysexDump pointers of earlier events remain
    // valid.
    dumps.push_back(std::move(dump));
    auto event = std::make_unique<PluginSysexEvent>();
    *event = {};
    event->type = kPluginSysexEventType;
    event->byteSize = int32_t(sizeof(PluginSysexEvent)) - 8;
    event->deltaFrames = delta;
    event->dumpBytes = int32_t(dumps.back().size());
    event->sysexDump = dumps.back().data();
    pointers.push_back(reinterpret_cast<PluginEvent*>(event.get()));
    sysex.push_back(std::move(event));
  }
  // Call it after the last event has been added: the list is a snapshot, and another call rebuilds
  // the storage and ends the earlier list. The events and dumps are only pointed to, so this
  // object must outlive every use of the list.
  PluginEventList* List() {
    // The list is a header followed by a run of event pointers, longer than its declared type, so
    // it is laid out in raw bytes with room for one pointer per event.
    storage.assign(sizeof(PluginEventList) + pointers.size() * sizeof(PluginEvent*), 0);
    auto* list = reinterpret_cast<PluginEventList*>(storage.data());
    list->numEvents = int32_t(pointers.size());
    std::copy(pointers.begin(), pointers.end(), list->events);
    return list;
  }
  std::vector<std::unique_ptr<PluginMidiEvent>> midi;
  std::vector<std::unique_ptr<PluginSysexEvent>> sysex;
  std::vector<std::vector<char>> dumps;
  // The delivery order across both kinds of event; midi and sysex only own what these point to.
  std::vector<PluginEvent*> pointers;
  std::vector<uint8_t> storage;
};

// The statuses (first byte, or 0xF0 for SysEx) an effect received.
std::vector<int32_t> Received(const FakeEffect& fake) {
  std::vector<int32_t> statuses;
  for (const auto& bytes : fake.events) {
    const auto* event = reinterpret_cast<const PluginEvent*>(bytes.data());
    // midiData holds plain chars. Where char is signed, 0x90 would read back as -112, so the byte
    // is made unsigned before it is widened.
    statuses.push_back(event->type == kPluginSysexEventType
                           ? 0xF0
                           : uint8_t(reinterpret_cast<const PluginMidiEvent*>(event)->midiData[0]));
  }
  return statuses;
}

// Puts an input queue of its own in place of the program's MIDI input list, so that whatever the
// delivery of MIDI queues for the host can be read back with Queued().
class ChainMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, 16), noErr);
    queue_.next = nullptr;
    savedList_ = gMidiInputList;
    // The old list is saved before this, for TearDown to put back. The queue's next is null, so it
    // is the only one in the list during a test.
    gMidiInputList = &queue_;
  }
  void TearDown() override { gMidiInputList = savedList_; }
  // Pops until the ring is empty, so a second call returns only what was queued since the first.
  std::vector<InputEvent> Queued() {
    std::vector<InputEvent> queued;
    InputEvent event;
    while (InputRingPop(&queue_.ring, &event)) queued.push_back(event);
    return queued;
  }
  MidiInputQueue queue_{};
  InputRingSlot slots_[16] = {};
  MidiInputQueue* savedList_ = nullptr;
};

// All cases deliver the same seven events and differ in the masks. Bit 9 of the kinds stands for
// statuses 0x90 to 0x9F, the status's upper four bits being 9, and bit 0 of the channels for a
// lower four bits of 0. Kinds of -1 pass everything: the first case still receives 0x91 although
// its channel mask holds only bit 0.
TEST_F(ChainMidi, FiltersPassWhatTheirMasksLetThrough) {
  struct Case {
    const char* name;
    int16_t kinds, channels;
    int32_t clearedController;  // -1 none
    bool bypassed, scratch;
    std::vector<int32_t> received;
  };
  const Case cases[] = {
      {"all kinds, even through the scratch list", -1, 0x0001, -1, false, true,
       {0x90, 0x91, 0xB0, 0xB0, 0xB0, 0xC0, 0xF0}},
      {"notes only", 1 << 9, -1, -1, false, true, {0x90, 0x91}},
      {"channel 1 only, SysEx passes", int16_t(0x7FFF), 0x0001, -1, false, true, {0x90, 0xB0, 0xB0, 0xB0, 0xC0, 0xF0}},
      {"volume masked", int16_t(0x7FFF), -1, 7, false, true, {0x90, 0x91, 0xB0, 0xB0, 0xC0, 0xF0}},
      {"no scratch list: everything", 1 << 9, 0x0001, -1, false, false, {0x90, 0x91, 0xB0, 0xB0, 0xB0, 0xC0, 0xF0}},
      {"bypassed: nothing", -1, -1, -1, true, true, {}},
      {"no kinds: nothing", 0, -1, -1, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEffect fake(2, 2);
    PluginInstance* instance = MakeInstance(fake);
    instance->wantsMidi = 1;
    instance->midiKindFilter = c.kinds;
    instance->midiChannelMask = c.channels;
    instance->bypassed = c.bypassed ? 1 : 0;
    // One bit per controller, eight to a byte: controller 7 is bit 7 of byte 0. The cases that
    // clear nothing receive all three controllers, so the bits start out set.
    if (c.clearedController >= 0) instance->controllerMask[c.clearedController / 8] &= ~(1 << (c.clearedController % 8));
    BlockEvents block;
    block.Midi(0, 0x90, 60, 100);
    block.Midi(1, 0x91, 62, 100);
    block.Midi(2, 0xB0, 7, 90);
    block.Midi(3, 0xB0, 0, 2);   // bank MSB
    block.Midi(3, 0xB0, 32, 5);  // bank LSB
    block.Midi(4, 0xC0, 9, 0);
    block.Sysex(5, {char(0xF0), 0x7E, char(0xF7)});
    auto scratch = std::make_unique<ChainScratchEvents>();
    // Filtering needs the scratch list. Without one the whole list is delivered, which is why the
    // "no scratch list" case receives all seven events although its masks would leave only 0x90.
    DeliverChainMidi(block.List(), instance, c.scratch ? scratch.get() : nullptr, false);
    EXPECT_EQ(Received(fake), c.received);
    ReleasePluginInstance(instance);
  }
}

// The bank controllers go on to the plug-in and are also remembered in bankSelect; the program
// change is taken out of the events and queued for the host with that bank. The bank arrives on
// channel 0 and the program change on channel 3, so the remembered bank is not kept per channel.
TEST_F(ChainMidi, AProgramChangeBecomesTheHostsSelectionAndNeverReachesThePlugin) {
  FakeEffect fake(0, 2, effFlagsCanReplacing | effFlagsIsSynth);
  PluginInstance* instance = MakeInstance(fake);
  instance->wantsMidi = 1;
  instance->midiKindFilter = int16_t(0x7FFF);
  instance->midiOptions = kMidiOptionProgramToHost;
  BlockEvents block;
  block.Midi(0, 0xB0, 0, 2);
  block.Midi(0, 0xB0, 32, 5);
  block.Midi(1, 0xC3, 9, 0);
  block.Midi(2, 0x90, 60, 1);
  auto scratch = std::make_unique<ChainScratchEvents>();
  DeliverChainMidi(block.List(), instance, scratch.get(), false);
  EXPECT_EQ(Received(fake), (std::vector<int32_t>{0xB0, 0xB0, 0x90}));
  // The MSB 2 and LSB 5 are stored as 2 * 16384 + 5 * 128 = 33408, leaving the low seven bits
  // clear.
  EXPECT_EQ(instance->bankSelect, 2 << 14 | 5 << 7);
  const std::vector<InputEvent> queued = Queued();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].source, 0xFFFDu);
  EXPECT_EQ(queued[0].status, 0xC3);
  EXPECT_EQ(queued[0].data1, 9);
  // The queued event carries the bank as two seven-bit halves, low half first: 5 and 2 give 5 + 2
  // * 128 = 261, which is 33408 shifted right by 7.
  EXPECT_EQ(queued[0].reserved[0] | queued[0].reserved[1] << 7, instance->bankSelect >> 7);
  ReleasePluginInstance(instance);
}

// A CLAP plug-in written in the test: it records the events and transport
// of every process call and writes 1 into its outputs.
struct FakeClap {
  // The callbacks are C function pointers and find their object through plugin_data, so a FakeClap
  // must stay where it was constructed: a copy's plugin would still point at the first one. The
  // entries not set here remain null.
  FakeClap() {
    plugin.plugin_data = this;
    plugin.activate = [](const clap_plugin* p, double rate, uint32_t least, uint32_t most) {
      auto* self = Self(p);
      self->activations.push_back({rate, least, most});
      return true;
    };
    plugin.start_processing = [](const clap_plugin* p) {
      // Counted before the answer is given, so starts includes the attempts that fail.
      ++Self(p)->starts;
      return Self(p)->startSucceeds;
    };
    plugin.stop_processing = [](const clap_plugin* p) { ++Self(p)->stops; };
    plugin.process = [](const clap_plugin* p, const clap_process* process) -> int32_t {
      auto* self = Self(p);
      ++self->processCalls;
      // The transport belongs to the host and is copied here so that it can be examined after the
      // call. It is read without a null check, so the host has to supply one for every block.
      self->transport = *process->transport;
      // Cleared on each call, so received describes the last block only.
      self->received.clear();
      for (uint32_t i = 0; i < process->in_events->size(process->in_events); ++i) {
        const clap_event_header* event = process->in_events->get(process->in_events, i);
        self->received.push_back({event->type, event->time});
      }
      for (uint32_t o = 0; o < process->audio_outputs_count; ++o)
        for (uint32_t c = 0; c < process->audio_outputs[o].channel_count; ++c)
          std::fill(process->audio_outputs[o].data32[c], process->audio_outputs[o].data32[c] + process->frames_count,
                    1.0f);
      // Sent in the order of toSend, which need not be the order of their times. The answer of
      // try_push is not looked at, so an event the host refuses is dropped.
      for (const std::vector<uint8_t>& event : self->toSend)
        process->out_events->try_push(process->out_events, reinterpret_cast<const clap_event_header*>(event.data()));
      return CLAP_PROCESS_CONTINUE;
    };
  }
  static FakeClap* Self(const clap_plugin* p) { return static_cast<FakeClap*>(p->plugin_data); }
  struct Activation {
    double rate;
    uint32_t least, most;
  };
  clap_plugin plugin{};
  std::vector<Activation> activations;
  std::vector<std::pair<uint16_t, uint32_t>> received;  // type, time
  clap_event_transport transport{};
  bool startSucceeds = true;
  int32_t starts = 0, stops = 0, processCalls = 0;
  // Events the plug-in sends during each block, as their bytes.
  std::vector<std::vector<uint8_t>> toSend;
};

// A stereo CLAP instance of the fake, with one input and one output port.
PluginInstance* MakeClapInstance(FakeClap& fake, int32_t state) {
  // Fills in by hand the fields that processing reads, without loading a library. The construction
  // must already have supplied records, which is used below without being allocated here.
  PluginInstance* instance = ConstructPluginInstance(new PluginInstance, 48000.0f, nullptr, -1, kFrames);
  instance->useCount = 1;
  instance->clapPlugin = &fake.plugin;
  instance->format = &kClapFormat;
  instance->clapState = state;
  instance->inputs = instance->outputs = 2;
  instance->pinCount = 1;
  instance->stereoPins = 1;
  // The port has two channels but null sample pointers. The fake writes through data32, so
  // processing must set the pointers for the block before it calls the plug-in.
  instance->clapInputs = new clap_audio_buffer[1]{{nullptr, nullptr, 2, 0, 0}};
  instance->clapOutputs = new clap_audio_buffer[1]{{nullptr, nullptr, 2, 0, 0}};
  instance->records->process.audio_inputs_count = 1;
  instance->records->process.audio_outputs_count = 1;
  return instance;
}

// A CLAP instance's release must not destroy the fake (it has no destroy).
void ReleaseClap(PluginInstance* instance) {
  // The state has to be 0 before the release looks at the instance. Tests call this while their
  // FakeClap is still in scope, because the instance holds a pointer to its plugin.
  instance->clapState = 0;
  ReleasePluginInstance(instance);
}

TEST(ClapEvents, DialectZeroPassesMidiWithDataBytesOfSevenBits) {
  FakeClap fake;
  PluginInstance* instance = MakeClapInstance(fake, 3);
  BlockEvents block;
  // The data bytes have their top bit set on purpose: 0xBC becomes 0x3C and 0xFF becomes 0x7F,
  // while the status keeps its top bit.
  block.Midi(5, 0x93, 0xBC, 0xFF);
  block.Sysex(6, {char(0xF0), 0x01, char(0xF7)});
  ConvertEventsForClap(instance, block.List());
  ASSERT_EQ(instance->records->noteEvents.size(), 2u);
  const auto* midi = reinterpret_cast<const clap_event_midi*>(instance->records->noteEvents.get(0));
  EXPECT_EQ(midi->header.size, sizeof(clap_event_midi));
  EXPECT_EQ(midi->header.type, CLAP_EVENT_MIDI);
  EXPECT_EQ(midi->header.time, 5u);
  EXPECT_EQ(std::vector<int>({midi->data[0], midi->data[1], midi->data[2]}), std::vector<int>({0x93, 0x3C, 0x7F}));
  const auto* sysex = reinterpret_cast<const clap_event_midi_sysex*>(instance->records->noteEvents.get(1));
  EXPECT_EQ(sysex->header.type, CLAP_EVENT_MIDI_SYSEX);
  EXPECT_EQ(sysex->size, 3u);
  // The dump is not copied: the CLAP event points at the block's own bytes, so these must stay
  // alive until the plug-in has processed the event. The size of 3 includes the 0xF0 and 0xF7
  // around the dump.
  EXPECT_EQ(sysex->buffer, reinterpret_cast<const uint8_t*>(block.dumps[0].data()));
  ReleaseClap(instance);
}

// Each case converts one message sent at frame 7. Notes become note events, with a note-on of
// velocity 0 turned into a note-off; pitch bend, channel pressure and five controllers become
// expressions; the sustain controller 64 and program changes are dropped.
TEST(ClapEvents, DialectOneTurnsMidiIntoNotesAndExpressions) {
  struct Case {
    uint8_t status, data1, data2;
    uint16_t type;       // 0xFFFF: dropped
    int32_t expression;  // for a note expression
    double value;        // velocity or expression value
  };
  // A bend runs 8192 steps to either side of its centre. The bend in the cases is 0x60 << 7 =
  // 12288, which is 4096 above the centre, and 4096 / (8192 / 12) gives 6 semitones.
  const double divisor = 8192.0 / 12.0;  // a bend range of 12 semitones
  const Case cases[] = {
      {0x90, 60, 100, CLAP_EVENT_NOTE_ON, -1, 100 / 127.0},
      {0x90, 60, 0, CLAP_EVENT_NOTE_OFF, -1, 0.0},
      {0x80, 60, 64, CLAP_EVENT_NOTE_OFF, -1, 64 / 127.0},
      {0xE2, 0x00, 0x60, CLAP_EVENT_NOTE_EXPRESSION, CLAP_NOTE_EXPRESSION_TUNING, ((0x60 << 7) - 8192) / divisor},
      {0xB2, 1, 64, CLAP_EVENT_NOTE_EXPRESSION, 3, 64 / 127.0},
      {0xB2, 7, 100, CLAP_EVENT_NOTE_EXPRESSION, 0, 100 / 127.0},
      {0xB2, 10, 0, CLAP_EVENT_NOTE_EXPRESSION, 1, 0.0},
      {0xB2, 11, 127, CLAP_EVENT_NOTE_EXPRESSION, 4, 1.0},
      {0xB2, 74, 30, CLAP_EVENT_NOTE_EXPRESSION, 5, 30 / 127.0},
      {0xD2, 90, 0, CLAP_EVENT_NOTE_EXPRESSION, 6, 90 / 127.0},
      {0xB2, 64, 127, 0xFFFF, -1, 0.0},
      {0xC2, 5, 0, 0xFFFF, -1, 0.0},
  };
  for (const Case& c : cases) {
    FakeClap fake;
    PluginInstance* instance = MakeClapInstance(fake, 3);
    instance->midiDialect = 1;
    instance->bendDivisor = divisor;
    BlockEvents block;
    block.Midi(7, c.status, c.data1, c.data2);
    ConvertEventsForClap(instance, block.List());
    // A dropped message leaves the list empty, so there is no event 0 to look at below.
    if (c.type == 0xFFFF) {
      EXPECT_EQ(instance->records->noteEvents.size(), 0u) << int(c.status);
      ReleaseClap(instance);
      continue;
    }
    ASSERT_EQ(instance->records->noteEvents.size(), 1u) << int(c.status);
    const clap_event_header* header = instance->records->noteEvents.get(0);
    EXPECT_EQ(header->type, c.type);
    EXPECT_EQ(header->time, 7u);
    // Holds for both kinds: CLAP's note and note expression structures are 40 bytes each, the
    // double at the end starting at byte 32.
    EXPECT_EQ(header->size, 40u);
    if (c.type == CLAP_EVENT_NOTE_EXPRESSION) {
      const auto* expression = reinterpret_cast<const clap_event_note_expression*>(header);
      EXPECT_EQ(expression->expression_id, c.expression);
      // The channel comes from the status's lower four bits, 2 in all the expression cases. In
      // CLAP a key, port or note id of -1 matches any, so the expression applies to every note on
      // that channel.
      EXPECT_EQ(expression->channel, 2);
      EXPECT_EQ(expression->key, -1);
      EXPECT_EQ(expression->port_index, -1);
      EXPECT_EQ(expression->note_id, -1);
      EXPECT_DOUBLE_EQ(expression->value, c.value);
    } else {
      const auto* note = reinterpret_cast<const clap_event_note*>(header);
      EXPECT_EQ(note->key, 60);
      EXPECT_EQ(note->note_id, -1);
      EXPECT_DOUBLE_EQ(note->velocity, c.value);
    }
    ReleaseClap(instance);
  }
}

clap_event_param_value ParameterAt(uint32_t time) {
  clap_event_param_value value{};
  value.header = {sizeof(value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  value.note_id = -1;
  return value;
}

// The notes and the parameter changes wait in two separate lists, each in time order, and are
// merged when the block is processed. Times 3 and 9 occur in both lists and show which goes first.
TEST(ClapEvents, AParameterEventComesBeforeANoteAtTheSameTime) {
  FakeClap fake;
  PluginInstance* instance = MakeClapInstance(fake, 3);
  BlockEvents block;
  block.Midi(3, 0x90, 60, 100);
  block.Midi(9, 0x80, 60, 0);
  ConvertEventsForClap(instance, block.List());
  for (uint32_t time : {0u, 3u, 9u}) {
    const clap_event_param_value value = ParameterAt(time);
    instance->records->parameterEvents.push(&value.header);
  }
  std::vector<float> a(kFrames), b(kFrames);
  float* buffers[] = {a.data(), b.data()};
  // The same buffers serve as input and output, so this block is processed in place.
  ProcessPluginInstance(instance, buffers, buffers, kFrames, 2);
  using E = std::pair<uint16_t, uint32_t>;
  EXPECT_EQ(fake.received, (std::vector<E>{{CLAP_EVENT_PARAM_VALUE, 0},
                                           {CLAP_EVENT_PARAM_VALUE, 3},
                                           {CLAP_EVENT_MIDI, 3},
                                           {CLAP_EVENT_PARAM_VALUE, 9},
                                           {CLAP_EVENT_MIDI, 9}}));
  // The lists are emptied after the call, keeping their memory.
  EXPECT_EQ(instance->records->noteEvents.size(), 0u);
  EXPECT_EQ(instance->records->parameterEvents.size(), 0u);
  // One block moves the steady time on by its 64 frames.
  EXPECT_EQ(instance->records->process.steady_time, kFrames);
  ReleaseClap(instance);
}

// Bars are counted by dividing the bar's start by the bar's length in quarters. A 6/8 bar lasts 6
// * 4 / 8 = 3 quarters, so a start at quarter 6 gives bar 2. The last case has its position at
// 3.9, just before the next bar, and must still give 0.
TEST(ClapEvents, TheTransportCountsBeatsInFixedPointAndBarsFromZero) {
  struct Case {
    double ppq, barStart;
    int32_t numerator, denominator;
    int32_t bar;
  };
  // Bars of the song's meter: the third 4/4 bar starts at quarter 8, the
  // third 3/4 bar at quarter 6, the third 6/8 bar at quarter 6.
  const Case cases[] = {
      {9.5, 8.0, 4, 4, 2}, {6.25, 6.0, 3, 4, 2}, {7.0, 6.0, 6, 8, 2}, {0.0, 0.0, 4, 4, 0}, {3.9, 0.0, 4, 4, 0}};
  for (const Case& c : cases) {
    FakeClap fake;
    PluginInstance* instance = MakeClapInstance(fake, 3);
    // Set beforehand to show what the fill keeps: the pre-roll flag must survive, while the
    // playing flag must go, because the time info does not report playing.
    instance->records->transport.flags = CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL | CLAP_TRANSPORT_IS_PLAYING;
    VstTimeInfo time{};
    time.ppqPos = c.ppq;
    time.barStartPos = c.barStart;
    time.samplePos = 96000.0;
    time.sampleRate = 48000.0;
    time.tempo = 133.0;
    time.timeSigNumerator = c.numerator;
    time.timeSigDenominator = c.denominator;
    time.flags = kVstTransportRecording | kVstTransportCycleActive;
    FillClapTransport(instance, &time);
    const clap_event_transport& t = instance->records->transport;
    // CLAP counts beats and seconds in fixed point with 31 fractional bits, so one beat is
    // 2147483648.
    EXPECT_EQ(t.song_pos_beats, int64_t(std::llround(c.ppq * 2147483648.0)));
    EXPECT_EQ(t.bar_start, int64_t(std::llround(c.barStart * 2147483648.0)));
    // 96000 samples at 48000 per second are 2 seconds.
    EXPECT_EQ(t.song_pos_seconds, int64_t(2) << 31);
    EXPECT_EQ(t.bar_number, c.bar) << c.ppq;
    EXPECT_EQ(t.tempo, 133.0);
    EXPECT_EQ(t.tsig_num, c.numerator);
    EXPECT_EQ(t.tsig_denom, c.denominator);
    EXPECT_EQ(t.header.type, CLAP_EVENT_TRANSPORT);
    EXPECT_EQ(t.flags & (CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_RECORDING | CLAP_TRANSPORT_IS_LOOP_ACTIVE |
                         CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL),
              CLAP_TRANSPORT_IS_RECORDING | CLAP_TRANSPORT_IS_LOOP_ACTIVE | CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL);
    ReleaseClap(instance);
  }
}

// While a section plays, bars are counted through its meter changes: after
// two bars of 4/4 the song is in 5/4, so the bar starting at quarter 13 is
// the fourth (index 3), where the block's own meter would count 13 / 5.
class ClapTransportInASong : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    gConductorState.beatsPerBar = 5;
    gConductorState.clocksPerBeat = 384;
    gConductorState.clocksPerBar = 5 * 384;
    // Ticks count from 1 and a quarter has 384 of them, so the 5/4 meter set above begins at tick
    // 3073, right after two 4/4 bars.
    ASSERT_EQ(SetTimeSignatureAt(2 * 4 * 384 + 1), noErr);
    gPlayChainStart.store(gCurrentSection);
  }
  void TearDown() override {
    // Cleared before the base class takes its song down, so the play chain does not go on naming
    // the section.
    gPlayChainStart.store(nullptr);
    TempoSong::TearDown();
  }
};

TEST_F(ClapTransportInASong, TheBarNumberFollowsTheMeterChangesOfThePlayingSection) {
  struct Case {
    int32_t barStartTick;  // the first tick of the bar
    int32_t bar;
  };
  // The bar starts lie at quarters 0, 4, 8, 13 and 18. The first two steps are 4/4 bars and the
  // others 5/4 bars.
  for (const Case& c : {Case{1, 0}, Case{4 * 384 + 1, 1}, Case{8 * 384 + 1, 2}, Case{13 * 384 + 1, 3},
                        Case{18 * 384 + 1, 4}}) {
    FakeClap fake;
    PluginInstance* instance = MakeClapInstance(fake, 3);
    VstTimeInfo time{};
    time.barStartPos = double(c.barStartTick - 1) / 384.0;
    time.ppqPos = time.barStartPos + 0.5;
    // The meter the block itself reports, 4/4 up to tick 3072 and 5/4 after it. Only the count
    // through the section's changes gives the right index from the fourth bar on.
    time.timeSigNumerator = c.barStartTick > 8 * 384 ? 5 : 4;
    time.timeSigDenominator = 4;
    FillClapTransport(instance, &time);
    EXPECT_EQ(instance->records->transport.bar_number, c.bar) << c.barStartTick;
    ReleaseClap(instance);
  }
}

TEST(ClapEvents, OnlyStatesTwoAndThreeProcess) {
  struct Case {
    int32_t state;
    bool startSucceeds;
    int32_t processCalls;
    int32_t stateAfter;
    // The plug-in writes 1; bypassed, its input passes; a plug-in that
    // fails to start in this block leaves its zeroed outputs.
    float output;
  };
  // State 2 is activated but not yet started: the block tries to start it and moves to 3, or to 4
  // if that fails. The block of the failed start gives silence, and later blocks, already in state
  // 4, pass the input of 0.5. State 5 moves to 6 without processing.
  const Case cases[] = {
      {0, true, 0, 0, 0.5f}, {1, true, 0, 1, 0.5f},  {2, true, 1, 3, 1.0f},
      {2, false, 0, 4, 0.0f}, {3, true, 1, 3, 1.0f}, {4, true, 0, 4, 0.5f},
      {5, true, 0, 6, 0.5f},  {6, true, 0, 6, 0.5f},
  };
  for (const Case& c : cases) {
    FakeClap fake;
    fake.startSucceeds = c.startSucceeds;
    PluginInstance* instance = MakeClapInstance(fake, c.state);
    std::vector<float> in(kFrames, 0.5f), o0(kFrames), o1(kFrames), o2(kFrames), o3(kFrames);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {o0.data(), o1.data(), o2.data(), o3.data()};
    uint8_t produced = 0;
    ProcessPluginChain(instance, inputs, outputs, kFrames, 2, nullptr, &produced);
    EXPECT_EQ(fake.processCalls, c.processCalls) << c.state;
    EXPECT_EQ(instance->clapState, c.stateAfter) << c.state;
    EXPECT_EQ(produced, 1);
    EXPECT_EQ(o1[kFrames - 1], c.output) << c.state;
    ReleaseClap(instance);
  }
}

// What a CLAP plug-in sends during its block: the end of a parameter
// gesture ends the pending parameter edit (at once on the user-interface
// thread, at the next service pass from the engine thread); its MIDI is
// recorded, with a song position from the event's sample, only when it
// records MIDI and a node renders it. Other events, and MIDI of another
// event space, are let go.
struct ClapSentMidi {
  uint8_t status, data1, data2;
  // The song position in ticks, and the last argument the recording hook was given.
  int32_t position, flag;
  bool operator==(const ClapSentMidi& o) const {
    return status == o.status && data1 == o.data1 && data2 == o.data2 && position == o.position && flag == o.flag;
  }
};
// The hook functions set in the test capture nothing, so they report through these globals, which
// every case resets before it runs.
std::vector<ClapSentMidi> gClapSent;
int32_t gParameterEditFlushes = 0;

template <typename Event>
std::vector<uint8_t> EventBytes(const Event& event) {
  // Keeps events of different types in one list as raw bytes. The header lies at the start of
  // each, and its size field tells how much belongs to it.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
  return std::vector<uint8_t>(bytes, bytes + sizeof event);
}

// Space 0 is CLAP's core event space; another number makes an event that looks like MIDI but must
// be ignored.
std::vector<uint8_t> ClapMidi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t space = 0) {
  clap_event_midi midi{};
  midi.header = {uint32_t(sizeof midi), time, space, CLAP_EVENT_MIDI, 0};
  midi.data[0] = status;
  midi.data[1] = data1;
  midi.data[2] = data2;
  return EventBytes(midi);
}

TEST(ClapEvents, OutputEventsEndTheParameterEditAndRecordMidi) {
  const GeneratorHooks savedGenerators = gGenerators;
  const WindowsHooks savedWindows = gWindows;
  gGenerators.RecordPluginMidi = [](uint8_t status, uint8_t data1, uint8_t data2, int32_t position, void*,
                                    int32_t flag) { gClapSent.push_back({status, data1, data2, position, flag}); };
  gWindows.FlushParameterEditRecording = [] { ++gParameterEditFlushes; };
  constexpr double kRate = 48000, kSecondsPerTick = 1.0 / 768, kBlockTick = 3073;
  // Rounds to the nearest tick. There are 48000 / 768 = 62.5 frames to a tick, so frames 0, 20 and
  // 30 fall on tick 3073 and frame 63 on tick 3074.
  auto tickOf = [&](uint32_t frames) { return int32_t(frames / kRate / kSecondsPerTick + kBlockTick + 0.5); };
  clap_event_param_gesture gestureEnd{};
  gestureEnd.header = {uint32_t(sizeof gestureEnd), 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_END, 0};
  clap_event_param_gesture gestureBegin = gestureEnd;
  gestureBegin.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN;
  clap_event_note noteOn{};
  noteOn.header = {uint32_t(sizeof noteOn), 1, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  const std::vector<std::vector<uint8_t>> sent = {
      EventBytes(gestureBegin),       ClapMidi(0, 0x90, 60, 100), ClapMidi(20, 0xC2, 5, 77),
      ClapMidi(30, 0xD1, 40, 9),      EventBytes(noteOn),         ClapMidi(40, 0x90, 61, 1, 7),
      EventBytes(gestureEnd),         ClapMidi(63, 0x81, 60, 0)};
  // Program change and channel pressure have one data byte, so their second is recorded as 255
  // whatever the plug-in sent: the 77 and the 9 are gone. The note event, the MIDI of space 7 and
  // the start of the gesture leave no record.
  const std::vector<ClapSentMidi> recorded = {{0x90, 60, 100, tickOf(0), 0},  {0xC2, 5, 255, tickOf(20), 0},
                                              {0xD1, 40, 255, tickOf(30), 0}, {0x81, 60, 0, tickOf(63), 0}};
  struct Case {
    const char* name;
    bool recordMidi, engineThread;
    std::vector<ClapSentMidi> want;
    int32_t flushesAtOnce;
  };
  const Case cases[] = {
      {"recording on the engine thread", true, true, recorded, 0},
      {"not recording", false, true, {}, 0},
      {"no node renders it", true, false, {}, 1},
  };
  // The thread keeps the user-interface role in every case. What makes a case count as the engine
  // thread is the engine context set below.
  ThreadRoleScope role(ThreadRole::kUserInterface);
  for (const Case& c : cases) {
    gClapSent.clear();
    gParameterEditFlushes = 0;
    FakeClap fake;
    fake.toSend = sent;
    PluginInstance* instance = MakeClapInstance(fake, 3);
    if (c.recordMidi) instance->optionFlags |= kInstanceOptionRecordMidi;
    EngineBlockContext block{0, 0, 0, kRate, kBlockTick, kSecondsPerTick, 1200, 1200};
    if (c.engineThread) {
      // The address serves only as a non-null mark that a node is rendering. No AudioChannelNode
      // lies behind it, so its fields must not be read.
      gEngineContext = reinterpret_cast<AudioChannelNode*>(&block);
      gEngineBlock = &block;
    }
    std::vector<float> in(kFrames), o0(kFrames), o1(kFrames);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {o0.data(), o1.data()};
    uint8_t produced = 0;
    ProcessPluginChain(instance, inputs, outputs, kFrames, 2, nullptr, &produced);
    // Both are cleared before the service pass, which belongs to the main thread, and before block
    // goes out of scope.
    gEngineContext = nullptr;
    gEngineBlock = nullptr;
    EXPECT_EQ(fake.processCalls, 1) << c.name;
    EXPECT_EQ(gClapSent, c.want) << c.name;
    EXPECT_EQ(gParameterEditFlushes, c.flushesAtOnce) << c.name;
    ServicePluginsOnMainThread();
    // The total is 1 in every case: the pass makes up the flush the engine thread put off, and
    // does not repeat one already made at once.
    EXPECT_EQ(gParameterEditFlushes, 1) << c.name;
    EXPECT_EQ(instance->records->outputEvents.size(), 0u) << c.name;
    ReleaseClap(instance);
  }
  // The checks in the loop are all EXPECT, so a failure still gets here. An ASSERT would leave the
  // test early, with the hooks still in place for the tests that follow.
  gGenerators = savedGenerators;
  gWindows = savedWindows;
}

// Setting the rate and block size activates an instance in state 1 and moves it to 2, from which
// the next block can start it. A least of 1 lets the host later process blocks of any length up to
// 512.
TEST(ClapEvents, ActivationPromisesNoMoreThanOneFrameAtLeast) {
  FakeClap fake;
  PluginInstance* instance = MakeClapInstance(fake, 1);
  SetChainSampleRateAndBlockSize(instance, 44100.0f, 512);
  ASSERT_EQ(fake.activations.size(), 1u);
  EXPECT_EQ(fake.activations[0].rate, 44100.0);
  EXPECT_EQ(fake.activations[0].least, 1u);
  EXPECT_EQ(fake.activations[0].most, 512u);
  EXPECT_EQ(instance->clapState, 2);
  EXPECT_EQ(instance->blockSize, 512);
  ReleaseClap(instance);
}

TEST(ClapEventListMemory, BoundedPushNeverGrowsAndGrowingPushDoes) {
  ClapEventList list;
  // Room for 64 bytes of events and 2 index entries, with 56 bytes as the largest event, which is
  // the size of a parameter value event.
  ASSERT_EQ(list.Init(64, 2, 56), noErr);
  const uint8_t* heap = list.heap;
  clap_event_param_gesture gesture{};  // 20 bytes: the next event starts 24 bytes on
  gesture.header = {sizeof(gesture), 0, 0, CLAP_EVENT_PARAM_GESTURE_END, 0};
  clap_event_param_value value = ParameterAt(1);
  const clap_output_events* bounded = list.BoundedOutput();
  EXPECT_TRUE(bounded->try_push(bounded, &gesture.header));
  EXPECT_FALSE(bounded->try_push(bounded, &value.header));  // 24 + 56 > 64: no room
  EXPECT_EQ(list.size(), 1u);
  // A refused push must leave the memory where it was, since the bounded output is the one that
  // may not allocate.
  EXPECT_EQ(list.heap, heap);
  const clap_output_events* growing = list.Output();
  EXPECT_TRUE(growing->try_push(growing, &value.header));
  EXPECT_TRUE(growing->try_push(growing, &gesture.header));  // past the index's first capacity
  ASSERT_EQ(list.size(), 3u);
  // Every event starts on a multiple of 8, which its 64-bit fields need, also after the memory has
  // grown and the events have moved.
  for (uint32_t i = 0; i < list.size(); ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(list.get(i)) % 8, 0u);
  EXPECT_EQ(list.get(1)->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(list.get(3), nullptr);
  const clap_input_events* input = list.Input();
  EXPECT_EQ(input->size(input), 3u);
  EXPECT_EQ(input->get(input, 2)->type, CLAP_EVENT_PARAM_GESTURE_END);
  // Events larger than the list's largest, or smaller than a header, are refused.
  clap_event_transport transport{};
  // The transport event is larger than the 56 bytes given to Init, and the runt claims 8 bytes
  // where a header alone takes 16. Both ways of pushing refuse them, so growing is no way round
  // the limit.
  transport.header = {sizeof(transport), 0, 0, CLAP_EVENT_TRANSPORT, 0};
  clap_event_header runt = {8, 0, 0, CLAP_EVENT_MIDI, 0};
  for (const clap_event_header* refused : {&transport.header, &runt}) {
    EXPECT_FALSE(list.push(refused));
    EXPECT_FALSE(list.try_push(refused));
  }
  const uint8_t* grown = list.heap;
  const uint32_t grownBytes = list.heapBytes;
  // Clearing forgets the events but keeps the grown memory, so a later block of the same size
  // needs no allocation.
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.heap, grown);
  EXPECT_EQ(list.heapBytes, grownBytes);
  list.Destroy();
}

}  // namespace
