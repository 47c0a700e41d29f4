// Instances and racks: construction, use counts and release, the
// dispatcher road and the effect-to-instance map, switching on and off,
// chain edits and snapshots.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "docs/automation_list.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/fake_effect.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/support/port_table_entries.h"
#include "tests/support/test_env.h"

namespace {

// Each row builds an instance from a header with the given counts and reads back what the instance
// keeps. Negative counts become 0. Counts too large are cut: 1000 inputs to kPluginMaxInputs, 1000
// outputs to kPluginMaxOutputs, INT32_MAX parameters to 65536 and INT32_MAX programs to 1 << 20.
TEST(PluginInstance, ConstructionSetsRateThenBlockSizeAndBoundsTheCounts) {
  struct Case {
    int32_t inputs, outputs, params, programs;
    int32_t wantInputs, wantOutputs, wantParams, wantPrograms;
    // 1 in the rows with two or more outputs, 0 in those with one output or a negative count.
    // pinCount stays 1 in both cases.
    uint32_t wantStereoPins;
  };
  const Case cases[] = {
      {2, 2, 1, 3, 2, 2, 1, 3, 1},
      {0, 1, 0, 0, 0, 1, 0, 0, 0},
      {-1, -5, -7, -9, 0, 0, 0, 0, 0},
      {1000, 1000, INT32_MAX, INT32_MAX, kPluginMaxInputs, kPluginMaxOutputs, 65536, 1 << 20, 1},
  };
  for (const Case& c : cases) {
    FakeEffect fake(c.inputs, c.outputs);
    fake.effect->numParams = c.params;
    fake.effect->numPrograms = c.programs;
    PluginInstance* instance = MakeInstance(fake, 44100.0f, 256);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->inputs, c.wantInputs);
    EXPECT_EQ(instance->outputs, c.wantOutputs);
    EXPECT_EQ(instance->parameters, c.wantParams);
    EXPECT_EQ(instance->programs, c.wantPrograms);
    EXPECT_EQ(instance->pinCount, 1);
    EXPECT_EQ(instance->stereoPins, c.wantStereoPins);
    for (uint8_t kind : instance->pinKinds) EXPECT_EQ(kind, kPinNotRouted);
    // The whole list is compared, so any further call during construction, such as switching the
    // plug-in on, fails here. The two checks below index into calls and rely on this order: rate
    // second, block size third.
    EXPECT_EQ(fake.Opcodes(), (std::vector<int32_t>{effOpen, effSetSampleRate, effSetBlockSize}));
    EXPECT_EQ(fake.calls[1].opt, 44100.0f);
    EXPECT_EQ(fake.calls[2].value, 256);
    // 1 means the last use went and the plug-in was closed. This has to happen before the fake
    // goes out of scope at the end of the loop body, because the instance still refers to its
    // effect.
    EXPECT_EQ(ReleasePluginInstance(instance), 1);
  }
}

TEST(PluginInstance, AnInstanceHeldTwiceClosesAtTheSecondRelease) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  // Set by hand to stand for a second holder. The first release then only counts down and returns
  // 0, and the second closes the plug-in and returns 1.
  instance->useCount = 2;
  EXPECT_EQ(ReleasePluginInstance(instance), 0);
  EXPECT_EQ(fake.ValuesOf(effClose).size(), 0u);
  // The effect stays findable as long as one use is left. After the closing release the lookup
  // gives null, so a late callback from that effect no longer reaches a freed instance.
  EXPECT_EQ(FindInstanceForEffect(fake.effect), instance);
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
  EXPECT_EQ(fake.ValuesOf(effClose).size(), 1u);
  EXPECT_EQ(FindInstanceForEffect(fake.effect), nullptr);
}

// While the last use is released the program's windows leave what the
// closing plug-in sends them to the default handling: the release says so
// from the plug-in's close call, and only then.
TEST(PluginInstance, TheLastReleaseIsKnownToBeUnderWayWhileThePlugInCloses) {
  FakeEffect fake(2, 2);
  std::vector<std::pair<int32_t, bool>> seen;
  // Installed before the instance is made, so construction calls pass through it too. They get the
  // answer 0 and, unless their opcode is one of the two below, leave no entry in seen.
  fake.onCall = [&seen](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode == effClose || opcode == effMainsChanged) seen.emplace_back(opcode, PluginInstanceBeingReleased());
    return 0;
  };
  PluginInstance* instance = MakeInstance(fake);
  // Two uses, so that the first release is a plain countdown, during and after which the flag must
  // stay false.
  instance->useCount = 2;
  EXPECT_FALSE(PluginInstanceBeingReleased());
  EXPECT_EQ(ReleasePluginInstance(instance), 0);
  EXPECT_FALSE(PluginInstanceBeingReleased()) << "a use dropped is no release";
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
  EXPECT_FALSE(PluginInstanceBeingReleased()) << "the release is over";
  // Only the pair of effClose and true is looked for. An effMainsChanged entry may be in the list
  // as well, but the test demands nothing of it.
  const auto closed = std::find(seen.begin(), seen.end(), std::make_pair(int32_t(effClose), true));
  EXPECT_NE(closed, seen.end()) << "the close call came during the release";
}

// An instance whose uses are all lent to snapshots plays in no rack. Its MIDI output then reads as
// kind 5 with only the low byte of the port: 0x1234 becomes 0x34. The third value, 7, comes back
// unchanged either way, and the stored assignment itself is not altered by the reading.
TEST(PluginInstance, AnInstanceHeldOnlyBySnapshotsReportsKindFive) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  int32_t port = 0x1234, kind = 3, extra = 7;
  // The last argument gives the direction: true stores the three values in the instance, false
  // reads them back into the same variables.
  AccessPluginMidiOutput(instance, &port, &kind, &extra, true);
  struct Case {
    int32_t lent;
    int32_t wantPort, wantKind;
  };
  // The instance has one use. With 0 of it lent the assignment reads as stored; with 1 lent no use
  // belongs to a rack.
  for (const Case& c : {Case{0, 0x1234, 3}, Case{1, 0x34, 5}}) {
    instance->lentCount = c.lent;
    // Zeroed before each read, so that values left over from the store above cannot pass for an
    // answer.
    port = kind = extra = 0;
    AccessPluginMidiOutput(instance, &port, &kind, &extra, false);
    EXPECT_EQ(port, c.wantPort);
    EXPECT_EQ(kind, c.wantKind);
    EXPECT_EQ(extra, 7);
  }
  instance->lentCount = 0;
  ReleasePluginInstance(instance);
}

