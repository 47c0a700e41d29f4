// The VST 2 host callback as plug-ins see it: the answers of its table, the
// strings it writes byte for byte, the pins it calls connected, the time
// information against the song's tempo map and meter, and opcodes outside
// the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/thread_roles.h"
#include "core/ui_hooks.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/locators.h"
#include "model/generators_hooks.h"
#include "model/menu_switches.h"
#include "model/windows_hooks.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_service.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/fake_effect.h"
#include "tests/support/song_support.h"

namespace {

// The engine's answers while a test runs, and the engine-thread context a
// test may pretend to be in.
struct EngineView {
  // Zero stands for no running engine: the callback then answers with deviceRate instead, so 0
  // with a device at 48000 gives 48000.
  double runningRate = 0;
  float deviceRate = 44100.0f;
  // Reaches a caller only when the effect is unknown to the host; an instance is answered with its
  // own blockSize.
  int32_t blockFrames = 0;
  bool offline = false;
};
// A global rather than a fixture member because the hooks set in SetUp are lambdas without
// captures and can read nothing else of the test.
EngineView gView;

// Gives each test one live instance around a fake effect with two inputs and two outputs, and
// calls the real host callback with that effect's record. Tests steer the answers through gView,
// through the process's globals and through the pretended engine context, then check the returned
// value, the instance's fields or the hooks reached.
class HostCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calls come from the user-interface thread unless a test says
    // otherwise.
    role_ = std::make_unique<ThreadRoleScope>(ThreadRole::kUserInterface);
    // The whole hook table is saved and put back in TearDown, so a test may replace further audio
    // hooks in its own body without restoring them.
    savedEngine_ = gAudioEngine;
    // The view outlives a test, so values written by the one before are dropped here, before the
    // instance is made.
    gView = EngineView{};
    gAudioEngine.AudioEngineSampleRate = [] { return gView.runningRate; };
    gAudioEngine.AudioDeviceSampleRate = [] { return gView.deviceRate; };
    gAudioEngine.AudioEngineBlockFrames = [] { return gView.blockFrames; };
    gAudioEngine.OfflineRenderRunning = [] { return gView.offline; };
    instance_ = MakeInstance(fake_);
    ASSERT_NE(instance_, nullptr);
  }
  // The engine context goes first, so that the instance is released outside it even when a test
  // ended without leaving it. The user-interface role goes last because the release still runs
  // under it.
  void TearDown() override {
    LeaveEngineThread();
    ReleasePluginInstance(instance_);
    gAudioEngine = savedEngine_;
    // These globals belong to the process and not to the fixture; a transport request or
    // automation mode left here would change the time information and answers the next test reads.
    gTransportRequest.store(0);
    gCycleOn = 0;
    gSettingsBlock[kSettingAutomation] = 0;
    gUnansweredOpcodes[0] = gUnansweredOpcodes[1] = 0;
    role_.reset();
  }
  // Passes the fake's own record, from which the host finds instance_. Tests that need a caller
  // the host does not know pass a null effect to HostCallbackVst2 directly.
  intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return HostCallbackVst2(fake_.effect, opcode, index, value, ptr, 0);
  }
  // As the engine does while a node's rack runs.
  void EnterEngineThread(const EngineBlockContext& block) {
    // Callers pass a temporary, while gEngineBlock keeps a pointer; the copy in the fixture stays
    // valid until LeaveEngineThread.
    block_ = block;
    // Only a non-null mark of being inside a node's run. It points at the block context and not at
    // a node, so code reached from a test must not read node fields through it.
    gEngineContext = reinterpret_cast<AudioChannelNode*>(&block_);
    gEngineBlock = &block_;
  }
  void LeaveEngineThread() {
    gEngineContext = nullptr;
    gEngineBlock = nullptr;
  }

  // Owned by the fixture and destroyed after TearDown, so the record is still there while the
  // instance that refers to it is released.
  FakeEffect fake_{2, 2};
  PluginInstance* instance_ = nullptr;
  AudioEngineHooks savedEngine_{};
  EngineBlockContext block_{};
  std::unique_ptr<ThreadRoleScope> role_;
};

// Requests whose answer is a plain number and needs no engine or song. The window requests answer
// -1 here whatever the size, since the instance has no open editor.
TEST_F(HostCallback, AnswersItsTableOfPlainRequests) {
  struct Case {
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    intptr_t want;
  };
  const Case cases[] = {
      {"automate", audioMasterAutomate, 0, 0, 1},
      {"version", audioMasterVersion, 0, 0, 2400},
      {"current id outside creation", audioMasterCurrentId, 0, 0, 0},
      {"automatable parameters", audioMasterGetNumAutomatableParameters, 0, 0, 65536},
      {"vendor version", audioMasterGetVendorVersion, 0, 0, gProgramVersionWord},
      {"begin edit", audioMasterBeginEdit, 3, 0, 1},
      {"end edit", audioMasterEndEdit, 3, 0, 1},
      {"vendor specific, other index", audioMasterVendorSpecific, 1, 0, 0},
      {"size window without an editor", audioMasterSizeWindow, 640, 480, -1},
      {"size window, absurd size", audioMasterSizeWindow, 1 << 30, -5, -1},
      {"language, not answered", audioMasterGetLanguage, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.opcode, c.index, c.value), c.want) << c.name;
}

