// The disk request pool: the round-robin search wraps round the 48 entries,
// a full pool answers null until one is handed back, an engine start frees
// every request, and two audio threads taking and handing back at once
// never get the same request.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/streams/disk_read_request.h"
#include "audio/graph/worker_threads.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

// A worker that runs nothing until the test lets it, so the ring can be
// looked at; then an ordinary worker (its commands here are services of a
// null node, which the stand-in ignores).
std::atomic<bool> gReleaseWorker{false};
void GatedNever(WorkerNode* node) {
  while (!gReleaseWorker.load()) std::this_thread::yield();
  WorkerThreadMain(node);
}

int32_t IndexOf(const DiskReadRequest* request) { return int32_t(request - gReadRequests); }

class ReadRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetReadRequests();
    gReadRequestIndex = 0;
  }
  void TearDown() override { ResetReadRequests(); }
};

TEST_F(ReadRequests, SearchStartsAfterTheLastTakenAndWraps) {
  // (index before, states set free beforehand or all free, the entry expected)
  struct Case {
    int32_t indexBefore;
    std::vector<int32_t> takenBefore;
    int32_t expected;
  };
  const Case cases[] = {
      {0, {}, 1},
      {46, {}, 47},
      {47, {}, 0},               // wraps after entry 47
      {47, {0, 1, 2}, 3},        // skips taken entries past the wrap
      {10, {11, 12}, 13},
      {5, {6}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexBefore);
    ResetReadRequests();
    for (int32_t index : c.takenBefore) SetRequestState(&gReadRequests[index], kRequestTaken);
    gReadRequestIndex = c.indexBefore;
    DiskReadRequest* request = AllocReadRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(IndexOf(request), c.expected);
    EXPECT_EQ(gReadRequestIndex, c.expected);
    EXPECT_EQ(RequestState(request), kRequestTaken);
  }
}

TEST_F(ReadRequests, ReadStatusesCountAsFree) {
  // A finished read leaves 0 or a negative status: free for the search.
  SetRequestState(&gReadRequests[1], -39);
  SetRequestState(&gReadRequests[2], kRequestTaken);
  gReadRequestIndex = 0;
  EXPECT_EQ(IndexOf(AllocReadRequest()), 1);
}

TEST_F(ReadRequests, FullPoolAnswersNullUntilOneIsHandedBack) {
  std::vector<DiskReadRequest*> taken;
  for (int32_t i = 0; i < kReadRequestCount; ++i) {
    DiskReadRequest* request = AllocReadRequest();
    ASSERT_NE(request, nullptr) << i;
    taken.push_back(request);
  }
  EXPECT_EQ(ReadRequestsInUse(), kReadRequestCount);
  // Every one handed out once.
  std::vector<bool> seen(kReadRequestCount, false);
  for (DiskReadRequest* request : taken) {
    EXPECT_FALSE(seen[size_t(IndexOf(request))]);
    seen[size_t(IndexOf(request))] = true;
  }
  const int32_t indexWhenFull = gReadRequestIndex;
  EXPECT_EQ(AllocReadRequest(), nullptr);
  EXPECT_EQ(gReadRequestIndex, indexWhenFull);
  // The entry just before the round-robin index is the last the search
  // looks at, and it still finds it.
  const int32_t before = (gReadRequestIndex + kReadRequestCount - 1) % kReadRequestCount;
  FreeReadRequest(&gReadRequests[before]);
  DiskReadRequest* again = AllocReadRequest();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(IndexOf(again), before);
  EXPECT_EQ(ReadRequestsPeak(), kReadRequestCount);
}

