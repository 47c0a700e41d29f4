// Worker threads: a full ring answers 100 and raises the engine error only
// where it should, commands run in posting order from any number of posters,
// a bad command stops the transport with its status, stopping works on
// stopped and running workers alike, a worker wakes by its time-out on the
// virtual clock, and one block mixed by three cores has exactly one final
// pass.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/worker_threads.h"
#include "docs/file_layer.h"
#include "midi/clock/transport_state.h"
#include "model/track_outputs.h"
#include "platform/debug_output.h"
#include "platform/status.h"
#include "platform/time.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

// Starts real worker threads on WorkerNode objects and checks what their commands did. The usual
// path is start, post, wait until the ring is drained or an error appears, stop the worker, then
// compare. Results come back through process-wide state (engine error, transport request bits, mix
// countdown, position), which the fixture resets before each test, and through files that write
// requests append to. The gate below keeps a GatedWorker from taking commands, which lets a test
// fill a ring to a known count; PlainWorker starts on its commands at once.
std::atomic<bool> gGateOpen{false};

// A worker that runs none of its commands until the test opens the gate.
void GatedWorker(WorkerNode* node) {
  while (!gGateOpen.load()) std::this_thread::yield();
  WorkerThreadMain(node);
}

void PlainWorker(WorkerNode* node) { WorkerThreadMain(node); }

// Equal indexes mean an empty ring; a missing ring counts as not drained. The tests read results
// right after this turns true, so they depend on the read index moving only once a command has
// run.
bool RingDrained(const WorkerNode& node) {
  const WorkerCommandRing* ring = node.ring.load();
  return ring != nullptr && ring->readIndex.load() == ring->writeIndex.load();
}

bool Listed(const WorkerNode* node) {
  for (const WorkerNode* at = gWorkerList; at != nullptr; at = at->next) {
    if (at == node) return true;
  }
  return false;
}

class WorkerThreads : public ::testing::Test {
 protected:
  // Also called by hand from a test that loops over cases, so it must be repeatable.
  // TakeEngineError is used here for its side effect of clearing the error, and -1 is the
  // countdown's value when no shared block is in progress.
  void SetUp() override {
    gGateOpen = false;
    TakeEngineError();
    gTransportRequest.store(0);
    gMixCoreCount = 0;
    gMixCountdown.store(-1);
    gPositionOffset64.store(0);
  }
  void TearDown() override {
    gGateOpen = true;
    TakeEngineError();
    gTransportRequest.store(0);
  }
};

TEST_F(WorkerThreads, FullRingAnswers100AndRaisesTheEngineErrorOnlyWhereItShould) {
  struct Case {
    const char* what;
    uint32_t flags;
    OSErr earlierError;
    OSErr engineError;  // expected after the 16th post
    bool stopBit;
  };
  const Case cases[] = {
      {"plain node", 0, 0, kMsgRingBufferFull, true},
      {"earlier error kept", 0, -39, -39, true},
      {"full ring not an error", kWorkerFullRingNotAnError, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest runs the fixture's SetUp once per test, so each case calls it again to close the gate
    // and clear the error and stop bit left by the case before.
    SetUp();
    WorkerNode node;
    ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, GatedWorker, 30), noErr);
    node.flags.store(c.flags);
    if (c.earlierError != 0) gEngineError.store(c.earlierError);
    // One slot stays unused, because a full ring with equal indexes would look empty: 16 entries
    // take 15 commands and the 16th post is refused.
    for (int32_t i = 0; i < kCoreWorkerRingSize - 1; ++i) {
      ASSERT_EQ(PostWorkerCommand(nullptr, kWorkerIdle, &node), noErr) << "post " << i;
    }
    EXPECT_EQ(gEngineError.load(), c.earlierError);
    EXPECT_EQ(PostWorkerCommand(nullptr, kWorkerIdle, &node), kMsgRingBufferFull);
    // A refused post answers the same in all three cases; only its effect on the engine differs.
    // An error already there, -39, is kept, but the stop bit is still raised.
    EXPECT_EQ(gEngineError.load(), c.engineError);
    EXPECT_EQ(TransportRequestHas(kTransportStop), c.stopBit);
    gGateOpen = true;
    ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
    EXPECT_EQ(PostWorkerCommand(nullptr, kWorkerIdle, &node), noErr) << "room again once drained";
    StopWorkerThread(&node);
    TearDown();
  }
}