// The rate has three sources in order of precedence: the block's rate on the engine thread, the
// running engine's rate, and the device's rate when that is 0. The last case gives all three
// different values (88200, 44100, 48000) and expects 88200.
TEST_F(HostCallback, SampleRateAndBlockSizeAreTheEnginesOwn) {
  struct Case {
    const char* name;
    double runningRate;
    float deviceRate;
    int32_t blockFrames;
    double engineThreadRate;  // 0: not on the engine thread
    intptr_t wantRate, wantBlock;
  };
  const Case cases[] = {
      {"no engine: the device's rate", 0, 48000.0f, 0, 0, 48000, 0},
      {"running engine", 96000, 48000.0f, 512, 0, 96000, 512},
      {"engine thread: the block's rate", 44100, 48000.0f, 64, 88200, 88200, 64},
  };
  for (const Case& c : cases) {
    gView.runningRate = c.runningRate;
    gView.deviceRate = c.deviceRate;
    gView.blockFrames = c.blockFrames;
    // The context's fields in order are sample position, latency offset, a zero, sample rate, tick
    // at the block's start, seconds per tick, and two tempos in tenths of a BPM (1200 is 120 BPM).
    if (c.engineThreadRate > 0) EnterEngineThread(EngineBlockContext{0, 0, 0, c.engineThreadRate, 1, 0.001, 1200, 1200});
    EXPECT_EQ(Call(audioMasterGetSampleRate), c.wantRate) << c.name;
    // An instance hears the block size it was told; a plug-in the host
    // knows no instance of, the engine's.
    EXPECT_EQ(Call(audioMasterGetBlockSize), instance_->blockSize) << c.name;
    EXPECT_EQ(HostCallbackVst2(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0), c.wantBlock) << c.name;
    LeaveEngineThread();
  }
}

// An offline render outranks the thread: both offline cases expect 4, whether or not the engine
// context is set. Without one, the context alone separates 2 from 1.
TEST_F(HostCallback, ProcessLevelTellsTheThreadAndAnOfflineRender) {
  struct Case {
    const char* name;
    bool engineThread, offline;
    intptr_t want;
  };
  const Case cases[] = {
      {"user interface", false, false, 1},
      {"engine thread", true, false, 2},
      {"offline render, engine thread", true, true, 4},
      {"offline render, other thread", false, true, 4},
  };
  for (const Case& c : cases) {
    gView.offline = c.offline;
    if (c.engineThread) EnterEngineThread(EngineBlockContext{0, 0, 0, 48000, 1, 0.001, 1200, 1200});
    EXPECT_EQ(Call(audioMasterGetCurrentProcessLevel), c.want) << c.name;
    LeaveEngineThread();
  }
}

TEST_F(HostCallback, VendorAndProductStringsAreWrittenByteForByte) {
  struct Case {
    int32_t opcode;
    std::vector<uint8_t> want;  // with the terminating zero
  };
  const Case cases[] = {
      {audioMasterGetVendorString, {'D', 'e', 'v', 'u', 'v', 'a', 'R', 'u', 'z', 'i', 'r', 'u', 'd', 'e', 'd', 'a', 0}},
      {audioMasterGetProductString, {'K', 'e', 's', 't', 'e', 'l', 0xE2, 0x84, 0xA2, 0}},
  };
  for (const Case& c : cases) {
    // Unsigned bytes, because where char is signed a value such as 0xE2 or 0xAA would read back
    // negative and the comparisons would fail.
    uint8_t buffer[64];
    // A non-zero fill, so that both a missing terminating zero and a write past it show up.
    memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(Call(c.opcode, 0, 0, buffer), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.want.size()), c.want);
    // Nothing past the terminating zero is touched.
    EXPECT_EQ(buffer[c.want.size()], 0xAA);
    // With no buffer to write to, the request is still answered as supported and must not write
    // through the null pointer.
    EXPECT_EQ(Call(c.opcode, 0, 0, nullptr), 1);
  }
}

// Names match in full only: one letter more than sizeWindow, or its first seven letters alone,
// answers 0, as do the empty string and a null pointer.
TEST_F(HostCallback, CanDoAnswersItsTenCapabilitiesOnly) {
  struct Case {
    const char* text;
    intptr_t want;
  };
  const Case cases[] = {
      {"sendVstEvents", 1},          {"sendVstMidiEvent", 1},
      {"sendVstTimeInfo", 1},        {"receiveVstEvents", 1},
      {"receiveVstMidiEvent", 1},    {"acceptIOChanges", 1},
      {"sizeWindow", 1},             {"supplyIdle", 1},
      {"sendVstMidiEventFlagIsRealtime", 1}, {"shellCategory", 1},
      {"offline", 0},                {"sizeWindowX", 0},
      {"sizeWin", 0},                {"", 0},
  };
  for (const Case& c : cases) {
    // The callback takes a non-const void pointer, so the literal is copied into a string whose
    // data can be passed without a cast.
    std::string text = c.text;
    EXPECT_EQ(Call(audioMasterCanDo, 0, 0, text.data()), c.want) << c.text;
  }
  EXPECT_EQ(Call(audioMasterCanDo, 0, 0, nullptr), 0);
}