TEST_F(ReadRequests, EngineStartFreesEveryRequest) {
  for (int32_t i = 0; i < 30; ++i) AllocReadRequest();
  SetRequestState(&gReadRequests[40], -36);
  for (DiskReadRequest& request : gReadRequests) request.positionMode = 1;
  ResetReadRequests();
  for (const DiskReadRequest& request : gReadRequests) {
    EXPECT_EQ(RequestState(&request), 0);
    EXPECT_EQ(request.positionMode, kPositionFromStartUncached);
  }
  EXPECT_EQ(ReadRequestsInUse(), 0);
  EXPECT_EQ(ReadRequestsPeak(), 0);
}

// The pieces of a half that need no disk read hand their request back at
// once: a long run of such pieces never uses more than one request at a time.
TEST_F(ReadRequests, HandingBackAtOnceKeepsThePoolFree) {
  for (int32_t part = 0; part < 10 * kReadRequestCount; ++part) {
    DiskReadRequest* request = AllocReadRequest();
    ASSERT_NE(request, nullptr) << part;
    FreeReadRequest(request);
  }
  EXPECT_EQ(ReadRequestsPeak(), 1);
  EXPECT_EQ(ReadRequestsInUse(), 0);
}

// Two audio threads take requests, write their mark into the request they
// hold, and hand it back; a request given to both at once shows as a
// foreign mark. Runs under ThreadSanitizer too.
TEST_F(ReadRequests, TwoThreadsNeverShareARequest) {
  constexpr int kRounds = 20000;
  std::atomic<int> clashes{0};
  std::atomic<int> misses{0};
  std::atomic<bool> go{false};
  auto taker = [&](int32_t mark) {
    while (!go.load()) std::this_thread::yield();
    std::vector<DiskReadRequest*> held;
    for (int round = 0; round < kRounds; ++round) {
      DiskReadRequest* request = AllocReadRequest();
      if (request == nullptr) {
        misses.fetch_add(1);
      } else {
        request->byteCount = mark;
        held.push_back(request);
      }
      // Hold up to 20 at once, so the two threads together fill the pool
      // now and then.
      if (held.size() == 20 || round % 7 == 0) {
        for (DiskReadRequest* h : held) {
          if (h->byteCount != mark) clashes.fetch_add(1);
          FreeReadRequest(h);
        }
        held.clear();
      }
    }
    for (DiskReadRequest* h : held) FreeReadRequest(h);
  };
  std::thread first(taker, 1);
  std::thread second(taker, 2);
  go.store(true);
  first.join();
  second.join();
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_EQ(ReadRequestsInUse(), 0);
  EXPECT_LE(ReadRequestsPeak(), 40);
}

