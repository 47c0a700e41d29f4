// Engine buffers: aligned, zero-filled, locked when the system lets them be
// and usable when it does not; scratch rows grow to what is asked and keep
// what they have.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/graph/engine_buffers.h"
#include "platform/status.h"

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTEL_MLOCK_IGNORED 1  // AddressSanitizer turns mlock into nothing
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTEL_MLOCK_IGNORED 1
#endif

// VmLck of /proc/self/status, in kB.
int64_t LockedKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

bool AllZero(const void* buffer, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(EngineBuffers, AlignedZeroFilledAndSizedForEverySize) {
  // Sizes off the alignment, around a page and large; each is dirtied and
  // freed so that a later block of the same size comes from reused memory.
  for (size_t bytes : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(4095), size_t(4097), size_t(1) << 20}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 2; ++round) {
      void* buffer = AllocEngineBuffer(bytes);
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
      EXPECT_EQ(EngineBufferSize(buffer), bytes);
      EXPECT_TRUE(AllZero(buffer, bytes));
      std::memset(buffer, 0xA5, bytes);  // every byte is writable (AddressSanitizer checks)
      FreeEngineBuffer(buffer);
    }
  }
  FreeEngineBuffer(nullptr);
  EXPECT_EQ(EngineBufferSize(nullptr), 0u);
}

TEST(EngineBuffers, CheckedAllocationGivesItsStatus) {
  OSErr status = 1;
  void* buffer = AllocEngineBufferChecked(256, &status);
  EXPECT_NE(buffer, nullptr);
  EXPECT_EQ(status, noErr);
  FreeEngineBuffer(buffer);
  EXPECT_EQ(AllocEngineBufferChecked(SIZE_MAX, &status), nullptr);
  EXPECT_EQ(status, kErrMemFull);
  EXPECT_EQ(AllocEngineBufferChecked(0, &status), nullptr);
  EXPECT_EQ(status, kErrMemFull);
}

#ifndef KESTEL_MLOCK_IGNORED
TEST(EngineBuffers, BuffersAreLockedUntilFreed) {
  const int64_t before = LockedKilobytes();
  void* buffer = AllocEngineBuffer(256 * 1024);
  ASSERT_NE(buffer, nullptr);
  EXPECT_GE(LockedKilobytes() - before, 256);
  FreeEngineBuffer(buffer);
  EXPECT_EQ(LockedKilobytes(), before);
}
#endif

// In a child without the right to lock memory (RLIMIT_MEMLOCK 0, and no
// privilege to pass it): the buffers still come, zero-filled and usable.
TEST(EngineBuffers, RefusedLockIsIgnored) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0) _exit(10);
    if (getuid() == 0 && setuid(65534) != 0) _exit(11);
    const int64_t before = LockedKilobytes();
    std::vector<void*> buffers;
    for (int i = 0; i < 8; ++i) {
      void* buffer = AllocEngineBuffer(64 * 1024);
      if (buffer == nullptr) _exit(12);
      if (!AllZero(buffer, 64 * 1024)) _exit(13);
      std::memset(buffer, 1, 64 * 1024);
      buffers.push_back(buffer);
    }
    if (LockedKilobytes() != before) _exit(14);  // the lock really was refused
    for (void* buffer : buffers) FreeEngineBuffer(buffer);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A kept buffer serves the next ask of its size, zero-filled as a new one
// (what the last run left in it is never played) and made by nobody; any
// other size is made new; the kept ones are given back all at once.
TEST(EngineBuffers, AKeptBufferServesTheNextAskOfItsSize) {
  FreeKeptEngineBuffers();
  void* buffer = TakeEngineBuffer(4096);
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 0xA5, 4096);
  KeepEngineBuffer(buffer);
  // Kept twice (two owners' releases of one buffer), it is kept once: a
  // second entry would hand it to two nodes.
  KeepEngineBuffer(buffer);
  KeepEngineBuffer(nullptr);
  EXPECT_EQ(KeptEngineBufferCount(), 1);
  const uint64_t made = EngineBuffersMade();
  void* other = TakeEngineBuffer(4097);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(EngineBuffersMade(), made + 1) << "another size comes from a new buffer";
  EXPECT_EQ(KeptEngineBufferCount(), 1);
  void* again = TakeEngineBuffer(4096);
  EXPECT_EQ(again, buffer);
  EXPECT_EQ(EngineBuffersMade(), made + 1) << "the kept buffer did not serve";
  EXPECT_TRUE(AllZero(again, 4096)) << "the last contents came back";
  EXPECT_EQ(KeptEngineBufferCount(), 0);
  KeepEngineBuffer(again);
  KeepEngineBuffer(other);
  EXPECT_EQ(KeptEngineBufferCount(), 2);
  FreeKeptEngineBuffers();
  EXPECT_EQ(KeptEngineBufferCount(), 0);
  OSErr status = 1;
  EXPECT_EQ(TakeEngineBufferChecked(0, &status), nullptr);
  EXPECT_EQ(status, kErrMemFull);
}

#ifndef KESTEL_MLOCK_IGNORED
// The lock goes with the buffer: kept, it stays locked (the next start
// faults nothing in); given back, it is unlocked.
TEST(EngineBuffers, AKeptBufferStaysLockedUntilGivenBack) {
  FreeKeptEngineBuffers();
  const int64_t before = LockedKilobytes();
  KeepEngineBuffer(TakeEngineBuffer(256 * 1024));
  EXPECT_GE(LockedKilobytes() - before, 256);
  FreeKeptEngineBuffers();
  EXPECT_EQ(LockedKilobytes(), before);
}
#endif

