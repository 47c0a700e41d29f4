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

#include "audio/disk_read_request.h"
#include "audio/worker_threads.h"
#include "docs/file_layer.h"
#include "platform/status.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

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

// Parts that need no disk read hand their request back at once: a long run
// of such parts never uses more than one request at a time.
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

}  // namespace