// A sparse file of 5 GB with a marker past 4 GB: the request's two offset
// halves make one 64-bit offset. Read on the calling thread and through a
// running disk worker; a read past the end leaves -39 in the state.
class RequestReads : public ReadRequests {
 protected:
  void SetUp() override {
    ReadRequests::SetUp();
    path_ = MakeTestFolder("reads") + "/sparse.bin";
    const int fd = open(path_.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    ASSERT_EQ(pwrite(fd, kMarker, sizeof kMarker, kMarkerAt), ssize_t(sizeof kMarker));
    close(fd);
    const FileSpec spec = SpecOfPath(path_);
    ASSERT_EQ(OpenFileSpec(&spec, 1, &file_), noErr);
  }
  void TearDown() override {
    CloseFile(file_);
    ReadRequests::TearDown();
  }
  void Aim(DiskReadRequest* request, int64_t offset, int32_t count) {
    request->file = file_;
    request->offsetHigh = int32_t(offset >> 32);
    request->offset = uint32_t(offset);
    request->byteCount = count;
    request->buffer = buffer_;
  }
  static constexpr int64_t kSize = int64_t(5) << 30;
  static constexpr int64_t kMarkerAt = (int64_t(4) << 30) + 0x1234;
  static constexpr char kMarker[8] = {'k', 'e', 's', 't', 'e', 'l', '6', '4'};
  std::string path_;
  NativeFile file_{};
  char buffer_[64] = {};
};

TEST_F(RequestReads, SixtyFourBitOffsetOnTheCallingThread) {
  DiskReadRequest* request = AllocReadRequest();
  Aim(request, kMarkerAt - 4, 16);
  EXPECT_EQ(PostStreamCommand(nullptr, request, kWorkerReadHalf0), noErr);
  EXPECT_EQ(RequestState(request), noErr);
  EXPECT_EQ(request->bytesRead, 16);
  EXPECT_EQ(std::memcmp(buffer_ + 4, kMarker, sizeof kMarker), 0);

  request = AllocReadRequest();
  Aim(request, kSize - 8, 16);
  EXPECT_EQ(PostStreamCommand(nullptr, request, kWorkerReadHalf1), kErrEndOfFile);
  EXPECT_EQ(RequestState(request), kErrEndOfFile);
  EXPECT_EQ(request->bytesRead, 8);
}

TEST_F(RequestReads, DiskWorkerLeavesTheStatusInTheRequest) {
  WorkerNode worker;
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &worker, DiskWorkerThreadMain, kDiskWorkerTimeoutSeconds), noErr);
  DiskReadRequest* request = AllocReadRequest();
  Aim(request, kMarkerAt, int32_t(sizeof kMarker));
  ASSERT_EQ(PostStreamCommand(&worker, request, kWorkerReadHalf0), noErr);
  ASSERT_TRUE(WaitUntil([&] { return RequestState(request) < kRequestTaken; }));
  EXPECT_EQ(RequestState(request), noErr);
  EXPECT_EQ(std::memcmp(buffer_, kMarker, sizeof kMarker), 0);
  StopWorkerThread(&worker);
}