TEST(PluginInstance, ResetOnlyOnceSwitchesOnOnceAndNeverOff) {
  struct Case {
    uint8_t runFlags;
    std::vector<intptr_t> mains;
  };
  // The numbers are the values sent with effMainsChanged: 1 switches on, 0 switches off. Resume,
  // suspend, resume normally sends 1, 0, 1. With kRunResetOnlyOnce the first 1 is all that the
  // plug-in hears.
  const Case cases[] = {{0, {1, 0, 1}}, {kRunResetOnlyOnce, {1}}};
  for (const Case& c : cases) {
    FakeEffect fake(2, 2);
    PluginInstance* instance = MakeInstance(fake);
    instance->runFlags = c.runFlags;
    ResumePlugin(instance);
    SuspendPlugin(instance);
    ResumePlugin(instance);
    // Read before the release, so that nothing sent while closing can enter the comparison.
    EXPECT_EQ(fake.ValuesOf(effMainsChanged), c.mains);
    ReleasePluginInstance(instance);
  }
}

// Bypass runs opposite to the switch: bypassing sends effMainsChanged with 0 and lifting the
// bypass sends it with 1. The changed bit is set along with it so that the display can follow.
TEST(PluginInstance, BypassSuspendsAndResumes) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  SetPluginBypass(instance, true, 2);
  EXPECT_EQ(instance->bypassed, 1);
  EXPECT_NE(instance->changedBits & kChangedBypass, 0);
  SetPluginBypass(instance, false, 0);
  EXPECT_EQ(instance->bypassed, 0);
  EXPECT_EQ(fake.ValuesOf(effMainsChanged), (std::vector<intptr_t>{0, 1}));
  ReleasePluginInstance(instance);
}

// Automation's pseudo-parameters: each sets its field of the instance by
// its own scale and marks what the Effects window redraws; a value that is
// not a number, from a damaged song, changes nothing, and a level below 0
// or beyond the field's range is held to it.
TEST(PluginInstance, AutomationOfThePseudoParametersSetsTheRacksLevels) {
  struct Case {
    int32_t parameter;
    float value;
    float send, wet;
    uint16_t dry;
    uint8_t changed;
  };
  constexpr float kSend = 1.0f / 32768.0f, kWet = 32768.0f;  // as a new instance has them
  // Each field has its own scale. Wet is the value times 32768, so 0.5 gives 16384. Dry is the
  // value times 256, so 0.25 gives 64, and 1000 would give 256000 and is held at 65535. The input
  // scale is divided by 32768. Not-a-number, infinity and the unknown parameter -5 leave both the
  // levels and the changed bits alone.
  const Case cases[] = {
      {kParamWetGain, 0.5f, kSend, 0.5f * 32768.0f, 0, kChangedWet},
      {kParamWetGain, -1.0f, kSend, 0.0f, 0, kChangedWet},
      {kParamDryGain, 1.0f, kSend, kWet, 256, kChangedDry},
      {kParamDryGain, 0.25f, kSend, kWet, 64, kChangedDry},
      {kParamDryGain, 1000.0f, kSend, kWet, UINT16_MAX, kChangedDry},
      {kParamInputScale, 2.0f, 2.0f / 32768.0f, kWet, 0, kChangedSend},
      {kParamInputScale, std::nanf(""), kSend, kWet, 0, 0},
      {kParamWetGain, INFINITY, kSend, kWet, 0, 0},
      {-5, 0.5f, kSend, kWet, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.parameter) + " value " + std::to_string(c.value));
    FakeEffect fake(2, 2);
    PluginInstance* instance = MakeInstance(fake);
    // Cleared so that the comparison below sees only the bits set by this one call, which must be
    // exactly the bit of the field that moved.
    instance->changedBits = 0;
    SetPluginAutomationValue(instance, c.parameter, c.value, 0);
    // Exact comparison of floats is sound here: the scales are powers of two, so these products
    // and quotients carry no rounding.
    EXPECT_EQ(instance->intToFloat, c.send);
    EXPECT_EQ(instance->floatToInt, c.wet);
    EXPECT_EQ(instance->dryGain, c.dry);
    EXPECT_EQ(instance->changedBits.load(), c.changed);
    EXPECT_EQ(instance->bypassed.load(), 0);
    ReleasePluginInstance(instance);
  }
}

// Automated bypass switches the plug-in off from 0.5 up and on below it,
// only when it changes: switching on again would clear what the plug-in
// holds at every event of a list of equal values. With "Reset Plug-in
// Only Once" the plug-in hears neither.
TEST(PluginInstance, AutomatedBypassSwitchesThePlugInOnlyWhenItChanges) {
  struct Case {
    uint8_t runFlags;
    std::vector<float> values;
    std::vector<uint8_t> bypassed;  // after each value
    std::vector<intptr_t> mains;
  };
  // In the first row 0.5 bypasses and sends 0, 0.9 changes nothing, 0.49 lifts the bypass and
  // sends 1, 0.0 changes nothing, and 1.0 sends 0 again. Five events therefore make three calls.
  // In the second row 0.2 meets an instance that is not bypassed, so nothing is sent.
  const Case cases[] = {
      {0, {0.5f, 0.9f, 0.49f, 0.0f, 1.0f}, {1, 1, 0, 0, 1}, {0, 1, 0}},
      {0, {0.2f}, {0}, {}},
      {kRunResetOnlyOnce, {1.0f, 0.0f}, {1, 0}, {}},
  };
  for (const Case& c : cases) {
    FakeEffect fake(2, 2);
    PluginInstance* instance = MakeInstance(fake);
    instance->runFlags = c.runFlags;
    // Uses up the one switching on that this option allows. Only then does the empty list expected
    // for this row show that lifting the bypass sends nothing.
    if ((c.runFlags & kRunResetOnlyOnce) != 0) ResumePlugin(instance);
    // Drops the calls of construction and of the resume above, so the list compared below holds
    // automation's calls alone.
    fake.calls.clear();
    for (size_t i = 0; i < c.values.size(); ++i) {
      instance->changedBits = 0;
      SetPluginAutomationValue(instance, kParamBypass, c.values[i], 0);
      EXPECT_EQ(instance->bypassed.load(), c.bypassed[i]) << "value " << c.values[i];
      // The changed bit is set for each value, even where the bypass stays as it was, as with 0.9
      // after 0.5. Only the call to the plug-in depends on a real change.
      EXPECT_EQ(instance->changedBits.load(), kChangedBypass) << "value " << c.values[i];
    }
    EXPECT_EQ(fake.ValuesOf(effMainsChanged), c.mains);
    ReleasePluginInstance(instance);
  }
}

