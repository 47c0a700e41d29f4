// Relocatable blocks behind 32-bit ids. An id carries a slot index and the
// slot's generation, so an id kept after its block was disposed (or one that
// was never handed out) is recognised and answered with an error instead of
// reaching freed memory. The invariant that matters most: a locked block never
// moves; a resize that would have to move it fails with kErrMemFull.
//
// Readers take no lock, so the clock thread never waits for the user-interface
// thread: slots live in chunks that are made once and never move or go away,
// and each slot publishes its address, size and state as one unit (two copies
// behind a sequence count, the copy being rewritten never the one readers
// take). Changes serialize on gTableLock, which is never held while block
// data is allocated, copied or freed: a block whose data is being copied is
// marked busy instead, and only changes to that same block wait for it.
// Readers see a moving block at its old place until the move is published;
// that place may already be freed, which is why engine threads read only
// blocks that stay locked (memory.h).
#include "platform/memory.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/layer.h"

namespace {

constexpr uint32_t kIndexBits = 22;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationCount = 1u << (32 - kIndexBits);
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kChunkCount = (kIndexMask + 1) >> kChunkBits;
constexpr int32_t kCapacityGrain = 16;
constexpr uint8_t kStateBits = kHandleLocked | kHandlePurgeable | kHandleResource;
constexpr uint32_t kTagLive = 1u << 24;
// Blocks up to this size come from the heap, whose pages stay with the
// process once touched (the allocator's own largest setting); only larger
// ones are mapped and unmapped on their own.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Freed memory at the top of the heap kept for later blocks: room for a
// large song read again.
constexpr int kKeptFreeBytes = 512 * 1024 * 1024;

// A block as the routines that change it know it; guarded by gTableLock.
struct Block {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
  uint16_t generation = 0;  // of the id that names the slot now (or last did)
  uint8_t state = 0;
  bool live = false;
  bool busy = false;  // its data is being allocated or copied with the table unlocked
};

// What readers see of a block.
struct PublishedBlock {
  std::atomic<uint8_t*> data{nullptr};
  std::atomic<int32_t> size{0};
  std::atomic<uint32_t> tag{0};  // kTagLive | generation << 8 | state
};

struct Slot {
  Block block;
  // Even: readers take copies[0]. Odd: copies[1], while copies[0] changes.
  std::atomic<uint32_t> sequence{0};
  PublishedBlock copies[2];
};

struct BlockView {
  uint8_t* data;
  int32_t size;
  uint8_t state;
};

std::atomic<Slot*> gChunks[kChunkCount];  // each made once, never freed

// Guarded by gTableLock.
std::mutex gTableLock;
std::condition_variable gCopyFinished;
uint32_t gSlotsMade = 0;
std::deque<uint32_t> gFreeSlots;  // oldest first, so a slot comes back as late as possible
std::unordered_map<void*, int32_t> gPointerBlocks;

// Sizes of live blocks and pointer blocks; changed under gTableLock, read
// without it for the free figure.
std::atomic<int64_t> gHeldBytes{0};
std::atomic<int64_t> gMemoryLimit{kNoMemoryLimit};

using TableGuard = std::unique_lock<std::mutex>;

thread_local OSErr tLastError = noErr;

OSErr Fail(OSErr status) {
  tLastError = status;
  return status;
}

bool LayerReady() {
  if (TbLayerStarted()) return true;
  tLastError = kErrLayerNotStarted;
  return false;
}

int32_t RoundCapacity(int64_t bytes) {
  int64_t rounded = (bytes + kCapacityGrain - 1) / kCapacityGrain * kCapacityGrain;
  if (rounded < kCapacityGrain) rounded = kCapacityGrain;
  return int32_t(rounded > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                 : rounded);
}

Slot* SlotAt(uint32_t index) {
  Slot* chunk = gChunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk[index & (kChunkSlots - 1)] : nullptr;
}

// --- Readers: no lock ------------------------------------------------------------

// The block the id names, read as one unit; false for a bad id. A retry
// happens only when a change was published meanwhile, never because a
// writer stopped half-way.
bool ReadBlock(Handle h, BlockView* view) {
  const uint32_t generation = h >> kIndexBits;
  const Slot* slot = generation != 0 ? SlotAt(h & kIndexMask) : nullptr;
  if (slot == nullptr) return false;
  for (;;) {
    const uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
    const PublishedBlock& copy = slot->copies[sequence & 1];
    uint8_t* data = copy.data.load(std::memory_order_relaxed);
    const int32_t size = copy.size.load(std::memory_order_relaxed);
    const uint32_t tag = copy.tag.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot->sequence.load(std::memory_order_relaxed) != sequence) continue;
    if ((tag & ~0xFFu) != (kTagLive | generation << 8)) return false;
    *view = {data, size, uint8_t(tag)};
    return true;
  }
}

