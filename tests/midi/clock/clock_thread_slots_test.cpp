// The slots that only the clock thread calls refuse, in a debug build, to
// run on the user-interface thread, and run on the clock thread.
#include <gtest/gtest.h>

#include "core/thread_roles.h"
#include "midi/clock/midi_clock.h"
#include "midi/sync/time_code_input.h"
#include "model/audio_hooks.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"

namespace {

// A slot under test. The name must match the start of the slot's refusal message and also ends the
// test's name, so it may hold only letters, digits and underscores. The call is a plain function
// pointer, so a lambda here can't capture anything.
struct ClockSlot {
  const char* name;
  void (*call)();
};

const ClockSlot kClockSlots[] = {
    {"StepSourceStreams", [] { gAudioEngine.StepSourceStreams(); }},
    {"PollKeyboardMap", [] { gGenerators.PollKeyboardMap(); }},
    {"IsDrumPitchAudible", [] { gEditors.IsDrumPitchAudible(0, 60); }},
    {"AudioClockStartHandler", AudioClockStartHandler},
    {"AudioClockSyncHandler", AudioClockSyncHandler},
};

class ClockThreadSlotTest : public ::testing::TestWithParam<ClockSlot> {
 protected:
  // The slots really run in these tests, so the shared tick debt and sync handler are saved here
  // and put back afterwards.
  void SetUp() override {
    ticksBehind_ = gTicksBehind.load();
    syncHandler_ = gMidiTimer.syncTickHandler.load();
  }
  void TearDown() override {
    gTicksBehind.store(ticksBehind_);
    gMidiTimer.syncTickHandler.store(syncHandler_);
  }

 private:
  int32_t ticksBehind_ = 0;
  TickHandler syncHandler_ = nullptr;
};

TEST_P(ClockThreadSlotTest, RefusesTheUserInterfaceThreadInADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check exists in debug builds only";
#else
  // This style runs the test binary again for the child process instead of only forking, which
  // matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ClockSlot slot = GetParam();
  // The role is set inside the statement, so only the dying child takes it and this process keeps
  // its own.
  EXPECT_DEATH(
      {
        SetThreadRole(ThreadRole::kUserInterface);
        slot.call();
      },
      std::string(slot.name) + " runs on the clock thread only");
#endif
}

// Passes when the call returns without tripping the check and leaves the thread's role unchanged.
TEST_P(ClockThreadSlotTest, RunsOnTheClockThread) {
  const ThreadRoleScope clockThread(ThreadRole::kClock);
  GetParam().call();
  EXPECT_EQ(CurrentThreadRole(), ThreadRole::kClock);
}

INSTANTIATE_TEST_SUITE_P(ClockOnlySlots, ClockThreadSlotTest, ::testing::ValuesIn(kClockSlots),
                         [](const ::testing::TestParamInfo<ClockSlot>& info) { return std::string(info.param.name); });

TEST(ThreadRoleScopeTest, GivesBackTheRoleTheThreadHadBefore) {
  const ThreadRole before = SetThreadRole(ThreadRole::kUserInterface);
  {
    const ThreadRoleScope clockThread(ThreadRole::kClock);
    EXPECT_EQ(CurrentThreadRole(), ThreadRole::kClock);
  }
  EXPECT_EQ(CurrentThreadRole(), ThreadRole::kUserInterface);
  // The scope undoes only its own change; the role set by hand at the top must be put back here.
  SetThreadRole(before);
}

}  // namespace