TEST(PluginInstance, ASampleRateIsSentOnlyWhenItChangesAndRefreshesTheLatency) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake, 48000.0f);
  fake.calls.clear();
  // A plug-in that sets its delay only once it knows the rate.
  fake.effect->initialDelay = 220;
  // The rate it already has and a rate of 0 must both stay away from the plug-in. The latency is
  // still read again from the effect during these calls, which is how the 220 set above arrives
  // without any dispatcher call.
  SetPluginSampleRate(instance, 48000.0f);
  SetPluginSampleRate(instance, 0.0f);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(instance->latency, 220);
  // A different rate makes exactly one call, and the instance remembers it as the value that later
  // rates are compared with.
  SetPluginSampleRate(instance, 96000.0f);
  EXPECT_EQ(fake.Opcodes(), std::vector<int32_t>{effSetSampleRate});
  EXPECT_EQ(instance->sampleRate, 96000.0f);
  ReleasePluginInstance(instance);
}

TEST(PluginInstance, SettingsComeBackAndKeepTheInstancesOwnOptionBit) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  instance->midiKindFilter = 0x0F00;
  instance->midiChannelMask = 0x0003;
  instance->bankSelect = 5 << 14;
  instance->currentProgram = 4;
  std::strcpy(instance->programName, "Warm Pad");
  instance->optionFlags = 1 | kInstanceOptionMarked;
  PluginInstanceSettings saved;
  SavePluginSettings(instance, &saved);
  EXPECT_EQ(saved.stateFlags, 0);

  FakeEffect otherFake(2, 2);
  PluginInstance* other = MakeInstance(otherFake);
  // The target starts with a bit that the saved settings lack. Restoring must bring in
  // kInstanceOptionMarked from them without wiping kInstanceOptionKeep, which belongs to this
  // instance and not to the settings.
  other->optionFlags = 1 | kInstanceOptionKeep;
  // A bit set, one bit for each note dialect the plug-in takes. Bit 1 alone is set, so the saved
  // dialect 1 below is accepted only if the restore checks it against this set; the expected
  // result is 0.
  other->noteDialects = 1u << 1;  // MIDI only
  saved.midiDialect = 1;
  RestorePluginSettings(other, &saved);
  EXPECT_EQ(other->midiKindFilter, 0x0F00);
  EXPECT_EQ(other->midiChannelMask, 0x0003);
  EXPECT_EQ(other->bankSelect, 5 << 14);
  EXPECT_EQ(other->currentProgram, 4);
  EXPECT_STREQ(other->programName, "Warm Pad");
  EXPECT_EQ(other->optionFlags, 1u | kInstanceOptionMarked | kInstanceOptionKeep);
  EXPECT_EQ(other->midiDialect, 0);  // the plug-in cannot take CLAP notes
  ReleasePluginInstance(other);
  ReleasePluginInstance(instance);
}

// The engine's view of one node that plays a rack.
struct EngineView {
  bool running = false;
  PluginInstance* nodeRack = nullptr;
  int32_t stops = 0;
};
// Global because the hooks below are lambdas without captures and have no other way to reach the
// state of the running case.
EngineView gEngineView;

// Replaces the engine and host hooks with ones that answer from gEngineView, so a release can ask
// whether the engine runs and which rack a node plays without a real audio device.
class ReleaseWhileTheEngineRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    savedHost_ = gPluginHost;
    gEngineView = {};
    // A running engine answers 1 and a stopped one -1, so 0 is never given as an answer here.
    gAudioEngine.AudioEngineMode = [] { return gEngineView.running ? 1 : -1; };
    gAudioEngine.StopAudioEngine = [](int32_t, bool) {
      ++gEngineView.stops;
      // Stopping has to take effect at once: the close handler in the test reads this flag to see
      // whether the stop came before the plug-in was closed.
      gEngineView.running = false;
    };
    gPluginHost.ForEachAudioChannelNode = [](AudioNodeFn routine, void* data) {
      // The node is only a token: the address of gEngineView stands in for it and the rack hook
      // below ignores its argument, so it must not be read as a real node.
      routine(reinterpret_cast<AudioChannelNode*>(&gEngineView), data);
    };
    gPluginHost.AudioNodeRackHead = [](const AudioChannelNode*) { return gEngineView.nodeRack; };
  }
  void TearDown() override {
    // The hooks are globals shared with the other tests, so they are put back even when a case has
    // failed.
    gAudioEngine = savedEngine_;
    gPluginHost = savedHost_;
  }
  AudioEngineHooks savedEngine_;
  PluginHostHooks savedHost_;
};

TEST_F(ReleaseWhileTheEngineRuns, StopsTheEngineOnlyWhenANodeStillPlaysTheInstance) {
  struct Case {
    bool running;
    bool nodePlaysIt;  // the instance is second in the node's rack
    int32_t stops;
  };
  // A stop is needed only if the engine runs and a node can still reach the instance. Running
  // without reaching it and reaching it without running both count 0 stops.
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
    FakeEffect headFake(2, 2), fake(2, 2);
    PluginInstance* head = MakeInstance(headFake);
    PluginInstance* instance = MakeInstance(fake);
    // Puts the instance behind the head of the node's rack, so the release finds it only if it
    // walks the whole rack and does not look at the head alone.
    if (c.nodePlaysIt) head->next = instance;
    gEngineView = {c.running, head, 0};
    // The engine must be stopped before the plug-in is closed.
    fake.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
      if (opcode == effClose) EXPECT_FALSE(gEngineView.running && c.nodePlaysIt);
      return 0;
    };
    EXPECT_EQ(ReleasePluginInstance(instance), 1);
    EXPECT_EQ(gEngineView.stops, c.stops);
    // The instance is gone by now. The link is cut so that releasing the head, or a walk from it,
    // does not follow a pointer to freed memory.
    head->next = nullptr;
    gEngineView = {};
    ReleasePluginInstance(head);
  }
}