TEST_F(WorkerThreads, CommandZeroReportsMinus4AndUnknownCodesPassSilently) {
  WorkerNode node;
  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, 30), noErr);
  for (int32_t code : {int32_t(kWorkerIdle), 11, 12, 0x7FFFFFFF}) PostWorkerCommand(nullptr, code, &node);
  ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));

  PostWorkerCommand(nullptr, kWorkerNoCommand, &node);
  ASSERT_TRUE(WaitUntil([] { return gEngineError.load() != 0; }));
  EXPECT_EQ(gEngineError.load(), kErrUnimplemented);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  StopWorkerThread(&node);
}

TEST_F(WorkerThreads, StopWorksOnStoppedAndRunningNodesAndARestartIsFresh) {
  WorkerNode node;
  StopWorkerThread(&node);  // never started: returns at once
  EXPECT_EQ(node.threadId.load(), 0u);

  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, 30), noErr);
  EXPECT_NE(node.threadId.load(), 0u);
  EXPECT_TRUE(Listed(&node));
  // The new thread may make its wake event after the start has returned, so this waits for it
  // before the stop.
  ASSERT_TRUE(WaitUntil([&] { return node.wakeEvent.load() != nullptr; }));
  StopWorkerThread(&node);
  EXPECT_EQ(node.threadId.load(), 0u);
  EXPECT_EQ(node.ring.load(), nullptr);
  EXPECT_EQ(node.wakeEvent.load(), nullptr);
  EXPECT_FALSE(Listed(&node));
  StopWorkerThread(&node);  // stopped again: returns at once

  // A different ring size from the first start makes a left-over ring show up in count.
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &node, PlainWorker, 8), noErr);
  ASSERT_NE(node.ring.load(), nullptr);
  EXPECT_EQ(node.ring.load()->count, kDiskWorkerRingSize) << "a restart allocates a new ring";
  EXPECT_NE(node.threadId.load(), 0u);
  EXPECT_EQ(PostWorkerCommand(nullptr, kWorkerNoCommand, &node), noErr);
  ASSERT_TRUE(WaitUntil([] { return gEngineError.load() == kErrUnimplemented; })) << "the new thread runs";
  StopWorkerThread(&node);
  EXPECT_EQ(gEngineError.load(), kErrUnimplemented);
}

// Write requests that append a tag each to one file show the order the
// worker ran them in.
struct TaggedWrites {
  explicit TaggedWrites(const std::string& name) {
    path = MakeTestFolder("worker_threads") + "/" + name;
    WriteFileBytes(path, std::string());
    FileSpec spec = SpecOfPath(path);
    EXPECT_EQ(OpenFileSpec(&spec, kOpenReadWrite, &file), noErr);
  }
  ~TaggedWrites() { CloseFile(file); }
  // Sizes both vectors before taking addresses: each request points into tags, and the worker is
  // handed pointers into requests, so neither may be resized while a worker may still hold them.
  void Prepare(int32_t count) {
    tags.resize(size_t(count));
    requests.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      tags[size_t(i)] = uint32_t(i);
      DiskReadRequest& r = requests[size_t(i)];
      r = DiskReadRequest{};
      r.file = file;
      // Starts non-zero so that noErr afterwards proves the request was carried out.
      r.state = 1;
      r.buffer = &tags[size_t(i)];
      r.byteCount = sizeof(uint32_t);
      // Offset 0 from the end appends, so the order of tags in the file is the order of execution.
      r.positionMode = kSeekFromEnd;
      r.offset = 0;
    }
  }
  std::vector<uint32_t> Written() const {
    const std::string bytes = ReadFileBytes(path);
    std::vector<uint32_t> out(bytes.size() / sizeof(uint32_t));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(uint32_t));
    return out;
  }
  std::string path;
  NativeFile file{};
  std::vector<uint32_t> tags;
  std::vector<DiskReadRequest> requests;
};