// One part of a half per kind of region: what lands in the buffer, whether
// the half has data, whether the request is still taken (only a real read
// keeps it) and what the half's requested count says.
TEST_F(RequestReads, EveryKindOfRegionPart) {
  uint8_t samples[64];
  for (int i = 0; i < 64; ++i) samples[i] = uint8_t(100 + i);
  Handle block = 0;
  ASSERT_EQ(TbHandleFromBytes(samples, &block, sizeof samples), noErr);
  const char kFill = char(0x5A);
  struct Case {
    const char* name;
    uint16_t flags;
    int64_t offset;  // of the request, in the file
    int32_t bytes;
    OSErr status;
    std::vector<uint8_t> want;  // the buffer's first bytes
    uint8_t hasData;
    bool stillTaken;
    int32_t requested;
  };
  const uint32_t regionOffset = 1000;
  const Case cases[] = {
      {"memory", kRegionInMemory, regionOffset + 10, 4, noErr, {110, 111, 112, 113}, 1, false, 0},
      {"memory tail", kRegionInMemory, regionOffset + 60, 4, noErr, {160, 161, 162, 163}, 1, false, 0},
      {"memory past the block", kRegionInMemory, regionOffset + 62, 4, kErrParam, {0, 0, 0, 0}, 1, false, 0},
      {"memory before the block", kRegionInMemory, regionOffset - 2, 4, kErrParam, {0, 0, 0, 0}, 1, false, 0},
      {"gap", kRegionGap, 0, 4, noErr, {0, 0, 0, 0}, 0, false, 0},
      {"silenced", kRegionSilenced, 0, 4, noErr, {0, 0, 0, 0}, 0, false, 0},
      {"nothing to read", 0, 0, 0, noErr, {0x5A, 0x5A}, 0, false, 0},
      {"file", 0, kMarkerAt, 8, noErr, {'k', 'e', 's', 't', 'e', 'l', '6', '4'}, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRegion region{};
    region.flags = c.flags;
    region.byteOffset = regionOffset;
    region.memoryBlock = block;
    StreamFillCounters fills{};
    std::memset(buffer_, kFill, sizeof buffer_);
    DiskReadRequest* request = AllocReadRequest();
    Aim(request, c.offset, 0);
    uint8_t hasData = 0;
    EXPECT_EQ(SubmitRegionRead(&region, request, c.bytes, &hasData, 1, nullptr, &fills), c.status);
    EXPECT_EQ(std::vector<uint8_t>(buffer_, buffer_ + c.want.size()), c.want);
    EXPECT_EQ(hasData, c.hasData);
    // Without a worker the read ran at once and left its status: free too.
    EXPECT_EQ(RequestState(request) >= kRequestTaken, c.stillTaken);
    EXPECT_EQ(fills.requested[1].load(), c.requested);
    EXPECT_EQ(fills.requested[0].load(), 0);
  }
  EXPECT_EQ(ReadRequestsInUse(), 0);
  TbHandleDispose(block);
}

// A song of many tiny preloaded slices and gaps: every part hands its
// request back, so the pool never runs dry however many parts a half has.
TEST_F(RequestReads, SlicesAndGapsNeverExhaustThePool) {
  uint8_t samples[16] = {};
  Handle block = 0;
  ASSERT_EQ(TbHandleFromBytes(samples, &block, sizeof samples), noErr);
  AudioRegion slice{};
  slice.flags = kRegionInMemory;
  slice.memoryBlock = block;
  AudioRegion gap{};
  gap.flags = kRegionGap;
  StreamFillCounters fills{};
  for (int32_t part = 0; part < 8 * 5000; ++part) {
    DiskReadRequest* request = AllocReadRequest();
    ASSERT_NE(request, nullptr) << part;
    Aim(request, 0, 0);
    uint8_t hasData = 0;
    ASSERT_EQ(SubmitRegionRead(part % 2 == 0 ? &slice : &gap, request, 16, &hasData, part & 1, nullptr, &fills),
              noErr);
  }
  EXPECT_EQ(ReadRequestsPeak(), 1);
  TbHandleDispose(block);
}

// A post the worker's ring refuses: the request comes back to the pool and
// the half counts no fill that will never complete.
TEST_F(RequestReads, RefusedPostHandsTheRequestBack) {
  WorkerNode stopped;  // no thread, no ring: every post is refused
  stopped.flags.store(kWorkerFullRingNotAnError);
  AudioRegion region{};
  StreamFillCounters fills{};
  DiskReadRequest* request = AllocReadRequest();
  Aim(request, 0, 0);
  uint8_t hasData = 0;
  EXPECT_EQ(SubmitRegionRead(&region, request, 8, &hasData, 0, &stopped, &fills), kMsgRingBufferFull);
  EXPECT_LT(RequestState(request), kRequestTaken);
  EXPECT_EQ(fills.requested[0].load(), 0);

  fills.servicePending[1].store(1);
  EXPECT_EQ(RequestBufferService(nullptr, &fills, 1, &stopped), kMsgRingBufferFull);
  EXPECT_EQ(fills.servicedHalf, 1);
  EXPECT_EQ(fills.requested[1].load(), 0);
}

// A pending service is posted for the node and counted; none pending posts
// nothing.
TEST_F(RequestReads, BufferServiceIsPostedOnlyWhenPending) {
  WorkerNode worker;
  worker.flags.store(kWorkerFullRingNotAnError);
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &worker, GatedNever, kDiskWorkerTimeoutSeconds), noErr);
  StreamFillCounters fills{};
  EXPECT_EQ(RequestBufferService(nullptr, &fills, 0, &worker), noErr);
  EXPECT_EQ(fills.requested[0].load(), 0);
  fills.servicePending[0].store(1);
  EXPECT_EQ(RequestBufferService(nullptr, &fills, 0, &worker), noErr);
  EXPECT_EQ(fills.requested[0].load(), 1);
  WorkerCommandRing* ring = worker.ring.load();
  ASSERT_EQ(ring->writeIndex.load(), 1);
  EXPECT_EQ(ring->entries[0].code, kWorkerServiceHalf0);
  gReleaseWorker.store(true);
  StopWorkerThread(&worker);
}

}  // namespace