// gPluginTlsIndex names the instance whose plug-in is being called. A nested call replaces it and
// must put the outer instance back, not null, since the outer plug-in is still running and may
// call the host again.
TEST(PluginDispatch, TheSlotNamesTheCallerAndComesBackAfterANestedCall) {
  FakeEffect outerFake(2, 2), innerFake(2, 2);
  PluginInstance* outer = MakeInstance(outerFake);
  PluginInstance* inner = MakeInstance(innerFake);
  std::vector<PluginInstance*> seen;
  outerFake.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode != effIdentify) return 0;
    seen.push_back(gPluginTlsIndex);
    CallPluginDispatcher(inner, effIdentify, 0, 0, nullptr, 0.0f);
    // After the nested call the outer plug-in still finds itself at once.
    seen.push_back(gPluginTlsIndex);
    seen.push_back(FindInstanceForEffect(outerFake.effect));
    return 42;
  };
  innerFake.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode == effIdentify) seen.push_back(gPluginTlsIndex);
    return 0;
  };
  // The plug-in's own answer, 42, has to come through the dispatcher unchanged.
  EXPECT_EQ(CallPluginDispatcher(outer, effIdentify, 0, 0, nullptr, 0.0f), 42);
  // In order: the slot on entry to the outer call, the slot inside the nested call, the slot after
  // that call returned, and the lookup by effect at that same point.
  EXPECT_EQ(seen, (std::vector<PluginInstance*>{outer, inner, outer, outer}));
  EXPECT_EQ(gPluginTlsIndex, nullptr);
  ReleasePluginInstance(inner);
  ReleasePluginInstance(outer);
}

// The slot is only a shortcut. If it names another instance, the lookup still has to compare the
// effect and go on to the map. The special value kPluginTlsEntryRunning stops the lookup
// altogether, even for an effect that is in the map.
TEST(PluginDispatch, TheEffectIsFoundFromTheSlotOrTheMapButNeverWhileAnEntryRuns) {
  FakeEffect fake(2, 2), otherFake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  PluginInstance* other = MakeInstance(otherFake);
  struct Case {
    PluginInstance* slot;
    PluginInstance* want;
  };
  for (const Case& c : {Case{nullptr, instance}, Case{instance, instance}, Case{other, instance},
                        Case{kPluginTlsEntryRunning, nullptr}}) {
    // Written directly to set up each state without a dispatcher call, which would set and restore
    // the slot itself.
    gPluginTlsIndex = c.slot;
    EXPECT_EQ(FindInstanceForEffect(fake.effect), c.want);
  }
  // Emptied again, because the special value of the last case would otherwise hide the instances
  // from the lookups that follow.
  gPluginTlsIndex = nullptr;
  EXPECT_EQ(FindInstanceForEffect(nullptr), nullptr);
  EXPECT_EQ(CallPluginDispatcher(nullptr, effIdentify, 0, 0, nullptr, 0.0f), 0);
  ReleasePluginInstance(other);
  ReleasePluginInstance(instance);
}

// Closing a plug-in whose code is still on the stack would free what it returns into. The release
// therefore only marks the end, and the close is sent when the last call into the instance has
// returned.
TEST(PluginDispatch, AReleaseFromInsideTheInstancesOwnCallClosesWhenTheOutermostCallReturns) {
  // depth 1: the release comes inside the call; depth 2: inside a call the
  // plug-in made to itself within the first.
  for (int32_t depth : {1, 2}) {
    SCOPED_TRACE(depth);
    FakeEffect fake(2, 2);
    PluginInstance* instance = MakeInstance(fake);
    std::vector<std::string> order;
    // Answers from the calls the fake has recorded, so it tells whether effClose has been sent at
    // the moment it is asked.
    auto state = [&] { return fake.ValuesOf(effClose).empty() ? "open" : "closed"; };
    fake.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
      // At depth 1 the release happens in effEditIdle itself. effIdentify comes only from the
      // nested call made at depth 2, so that case releases one level further in.
      const bool releaseHere = (opcode == effEditIdle && depth == 1) || opcode == effIdentify;
      if (opcode == effEditIdle && depth == 2) {
        CallPluginDispatcher(instance, effIdentify, 0, 0, nullptr, 0.0f);
        order.push_back(std::string("after the inner call: ") + state());
      }
      if (releaseHere) {
        // The plug-in asks for idle time; a queued command releases it.
        EXPECT_EQ(ReleasePluginInstance(instance), 1);
        // The release has already answered 1, although the plug-in is still open: the answer says
        // the last use went, not that the close has been made.
        order.push_back(std::string("after the release: ") + state());
      }
      if (opcode == effClose) order.push_back("effClose");
      return 0;
    };
    // The outermost call. The close is sent before it returns, and the instance is gone
    // afterwards, so this test has no release at its end and must not touch the instance again.
    CallPluginDispatcher(instance, effEditIdle, 0, 0, nullptr, 0.0f);
    std::vector<std::string> want = {"after the release: open"};
    if (depth == 2) want.push_back("after the inner call: open");
    want.push_back("effClose");
    EXPECT_EQ(order, want);
    EXPECT_EQ(FindInstanceForEffect(fake.effect), nullptr);
  }
}

TEST(PluginDispatch, TheShellContainerIsClosedAfterItsMember) {
  FakeEffect member(2, 2), container(0, 0);
  PluginInstance* instance = MakeInstance(member);
  // The instance takes over the container's effect as well: its last release closes both. The
  // member goes first because it was made by the container and may still depend on it.
  instance->shellContainer = container.effect;
  std::vector<std::string> order;
  member.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode == effClose) order.push_back("member");
    return 0;
  };
  container.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode == effClose) order.push_back("container");
    return 0;
  };
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"member", "container"}));
}