// ReadBlock with the status of the call kept for TbMemoryLastError.
bool ReadBlockOrFail(Handle h, BlockView* view) {
  if (!ReadBlock(h, view)) return Fail(kErrNilHandle), false;
  Fail(noErr);
  return true;
}

// --- Writers: under gTableLock ---------------------------------------------------

void Store(PublishedBlock& copy, const Block& block) {
  copy.data.store(block.data, std::memory_order_relaxed);
  copy.size.store(block.size, std::memory_order_relaxed);
  const uint32_t live = block.live ? kTagLive : 0;
  copy.tag.store(live | uint32_t(block.generation) << 8 | block.state, std::memory_order_relaxed);
}

// Makes the slot's block what readers see. Readers are sent to the copy not
// being written: the odd count sends them to copies[1] (still the last
// state) while copies[0] changes, the even count back to copies[0].
void Publish(Slot& slot) {
  const uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(sequence + 1, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_release);
  Store(slot.copies[0], slot.block);
  slot.sequence.store(sequence + 2, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_release);
  Store(slot.copies[1], slot.block);
}

Slot* FindSlot(Handle h) {
  const uint32_t generation = h >> kIndexBits;
  Slot* slot = generation != 0 ? SlotAt(h & kIndexMask) : nullptr;
  if (slot == nullptr || !slot->block.live || slot->block.generation != generation) return nullptr;
  return slot;
}

bool Busy(Handle h) {
  const Slot* slot = h != 0 ? SlotAt(h & kIndexMask) : nullptr;
  return slot != nullptr && slot->block.busy;
}

// Waits (the lock released meanwhile) until no copy runs on the blocks of
// `a` and `b`, then finds `a`.
Slot* FindIdleSlot(TableGuard& guard, Handle a, Handle b = 0) {
  gCopyFinished.wait(guard, [&] { return !Busy(a) && !Busy(b); });
  return FindSlot(a);
}

void EndCopy(Slot& slot) {
  slot.block.busy = false;
  gCopyFinished.notify_all();
}

// Counts `extra` bytes as held when the limit allows it; shrinking always does.
bool Reserve(int64_t extra) {
  if (extra > 0 && extra > gMemoryLimit.load(std::memory_order_relaxed) - gHeldBytes.load(std::memory_order_relaxed)) {
    return false;
  }
  gHeldBytes.fetch_add(extra, std::memory_order_relaxed);
  return true;
}

// A free slot (the oldest freed) or a new one; null when every index is taken.
Slot* TakeSlot(uint32_t* index) {
  if (!gFreeSlots.empty()) {
    *index = gFreeSlots.front();
    gFreeSlots.pop_front();
    return SlotAt(*index);
  }
  if (gSlotsMade > kIndexMask) return nullptr;
  std::atomic<Slot*>& chunk = gChunks[gSlotsMade >> kChunkBits];
  if (chunk.load(std::memory_order_relaxed) == nullptr) {
    Slot* made = new (std::nothrow) Slot[kChunkSlots];
    if (made == nullptr) return nullptr;
    chunk.store(made, std::memory_order_release);
  }
  *index = gSlotsMade++;
  return SlotAt(*index);
}

// A new block of `size` bytes, cleared, copied from `source` or left as it
// comes; 0 when the limit or the memory refuses it. The data is allocated
// and filled with the table unlocked.
Handle AddBlock(int32_t size, bool zeroed, const void* source) {
  {
    TableGuard guard(gTableLock);
    if (!Reserve(size)) return 0;
  }
  const int32_t capacity = RoundCapacity(size);
  auto* data = static_cast<uint8_t*>(zeroed ? std::calloc(size_t(capacity), 1) : std::malloc(size_t(capacity)));
  if (data != nullptr && source != nullptr && size > 0) std::memcpy(data, source, size_t(size));
  TableGuard guard(gTableLock);
  uint32_t index = 0;
  Slot* slot = data != nullptr ? TakeSlot(&index) : nullptr;
  if (slot == nullptr) {
    gHeldBytes.fetch_sub(size, std::memory_order_relaxed);
    guard.unlock();
    std::free(data);
    return 0;
  }
  Block& block = slot->block;
  const uint32_t generation = block.generation + 1u;
  block = Block{data, size, capacity, uint16_t(generation < kGenerationCount ? generation : 1u), 0, true, false};
  Publish(*slot);
  return (uint32_t(block.generation) << kIndexBits) | index;
}

