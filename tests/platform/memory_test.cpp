// Relocatable blocks: locked blocks stay put, data survives moves, stale ids
// are refused, the memory limit drives the free figure and the -108 paths,
// and a reader on another thread sees whole states without waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/layer.h"
#include "platform/memory.h"

namespace {

// Sets the memory limit for one test and removes it afterwards.
class MemoryLimitScope {
 public:
  explicit MemoryLimitScope(int64_t bytes) { TbMemorySetLimit(bytes); }
  ~MemoryLimitScope() { TbMemorySetLimit(kNoMemoryLimit); }
};

template <typename Test>
bool WaitUntil(Test test) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!test()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void Fill(Handle h, uint8_t seed) {
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(h));
  int32_t size = TbHandleSize(h);
  for (int32_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i);
}

bool Holds(Handle h, uint8_t seed, int32_t count) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] != uint8_t(seed + i)) return false;
  }
  return true;
}

TEST(Memory, LockedBlockKeepsItsAddress) {
  Handle locked = TbHandleNew(100);
  ASSERT_NE(locked, 0u);
  Fill(locked, 7);
  void* address = TbHandleLock(locked);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(TbHandleStateGet(locked) & kHandleLocked, kHandleLocked);

  // Other blocks come, grow and go around it.
  std::vector<Handle> others;
  for (int i = 0; i < 50; ++i) {
    Handle h = TbHandleNew(64);
    ASSERT_NE(h, 0u);
    TbHandleResize(h, 64 * 1024 + i);
    ASSERT_EQ(TbMemoryLastError(), noErr);
    others.push_back(h);
  }
  for (Handle h : others) EXPECT_EQ(TbHandleDispose(h), noErr);
  EXPECT_EQ(TbHandleDeref(locked), address);

  // Shrinking and growing back within its capacity happen in place.
  TbHandleResize(locked, 10);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  TbHandleResize(locked, 100);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  EXPECT_EQ(TbHandleLock(locked), address);
  EXPECT_TRUE(Holds(locked, 7, 10));

  // Growth past the capacity would move it: refused, block untouched.
  TbHandleResize(locked, 1 << 20);
  EXPECT_EQ(TbMemoryLastError(), kErrMemFull);
  EXPECT_EQ(TbHandleSize(locked), 100);
  EXPECT_EQ(TbHandleDeref(locked), address);
  EXPECT_EQ(TbHandleAppendBytes("x", locked, 1 << 20), kErrMemFull);

  TbHandleUnlock(locked);
  EXPECT_EQ(TbHandleStateGet(locked) & kHandleLocked, 0);
  TbHandleResize(locked, 1 << 20);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  EXPECT_TRUE(Holds(locked, 7, 10));
  EXPECT_EQ(TbHandleDispose(locked), noErr);
}

TEST(Memory, UnlockedBlockKeepsItsDataThroughGrowth) {
  Handle h = TbHandleNew(32);
  ASSERT_NE(h, 0u);
  Fill(h, 1);
  for (int32_t size = 64; size <= (4 << 20); size *= 2) {
    TbHandleResize(h, size);
    ASSERT_EQ(TbMemoryLastError(), noErr);
    ASSERT_EQ(TbHandleSize(h), size);
    ASSERT_TRUE(Holds(h, 1, 32));
  }
  EXPECT_EQ(TbHandleDispose(h), noErr);
}