TEST(PluginDispatch, AnExceptionWhileClosingIsReportedAndTheReleaseGoesOn) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  fake.onCall = [](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    // The exception leaves through the dispatcher. The release has to catch it, warn the user and
    // still finish and return 1, or the instance would stay half released.
    if (opcode == effClose) throw std::runtime_error("plug-in fault");
    return 0;
  };
  PluginScreenRecorder windows;
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
  EXPECT_EQ(windows.warnings,
            (std::vector<PluginScreenRecorder::Warning>{
                {"A serious error has occurred while trying to close plug-in: \"\"", PluginWarning::kUrgent}}));
  // The slot is cleared although the call ended by an exception. A slot left behind would name an
  // instance that no longer exists.
  EXPECT_EQ(gPluginTlsIndex, nullptr);
}

// A rack of fakes, released at the end.
struct Rack {
  explicit Rack(std::vector<int32_t> inputs) {
    for (int32_t in : inputs) fakes.push_back(std::make_unique<FakeEffect>(in, 2));
    // Points at the link to be filled next: first head, then the next field of the instance just
    // made. The rack thus keeps the order of inputs with no special case for the first one.
    PluginInstance** link = &head;
    for (auto& fake : fakes) {
      *link = MakeInstance(*fake);
      link = &(*link)->next;
    }
  }
  // Removes the head until the rack is empty. This body runs before the members are destroyed, so
  // each plug-in is closed while its fake still exists.
  ~Rack() {
    while (head != nullptr) head = RemoveNthPluginFromChain(head, 0, nullptr, false);
  }
  std::vector<PluginInstance*> Order() const {
    std::vector<PluginInstance*> order;
    for (PluginInstance* p = head; p != nullptr; p = p->next) order.push_back(p);
    return order;
  }
  // Held by pointer so that the address of each effect stays the same while the vector grows; the
  // instances keep that address.
  std::vector<std::unique_ptr<FakeEffect>> fakes;
  // The start of what the destructor releases. A test that moves instances elsewhere has to change
  // it, or they would be released twice.
  PluginInstance* head = nullptr;
};

TEST(PluginRacks, MovingAnInstrumentBehindAnEffectReports103) {
  struct Case {
    std::vector<int32_t> inputs;  // per instance: 0 is an instrument
    int32_t from, to;
    std::vector<int32_t> order;  // positions of the original rack
    OSErr status;
  };
  // Status 103 is a warning, not a refusal: in the first row the instrument is moved behind an
  // effect all the same. In the third row target 9 lies past the end and means the last place, so
  // the order becomes 1, 2, 0.
  const Case cases[] = {
      {{0, 2, 2}, 0, 1, {1, 0, 2}, 103},
      {{2, 0, 2}, 1, 0, {1, 0, 2}, noErr},
      {{2, 2, 2}, 0, 9, {1, 2, 0}, noErr},
      {{2, 2, 2}, 2, 1, {0, 2, 1}, noErr},
  };
  for (const Case& c : cases) {
    Rack rack(c.inputs);
    const std::vector<PluginInstance*> before = rack.Order();
    EXPECT_EQ(MovePluginInChain(&rack.head, c.from, c.to), c.status);
    std::vector<PluginInstance*> want;
    for (int32_t i : c.order) want.push_back(before[size_t(i)]);
    EXPECT_EQ(rack.Order(), want);
  }
}

TEST(PluginRacks, LatencyOfARackSumsOrTakesTheHeadAlone) {
  Rack rack({2, 2, 2});
  const int32_t latencies[] = {300, 20, 1};
  for (size_t i = 0; i < rack.fakes.size(); ++i) rack.fakes[i]->effect->initialDelay = latencies[i];
  // The delays are set on the effects after the instances were made, so the sum must see the
  // present values: 300 + 20 + 1 = 321. With the flags the other way round the head's 300 stands
  // alone, and an empty rack gives 0.
  EXPECT_EQ(SumChainLatency(rack.head, true, false), 321);
  EXPECT_EQ(SumChainLatency(rack.head, false, true), 300);
  EXPECT_EQ(SumChainLatency(nullptr, true, false), 0);
}

TEST(PluginRacks, QueriesWalkTheRackFromAnInstanceOn) {
  Rack rack({0, 2, 2});
  // Each count is made to differ in one place, so the results show where they come from: the
  // largest outputs, 6, from the second instance, the largest inputs, 4, from the third, and the
  // inputs, 0, from the head.
  rack.head->next->outputs = 6;
  rack.head->next->next->inputs = 4;
  int32_t inputs, outputs, largestOutputs, lastOutputs, largestInputs;
  GetChainChannelCounts(rack.head, &inputs, &outputs, &largestOutputs, &lastOutputs, &largestInputs);
  EXPECT_EQ(std::vector<int32_t>({inputs, outputs, largestOutputs, lastOutputs, largestInputs}),
            std::vector<int32_t>({0, 2, 6, 2, 4}));
  EXPECT_EQ(CountPluginChain(rack.head), 3);
  EXPECT_EQ(GetNthPluginInChain(rack.head, 2), rack.Order()[2]);
  // Positions start at 0, so in a rack of three the index 3 is the first one past the end. It
  // gives null, as does the negative index below.
  EXPECT_EQ(GetNthPluginInChain(rack.head, 3), nullptr);
  EXPECT_EQ(ChainInstanceAt(rack.head, -1), nullptr);
  int32_t index = -1;
  EXPECT_EQ(FindEffectInChain(rack.head, rack.fakes[1]->effect, &index), rack.Order()[1]);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ChainWantsMidi(rack.head), 0);
  // One instance that wants MIDI is enough for the whole rack to want it, even if it is not the
  // head.
  rack.head->next->wantsMidi = 1;
  EXPECT_EQ(ChainWantsMidi(rack.head), 1);
  // Returns how many instances were linked and numbers them from the given position: starting at
  // 0, the third gets position 2.
  EXPECT_EQ(LinkChainToOwner(rack.head, 9, 0), 3);
  EXPECT_EQ(rack.Order()[2]->position, 2);
  uint8_t channel, kind, extra;
  // Pin 32 is out of range and is refused with an error.
  EXPECT_EQ(GetPluginOutputRouting(rack.head, 32, &channel, &kind, &extra, false), kErrParam);
  // Set through the head but read back from the third instance, which shows that the routing goes
  // to the whole rack and not to the head alone.
  SetChainOutputRouting(rack.head, 1, 4, 24, 1);
  EXPECT_EQ(GetPluginOutputRouting(rack.Order()[2], 1, &channel, &kind, &extra, false), noErr);
  EXPECT_EQ(std::vector<int32_t>({channel, kind, extra}), std::vector<int32_t>({4, 24, 1}));
  // No driver serves device type 24 here: checked, the pin reads as routed nowhere.
  GetPluginOutputRouting(rack.Order()[2], 1, &channel, &kind, &extra, true);
  EXPECT_EQ(kind, kPinNotRouted);
  uint8_t companion = 9;
  // True stores the value together with its companion byte, and false reads both back. In the
  // reading the 0 passed as the value is ignored, and the companion comes back as 9.
  EXPECT_EQ(AccessPluginSlotTables(rack.head, -3, 12, &companion, true), -3);
  companion = 0;
  EXPECT_EQ(AccessPluginSlotTables(rack.head, 0, 12, &companion, false), -3);
  EXPECT_EQ(companion, 9);
  // At index 13 the answer is 0 and not the 5 passed in, and a null companion is accepted there.
  EXPECT_EQ(AccessPluginSlotTables(rack.head, 5, 13, nullptr, true), 0);
}