TEST_F(WorkerThreads, SeveralPostersKeepEachOnesOrderAndNothingIsLostOrRunTwice) {
  // 1200 writes go through a ring that takes 15 at a time, so the posters must be ready for a
  // refusal.
  constexpr int32_t kPosters = 4, kEach = 300;
  TaggedWrites writes("posters.bin");
  writes.Prepare(kPosters * kEach);
  WorkerNode node;
  node.flags.store(kWorkerFullRingNotAnError);  // posters retry a full ring
  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, 30), noErr);
  std::vector<std::thread> posters;
  for (int32_t p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int32_t i = 0; i < kEach; ++i) {
        DiskReadRequest* request = &writes.requests[size_t(p * kEach + i)];
        while (PostWorkerCommand(request, kWorkerWriteRequest, &node) == kMsgRingBufferFull) {
          std::this_thread::yield();
        }
      }
    });
  }
  // Joining first matters: the ring can be empty for a moment while posters still have commands to
  // send.
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
  StopWorkerThread(&node);

  const std::vector<uint32_t> written = writes.Written();
  ASSERT_EQ(written.size(), size_t(kPosters * kEach));
  std::vector<int32_t> nextOf(kPosters, 0);
  for (uint32_t tag : written) {
    const int32_t poster = int32_t(tag) / kEach;
    // Tag 605 is poster 2's command 5 (605 / 300 and 605 % 300), so it must come when nextOf[2] is
    // 5. Together with the size check of 1200, a lost or repeated tag breaks some poster's count.
    ASSERT_EQ(int32_t(tag) % kEach, nextOf[size_t(poster)]) << "poster " << poster << " out of order";
    ++nextOf[size_t(poster)];
  }
  for (const DiskReadRequest& r : writes.requests) EXPECT_EQ(r.state, noErr);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(WorkerThreads, ForwardedWritesReachTheDiskWorkerInOrder) {
  TaggedWrites writes("forwarded.bin");
  writes.Prepare(40);
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, 8), noErr);
  WorkerNode core;
  ASSERT_EQ(StartCoreWorkers(&core, 1, 256, kThreadPriorityNormal), noErr);
  for (DiskReadRequest& r : writes.requests) {
    while (PostWorkerCommand(&r, kWorkerForwardWrite, &core) == kMsgRingBufferFull) std::this_thread::yield();
  }
  // The core ring is tested first: an empty disk ring proves nothing until the core has forwarded
  // everything.
  ASSERT_TRUE(WaitUntil([&] { return RingDrained(core) && RingDrained(gDiskWorker); }));
  StopCoreWorkers(&core, 1);
  StopWorkerThread(&gDiskWorker);
  const std::vector<uint32_t> written = writes.Written();
  ASSERT_EQ(written.size(), writes.tags.size());
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], uint32_t(i));
}

TEST_F(WorkerThreads, AFailedWriteIsReportedOnceAndTheWorkerSleepsBeforeTheRest) {
  TaggedWrites writes("failing.bin");
  writes.Prepare(2);
  // An invalid file makes only this write fail; the second request keeps the open file.
  writes.requests[0].file = kNoNativeFile;
  WorkerNode node;
  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, 30), noErr);
  PostWorkerCommand(&writes.requests[0], kWorkerWriteRequest, &node);
  ASSERT_TRUE(WaitUntil([] { return gEngineError.load() != 0; }));
  EXPECT_NE(writes.requests[0].state, noErr);
  EXPECT_EQ(gEngineError.load(), writes.requests[0].state);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  PostWorkerCommand(&writes.requests[1], kWorkerWriteRequest, &node);  // the post wakes it for the rest
  ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
  StopWorkerThread(&node);
  EXPECT_EQ(writes.Written(), std::vector<uint32_t>{1u});
}