// The answer is inverted, as VST 2 has it: 0 means connected and 1 means not connected.
TEST_F(HostCallback, PinsAreConnectedUpToTheLastRoutedPin) {
  // Two stereo pins routed, a third not routed.
  instance_->pinCount = 3;
  // One bit per pin, set for a stereo pin: 0x7 makes all three pins two channels wide.
  instance_->stereoPins = 0x7;
  instance_->pinKinds[0] = 0;
  instance_->pinKinds[1] = 0;
  instance_->pinKinds[2] = kPinNotRouted;
  struct Case {
    int32_t index;
    intptr_t want;
  };
  // Indexes count channels, not pins. Two routed stereo pins cover channels 0 to 3, so 4 and 5,
  // which belong to the unrouted third pin, are the first to answer 1.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}})
    EXPECT_EQ(Call(audioMasterPinConnected, c.index), c.want) << c.index;
  // A mono second pin counts one channel.
  instance_->stereoPins = 0x1;
  // Pin 0 gives two channels and pin 1 now one, three in all: index 2 is the last connected
  // channel and 3 the first that is not.
  EXPECT_EQ(Call(audioMasterPinConnected, 2), 0);
  EXPECT_EQ(Call(audioMasterPinConnected, 3), 1);
  // "Plug-in Outputs Always Connected".
  instance_->hostFlags |= kHostOutputsAlwaysConnected;
  // The same index 4 belongs to the unrouted pin and answered 1 before the option was set.
  EXPECT_EQ(Call(audioMasterPinConnected, 4), 0);
  // An effect the host does not know.
  EXPECT_EQ(HostCallbackVst2(nullptr, audioMasterPinConnected, 9, 0, nullptr, 0), 0);
}