TEST(PluginRacks, AFlaggedSnapshotTakesInstancesOutAndRelinkingPutsThemBack) {
  Rack rack({2, 2, 2});
  const std::vector<PluginInstance*> all = rack.Order();
  all[0]->optionFlags |= kInstanceOptionMarked;
  all[2]->optionFlags |= kInstanceOptionMarked;
  all[2]->bypassed = 1;
  PluginInstance* rest = nullptr;
  // The last flag limits the snapshot to marked instances and unlinks them; what remains comes
  // back through rest. The other flag counts the uses as lent: a taken instance goes from one use
  // to two, one of them lent, while the unmarked one keeps its single use.
  const Handle snapshot = SnapshotPluginChain(rack.head, true, true, &rest);
  ASSERT_NE(snapshot, 0);
  // The old head was taken out, so the rack has to go on from the remaining instance. Otherwise
  // its destructor would start at an instance that now belongs to the snapshot.
  rack.head = rest;
  EXPECT_EQ(rack.Order(), std::vector<PluginInstance*>{all[1]});
  EXPECT_EQ(all[0]->useCount, 2);
  EXPECT_EQ(all[0]->lentCount, 1);
  EXPECT_EQ(all[1]->useCount, 1);
  // The taken instances come back in their order with their bypass.
  all[2]->bypassed = 0;
  // Linking again adds a use of its own, so the count goes from 2 to 3. The bypass cleared above
  // is set again from the snapshot, which recorded it when it was taken.
  PluginInstance* relinked = RelinkPluginChain(snapshot);
  EXPECT_EQ(relinked, all[0]);
  EXPECT_EQ(all[0]->next, all[2]);
  EXPECT_EQ(all[2]->next, nullptr);
  EXPECT_EQ(all[2]->bypassed, 1);
  EXPECT_NE(all[2]->changedBits & kChangedBypass, 0);
  EXPECT_EQ(all[0]->useCount, 3);
  // Dropping the snapshot drops its uses, lent ones; relinked they live on.
  ReleaseChainSnapshot(snapshot, 0, 0);
  EXPECT_EQ(all[0]->useCount, 2);
  EXPECT_EQ(all[0]->lentCount, 0);
  EXPECT_EQ(all[2]->lentCount, 0);
  // Both racks are released: the relinked one holds two uses per instance.
  while (relinked != nullptr) {
    // Read before the releases, because the second one frees the instance. Two are needed: one for
    // the use from the first rack and one for the use added by linking again.
    PluginInstance* next = relinked->next;
    ReleasePluginInstance(relinked);
    ReleasePluginInstance(relinked);
    relinked = next;
  }
}

TEST(PluginRacks, RemovingKeptLinkedLeavesTheRackAndDropsALentUse) {
  Rack rack({2, 2});
  PluginInstance* first = rack.head;
  // Two uses, one lent. Removing while keeping the link drops the lent one, so 2 and 1 become 1
  // and 0, and the instance stays open in its place.
  first->useCount = 2;
  first->lentCount = 1;
  // Starts as the opposite of the expected answer, so a call that leaves it unwritten is noticed.
  bool closed = true;
  EXPECT_EQ(RemoveNthPluginFromChain(rack.head, 0, &closed, true), nullptr);
  EXPECT_FALSE(closed);
  EXPECT_EQ(first->lentCount, 0);
  EXPECT_EQ(first->useCount, 1);
  EXPECT_EQ(rack.head, first);
  PluginInstance* second = first->next;
  // Without the keep flag the instance is unlinked and, having one use, closed. The return value
  // is the head of the rack that remains.
  EXPECT_EQ(RemoveNthPluginFromChain(rack.head, 1, &closed, false), first);
  EXPECT_TRUE(closed);
  EXPECT_EQ(first->next, nullptr);
  (void)second;
}