TEST_F(WorkerThreads, ACommandPostedWithoutAWakeRunsByTheTimeOutOnTheVirtualClock) {
  struct Case {
    int32_t timeoutSeconds;
  };
  for (Case c : {Case{kDiskWorkerTimeoutSeconds}, Case{kCoreWorkerTimeoutSeconds}}) {
    SCOPED_TRACE(c.timeoutSeconds);
    // On the virtual clock no wait times out by itself; TimeAdvanceVirtual below is what moves it
    // to the limit.
    TimeUseVirtualClock(true);
    WorkerNode node;
    ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, c.timeoutSeconds), noErr);
    // This first command, posted with its normal wake, shows that the thread is up and has emptied
    // the ring before the test writes to the ring directly.
    PostWorkerCommand(nullptr, kWorkerIdle, &node);
    ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
    // Stored as a poster would, but with no signal: only the time-out finds it.
    WorkerCommandRing* ring = node.ring.load();
    const int32_t write = ring->writeIndex.load();
    // The entry goes in before the index moves, because the worker may read a slot as soon as the
    // index covers it.
    ring->entries[write] = WorkerCommand{nullptr, kWorkerNoCommand};
    // The mask needs a power-of-two count: with 16 entries, slot 15 is followed by (15 + 1) & 15 =
    // 0.
    ring->writeIndex.store((write + 1) & (ring->count - 1));
    TimeAdvanceVirtual(uint64_t(c.timeoutSeconds) * 1000000u);
    ASSERT_TRUE(WaitUntil([] { return gEngineError.load() == kErrUnimplemented; }));
    TimeUseVirtualClock(false);
    StopWorkerThread(&node);
    // Without this the next case's wait would succeed at once on the old error.
    TakeEngineError();
  }
}

TEST_F(WorkerThreads, CoreWorkersStartWithTheirSettingsAndRenderOneBlockEach) {
  WorkerNode none[1];
  EXPECT_EQ(StartCoreWorkers(none, 0, 256, kThreadPriorityNormal), kErrParam);

  gAudioDeviceType = 0;  // fresh settings: no driver answers for the block length
  WorkerNode cores[3];
  ASSERT_EQ(StartCoreWorkers(cores, 3, 256, kThreadPriorityHighest), noErr);
  for (WorkerNode& core : cores) {
    EXPECT_NE(core.threadId.load(), 0u);
    EXPECT_NE(core.wakeEvent.load(), nullptr);
    EXPECT_EQ(core.coreIndex.load(), 0) << "one worker mixes each block";
    EXPECT_EQ(core.blockFrames.load(), 256);
    EXPECT_NE(core.flags.load() & kWorkerFullRingNotAnError, 0u);
  }
  // The clock node's block (no graph yet: the clock node and the list are
  // both empty) moves the position by the block length the worker re-read.
  PostWorkerCommand(nullptr, kWorkerRenderBlock, &cores[1]);
  ASSERT_TRUE(WaitUntil([&] { return RingDrained(cores[1]); }));
  EXPECT_EQ(gPositionOffset64.load(), 256);
  EXPECT_EQ(gMixCountdown.load(), -1);
  StopCoreWorkers(cores, 3);
  for (WorkerNode& core : cores) EXPECT_EQ(core.threadId.load(), 0u);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(WorkerThreads, ThreeCoresSharingABlockRunExactlyOneFinalPass) {
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, 8), noErr);
  // Set before the cores start, because their indexes depend on it: 1 to 3 here, but 0 for each
  // core when the count is 0.
  gMixCoreCount = 3;
  WorkerNode cores[3];
  ASSERT_EQ(StartCoreWorkers(cores, 3, 128, kThreadPriorityNormal), noErr);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(cores[i].coreIndex.load(), i + 1);
  ASSERT_NE(gRenderDoneEvent, nullptr) << "the cores' start makes the render-done event";
  // A list of one finished node: only the final pass (core 0) turns the
  // driver's buffer half.
  AudioDriverOps driver{};
  auto node = std::make_unique<AudioChannelNode>();
  node->driver = &driver;
  node->finished.store(1);
  for (int block = 1; block <= 20; ++block) {
    ASSERT_EQ(PostCoreJobs(cores, 3, node.get()), 3);
    ASSERT_EQ(EventWait(gRenderDoneEvent, 10000), WaitResult::Signaled);
    EXPECT_EQ(gMixCountdown.load(), -1);
    // bufferHalf flips once per final pass, starting from 0: 1 after block 1, 0 after block 2. A
    // missing or doubled pass would leave the wrong parity.
    EXPECT_EQ(driver.bufferHalf, block % 2) << "one final pass per block";
  }
  StopCoreWorkers(cores, 3);
  StopWorkerThread(&gDiskWorker);
  // The event outlasts the cores, so it is destroyed only after they stop, and the global is
  // cleared so that it does not keep a dangling handle.
  EventDestroy(gRenderDoneEvent);
  gRenderDoneEvent = nullptr;
  gMixCoreCount = 0;
}