// The record is 64 bits in two words. Opcode 5 sets bit 5 of the low word and 63 sets bit 31 of
// the high one (63 - 32). Negative opcodes and those from 64 up have no bit and must leave both
// words alone, since they would make an invalid shift or index.
TEST_F(HostCallback, OpcodesOutsideTheTableAreRecordedOnlyWhenTheyHaveABit) {
  struct Case {
    int32_t opcode;
    uint32_t wantLow, wantHigh;
  };
  const Case cases[] = {
      {-1, 0, 0},
      {INT32_MIN, 0, 0},
      {5, 1u << 5, 0},
      {63, 0, 1u << 31},
      {64, 0, 0},
      {70, 0, 0},
      {1000, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a bit recorded for an earlier opcode cannot be taken for this
    // one's.
    gUnansweredOpcodes[0] = gUnansweredOpcodes[1] = 0;
    EXPECT_EQ(Call(c.opcode), 0) << c.opcode;
    EXPECT_EQ(gUnansweredOpcodes[0], c.wantLow) << c.opcode;
    EXPECT_EQ(gUnansweredOpcodes[1], c.wantHigh) << c.opcode;
  }
}

// Requests that leave a mark on the instance or in a global, followed by the automation state the
// host reports back.
TEST_F(HostCallback, FlagsAPluginSetsThroughTheCallback) {
  EXPECT_EQ(Call(audioMasterWantMidi), 1);
  EXPECT_EQ(instance_->wantsMidi, 1);
  EXPECT_EQ(Call(audioMasterNeedIdle), 1);
  EXPECT_NE(instance_->editorFlags & kEditorWantsIdle, 0);
  // Not yet an instance: remembered for the creation under way.
  gNeedIdleDuringCreate = 1;
  EXPECT_EQ(HostCallbackVst2(nullptr, audioMasterNeedIdle, 0, 0, nullptr, 0), 1);
  // 1 says a creation is under way; the request raises it to 2, which keeps it until there is an
  // instance to carry the flag.
  EXPECT_EQ(gNeedIdleDuringCreate, 2);
  // TearDown does not reset this one, and a value left over would look like a creation under way.
  gNeedIdleDuringCreate = 0;
  gSettingsBlock[kSettingAutomation] = kAutomationPlaybackOn;
  // Playback switched on answers 1; recording without playback, set next, answers 0.
  EXPECT_EQ(Call(audioMasterGetAutomationState), 1);
  gSettingsBlock[kSettingAutomation] = kAutomationRecordingOn;
  EXPECT_EQ(Call(audioMasterGetAutomationState), 0);
}

TEST_F(HostCallback, UpdateDisplayMarksAPendingChangeUnlessAProgramChanges) {
  // Cleared first, since the word is shared by the whole process and may hold bits from before the
  // call.
  gPendingWindowUpdates.store(0);
  EXPECT_EQ(Call(audioMasterUpdateDisplay), 1);
  // Both bits of the mask are compared: 0x80 must be set and 0x40 must stay clear.
  EXPECT_EQ(instance_->runFlags & 0xC0, 0x80);
  EXPECT_EQ(gPendingWindowUpdates.load() & 0x4010u, 0x4010u);
  gPendingWindowUpdates.store(0);
  // Removes the mark left by the first half, so that any bit seen below comes from the second
  // call.
  instance_->runFlags = 0;
  // While a program change is in progress the request is still answered with 1, but neither the
  // instance nor the pending window updates are marked.
  instance_->editorFlags |= kEditorProgramChanging;
  EXPECT_EQ(Call(audioMasterUpdateDisplay), 1);
  EXPECT_EQ(instance_->runFlags, 0);
  EXPECT_EQ(gPendingWindowUpdates.load(), 0u);
}

TEST_F(HostCallback, IdleRunsNothingOnTheEngineThread) {
  // The thread keeps the user-interface role here, so the engine context is all that tells this
  // call apart from an ordinary idle. The test does not leave the context itself; TearDown does.
  EnterEngineThread(EngineBlockContext{0, 0, 0, 48000, 1, 0.001, 1200, 1200});
  ThreadRoleScope role(ThreadRole::kUserInterface);
  EXPECT_EQ(Call(audioMasterIdle), 1);
}

// A channel count the plug-in changes is applied by the user-interface
// thread only: from the engine thread it waits for the service pass.
TEST_F(HostCallback, IoChangedIsAppliedByTheUserInterfaceThread) {
  struct Case {
    const char* name;
    bool engineThread;
    int32_t inputs, outputs, latency;
    int32_t wantInputs, wantOutputs, wantLatency;
    int32_t wantLowered;  // the output count the engine's racks are lowered to, -1 none
  };
  // The order matters, because each case starts from the counts the previous one left. Outputs go
  // from 2 to 4, 6, 2, 1, the maximum and 0, and the racks are lowered only on the steps down: to
  // 2, 1 and 0. Counts are clamped to the range from 0 to kPluginMaxOutputs, and a negative
  // latency becomes 0.
  const Case cases[] = {
      {"user interface", false, 1, 4, 220, 1, 4, 220, -1},
      {"engine thread", true, 2, 6, 4096, 2, 6, 4096, -1},
      {"fewer outputs", false, 2, 2, 4096, 2, 2, 4096, 2},
      {"fewer outputs from the engine thread", true, 2, 1, 4096, 2, 1, 4096, 1},
      {"counts out of range", false, -3, 500, -7, 0, kPluginMaxOutputs, 0, -1},
      {"a negative output count", false, 0, -9, 0, 0, 0, 0, 0},
  };
  // Static, since the hook below has no captures and could not reach an ordinary local.
  static struct {
    void* instance;
    int32_t outputs;
  } lowered;
  gAudioEngine.LowerRackOutputChannels = [](void* instance, int32_t outputs) { lowered = {instance, outputs}; };
  ThreadRoleScope role(ThreadRole::kUserInterface);
  for (const Case& c : cases) {
    // No lowering is marked by -1 and not by 0, because lowering to zero outputs is a real result,
    // expected by the last case.
    lowered = {nullptr, -1};
    gPendingWindowUpdates.store(0);
    const int32_t inputsBefore = instance_->inputs, outputsBefore = instance_->outputs;
    // The plug-in's side of the change: it writes new values into its own record and then tells
    // the host.
    fake_.effect->numInputs = c.inputs;
    fake_.effect->numOutputs = c.outputs;
    fake_.effect->initialDelay = c.latency;
    // Any value but 1 would do: applying the change must bring the pins back to a single one, and
    // this makes that visible in every case.
    instance_->pinCount = 3;
    if (c.engineThread) EnterEngineThread(EngineBlockContext{0, 0, 0, 48000, 1, 0.001, 1200, 1200});
    EXPECT_EQ(Call(audioMasterIOChanged), 1) << c.name;
    if (c.engineThread) {
      // On the engine thread the call answers 1 but leaves the counts as they were; they change
      // only in the service pass, which runs after the engine context is left.
      EXPECT_EQ(instance_->inputs, inputsBefore) << c.name;
      EXPECT_EQ(instance_->outputs, outputsBefore) << c.name;
      LeaveEngineThread();
      ServicePluginsOnMainThread();
    }
    EXPECT_EQ(instance_->inputs, c.wantInputs) << c.name;
    EXPECT_EQ(instance_->outputs, c.wantOutputs) << c.name;
    EXPECT_EQ(instance_->latency, c.wantLatency) << c.name;
    EXPECT_EQ(instance_->pinCount, 1) << c.name;
    EXPECT_EQ(lowered.outputs, c.wantLowered) << c.name;
    EXPECT_EQ(lowered.instance, c.wantLowered >= 0 ? instance_ : nullptr) << c.name;
    EXPECT_NE(gPendingWindowUpdates.load() & 0x4000, 0u) << c.name;
  }
}

// A latency a plug-in sets during its first processed block without telling
// the host is read again once the host notes that block.
TEST_F(HostCallback, ALatencySetWithoutNoticeIsReadAtTheServicePass) {
  static void* changed;
  // A static keeps its value when the test is repeated in one process, so it is cleared before the
  // hook can set it.
  changed = nullptr;
  gAudioEngine.PluginLatencyChanged = [](void* instance) { changed = instance; };
  // Only the record changes; audioMasterIOChanged is not sent, so the host can learn of it only by
  // comparing.
  fake_.effect->initialDelay = 480;
  EXPECT_TRUE(NotePluginHostChange(fake_.effect));
  EXPECT_TRUE(NotePluginHostChange(fake_.effect));
  // Noting the change, even twice, does not apply it: the instance keeps its old latency until the
  // service pass, which also calls the hook.
  EXPECT_EQ(instance_->latency, 0);
  ServicePluginsOnMainThread();
  EXPECT_EQ(instance_->latency, 480);
  EXPECT_EQ(changed, instance_);
}

// MIDI a plug-in hands to its host: only with index 666 or the instance's
// "Record MIDI" option; the list's count and each event's size are bounded
// before the walk; program changes and channel pressure carry 255; on the
// engine thread a note with a length also ends at its sample.
struct RecordedMidi {
  // One message as the recorder hook receives it; position is a song tick and not a frame count.
  uint8_t status, data1, data2;
  int32_t position;
  bool operator==(const RecordedMidi& other) const {
    return status == other.status && data1 == other.data1 && data2 == other.data2 && position == other.position;
  }
};
// Filled by a hook without captures, hence a global; each case clears it first.
std::vector<RecordedMidi> gRecorded;

TEST_F(HostCallback, MidiFromAPluginGoesToTheRecorderBounded) {
  // The fixture saves only the audio hooks, so this table is restored at the end of the test. The
  // checks in between do not return early, which keeps that line reached.
  const GeneratorHooks savedGenerators = gGenerators;
  gGenerators.RecordPluginMidi = [](uint8_t status, uint8_t data1, uint8_t data2, int32_t position, void*, int32_t flag) {
    EXPECT_EQ(flag, 1);
    gRecorded.push_back({status, data1, data2, position});
  };
  auto midi = [](uint8_t status, uint8_t data1, uint8_t data2, int32_t delta, int32_t length) {
    VstMidiEvent event = {};
    event.type = kVstMidiType;
    // An event's byteSize leaves out its first two fields, type and byteSize itself, which take 8
    // bytes.
    event.byteSize = int32_t(sizeof(VstMidiEvent) - 8);
    event.deltaFrames = delta;
    event.noteLength = length;
    event.midiData[0] = char(status);
    event.midiData[1] = char(data1);
    event.midiData[2] = char(data2);
    return event;
  };
  // The second data bytes 77 and 9 are meaningless for a program change and channel pressure; they
  // are set so that the expected 255 can only come from the host.
  VstMidiEvent events[5] = {midi(0x90, 60, 100, 480, 960), midi(0xC1, 5, 77, 0, 0), midi(0xD2, 40, 9, 0, 0),
                            midi(0xB0, 7, 64, 0, 0), midi(0x80, 60, 0, 0, 0)};
  VstMidiSysexEvent sysex = {kVstSysExType, int32_t(sizeof(VstMidiSysexEvent) - 8), 0, 0, 0, 0, nullptr, 0};
  events[3].byteSize = 1 << 20;  // a size no MIDI event has: skipped
  // Laid out like VstEvents (count, reserved, pointers) but with room for seven entries, so that
  // it can be passed as one.
  struct List {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[7];
  } list = {7, 0, {}};
  for (int32_t i = 0; i < 5; ++i) list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
  list.events[5] = reinterpret_cast<VstEvent*>(&sysex);
  // A null entry inside the count, which the walk has to step over, as it does the sysex event and
  // the one with the impossible size.
  list.events[6] = nullptr;
  auto* asEvents = reinterpret_cast<VstEvents*>(&list);

  // Engine thread at 48 kHz, 1/768 s per tick, block from tick 1537.
  constexpr double kRate = 48000, kSecondsPerTick = 1.0 / 768;
  constexpr double kBlockTick = 1537;
  // Frames to the nearest tick. 480 frames are 0.01 s or 7.68 ticks, so 1544.68 rounds to 1545;
  // the note's end at 1440 frames is 23.04 ticks on, giving 1560; frame 0 stays at 1537.
  auto tickOf = [&](int32_t frames) { return int32_t(frames / kRate / kSecondsPerTick + kBlockTick + 0.5); };
  struct Case {
    const char* name;
    int32_t index;
    bool recordOption, engineThread;
    int32_t count;
    std::vector<RecordedMidi> want;
  };
  // Off the engine thread there is no block to place frames in: everything lands on tick 1 and the
  // note's length is dropped. On it, the added note off follows its note on directly, ahead of
  // later events in the list, and repeats the note's velocity 100.
  const Case cases[] = {
      {"neither 666 nor the option", 0, false, false, 7, {}},
      {"user interface thread", 666, false, false, 7,
       {{0x90, 60, 100, 1}, {0xC1, 5, 255, 1}, {0xD2, 40, 255, 1}, {0x80, 60, 0, 1}}},
      {"engine thread, by the option", 0, true, true, 7,
       {{0x90, 60, 100, tickOf(480)}, {0x80, 60, 100, tickOf(480 + 960)}, {0xC1, 5, 255, tickOf(0)},
        {0xD2, 40, 255, tickOf(0)}, {0x80, 60, 0, tickOf(0)}}},
      {"a negative count", 666, false, false, -5, {}},
  };
  for (const Case& c : cases) {
    gRecorded.clear();
    list.numEvents = c.count;
    // Sets or clears only the recording bit, keeping the instance's other options.
    instance_->optionFlags = c.recordOption ? instance_->optionFlags | kInstanceOptionRecordMidi
                                            : instance_->optionFlags & ~kInstanceOptionRecordMidi;
    if (c.engineThread) EnterEngineThread(EngineBlockContext{0, 0, 0, kRate, kBlockTick, kSecondsPerTick, 1200, 1200});
    const intptr_t answer = Call(audioMasterProcessEvents, c.index, 0, asEvents);
    LeaveEngineThread();
    // The answer tells whether the plug-in may record and not whether anything was recorded: a
    // negative count with index 666 still gives 1.
    EXPECT_EQ(answer, c.index == 666 || c.recordOption ? 1 : 0) << c.name;
    EXPECT_EQ(gRecorded, c.want) << c.name;
  }

  // A count far beyond the list: only the host's bound is walked (a list of
  // exactly that many entries, so that reading past it fails under ASan).
  const size_t bytes = offsetof(VstEvents, events) + sizeof(VstEvent*) * size_t(kMaxPluginEventsPerList);
  auto* large = static_cast<VstEvents*>(std::malloc(bytes));
  large->numEvents = INT32_MAX;
  VstEvent** entries = large->events;
  for (int32_t i = 0; i < kMaxPluginEventsPerList; ++i) entries[i] = reinterpret_cast<VstEvent*>(&events[4]);
  gRecorded.clear();
  EXPECT_EQ(Call(audioMasterProcessEvents, 666, 0, large), 1);
  // Every entry is the same valid note off and gives one record, so the number of records is the
  // number of entries walked.
  EXPECT_EQ(gRecorded.size(), size_t(kMaxPluginEventsPerList));
  std::free(large);
  gGenerators = savedGenerators;
}

// The value argument carries the flags the plug-in asks for. Asking for tempo or transport changes
// yields the instance's own block, while position and bars alone yield the shared one; the
// returned addresses are compared to tell them apart.
TEST_F(HostCallback, GetTimeWithoutTempoOrTransportFlagsAnswersTheSharedBlock) {
  ThreadRoleScope role(ThreadRole::kUserInterface);
  EXPECT_EQ(Call(audioMasterGetTime, 0, 0), reinterpret_cast<intptr_t>(&gSharedTimeInfo));
  EXPECT_EQ(Call(audioMasterGetTime, 0, kVstPpqPosValid | kVstBarsValid), reinterpret_cast<intptr_t>(&gSharedTimeInfo));
  EXPECT_EQ(Call(audioMasterGetTime, 0, kVstTempoValid), reinterpret_cast<intptr_t>(&instance_->records->timeInfo));
  EXPECT_EQ(Call(audioMasterGetTime, 0, kVstTransportChanged),
            reinterpret_cast<intptr_t>(&instance_->records->timeInfo));
  // An unknown effect has no block of its own.
  EXPECT_EQ(HostCallbackVst2(nullptr, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0),
            reinterpret_cast<intptr_t>(&gSharedTimeInfo));
}

TEST_F(HostCallback, TimeInfoTransportBitsAndItsChangeFlag) {
  // Nanoseconds, SMPTE and clock are asked for as well, though no case expects them: the flags are
  // compared whole, so claiming one of them would fail.
  const int32_t asked = kVstTransportChanged | kVstTransportPlaying | kVstTransportCycleActive |
                        kVstTransportRecording | kVstAutomationWriting | kVstAutomationReading | kVstNanosValid |
                        kVstSmpteValid | kVstClockValid;
  struct Case {
    const char* name;
    uint32_t request;
    uint8_t cycle, automation;
    int32_t want;
  };
  // The order matters, as the change flag compares with the instance's previous request: the third
  // case repeats the second and so loses it, and the later ones differ again. Punch is reported as
  // recording.
  const Case cases[] = {
      {"stopped", 0, 0, 0, 0},
      {"playing, changed", kTransportPlay, 0, 0, kVstTransportChanged | kVstTransportPlaying},
      {"playing, unchanged", kTransportPlay, 0, 0, kVstTransportPlaying},
      {"recording with cycle and automation", kTransportPlay | kTransportRecordStart, 1, kAutomationPlaybackOn,
       kVstTransportChanged | kVstTransportPlaying | kVstTransportRecording | kVstTransportCycleActive |
           kVstAutomationReading},
      {"punch", kTransportPlay | kTransportPunch, 0, 0,
       kVstTransportChanged | kVstTransportPlaying | kVstTransportRecording},
  };
  for (const Case& c : cases) {
    gTransportRequest.store(c.request);
    gCycleOn = c.cycle;
    gSettingsBlock[kSettingAutomation] = c.automation;
    const auto* info = reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime, 0, asked));
    EXPECT_EQ(info->flags, c.want) << c.name;
  }
}