// Makes an idle block `size` bytes long and, when `count` > 0, copies
// `count` bytes from `source` to where it ended (the source may lie inside
// the block). Grows in place when the capacity allows; an unlocked block may
// move to a larger allocation, a locked one never does. The data is
// reallocated and copied with the lock released and the block busy; until
// the change is published, readers still see the block as it was.
OSErr ChangeBlock(TableGuard& guard, Slot& slot, int32_t size, const uint8_t* source, int32_t count) {
  Block& block = slot.block;
  const int32_t oldSize = block.size;
  const bool moves = size > block.capacity;
  if (moves && (block.state & kHandleLocked)) return kErrMemFull;
  if (!Reserve(int64_t(size) - oldSize)) return kErrMemFull;
  if (!moves && count == 0) {
    block.size = size;
    Publish(slot);
    return noErr;
  }
  uint8_t* data = block.data;
  int32_t capacity = block.capacity;
  const bool inside = source >= data && source < data + capacity;
  const size_t offset = inside ? size_t(source - data) : 0;
  block.busy = true;
  guard.unlock();
  bool placed = true;
  if (moves) {
    const int64_t wanted = int64_t(capacity) + capacity / 2;
    capacity = RoundCapacity(wanted > size ? wanted : size);
    void* moved = std::realloc(data, size_t(capacity));
    if (moved == nullptr) {
      capacity = RoundCapacity(size);
      moved = std::realloc(data, size_t(capacity));
    }
    placed = moved != nullptr;
    if (placed) data = static_cast<uint8_t*>(moved);
  }
  if (placed && count > 0) std::memmove(data + oldSize, inside ? data + offset : source, size_t(count));
  guard.lock();
  EndCopy(slot);
  if (!placed) {
    gHeldBytes.fetch_sub(int64_t(size) - oldSize, std::memory_order_relaxed);
    return kErrMemFull;
  }
  block.data = data;
  block.capacity = capacity;
  block.size = size;
  Publish(slot);
  return noErr;
}

// Appends `count` bytes at `source` to an idle block.
OSErr AppendToBlock(TableGuard& guard, Slot& slot, const void* source, int32_t count) {
  if (count < 0 || (count > 0 && source == nullptr)) return kErrParam;
  if (count > std::numeric_limits<int32_t>::max() - slot.block.size) return kErrMemFull;
  return ChangeBlock(guard, slot, slot.block.size + count, static_cast<const uint8_t*>(source), count);
}

// Sets the state of an idle block to (state & keep) | add. Its address, or
// null for a bad id.
void* ChangeState(Handle h, uint8_t keep, uint8_t add) {
  if (!LayerReady()) return nullptr;
  TableGuard guard(gTableLock);
  Slot* slot = FindIdleSlot(guard, h);
  if (slot == nullptr) return Fail(kErrNilHandle), nullptr;
  slot->block.state = uint8_t((slot->block.state & keep) | add);
  Publish(*slot);
  Fail(noErr);
  return slot->block.data;
}

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// The kilobytes a "Name: n kB" line of a /proc file gives; -1 when the
// file or the line is missing.
int64_t ReadProcKilobytes(const char* path, const char* format) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  char line[256];
  long long kilobytes = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, format, &kilobytes) == 1) break;
  }
  std::fclose(file);
  return kilobytes;
}

int64_t ReadMemAvailable() {
  const int64_t kilobytes = ReadProcKilobytes("/proc/meminfo", "MemAvailable: %lld kB");
  if (kilobytes >= 0) return kilobytes * 1024;
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return int64_t(pages) * pageSize;
  return std::numeric_limits<int64_t>::max();
}

// MemAvailable, read at most once a second (by the real clock: a frozen
// virtual clock must not freeze this figure).
int64_t MemAvailableBytes() {
  static std::mutex cacheLock;
  static int64_t cached = 0;
  static uint64_t readAt = 0;
  std::lock_guard<std::mutex> guard(cacheLock);
  uint64_t now = MonotonicNanoseconds();
  if (readAt == 0 || now - readAt >= 1000000000u) {
    cached = ReadMemAvailable();
    readAt = now == 0 ? 1 : now;
  }
  return cached;
}

