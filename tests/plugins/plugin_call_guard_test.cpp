// The call guard every road into a plug-in passes: a plug-in that changes
// the thread's flush-to-zero and denormals-are-zero bits leaves the
// caller's mode as it was, whichever mode the caller had; a C++ exception
// the plug-in throws stays in the guard, which still puts back the thread's
// slot and the count of calls in progress. A library whose constructor
// sets the mode for good (tp_flush.so) leaves it too.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_processing.h"
#include "platform/libraries.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/fake_effect.h"
#include "tests/plugins/test_plugin_files.h"

namespace {

// Flush to zero and denormals are zero, as the engine's threads set them.
constexpr unsigned kFlushBits = 0x8040;
// The thread's mode: the control bits, without the exception flags any
// inexact operation on the way raises.
constexpr unsigned kExceptionFlags = 0x3F;
unsigned Mode() { return _mm_getcsr() & ~kExceptionFlags; }
constexpr int32_t kFrames = 16;

// What the fake plug-in does to the mode inside every call: the flush bits
// flipped, so that a caller with either mode sees a change if the guard
// left it.
void FlipFlushBits() { _mm_setcsr(_mm_getcsr() ^ kFlushBits); }

// What the plug-in throws when the test asks it to, and how often its code
// ran.
bool gThrow = false;
int32_t gPluginCodeRuns = 0;
void Misbehave() {
  ++gPluginCodeRuns;
  FlipFlushBits();
  if (gThrow) throw std::runtime_error("plug-in fault");
}

struct Road {
  const char* name;
  std::function<void(PluginInstance*)> call;
};

class PluginCallGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    callerMode_ = _mm_getcsr();
    fake_.effect->numParams = 4;
    fake_.effect->setParameter = [](AEffect*, int32_t, float) { Misbehave(); };
    fake_.effect->getParameter = [](AEffect*, int32_t) {
      Misbehave();
      return 0.5f;
    };
    instance_ = MakeInstance(fake_);
    ASSERT_NE(instance_, nullptr);
    // Every call the fake takes misbehaves from here on.
    fake_.onCall = [](int32_t, int32_t, intptr_t, void*, float) -> intptr_t {
      Misbehave();
      return 1;
    };
    fake_.onProcess = [](float**, float**, int32_t) { Misbehave(); };
  }
  void TearDown() override {
    gThrow = false;
    fake_.onCall = nullptr;
    if (instance_ != nullptr) ReleasePluginInstance(instance_);
    _mm_setcsr(callerMode_);
  }

  // Every road into the plug-in the host has.
  std::vector<Road> Roads() {
    return {
        {"a call through the guard itself",
         [](PluginInstance* p) { CallIntoPlugin(p, PluginCallLock::kFree, [] { Misbehave(); }); }},
        {"plug-in code without an instance", [](PluginInstance*) { CallIntoPluginCode([] { Misbehave(); }); }},
        {"the dispatcher", [](PluginInstance* p) { CallPluginDispatcher(p, effGetProgram, 0, 0, nullptr, 0.0f); }},
        {"a parameter set", [](PluginInstance* p) { SetPluginParameter(p, 1, 0.25f, ParameterSource::kScript); }},
        {"a parameter read", [](PluginInstance* p) { GetParameterValue(p, 1); }},
        {"a block's MIDI",
         [](PluginInstance* p) {
           PluginEventList events{};
           DeliverPluginMidi(p, &events);
         }},
        {"a block's audio",
         [](PluginInstance* p) {
           std::vector<float> in(kFrames, 0.5f), left(kFrames), right(kFrames);
           float* inputs[] = {in.data(), in.data()};
           float* outputs[] = {left.data(), right.data()};
           ProcessPluginInstance(p, inputs, outputs, kFrames, 2);
         }},
    };
  }

  FakeEffect fake_{2, 2};
  PluginInstance* instance_ = nullptr;
  unsigned callerMode_ = 0;
};

TEST_F(PluginCallGuard, APluginThatChangesTheFlushModeLeavesTheCallersModeAsItWas) {
  for (const unsigned callerFlush : {0u, kFlushBits}) {
    for (const Road& road : Roads()) {
      SCOPED_TRACE(std::string(road.name) + (callerFlush != 0 ? ", caller flushing" : ", caller not flushing"));
      _mm_setcsr((callerMode_ & ~kFlushBits) | callerFlush);
      const unsigned before = Mode();
      const int32_t runsBefore = gPluginCodeRuns;
      road.call(instance_);
      EXPECT_EQ(Mode(), before);
      EXPECT_EQ(gPluginCodeRuns, runsBefore + 1) << "the road reached the plug-in's code once";
    }
  }
}

TEST(PluginLibraryLoad, ALibraryWhoseConstructorSetsTheFlushModeLeavesTheLoadingThreadsModeAsItWas) {
  const unsigned callerMode = _mm_getcsr();
  _mm_setcsr(callerMode & ~kFlushBits);
  const std::string path = TestPluginPath("tp_flush");
  const unsigned before = Mode();
  void* module = LoadPluginLibrary(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Mode(), before);
  const auto runs = reinterpret_cast<int (*)()>(GetProcAddress(module, "tp_flush_constructor_runs"));
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(runs(), 1) << "the library's constructor ran";
  FreePluginLibrary(module);
  EXPECT_EQ(Mode(), before);
  _mm_setcsr(callerMode);
}

TEST_F(PluginCallGuard, AnExceptionThePluginThrowsStaysInTheGuardWhichPutsBackWhatTheCallTook) {
  gThrow = true;
  for (const Road& road : Roads()) {
    SCOPED_TRACE(road.name);
    const unsigned before = Mode();
    const int32_t runsBefore = gPluginCodeRuns;
    EXPECT_NO_THROW(road.call(instance_));
    EXPECT_EQ(gPluginCodeRuns, runsBefore + 1);
    EXPECT_EQ(Mode(), before);
    EXPECT_EQ(gPluginTlsIndex, nullptr);
    EXPECT_EQ(instance_->callsInProgress.load(), 0);
  }
  EXPECT_EQ(CallPluginDispatcher(instance_, effGetProgram, 0, 0, nullptr, 0.0f), 0)
      << "a call whose plug-in threw answers 0";
  EXPECT_FALSE(CallIntoPlugin(instance_, PluginCallLock::kInstance, [] { Misbehave(); }));
  gThrow = false;
  EXPECT_TRUE(CallIntoPlugin(instance_, PluginCallLock::kInstance, [] { Misbehave(); }));
}

}  // namespace