// Time information against a song of 384 clocks per quarter, 4/4 at 120 BPM
// with 60 BPM from bar 3, at 48 kHz. References: seconds to ticks at each
// tempo, quarters = (tick - 1) / 384.
class HostTimeInfo : public HostCallback {
 protected:
  void SetUp() override {
    HostCallback::SetUp();
    section_ = MakeTempoSong();
    ASSERT_NE(section_, 0u);
    // Tempo is given in tenths of a BPM, so 600 is 60 BPM.
    ASSERT_EQ(SetTempoAt(kBar3, 600), noErr);
    // The section the callback takes its tempo map and bars from; tests store null here to play
    // without one.
    gPlayChainStart.store(gCurrentSection);
    gView.runningRate = kRate;
  }
  // The play chain lets go of the section before the song is freed, so that no pointer to it
  // remains when the base class releases the instance.
  void TearDown() override {
    gPlayChainStart.store(nullptr);
    gPlaying = 0;
    gAudioClock.samplePosition.store(0);
    FreeTempoSong(section_);
    HostCallback::TearDown();
  }
  static constexpr double kRate = 48000;
  static constexpr int32_t kQuarter = 384;
  // Ticks count from 1, so bar 3 starts at 1 + 2 * 4 * 384 = 3073.
  static constexpr int32_t kBar3 = 1 + 2 * 4 * kQuarter;
  // The tick at a second of the song: 120 BPM up to bar 3 (4 s), 60 after.
  static double TickAt(double seconds) {
    const double bar3Seconds = double(kBar3 - 1) / (kQuarter * 2.0);
    if (seconds <= bar3Seconds) return 1 + seconds * 2.0 * kQuarter;
    return kBar3 + (seconds - bar3Seconds) * 1.0 * kQuarter;
  }
  Handle section_ = 0;
};