// KESTEL_MEMORY_LIMIT as a number of bytes; kNoMemoryLimit when unset or
// not a number.
int64_t LimitSetting() {
  const char* text = std::getenv("KESTEL_MEMORY_LIMIT");
  if (text == nullptr || *text == '\0') return kNoMemoryLimit;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || errno != 0) return kNoMemoryLimit;
  return value;
}

Handle NewBlock(int32_t size, bool zeroed) {
  if (!LayerReady()) return 0;
  if (size < 0) return Fail(kErrParam), 0;
  const Handle h = AddBlock(size, zeroed, nullptr);
  Fail(h == 0 ? kErrMemFull : noErr);
  return h;
}

void* NewPointer(int32_t size, bool zeroed) {
  if (!LayerReady()) return nullptr;
  if (size < 0) return Fail(kErrParam), nullptr;
  {
    TableGuard guard(gTableLock);
    if (!Reserve(size)) return Fail(kErrMemFull), nullptr;
  }
  const size_t bytes = size == 0 ? 1 : size_t(size);
  void* p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  TableGuard guard(gTableLock);
  if (p == nullptr) {
    gHeldBytes.fetch_sub(size, std::memory_order_relaxed);
    return Fail(kErrMemFull), nullptr;
  }
  gPointerBlocks.emplace(p, size);
  Fail(noErr);
  return p;
}

}  // namespace

Handle TbHandleNew(int32_t size) { return NewBlock(size, false); }

Handle TbHandleNewZeroed(int32_t size) { return NewBlock(size, true); }

int32_t TbHandleSize(Handle h) {
  if (!LayerReady()) return 0;
  BlockView view;
  return ReadBlockOrFail(h, &view) ? view.size : 0;
}

void TbHandleResize(Handle h, int32_t size) {
  if (!LayerReady()) return;
  TableGuard guard(gTableLock);
  Slot* slot = FindIdleSlot(guard, h);
  Fail(slot == nullptr ? kErrNilHandle : size < 0 ? kErrParam : ChangeBlock(guard, *slot, size, nullptr, 0));
}

// Locking a block that is locked already changes nothing, so it needs no lock.
void* TbHandleLock(Handle h) {
  if (!LayerReady()) return nullptr;
  BlockView view;
  if (ReadBlock(h, &view) && (view.state & kHandleLocked)) return Fail(noErr), view.data;
  return ChangeState(h, 0xFF, kHandleLocked);
}

void TbHandleUnlock(Handle h) { ChangeState(h, uint8_t(~kHandleLocked), 0); }

void* TbHandleDeref(Handle h) {
  if (!LayerReady()) return nullptr;
  BlockView view;
  return ReadBlockOrFail(h, &view) ? view.data : nullptr;
}

void* TbHandleDerefSized(Handle h, int32_t* size) {
  *size = 0;
  if (!LayerReady()) return nullptr;
  BlockView view;
  if (!ReadBlockOrFail(h, &view)) return nullptr;
  *size = view.size;
  return view.data;
}

uint8_t TbHandleStateGet(Handle h) {
  if (!LayerReady()) return 0;
  BlockView view;
  return ReadBlockOrFail(h, &view) ? view.state : 0;
}

void TbHandleStateSet(Handle h, uint8_t state) { ChangeState(h, 0, state & kStateBits); }

OSErr TbHandleDispose(Handle h) {
  if (!LayerReady()) return kErrLayerNotStarted;
  uint8_t* released = nullptr;
  {
    TableGuard guard(gTableLock);
    Slot* slot = FindIdleSlot(guard, h);
    if (slot == nullptr) return Fail(kErrNilHandle);
    Block& block = slot->block;
    released = block.data;
    gHeldBytes.fetch_sub(block.size, std::memory_order_relaxed);
    block = Block{nullptr, 0, 0, block.generation, 0, false, false};
    Publish(*slot);
    gFreeSlots.push_back(h & kIndexMask);
  }
  std::free(released);
  return Fail(noErr);
}

OSErr TbHandleDuplicate(Handle h, Handle* out) {
  if (!LayerReady()) return kErrLayerNotStarted;
  if (out == nullptr) return Fail(kErrParam);
  *out = 0;
  Slot* slot = nullptr;
  Block source;
  {
    TableGuard guard(gTableLock);
    slot = FindIdleSlot(guard, h);
    if (slot == nullptr) return Fail(kErrNilHandle);
    slot->block.busy = true;  // its data stays where it is while it is copied
    source = slot->block;
  }
  const Handle copy = AddBlock(source.size, false, source.data);
  {
    TableGuard guard(gTableLock);
    EndCopy(*slot);
  }
  if (copy == 0) return Fail(kErrMemFull);
  *out = copy;
  return Fail(noErr);
}