class ScratchRows : public ::testing::Test {
 protected:
  void TearDown() override { FreeScratchBuffers(-1); }
  static size_t InputBytes() { return size_t(gMaxBlockFrames + 1024) * 4; }
};

TEST_F(ScratchRows, ThreeInputsOneOutputOneBlock) {
  ASSERT_EQ(EnsureScratchBuffers(3, 1, 1, 0), noErr);
  ASSERT_NE(gScratchRows, nullptr);
  ScratchRow* row = gScratchRows->Rows()[0];
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->inputCount, 4);
  EXPECT_EQ(row->outputCount, 1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(row->Inputs()[i], nullptr);
    EXPECT_EQ(EngineBufferSize(row->Inputs()[i]), InputBytes());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(row->Inputs()[i]) % 16, 0u);
  }
  EXPECT_EQ(EngineBufferSize(ScratchOutputBuffer(row, 0)), InputBytes());
  EXPECT_EQ(ScratchOutputBuffer(row, 1), nullptr);
  EXPECT_EQ(ScratchOutputBuffer(nullptr, 0), nullptr);
}

TEST_F(ScratchRows, FewerInputsMoreBlocksKeepsTheRowAndGrowsOnlyOutputs) {
  ASSERT_EQ(EnsureScratchBuffers(3, 1, 1, 0), noErr);
  ScratchRow* row = gScratchRows->Rows()[0];
  std::vector<float*> inputs(row->Inputs(), row->Inputs() + 4);
  ASSERT_EQ(EnsureScratchBuffers(2, 1, 3, 0), noErr);
  EXPECT_EQ(gScratchRows->Rows()[0], row);
  EXPECT_EQ(std::vector<float*>(row->Inputs(), row->Inputs() + 4), inputs);
  EXPECT_EQ(EngineBufferSize(ScratchOutputBuffer(row, 0)), 3 * InputBytes());
  // Fewer blocks later never shrinks what the largest asked for.
  ASSERT_EQ(EnsureScratchBuffers(1, 1, 2, 0), noErr);
  EXPECT_EQ(EngineBufferSize(ScratchOutputBuffer(row, 0)), 3 * InputBytes());
}

TEST_F(ScratchRows, GrowingCountsRebuildsWithTheLargerOfOldAndNew) {
  struct Case {
    int32_t inputs, outputs, blocks;
    uint16_t wantInputs, wantOutputs;
    size_t wantBlocks;
  };
  // Each step asks more of one count: the row keeps the other's larger value.
  const Case steps[] = {
      {1, 1, 1, 1, 1, 1}, {6, 1, 1, 6, 1, 1}, {2, 5, 2, 6, 6, 2}, {7, 0, 1, 8, 6, 2}, {0, 0, 4, 8, 6, 4},
  };
  for (const Case& step : steps) {
    SCOPED_TRACE(step.inputs * 100 + step.outputs);
    ASSERT_EQ(EnsureScratchBuffers(step.inputs, step.outputs, step.blocks, 0), noErr);
    ScratchRow* row = gScratchRows->Rows()[0];
    EXPECT_EQ(row->inputCount, step.wantInputs);
    EXPECT_EQ(row->outputCount, step.wantOutputs);
    for (int i = 0; i < row->inputCount; ++i) EXPECT_EQ(EngineBufferSize(row->Inputs()[i]), InputBytes());
    for (int i = 0; i < row->outputCount; ++i) {
      EXPECT_GE(EngineBufferSize(ScratchOutputBuffer(row, i)), step.wantBlocks * InputBytes());
    }
  }
}

// A driver that reports a longer block after the row was made: every
// buffer is made again at the new length, none left short.
TEST_F(ScratchRows, LongerDriverBlockRemakesShortBuffers) {
  const int32_t saved = gMaxBlockFrames;
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 2, 0), noErr);
  gMaxBlockFrames = saved * 2;
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 2, 0), noErr);
  ScratchRow* row = gScratchRows->Rows()[0];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(EngineBufferSize(row->Inputs()[i]), InputBytes());
    EXPECT_EQ(EngineBufferSize(ScratchOutputBuffer(row, i)), 2 * InputBytes());
  }
  gMaxBlockFrames = saved;
}

TEST_F(ScratchRows, RowsAreFreedPerCoreOrAllAndBadArgumentsRefused) {
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 1, 0), noErr);
  EXPECT_EQ(EnsureScratchBuffers(2, 2, 1, gScratchRows->rowCount), kErrParam);
  EXPECT_EQ(EnsureScratchBuffers(-1, 2, 1, 0), kErrParam);
  EXPECT_EQ(EnsureScratchBuffers(2, 2, 1, -1), kErrParam);
  FreeScratchBuffers(0);
  EXPECT_EQ(gScratchRows->Rows()[0], nullptr);
  ASSERT_EQ(EnsureScratchBuffers(2, 2, 1, 0), noErr);
  FreeScratchBuffers(-1);
  for (int32_t core = 0; core < gScratchRows->rowCount; ++core) EXPECT_EQ(gScratchRows->Rows()[core], nullptr);
}

}  // namespace
