// The remote-control lists shared between an input thread that matches
// messages and the user-interface thread that adds and clears entries: the
// matcher never reads a list while it changes, and every share taken is
// given back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "midi/input/input_queues.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "platform/status.h"
#include "windows/remote_control_matching.h"

namespace {

constexpr int32_t kRounds = 2000;
constexpr uint16_t kAnyCommand = 1;

TEST(RemoteListThreads, EditsAndMatchesNeverMeetInAList) {
  static InputRingSlot slots[256] = {};
  static MidiInputQueue queue = {};
  ASSERT_EQ(InputRingInit(&queue.ring, slots, 256), noErr);
  for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
  std::atomic<bool> done{false};
  std::atomic<int32_t> consumed{0};
  std::thread input([&] {
    while (!done.load()) {
      InputEvent event = {};
      event.status = 0xB0;
      event.data1 = 1;
      event.data2 = 64;
      if (MatchRemoteControl(&queue, &event) == 0) consumed.fetch_add(1);
    }
  });
  int32_t added = 0;
  for (int32_t round = 0; round < kRounds; ++round) {
    if (AddRemoteControlEntry(0xB0, 1, kRemoteAnyData, kAnyCommand, 0, round % kRemoteListCount) == noErr) ++added;
    // The user-interface thread takes the command records the input
    // thread's matches made, as the frame tick does.
    InputEvent record = {};
    while (TakeRemoteCommandRecord(&record)) EXPECT_EQ(record.data1, kAnyCommand);
    if (round % 50 == 49 && LockRemoteLists(true)) {
      for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
      UnlockRemoteLists();
    }
  }
  done.store(true);
  input.join();
  EXPECT_GT(added, 0);
  EXPECT_EQ(gRemoteListBusy.load(), 0);
  for (int32_t list = 0; list < kRemoteListCount; ++list) GetRemoteList(list).clear();
}

}  // namespace