TEST(Memory, ZeroedBlocksAndEmptyBlocks) {
  Handle h = TbHandleNewZeroed(4096);
  ASSERT_NE(h, 0u);
  std::vector<uint8_t> zeros(4096, 0);
  EXPECT_EQ(std::memcmp(TbHandleDeref(h), zeros.data(), zeros.size()), 0);
  EXPECT_EQ(TbHandleDispose(h), noErr);

  Handle empty = TbHandleNew(0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(TbHandleSize(empty), 0);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  EXPECT_NE(TbHandleLock(empty), nullptr);
  EXPECT_EQ(TbHandleDispose(empty), noErr);
}

TEST(Memory, StateSaveAndRestore) {
  Handle h = TbHandleNew(8);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(TbHandleStateGet(h), 0);
  TbHandleLock(h);
  TbHandlePurgeOn(h);
  uint8_t saved = TbHandleStateGet(h);
  EXPECT_EQ(saved, kHandleLocked | kHandlePurgeable);

  TbHandleUnlock(h);
  TbHandlePurgeOff(h);
  TbHandleStateSet(h, kHandleResource);
  EXPECT_EQ(TbHandleStateGet(h), kHandleResource);
  TbHandleStateSet(h, saved);
  EXPECT_EQ(TbHandleStateGet(h), saved);
  // Bits that carry no meaning are not kept.
  TbHandleStateSet(h, 0x1F);
  EXPECT_EQ(TbHandleStateGet(h), 0);
  EXPECT_EQ(TbHandleDispose(h), noErr);
}

TEST(Memory, BadIdsAnswerErrors) {
  Handle disposed = TbHandleNew(16);
  ASSERT_NE(disposed, 0u);
  ASSERT_EQ(TbHandleDispose(disposed), noErr);
  // A new block may take the same slot; the old id still names nothing.
  Handle reused = TbHandleNew(16);
  ASSERT_NE(reused, 0u);
  EXPECT_NE(reused, disposed);

  const Handle bad[] = {0u, disposed, 0xFFFFFFFFu, 0x003FFFFFu, 0x12345678u, reused ^ 0x00400000u};
  for (Handle h : bad) {
    SCOPED_TRACE(h);
    EXPECT_FALSE(TbHandleIsValid(h));
    EXPECT_EQ(TbHandleSize(h), 0);
    EXPECT_EQ(TbMemoryLastError(), kErrNilHandle);
    EXPECT_EQ(TbHandleDeref(h), nullptr);
    EXPECT_EQ(TbHandleLock(h), nullptr);
    EXPECT_EQ(TbMemoryLastError(), kErrNilHandle);
    TbHandleResize(h, 10);
    EXPECT_EQ(TbMemoryLastError(), kErrNilHandle);
    TbHandleStateSet(h, kHandleLocked);
    EXPECT_EQ(TbMemoryErrorValue(), kErrNilHandle);
    Handle out = 99;
    EXPECT_EQ(TbHandleDuplicate(h, &out), kErrNilHandle);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(TbHandleAppendBytes("ab", h, 2), kErrNilHandle);
    EXPECT_EQ(TbHandleAppendHandle(h, reused), kErrNilHandle);
    EXPECT_EQ(TbHandleDispose(h), kErrNilHandle);
  }
  EXPECT_TRUE(TbHandleIsValid(reused));
  EXPECT_EQ(TbHandleSize(reused), 16);
  EXPECT_EQ(TbHandleDispose(reused), noErr);
}

TEST(Memory, NegativeSizesAreRefused) {
  EXPECT_EQ(TbHandleNew(-1), 0u);
  EXPECT_EQ(TbMemoryLastError(), kErrParam);
  EXPECT_EQ(TbPointerNew(-5), nullptr);
  EXPECT_EQ(TbMemoryLastError(), kErrParam);
  Handle h = TbHandleNew(4);
  TbHandleResize(h, -4);
  EXPECT_EQ(TbMemoryLastError(), kErrParam);
  EXPECT_EQ(TbHandleSize(h), 4);
  Handle out = 0;
  EXPECT_EQ(TbHandleFromBytes("abc", &out, -3), kErrParam);
  EXPECT_EQ(TbHandleAppendBytes("abc", h, -3), kErrParam);
  EXPECT_EQ(TbHandleSize(h), 4);
  EXPECT_EQ(TbHandleDispose(h), noErr);
}

TEST(Memory, DuplicateFromBytesAndAppend) {
  Handle a = 0;
  ASSERT_EQ(TbHandleFromBytes("hello", &a, 5), noErr);
  Handle b = 0;
  ASSERT_EQ(TbHandleDuplicate(a, &b), noErr);
  ASSERT_NE(b, a);
  EXPECT_EQ(TbHandleSize(b), 5);
  EXPECT_EQ(std::memcmp(TbHandleDeref(b), "hello", 5), 0);

  // The copy is independent of the original.
  static_cast<char*>(TbHandleDeref(a))[0] = 'j';
  EXPECT_EQ(static_cast<char*>(TbHandleDeref(b))[0], 'h');

  EXPECT_EQ(TbHandleAppendBytes(", world", b, 7), noErr);
  EXPECT_EQ(TbHandleAppendHandle(a, b), noErr);
  ASSERT_EQ(TbHandleSize(b), 17);
  EXPECT_EQ(std::memcmp(TbHandleDeref(b), "hello, worldjello", 17), 0);

  // A block appended to itself, and bytes taken from inside the block.
  EXPECT_EQ(TbHandleAppendHandle(a, a), noErr);
  ASSERT_EQ(TbHandleSize(a), 10);
  EXPECT_EQ(std::memcmp(TbHandleDeref(a), "jellojello", 10), 0);
  const char* inside = static_cast<const char*>(TbHandleDeref(a)) + 5;
  EXPECT_EQ(TbHandleAppendBytes(inside, a, 5), noErr);
  EXPECT_EQ(std::memcmp(TbHandleDeref(a), "jellojellojello", 15), 0);

  EXPECT_EQ(TbHandleAppendBytes(nullptr, a, 0), noErr);
  EXPECT_EQ(TbHandleAppendBytes(nullptr, a, 3), kErrParam);
  EXPECT_EQ(TbHandleDispose(a), noErr);
  EXPECT_EQ(TbHandleDispose(b), noErr);
}

TEST(Memory, PointerBlocksAndMove) {
  auto* p = static_cast<char*>(TbPointerNewZeroed(16));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  std::memcpy(p, "abcdefgh", 8);
  TbMemoryMove(p, p + 2, 8);  // overlapping, forwards
  EXPECT_EQ(std::memcmp(p, "ababcdefgh", 10), 0);
  TbMemoryMove(p + 2, p, 8);  // overlapping, backwards
  EXPECT_EQ(std::memcmp(p, "abcdefgh", 8), 0);
  TbMemoryMove(p, nullptr, 4);
  EXPECT_EQ(TbMemoryLastError(), kErrParam);
  TbPointerDispose(p);
  EXPECT_EQ(TbMemoryLastError(), noErr);

  // A pointer this layer did not hand out (or already took back) is refused.
  TbPointerDispose(p);
  EXPECT_EQ(TbMemoryLastError(), kErrMemWrongZone);
  char local[4];
  TbPointerDispose(local);
  EXPECT_EQ(TbMemoryLastError(), kErrMemWrongZone);
}

TEST(Memory, LimitDrivesFreeFigureAndFailures) {
  int64_t unlimited = TbMemoryFreeBytes();
  EXPECT_GT(unlimited, 0);

  // The limit is counted against what the program holds now: find that
  // figure through a limit well below the machine's free memory.
  const int64_t probe = int64_t(1) << 20;
  MemoryLimitScope scope(probe);
  int64_t base = probe - TbMemoryFreeBytes();
  TbMemorySetLimit(base + 100000);
  EXPECT_EQ(TbMemoryFreeBytes(), 100000);

  Handle h = TbHandleNew(40000);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(TbMemoryFreeBytes(), 60000);
  void* p = TbPointerNew(10000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TbMemoryFreeBytes(), 50000);

  EXPECT_EQ(TbHandleNew(50001), 0u);
  EXPECT_EQ(TbMemoryLastError(), kErrMemFull);
  EXPECT_EQ(TbPointerNew(50001), nullptr);
  EXPECT_EQ(TbMemoryLastError(), kErrMemFull);
  TbHandleResize(h, 90001);
  EXPECT_EQ(TbMemoryLastError(), kErrMemFull);
  EXPECT_EQ(TbHandleSize(h), 40000);
  Handle copy = 0;
  EXPECT_EQ(TbHandleDuplicate(h, &copy), noErr);  // exactly what is left
  EXPECT_EQ(TbMemoryFreeBytes(), 10000);
  EXPECT_EQ(TbHandleAppendHandle(h, copy), kErrMemFull);
  EXPECT_EQ(TbHandleDispose(copy), noErr);

  TbHandleResize(h, 90000);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  EXPECT_EQ(TbMemoryFreeBytes(), 0);
  // Shrinking is always possible.
  TbHandleResize(h, 10);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  TbPointerDispose(p);
  EXPECT_EQ(TbHandleDispose(h), noErr);
  EXPECT_EQ(TbMemoryFreeBytes(), 100000);

  // Holding more than the limit reads as nothing free, never a negative figure.
  TbMemorySetLimit(base - 1000);
  EXPECT_EQ(TbMemoryFreeBytes(), 0);
}

// The setting is read when the layer starts, never by an allocation: a
// change of the environment at run time is not seen until the next start.
TEST(Memory, LimitSettingIsReadOnceWhenTheLayerStarts) {
  const struct {
    const char* text;
    int64_t limit;
  } cases[] = {{"123456", 123456}, {"0", 0}, {"", kNoMemoryLimit}, {"lots", kNoMemoryLimit},
               {"99999999999999999999", kNoMemoryLimit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    setenv("KESTEL_MEMORY_LIMIT", c.text, 1);
    EXPECT_EQ(TbMemoryLimit(), kNoMemoryLimit);
    TbLayerTerm();
    ASSERT_EQ(TbLayerInit(0x47), noErr);
    EXPECT_EQ(TbMemoryLimit(), c.limit);
    unsetenv("KESTEL_MEMORY_LIMIT");
    EXPECT_EQ(TbMemoryLimit(), c.limit);
    TbMemorySetLimit(kNoMemoryLimit);
  }
  setenv("KESTEL_MEMORY_LIMIT", "1000", 1);
  Handle h = TbHandleNew(100000);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(TbHandleDispose(h), noErr);
  unsetenv("KESTEL_MEMORY_LIMIT");
}

// A reader thread, as the clock thread, reads a locked block and the blocks
// that this thread meanwhile makes, moves through ever larger allocations and
// disposes: the locked block never moves nor changes, a disposed id stays
// refused, and every (address, size) pair read of a moving block is one that
// the table really held. Sizes are unique over the run, so a pair torn
// between two states matches none whenever the block changed place.
TEST(Memory, ReaderOnAnotherThreadSeesWholeStatesWhileBlocksMove) {
  constexpr int32_t kLockedSize = 4096;
  constexpr int32_t kRounds = 100;
  constexpr int32_t kSteps = 10;
  Handle locked = TbHandleNew(kLockedSize);
  ASSERT_NE(locked, 0u);
  Fill(locked, 3);
  void* address = TbHandleLock(locked);
  Handle stale = TbHandleNew(8);
  ASSERT_EQ(TbHandleDispose(stale), noErr);

  std::atomic<Handle> moving{0};
  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::atomic<int32_t> faults{0};
  std::vector<std::pair<void*, int32_t>> seen;
  seen.reserve(1 << 20);
  std::thread reader([&] {
    while (!done.load()) {
      int32_t size = 0;
      const bool lockedWhole = TbHandleDerefSized(locked, &size) == address && size == kLockedSize &&
                               TbHandleDeref(locked) == address && TbHandleSize(locked) == kLockedSize &&
                               TbHandleLock(locked) == address && (TbHandleStateGet(locked) & kHandleLocked) &&
                               Holds(locked, 3, kLockedSize);
      const bool staleRefused = !TbHandleIsValid(stale) && TbHandleDeref(stale) == nullptr &&
                                TbMemoryLastError() == kErrNilHandle && TbHandleSize(stale) == 0;
      if (!lockedWhole || !staleRefused) faults.fetch_add(1);
      void* data = TbHandleDerefSized(moving.load(), &size);
      if (data != nullptr && seen.size() < seen.capacity()) seen.emplace_back(data, size);
      reads.fetch_add(1);
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return reads.load() > 0; }));

  std::set<std::pair<void*, int32_t>> held;
  int32_t moves = 0;
  for (int32_t round = 0; round < kRounds; ++round) {
    Handle h = TbHandleNew(256 + round);
    ASSERT_NE(h, 0u);
    held.emplace(TbHandleDeref(h), TbHandleSize(h));
    moving.store(h);
    for (int32_t step = 1; step <= kSteps; ++step) {
      void* before = TbHandleDeref(h);
      TbHandleResize(h, (256 << step) + round);
      ASSERT_EQ(TbMemoryLastError(), noErr);
      moves += TbHandleDeref(h) != before ? 1 : 0;
      held.emplace(TbHandleDeref(h), TbHandleSize(h));
      Handle other = 0;
      ASSERT_EQ(TbHandleDuplicate(h, &other), noErr);
      ASSERT_EQ(TbHandleDispose(other), noErr);
    }
    const int64_t readsNow = reads.load();
    ASSERT_TRUE(WaitUntil([&] { return reads.load() > readsNow + 1; }));
    moving.store(0);
    ASSERT_EQ(TbHandleDispose(h), noErr);
  }
  done.store(true);
  reader.join();

  EXPECT_EQ(faults.load(), 0);
  // How often a growth moves depends on the allocator (in place is common
  // without the sanitizers); some must have moved for the test to mean much.
  EXPECT_GT(moves, 0);
  EXPECT_GE(seen.size(), size_t(kRounds));
  int32_t torn = 0;
  for (const auto& pair : seen) torn += held.count(pair) == 0 ? 1 : 0;
  EXPECT_EQ(torn, 0);
  TbHandleUnlock(locked);
  EXPECT_EQ(TbHandleDispose(locked), noErr);
}

TEST(Memory, EveryServiceAnswersNotStartedBeforeInit) {
  Handle h = TbHandleNew(8);
  void* p = TbPointerNew(8);
  ASSERT_NE(h, 0u);
  TbLayerTerm();

  EXPECT_EQ(TbHandleNew(8), 0u);
  EXPECT_EQ(TbHandleNewZeroed(8), 0u);
  EXPECT_EQ(TbHandleSize(h), 0);
  TbHandleResize(h, 16);
  EXPECT_EQ(TbHandleLock(h), nullptr);
  TbHandleUnlock(h);
  EXPECT_EQ(TbHandleDeref(h), nullptr);
  EXPECT_EQ(TbHandleStateGet(h), 0);
  TbHandleStateSet(h, kHandleLocked);
  EXPECT_EQ(TbHandleDispose(h), kErrLayerNotStarted);
  Handle out = 5;
  EXPECT_EQ(TbHandleDuplicate(h, &out), kErrLayerNotStarted);
  EXPECT_EQ(TbHandleFromBytes("a", &out, 1), kErrLayerNotStarted);
  EXPECT_EQ(TbHandleAppendBytes("a", h, 1), kErrLayerNotStarted);
  EXPECT_EQ(TbHandleAppendHandle(h, h), kErrLayerNotStarted);
  TbHandleMoveHigh(h);
  TbHandlePurgeOn(h);
  TbHandlePurgeOff(h);
  EXPECT_FALSE(TbHandleIsValid(h));
  EXPECT_EQ(TbPointerNew(8), nullptr);
  EXPECT_EQ(TbPointerNewZeroed(8), nullptr);
  TbPointerDispose(p);
  char bytes[2] = {'a', 'b'};
  TbMemoryMove(bytes, bytes + 1, 1);
  EXPECT_EQ(bytes[1], 'b');
  EXPECT_EQ(TbMemoryFreeBytes(), 0);
  EXPECT_EQ(TbMemoryLastError(), kErrLayerNotStarted);
  EXPECT_EQ(TbMemoryErrorValue(), kErrLayerNotStarted);

  ASSERT_EQ(TbLayerInit(0x47), noErr);
  // Nothing above touched the blocks.
  EXPECT_EQ(TbHandleSize(h), 8);
  EXPECT_EQ(TbHandleStateGet(h), 0);
  TbPointerDispose(p);
  EXPECT_EQ(TbMemoryLastError(), noErr);
  EXPECT_EQ(TbHandleDispose(h), noErr);
}

}  // namespace