TEST_F(HostTimeInfo, OffTheEngineThreadPositionsFollowTheTempoMap) {
  struct Case {
    double seconds;
    double wantBarStart;  // quarters
  };
  // The bar start is the quarter rounded down to a multiple of 4: 3 s is quarter 6 in the bar from
  // 4, and 9 s is quarter 13 in the bar from 12.
  const Case cases[] = {{0, 0}, {1.5, 0}, {3.0, 4}, {5.0, 8}, {9.0, 12}};
  const int32_t asked = kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid | kVstTempoValid;
  for (const Case& c : cases) {
    gAudioClock.samplePosition.store(int64_t(c.seconds * kRate));
    const auto* info = reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime, 0, asked));
    EXPECT_EQ(info->samplePos, c.seconds * kRate) << c.seconds;
    EXPECT_EQ(info->sampleRate, kRate);
    // One tick of tolerance, for a position that is rounded to whole ticks.
    EXPECT_NEAR(info->ppqPos, (TickAt(c.seconds) - 1) / kQuarter, 1.0 / kQuarter) << c.seconds;
    EXPECT_DOUBLE_EQ(info->barStartPos, c.wantBarStart) << c.seconds;
    EXPECT_EQ(info->timeSigNumerator, 4);
    EXPECT_EQ(info->timeSigDenominator, 4);
    EXPECT_EQ(info->flags & asked, asked) << c.seconds;
  }
}