TEST(PluginRacks, ASnapshotAppendedToAnOwnerFollowsItsRackAndIsNumberedOn) {
  // Locals are destroyed in reverse order, so owned goes first and releases the three instances
  // while the effects held by moved still exist. Swapping the two would close plug-ins whose
  // effects are gone.
  Rack moved({2, 2}), owned({2});  // the owner releases the moved instances while their effects live
  const Handle owner = TbHandleNewZeroed(int32_t(sizeof(AudioChannelData)));
  ASSERT_NE(owner, 0);
  // The record holds the head of the rack as a 64-bit integer, so the pointer is converted here
  // and back again wherever it is read.
  static_cast<AudioChannelData*>(TbHandleDeref(owner))->rack = uint64_t(uintptr_t(owned.head));
  // Set on the head alone. The appended instances must take it over, together with the owner and
  // positions that run on from the head's 0 to 1 and 2.
  owned.head->chainValue = 7;
  const std::vector<PluginInstance*> taken = moved.Order();
  const Handle snapshot = SnapshotPluginChain(moved.head, false, false, nullptr);
  moved.head = nullptr;  // the instances move to the owner's rack
  AppendChainToOwner(owner, 0, snapshot);
  EXPECT_EQ(owned.Order(), (std::vector<PluginInstance*>{owned.head, taken[0], taken[1]}));
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(owned.Order()[size_t(i)]->position, i);
    EXPECT_EQ(owned.Order()[size_t(i)]->owner, owner);
    EXPECT_EQ(owned.Order()[size_t(i)]->chainValue, 7);
  }
  // An empty snapshot changes nothing.
  const Handle empty = SnapshotPluginChain(nullptr, false, false, nullptr);
  AppendChainToOwner(owner, 0, empty);
  EXPECT_EQ(CountPluginChain(owned.head), 3);
  TbHandleDispose(empty);
  // Frees only the handle. ReleaseChainSnapshot is not called, because it would drop uses that now
  // belong to the owner's rack.
  TbHandleDispose(snapshot);
  TbHandleDispose(owner);
}

// Marked instances moved from one owner's rack to the end of another's: the
// first of them, routed nowhere, plays where the owner's rack plays (or
// through the default device into an empty rack); their parameter events
// follow them to their new positions; an instance that stays keeps its
// events, renumbered past those that left; events of no instance go.
AutomationEvent Event(uint32_t time, uint8_t kind, uint32_t position = 0, uint16_t index = 0) {
  AutomationEvent event{time, 0.25f, 0, 0, kind, 0, index};
  // The position goes through an accessor because it has no field of its own in the initialiser
  // above. Only effect events carry one.
  if (kind == kAutomationEffect) SetAutomationEffectPosition(&event, position);
  return event;
}

// Turns a list into tuples that can be compared whole, with the end marker included as the last
// row. The event's value is left out, so a changed value would not show here. A null handle gives
// an empty list.
std::vector<std::tuple<uint32_t, uint8_t, uint32_t, uint16_t>> ListOf(Handle list) {
  std::vector<std::tuple<uint32_t, uint8_t, uint32_t, uint16_t>> out;
  const int32_t count = list != 0 ? TbHandleSize(list) / kAutomationEventSize : 0;
  for (int32_t i = 0; i < count; ++i) {
    AutomationEvent e;
    // Copied out byte by byte, so the event can be read without relying on the alignment of the
    // handle's memory.
    std::memcpy(&e, static_cast<const char*>(TbHandleDeref(list)) + i * kAutomationEventSize, sizeof e);
    const uint32_t position = e.kind == kAutomationEffect ? AutomationEffectPosition(e) : 0;
    out.emplace_back(e.time, e.kind, position, e.index);
  }
  return out;
}

Handle ListHandle(const std::vector<AutomationEvent>& events) {
  std::vector<AutomationEvent> all = events;
  // The list carries its own end: a last event at time kAutomationEnd. Without it the expected
  // rows below could not match. The caller owns the handle returned.
  all.push_back(AutomationEvent{kAutomationEnd, 0, 0, 0, 0, 0, 0});
  Handle list = 0;
  EXPECT_EQ(TbHandleFromBytes(all.data(), &list, int32_t(all.size() * sizeof(AutomationEvent))), noErr);
  return list;
}