TEST_F(WorkerThreads, DrainingWaitsForEveryRingAndMarksTheEngineStopping) {
  TimeUseVirtualClock(true);  // no time-out can end b's sleep: only the drain's wake-ups
  WorkerNode a, b;
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &a, PlainWorker, 8), noErr);
  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &b, PlainWorker, 30), noErr);
  for (int i = 0; i < 200; ++i) PostWorkerCommand(nullptr, kWorkerIdle, &a);
  for (int i = 0; i < 5; ++i) PostWorkerCommand(nullptr, kWorkerIdle, &b);
  PostWorkerCommand(nullptr, kWorkerNoCommand, &b);  // fails: b sleeps before the rest
  for (int i = 0; i < 5; ++i) PostWorkerCommand(nullptr, kWorkerIdle, &b);
  gEngineStateFlags.store(0);
  // Draining answers noErr even though one of b's commands failed; the failure shows in the engine
  // error.
  EXPECT_EQ(DrainAllWorkers(), noErr);
  EXPECT_TRUE(RingDrained(a));
  EXPECT_TRUE(RingDrained(b));
  EXPECT_NE(gEngineStateFlags.load() & kEngineStopping, 0);
  EXPECT_EQ(gEngineError.load(), kErrUnimplemented);
  // The drain leaves its stopping flag set, so the test clears it for whatever runs next.
  gEngineStateFlags.store(0);
  StopWorkerThread(&a);
  StopWorkerThread(&b);
  TimeUseVirtualClock(false);
}

TEST_F(WorkerThreads, AWorkerWithNoDriverForTheDeviceTypeRunsWithoutABlockLength) {
  for (int32_t deviceType : {0, 17, 24}) {
    SCOPED_TRACE(deviceType);
    gAudioDeviceType = deviceType;  // no driver record answers to any of them here
    WorkerNode node;
    ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, PlainWorker, 30), noErr);
    PostWorkerCommand(nullptr, kWorkerRenderBlock, &node);
    ASSERT_TRUE(WaitUntil([&] { return RingDrained(node); }));
    // With no block length the rendered block leaves the position at 0, where the core-worker test
    // with 256 frames moved it.
    EXPECT_EQ(gPositionOffset64.load(), 0);
    StopWorkerThread(&node);
  }
  gAudioDeviceType = 0;
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(WorkerThreads, TheDiskWorkerStartsOnceRaisesThePriorityAndTheStopPutsItBack) {
  const int before = getpriority(PRIO_PROCESS, 0);
  DebugOutputClear();
  gAudioPriorityPreference = 2;  // high
  StartDiskWorker();
  const uint32_t id = gDiskWorker.threadId.load();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(gDiskWorker.ring.load()->count, kDiskWorkerRingSize);
  const int raised = getpriority(PRIO_PROCESS, 0);
  // Raising the priority means lowering the nice value, which the system may refuse to an
  // unprivileged process. An unchanged value therefore has to come with a logged refusal, and a
  // changed one has to be -10.
  if (raised == before) {
    EXPECT_NE(DebugOutputText().find("refused"), std::string::npos);
  } else {
    EXPECT_EQ(raised, -10);
  }
  StartDiskWorker();  // every engine start: a running worker is kept
  EXPECT_EQ(gDiskWorker.threadId.load(), id);
  RestoreProcessPriority();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
  StopWorkerThread(&gDiskWorker);
  gAudioPriorityPreference = 0;
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
}

TEST_F(WorkerThreads, StoppingAWorkerWithAFullRingWaitsForRoomAndRaisesNoError) {
  WorkerNode node;
  ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &node, GatedWorker, 30), noErr);
  for (int32_t i = 0; i < kCoreWorkerRingSize - 1; ++i) PostWorkerCommand(nullptr, kWorkerIdle, &node);
  std::atomic<bool> stopped{false};
  // The stop needs its own thread: with the ring full and the gate shut it has to wait for room,
  // and the gate is opened by the test's thread.
  std::thread stopper([&] {
    StopWorkerThread(&node);
    stopped = true;
  });
  gGateOpen = true;
  stopper.join();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(node.threadId.load(), 0u);
  // The node was not given kWorkerFullRingNotAnError, so an ordinary refused post would have
  // raised the error and the stop bit.
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
}

}  // namespace