TEST_F(HostTimeInfo, WithoutASectionBarsAreNotValidAndTheMeterIsTheCurrentOne) {
  gPlayChainStart.store(nullptr);
  // With no section the meter comes from these fields. A beat of 192 clocks is an eighth, since 4
  // * 384 / 192 = 8, so the answer is 6/8.
  gConductorState.beatsPerBar = 6;
  gConductorState.clocksPerBeat = kQuarter / 2;
  const auto* info =
      reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime, 0, kVstBarsValid | kVstTimeSigValid));
  EXPECT_EQ(info->flags & kVstBarsValid, 0);
  EXPECT_EQ(info->barStartPos, 0);
  EXPECT_EQ(info->timeSigNumerator, 6);
  EXPECT_EQ(info->timeSigDenominator, 4 * kQuarter / (kQuarter / 2));
}

TEST_F(HostTimeInfo, OnTheEngineThreadPositionsComeFromTheBlock) {
  gPlaying = 1;
  // A later instance in the rack delays by 96 frames.
  FakeEffect later(2, 2);
  PluginInstance* next = MakeInstance(later);
  next->latency = 96;
  instance_->next = next;
  instance_->runFlags |= kRunSendTempoEarly;
  struct Case {
    int64_t samplePosition;
    int32_t latencyOffset;
    double blockStartTick;
    bool early;
  };
  // The last case starts at bar 3, where the song's map says 60 BPM, yet expects the block's 120:
  // on the engine thread the map is not consulted.
  const Case cases[] = {{96000, 0, 1537, false}, {96000, 480, 1537, true}, {240000, 960, 3073, false}};
  const double secondsPerTick = 1.0 / (2.0 * kQuarter);
  for (const Case& c : cases) {
    EnterEngineThread(EngineBlockContext{c.samplePosition, c.latencyOffset, 0, kRate, c.blockStartTick,
                                         secondsPerTick, 1200, 1300});
    // The flag picks the block's second tempo, 1300, in place of the first, so the plug-in hears
    // 130 BPM instead of 120.
    if (c.early) instance_->runFlags |= kRunSendTempoEarly;
    else instance_->runFlags &= uint8_t(~kRunSendTempoEarly);
    const auto* info = reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid));
    // The node plays ahead by its offset; what this instance hands on is
    // heard the later instances' latency after that.
    const double tick = c.blockStartTick + (c.latencyOffset - 96) / kRate / secondsPerTick;
    // The sample position takes off only the node's offset, 96000 - 480 = 95520. The quarter
    // position also counts the later instance's 96 frames: 384 frames are 6.144 ticks, giving tick
    // 1543.144.
    EXPECT_EQ(info->samplePos, double(c.samplePosition - c.latencyOffset));
    EXPECT_NEAR(info->ppqPos, (tick - 1) / kQuarter, 1e-9);
    EXPECT_DOUBLE_EQ(info->tempo, c.early ? 130.0 : 120.0);
    LeaveEngineThread();
  }
  // Unlinked before the release, so that instance_ does not lead to a released instance in
  // TearDown. The release has to come before the local effect goes out of scope.
  instance_->next = nullptr;
  ReleasePluginInstance(next);
}

