// Instances shared between the engine's thread and the user-interface
// thread: a rack processed while bypass changes, parameter values and
// dispatcher calls come from the other side, and a release that must wait for a dispatcher call
// still running on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/fake_effect.h"

namespace {

constexpr int32_t kFrames = 32;

// What the plug-in keeps of a parameter value is its own business; it is
// atomic here so that only the host's own fields can race.
std::atomic<float> gParameterValue{0.0f};

TEST(PluginThreads, TheEngineProcessesARackWhileTheInterfaceBypassesAndCallsThePlugins) {
  FakeEffect first(2, 2), second(2, 2);
  second.effect->numParams = 4;
  second.effect->setParameter = [](AEffect*, int32_t, float value) { gParameterValue.store(value); };
  PluginInstance* head = MakeInstance(first);
  head->next = MakeInstance(second);
  std::atomic<bool> done{false};
  std::atomic<int32_t> blocks{0};
  std::thread engine([&] {
    std::vector<float> in(kFrames, 0.25f), o0(kFrames), o1(kFrames), o2(kFrames), o3(kFrames);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {o0.data(), o1.data(), o2.data(), o3.data()};
    while (!done.load()) {
      uint8_t produced = 0;
      ProcessPluginChain(head, inputs, outputs, kFrames, 2, nullptr, &produced);
      // Every bypass pattern leaves the input or a gain of 1 on it.
      EXPECT_EQ(o0[kFrames - 1], 0.25f);
      blocks.fetch_add(1);
    }
  });
  // Let the engine run its first block before the changes begin.
  while (blocks.load() == 0) std::this_thread::yield();
  for (int32_t round = 0; round < 200; ++round) {
    SetPluginBypass(round % 2 == 0 ? head : head->next, round % 4 < 2, 0);
    CallPluginDispatcher(head->next, effGetProgram, 0, 0, nullptr, 0.0f);
    // A parameter set on the host's one road, and the host's count of
    // parameters read again, as a plug-in may ask for.
    EXPECT_EQ(SetPluginParameter(head->next, round % 4, float(round % 10) / 10.0f, ParameterSource::kWindow), noErr);
    HostCallbackVst2(second.effect, audioMasterVendorSpecific, int32_t(0xDEADBEEF), 0, &round, 0.0f);
  }
  EXPECT_EQ(head->next->parameters, 4);
  done.store(true);
  engine.join();
  EXPECT_GT(first.processCalls + second.processCalls, 0);
  while (head != nullptr) head = RemoveNthPluginFromChain(head, 0, nullptr, false);
}

// Automation sets a VST 2 value on the engine's thread, which is the one
// that processes the plug-in: it never waits for the instance's lock, which
// the interface holds here around an editor's closing. Off the engine
// thread the value waits for it. Values are held to 0..1.
TEST(PluginThreads, AutomationOnTheEngineThreadDoesNotWaitForTheInstanceLock) {
  FakeEffect fake(2, 2);
  fake.effect->numParams = 2;
  fake.effect->setParameter = [](AEffect*, int32_t, float value) { gParameterValue.store(value); };
  PluginInstance* instance = MakeInstance(fake);
  AudioChannelNode* const node = reinterpret_cast<AudioChannelNode*>(instance);  // any non-null context
  std::atomic<bool> set{false};
  std::unique_lock<std::recursive_mutex> held(instance->lock);
  std::thread engine([&] {
    gEngineContext = node;
    for (const float value : {0.25f, 1.5f, -0.5f}) SetPluginAutomationValue(instance, 1, value, 16);
    gEngineContext = nullptr;
    set.store(true);
  });
  engine.join();
  EXPECT_TRUE(set.load());
  EXPECT_EQ(gParameterValue.load(), 0.0f) << "the last value, held to 0";
  EXPECT_NE(instance->changedBits.load() & kChangedByAutomation, 0);

  std::thread other([&] { SetPluginAutomationValue(instance, 1, 0.75f, 0); });
  held.unlock();  // the interface's call is over: the value goes in
  other.join();
  EXPECT_EQ(gParameterValue.load(), 0.75f);
  ReleasePluginInstance(instance);
}

TEST(PluginThreads, AReleaseWaitsForACallRunningOnAnotherThread) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  std::atomic<bool> inCall{false}, releaseStarted{false}, callEnded{false}, closedAfterCall{false};
  fake.onCall = [&](int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
    if (opcode == effEditIdle) {
      inCall.store(true);
      while (!releaseStarted.load()) std::this_thread::yield();
      // Give the release every chance to close the plug-in under this call.
      for (int32_t spin = 0; spin < 2000; ++spin) std::this_thread::yield();
      callEnded.store(true);
    }
    if (opcode == effClose) closedAfterCall.store(callEnded.load());
    return 0;
  };
  std::thread caller([&] { CallPluginDispatcher(instance, effEditIdle, 0, 0, nullptr, 0.0f); });
  while (!inCall.load()) std::this_thread::yield();
  releaseStarted.store(true);
  EXPECT_EQ(ReleasePluginInstance(instance), 1);
  EXPECT_TRUE(closedAfterCall.load());
  caller.join();
}

TEST(PluginThreads, APluginsOwnThreadFindsItsInstanceThroughTheMap) {
  FakeEffect fake(2, 2);
  PluginInstance* instance = MakeInstance(fake);
  PluginInstance* found = nullptr;
  std::thread own([&] { found = FindInstanceForEffect(fake.effect); });
  own.join();
  EXPECT_EQ(found, instance);
  ReleasePluginInstance(instance);
}

}  // namespace