TEST(PluginRacks, AppendingMarkedInstancesCarriesTheirRoutingAndParameterEvents) {
  using Row = std::tuple<uint32_t, uint8_t, uint32_t, uint16_t>;
  constexpr uint8_t kVolume = kAutomationVolume, kEffect = kAutomationEffect;
  struct Case {
    const char* name;
    int32_t ownerInstances;
    std::vector<Row> wantOwner;
  };
  // Instances 1 and 3 of the source move. Behind one instance they become 1 and 2, in an empty
  // rack 0 and 1, and their events at times 30 and 50 follow. At the equal time 30 the owner's
  // volume event stays ahead of the event that joins it.
  const Case cases[] = {
      {"behind one instance", 1,
       {{25, kEffect, 0, 9}, {30, kVolume, 0, 0}, {30, kEffect, 1, 2}, {50, kEffect, 2, 4}, {kAutomationEnd, 0, 0, 0}}},
      {"into an empty rack", 0, {{30, kVolume, 0, 0}, {30, kEffect, 0, 2}, {50, kEffect, 1, 4}, {kAutomationEnd, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rack source({2, 2, 2, 2});
    // Round brackets matter: this makes as many elements as the owner has instances, each with the
    // value 2. Braces would make a list of two numbers.
    Rack owned(std::vector<int32_t>(size_t(c.ownerInstances), 2));
    const std::vector<PluginInstance*> before = source.Order();
    before[1]->optionFlags |= kInstanceOptionMarked;
    before[3]->optionFlags |= kInstanceOptionMarked;
    before[1]->pinKinds[0] = kPinNotRouted;
    before[3]->pinKinds[0] = kPinNotRouted;
    if (owned.head != nullptr) {
      owned.head->pinChannels[0] = 3;
      owned.head->pinKinds[0] = 20;
      owned.head->pinExtras[0] = 1;
    }
    const Handle sourceData = TbHandleNewZeroed(int32_t(sizeof(AudioChannelData)));
    const Handle ownerData = TbHandleNewZeroed(int32_t(sizeof(AudioChannelData)));
    // source.head receives the instances that stay, 0 and 2, before the source record below takes
    // it over as its rack.
    const Handle snapshot = SnapshotPluginChain(source.head, false, true, &source.head);
    AudioChannelDataOf(sourceData)->rack = uint64_t(uintptr_t(source.head));
    AudioChannelDataOf(sourceData)->automation =
        ListHandle({Event(10, kVolume), Event(20, kEffect, 0, 1), Event(30, kEffect, 1, 2), Event(40, kEffect, 2, 3),
                    Event(50, kEffect, 3, 4), Event(60, kEffect, 7, 5)});
    AudioChannelDataOf(ownerData)->rack = uint64_t(uintptr_t(owned.head));
    std::vector<AutomationEvent> ownerEvents = {Event(30, kVolume)};
    // Inserted in front because time 25 comes before 30 and the list is kept in order of time.
    if (c.ownerInstances > 0) ownerEvents.insert(ownerEvents.begin(), Event(25, kEffect, 0, 9));
    AudioChannelDataOf(ownerData)->automation = ListHandle(ownerEvents);

    AppendChainToOwner(ownerData, sourceData, snapshot);
    // Read back from the record, since appending to an empty rack gives it a new head. From here
    // on owned releases the moved instances, and being declared after source, it does so while
    // their effects still exist.
    owned.head = reinterpret_cast<PluginInstance*>(uintptr_t(AudioChannelDataOf(ownerData)->rack));
    EXPECT_EQ(source.Order(), (std::vector<PluginInstance*>{before[0], before[2]}));
    ASSERT_EQ(CountPluginChain(owned.head), c.ownerInstances + 2);
    EXPECT_EQ(GetNthPluginInChain(owned.head, c.ownerInstances), before[1]);
    EXPECT_EQ(before[1]->position, c.ownerInstances);
    EXPECT_EQ(before[3]->position, c.ownerInstances + 1);
    const uint8_t wantKind = c.ownerInstances > 0 ? 20 : uint8_t(gAudioDeviceType);
    EXPECT_EQ(before[1]->pinKinds[0], wantKind);
    EXPECT_EQ(before[1]->pinChannels[0], c.ownerInstances > 0 ? 3 : 0);
    EXPECT_EQ(before[1]->pinExtras[0], c.ownerInstances > 0 ? 1 : 0);
    EXPECT_EQ(before[3]->pinKinds[0], kPinNotRouted);  // only the first takes the owner's routing
    EXPECT_EQ(ListOf(AudioChannelDataOf(ownerData)->automation), c.wantOwner);
    // The volume event at 10 belongs to the source and stays. Instance 2 is now second, so its
    // event at 40 changes to position 1. The events at 30 and 50 have moved away, and the one at
    // 60 named position 7, where there was no instance.
    EXPECT_EQ(ListOf(AudioChannelDataOf(sourceData)->automation),
              (std::vector<Row>{{10, kVolume, 0, 0}, {20, kEffect, 0, 1}, {40, kEffect, 1, 3}, {kAutomationEnd, 0, 0, 0}}));
    // The lists go before the records, which hold the only handles to them.
    TbHandleDispose(AudioChannelDataOf(sourceData)->automation);
    TbHandleDispose(AudioChannelDataOf(ownerData)->automation);
    TbHandleDispose(sourceData);
    TbHandleDispose(ownerData);
    TbHandleDispose(snapshot);
  }
}

// The MIDI output target of an instance: the assignment's text (as the
// mixer writes it) names the port record that becomes the target, unless
// the stored one is to be used; the text is then written again with the
// target's name, or "None" without one. Nothing assigned: no target, no text.
TEST(PluginMidiOutput, TheAssignmentsTextFindsItsPortAndShowsItsName) {
  int16_t resources = -1;
  ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&resources, "plugin_midi_output"));
  ScopedPortTable ports;
  SetPortTableEntry(0, "Desk", true, 0x5000);
  SetPortTableEntry(1, "Synth Out", true, 0x5001);
  const WindowsHooks savedWindows = gWindows;
  // The mixer's text: "<port>/<kind>" and the port's name after a colon;
  // ports 2 and 3 are written as the names of table entries.
  gWindows.GetOutputName = [](ConstStringPtr, int32_t port, StringPtr text, int32_t kind, ConstStringPtr name,
                              int32_t, int32_t) {
    // Names are Pascal strings, with the length in the first byte. An empty name asks which port
    // is assigned, and the answer is the text to look up; a name that is given is put into the
    // final text after the colon.
    std::string out = name[0] == 0 ? (port == 2 ? "Synth Out" : port == 3 ? "Desk" : "Nowhere")
                                   : std::to_string(port) + "/" + std::to_string(kind) + ":" +
                                         std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    text[0] = uint8_t(out.size());
    // No terminating zero is written, only the length byte above, so the conversion to the C
    // string in the answer is left to the caller.
    std::memcpy(text + 1, out.data(), out.size());
  };
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  instance->useCount = 2;  // in a rack, not only lent
  struct Case {
    const char* name;
    int32_t port;
    bool useStored;
    int32_t wantEntry;  // port table entry of the target, -1 none
    const char* wantText;
  };
  // The rows depend on their order, because the target is kept in the instance. The second row
  // leaves entry 0 as the target. The third assigns port 2, whose text would lead to entry 1, but
  // keeps the stored target and so shows "Desk".
  const Case cases[] = {
      {"a port the text names", 2, false, 1, "2/1:Synth Out"},
      {"another", 3, false, 0, "3/1:Desk"},
      {"the stored target kept", 2, true, 0, "2/1:Desk"},
      {"a text that names no port", 9, false, -1, "9/1:None"},
      {"nothing assigned", 0, false, -1, ""},
  };
  for (const Case& c : cases) {
    int32_t port = c.port, kind = 1, extra = 0;
    AccessPluginMidiOutput(instance, &port, &kind, &extra, true);
    char buffer[256];
    // Filled with a letter so that an answer left unwritten or unterminated differs from the
    // expected text, above all in the last row, where the text has to be empty.
    std::memset(buffer, 'x', sizeof buffer);
    const char* answer = ResolveMidiOutputTarget(buffer, instance, c.useStored);
    // The answer is the caller's own buffer, or null when nothing is assigned; in that case the
    // buffer must still hold an empty string.
    EXPECT_EQ(answer, c.port != 0 ? buffer : nullptr) << c.name;
    EXPECT_STREQ(buffer, c.wantText) << c.name;
    if (c.port == 0) continue;
    EXPECT_EQ(instance->midiOutputTarget, c.wantEntry >= 0 ? PortTableEntry(c.wantEntry) : nullptr) << c.name;
  }
  // The second use was only set by hand and nobody holds it. With the count back at 1 the release
  // really closes the plug-in before its fake is destroyed.
  instance->useCount = 1;
  ReleasePluginInstance(instance);
  gWindows = savedWindows;
  CloseProgramResources(&resources);
}

}  // namespace