// The answer is in ten-thousandths of a BPM, a thousand times the stored tenths: 1200 gives
// 1200000. The tempo changes at 4 s, so 3 s and 5 s lie on either side, and the last case goes
// back to the start after a later position.
TEST_F(HostTimeInfo, TempoAtASamplePositionWhilePlaying) {
  struct Case {
    bool playing;
    intptr_t samplePosition;
    intptr_t want;
  };
  const Case cases[] = {
      {false, 0, 1200 * 1000},
      {true, intptr_t(3 * kRate), 1200 * 1000},
      {true, intptr_t(5 * kRate), 600 * 1000},
      {true, 0, 1200 * 1000},
  };
  for (const Case& c : cases) {
    gTransportRequest.store(c.playing ? kTransportPlay : 0);
    EXPECT_EQ(Call(audioMasterTempoAt, 0, c.samplePosition), c.want) << c.samplePosition;
  }
  gPlayChainStart.store(nullptr);
  // Without a section the answer falls back to 100 BPM, although the transport request still says
  // playing.
  EXPECT_EQ(Call(audioMasterTempoAt, 0, 0), 1000 * 1000);
}

}  // namespace

// The cycle an instance is told is the cue range in quarters; a caller the
// host does not know gets no cycle positions and no claim that they hold.
TEST_F(HostTimeInfo, CyclePositionsAreTheCueRangeInQuarters) {
  // The cue points are globals the fixture does not restore, so the test puts them back itself.
  const PositionRecord savedStart = gCueStart, savedEnd = gCueEnd;
  struct Case {
    const char* name;
    int32_t startTick, endTick;
    bool knownEffect;
  };
  // Quarters count from 0 at tick 1. The second case runs from tick 385 to 1345, which is 1.0 to
  // 3.5, so an end inside a beat has to survive as a fraction.
  const Case cases[] = {
      {"bars 1 to 3", 1, kBar3, true},
      {"from the second beat", 1 + kQuarter, 1 + 3 * kQuarter + kQuarter / 2, true},
      {"unknown effect", 1 + kQuarter, kBar3, false},
  };
  for (const Case& c : cases) {
    gCueStart.tick = c.startTick;
    gCueEnd.tick = c.endTick;
    AEffect* effect = c.knownEffect ? fake_.effect : nullptr;
    const auto* info = reinterpret_cast<const VstTimeInfo*>(
        HostCallbackVst2(effect, audioMasterGetTime, 0, kVstCyclePosValid | kVstTempoValid, nullptr, 0));
    if (!c.knownEffect) {
      EXPECT_EQ(info->flags & kVstCyclePosValid, 0) << c.name;
      // The positions are not checked here: without the flag they carry no meaning.
      continue;
    }
    EXPECT_EQ(info->flags & kVstCyclePosValid, kVstCyclePosValid) << c.name;
    EXPECT_DOUBLE_EQ(info->cycleStartPos, double(c.startTick - 1) / kQuarter) << c.name;
    EXPECT_DOUBLE_EQ(info->cycleEndPos, double(c.endTick - 1) / kQuarter) << c.name;
  }
  gCueStart = savedStart;
  gCueEnd = savedEnd;
}

// audioMasterEndEdit ends the pending parameter edit: at once on the
// user-interface thread; from the engine thread (which never runs window
// code) at the next service pass.
TEST_F(HostCallback, EndEditEndsThePendingParameterEdit) {
  static int32_t flushes;
  // Window hooks are outside what the fixture saves, so they are restored at the end of the test.
  const WindowsHooks savedWindows = gWindows;
  gWindows.FlushParameterEditRecording = [] { ++flushes; };
  for (const bool engineThread : {false, true}) {
    flushes = 0;
    if (engineThread) EnterEngineThread(EngineBlockContext{0, 0, 0, 48000, 1, 0.001, 1200, 1200});
    EXPECT_EQ(Call(audioMasterEndEdit), 1);
    LeaveEngineThread();
    EXPECT_EQ(flushes, engineThread ? 0 : 1) << engineThread;
    ServicePluginsOnMainThread();
    // The same count holds on both paths: the service pass makes up the flush the engine thread
    // put off, and does not repeat the one already done on the user-interface thread.
    EXPECT_EQ(flushes, 1) << engineThread;
  }
  gWindows = savedWindows;
}