OSErr TbHandleFromBytes(const void* source, Handle* out, int32_t count) {
  if (!LayerReady()) return kErrLayerNotStarted;
  if (out == nullptr) return Fail(kErrParam);
  *out = 0;
  if (count < 0 || (count > 0 && source == nullptr)) return Fail(kErrParam);
  const Handle h = AddBlock(count, false, source);
  if (h == 0) return Fail(kErrMemFull);
  *out = h;
  return Fail(noErr);
}

OSErr TbHandleAppendBytes(const void* source, Handle h, int32_t count) {
  if (!LayerReady()) return kErrLayerNotStarted;
  TableGuard guard(gTableLock);
  Slot* slot = FindIdleSlot(guard, h);
  return Fail(slot == nullptr ? kErrNilHandle : AppendToBlock(guard, *slot, source, count));
}

OSErr TbHandleAppendHandle(Handle source, Handle destination) {
  if (!LayerReady()) return kErrLayerNotStarted;
  TableGuard guard(gTableLock);
  Slot* to = FindIdleSlot(guard, destination, source);
  Slot* from = FindSlot(source);
  if (to == nullptr || from == nullptr) return Fail(kErrNilHandle);
  // A source other than the destination is held where it is meanwhile.
  if (from != to) from->block.busy = true;
  const OSErr status = AppendToBlock(guard, *to, from->block.data, from->block.size);
  if (from != to) EndCopy(*from);
  return Fail(status);
}

// Blocks never fragment a zone here, so moving one high only checks the id.
void TbHandleMoveHigh(Handle h) {
  if (!LayerReady()) return;
  BlockView view;
  ReadBlockOrFail(h, &view);
}

// The purgeable flag is kept for the callers that save and restore it; the
// layer never purges a block by itself.
void TbHandlePurgeOn(Handle h) { ChangeState(h, 0xFF, kHandlePurgeable); }

void TbHandlePurgeOff(Handle h) { ChangeState(h, uint8_t(~kHandlePurgeable), 0); }

bool TbHandleIsValid(Handle h) {
  if (!LayerReady()) return false;
  BlockView view;
  return ReadBlock(h, &view);
}

void* TbPointerNew(int32_t size) { return NewPointer(size, false); }

void* TbPointerNewZeroed(int32_t size) { return NewPointer(size, true); }

// An address that this layer did not hand out is refused, never freed.
void TbPointerDispose(void* p) {
  if (!LayerReady()) return;
  if (p == nullptr) return void(Fail(noErr));
  {
    TableGuard guard(gTableLock);
    auto found = gPointerBlocks.find(p);
    if (found == gPointerBlocks.end()) return void(Fail(kErrMemWrongZone));
    gHeldBytes.fetch_sub(found->second, std::memory_order_relaxed);
    gPointerBlocks.erase(found);
  }
  std::free(p);
  Fail(noErr);
}

void TbMemoryMove(const void* source, void* destination, int32_t count) {
  if (!LayerReady()) return;
  if (count < 0 || (count > 0 && (source == nullptr || destination == nullptr))) {
    return void(Fail(kErrParam));
  }
  if (count > 0) std::memmove(destination, source, size_t(count));
  Fail(noErr);
}

OSErr TbMemoryLastError() { return TbLayerStarted() ? tLastError : kErrLayerNotStarted; }

OSErr TbMemoryErrorValue() { return TbMemoryLastError(); }

int64_t TbProcessMemoryInUse() {
  const int64_t resident = ReadProcKilobytes("/proc/self/status", "VmRSS: %lld kB");
  const int64_t swapped = ReadProcKilobytes("/proc/self/status", "VmSwap: %lld kB");
  return (std::max<int64_t>(resident, 0) + std::max<int64_t>(swapped, 0)) * 1024;
}

int64_t TbMemoryFreeBytes() {
  if (!LayerReady()) return 0;
  int64_t available = MemAvailableBytes();
  const int64_t left = gMemoryLimit.load() - gHeldBytes.load();
  if (left < available) available = left;
  Fail(noErr);
  return available < 0 ? 0 : available;
}

void TbMemoryReadLimitSetting() { gMemoryLimit.store(LimitSetting()); }

void TbMemoryKeepFreedPages() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
#endif
}

int64_t TbMemoryLimit() { return gMemoryLimit.load(); }

void TbMemorySetLimit(int64_t bytes) { gMemoryLimit.store(bytes); }
