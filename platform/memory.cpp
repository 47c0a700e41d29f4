// Relocatable blocks behind 32-bit ids. An id carries a slot index and the
// slot's generation, so an id kept after its block was disposed (or one that
// was never handed out) is recognised and answered with an error instead of
// reaching freed memory. The invariant that matters most: a locked block never
// moves; a resize that would have to move it fails with kErrMemFull.
#include "platform/memory.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/layer.h"

namespace {

constexpr uint32_t kIndexBits = 22;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationCount = 1u << (32 - kIndexBits);
constexpr int32_t kCapacityGrain = 16;
constexpr uint8_t kStateBits = kHandleLocked | kHandlePurgeable | kHandleResource;

struct Block {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
  uint16_t generation = 0;  // of the id that names the slot now (or last did)
  uint8_t state = 0;
  bool live = false;
};

// Everything below is guarded by gTableLock.
std::mutex gTableLock;
std::vector<Block> gBlocks;
std::deque<uint32_t> gFreeSlots;  // oldest first, so a slot comes back as late as possible
std::unordered_map<void*, int32_t> gPointerBlocks;
int64_t gHeldBytes = 0;  // sizes of live blocks and pointer blocks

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

// KESTEL_MEMORY_LIMIT is read on every call so that a test that changes it
// sees the change at once.
bool MemoryLimit(int64_t* limit) {
  const char* text = std::getenv("KESTEL_MEMORY_LIMIT");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || errno != 0) return false;
  *limit = value;
  return true;
}

// Caller holds gTableLock.
bool GrowthAllowed(int64_t extra) {
  int64_t limit = 0;
  if (extra <= 0 || !MemoryLimit(&limit)) return true;
  return extra <= limit - gHeldBytes;
}

Block* FindBlock(Handle h) {
  uint32_t index = h & kIndexMask;
  uint32_t generation = h >> kIndexBits;
  if (generation == 0 || index >= gBlocks.size()) return nullptr;
  Block& block = gBlocks[index];
  if (!block.live || block.generation != generation) return nullptr;
  return &block;
}

// Caller holds gTableLock and has checked the limit.
Handle AddBlock(int32_t size, bool zeroed) {
  int32_t capacity = RoundCapacity(size);
  auto* data = static_cast<uint8_t*>(zeroed ? std::calloc(size_t(capacity), 1)
                                            : std::malloc(size_t(capacity)));
  if (data == nullptr) return 0;
  uint32_t index;
  if (!gFreeSlots.empty()) {
    index = gFreeSlots.front();
    gFreeSlots.pop_front();
  } else {
    if (gBlocks.size() > kIndexMask) {
      std::free(data);
      return 0;
    }
    index = uint32_t(gBlocks.size());
    gBlocks.emplace_back();
  }
  Block& block = gBlocks[index];
  uint32_t generation = block.generation + 1u;
  block.generation = uint16_t(generation < kGenerationCount ? generation : 1u);
  block.data = data;
  block.size = size;
  block.capacity = capacity;
  block.state = 0;
  block.live = true;
  gHeldBytes += size;
  return (uint32_t(block.generation) << kIndexBits) | index;
}

Handle NewBlock(int32_t size, bool zeroed) {
  if (!LayerReady()) return 0;
  if (size < 0) return Fail(kErrParam), 0;
  std::lock_guard<std::mutex> guard(gTableLock);
  if (!GrowthAllowed(size)) return Fail(kErrMemFull), 0;
  Handle h = AddBlock(size, zeroed);
  Fail(h == 0 ? kErrMemFull : noErr);
  return h;
}

// Caller holds gTableLock. Grows in place when the capacity allows; an
// unlocked block may move to a larger allocation, a locked one never does.
OSErr ResizeBlock(Block& block, int32_t size) {
  if (size < 0) return kErrParam;
  if (!GrowthAllowed(int64_t(size) - block.size)) return kErrMemFull;
  if (size > block.capacity) {
    if (block.state & kHandleLocked) return kErrMemFull;
    int64_t wanted = int64_t(block.capacity) + block.capacity / 2;
    int32_t capacity = RoundCapacity(wanted > size ? wanted : size);
    void* moved = std::realloc(block.data, size_t(capacity));
    if (moved == nullptr) {
      capacity = RoundCapacity(size);
      moved = std::realloc(block.data, size_t(capacity));
      if (moved == nullptr) return kErrMemFull;
    }
    block.data = static_cast<uint8_t*>(moved);
    block.capacity = capacity;
  }
  gHeldBytes += int64_t(size) - block.size;
  block.size = size;
  return noErr;
}

// Caller holds gTableLock. Appends `count` bytes at `source`; the source may
// lie inside the block itself, so it is given as an offset when it does.
OSErr AppendToBlock(Block& block, const void* source, int32_t count) {
  if (count < 0 || (count > 0 && source == nullptr)) return kErrParam;
  if (count > std::numeric_limits<int32_t>::max() - block.size) return kErrMemFull;
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  bool inside = bytes >= block.data && bytes < block.data + block.capacity;
  size_t offset = inside ? size_t(bytes - block.data) : 0;
  int32_t oldSize = block.size;
  OSErr status = ResizeBlock(block, oldSize + count);
  if (status != noErr) return status;
  if (inside) bytes = block.data + offset;
  if (count > 0) std::memmove(block.data + oldSize, bytes, size_t(count));
  return noErr;
}

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

int64_t ReadMemAvailable() {
  std::FILE* file = std::fopen("/proc/meminfo", "r");
  if (file != nullptr) {
    char line[256];
    long long kilobytes = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) break;
    }
    std::fclose(file);
    if (kilobytes >= 0) return int64_t(kilobytes) * 1024;
  }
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

}  // namespace

Handle TbHandleNew(int32_t size) { return NewBlock(size, false); }

Handle TbHandleNewZeroed(int32_t size) { return NewBlock(size, true); }

int32_t TbHandleSize(Handle h) {
  if (!LayerReady()) return 0;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle), 0;
  Fail(noErr);
  return block->size;
}

void TbHandleResize(Handle h, int32_t size) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  Fail(block == nullptr ? kErrNilHandle : ResizeBlock(*block, size));
}

void* TbHandleLock(Handle h) {
  if (!LayerReady()) return nullptr;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle), nullptr;
  block->state |= kHandleLocked;
  Fail(noErr);
  return block->data;
}

void TbHandleUnlock(Handle h) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return void(Fail(kErrNilHandle));
  block->state &= uint8_t(~kHandleLocked);
  Fail(noErr);
}

void* TbHandleDeref(Handle h) {
  if (!LayerReady()) return nullptr;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle), nullptr;
  Fail(noErr);
  return block->data;
}

uint8_t TbHandleStateGet(Handle h) {
  if (!LayerReady()) return 0;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle), 0;
  Fail(noErr);
  return block->state;
}

void TbHandleStateSet(Handle h, uint8_t state) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return void(Fail(kErrNilHandle));
  block->state = state & kStateBits;
  Fail(noErr);
}

OSErr TbHandleDispose(Handle h) {
  if (!LayerReady()) return kErrLayerNotStarted;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle);
  std::free(block->data);
  gHeldBytes -= block->size;
  block->data = nullptr;
  block->size = 0;
  block->capacity = 0;
  block->state = 0;
  block->live = false;
  gFreeSlots.push_back(h & kIndexMask);
  return Fail(noErr);
}

OSErr TbHandleDuplicate(Handle h, Handle* out) {
  if (!LayerReady()) return kErrLayerNotStarted;
  if (out == nullptr) return Fail(kErrParam);
  *out = 0;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle);
  int32_t size = block->size;
  if (!GrowthAllowed(size)) return Fail(kErrMemFull);
  Handle copy = AddBlock(size, false);  // may move gBlocks: look the source up again
  if (copy == 0) return Fail(kErrMemFull);
  if (size > 0) std::memcpy(FindBlock(copy)->data, FindBlock(h)->data, size_t(size));
  *out = copy;
  return Fail(noErr);
}

OSErr TbHandleFromBytes(const void* source, Handle* out, int32_t count) {
  if (!LayerReady()) return kErrLayerNotStarted;
  if (out == nullptr) return Fail(kErrParam);
  *out = 0;
  if (count < 0 || (count > 0 && source == nullptr)) return Fail(kErrParam);
  std::lock_guard<std::mutex> guard(gTableLock);
  if (!GrowthAllowed(count)) return Fail(kErrMemFull);
  Handle h = AddBlock(count, false);
  if (h == 0) return Fail(kErrMemFull);
  if (count > 0) std::memcpy(FindBlock(h)->data, source, size_t(count));
  *out = h;
  return Fail(noErr);
}

OSErr TbHandleAppendBytes(const void* source, Handle h, int32_t count) {
  if (!LayerReady()) return kErrLayerNotStarted;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return Fail(kErrNilHandle);
  return Fail(AppendToBlock(*block, source, count));
}

OSErr TbHandleAppendHandle(Handle source, Handle destination) {
  if (!LayerReady()) return kErrLayerNotStarted;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* from = FindBlock(source);
  Block* to = FindBlock(destination);
  if (from == nullptr || to == nullptr) return Fail(kErrNilHandle);
  return Fail(AppendToBlock(*to, from->data, from->size));
}

// Blocks never fragment a zone here, so moving one high only checks the id.
void TbHandleMoveHigh(Handle h) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Fail(FindBlock(h) == nullptr ? kErrNilHandle : noErr);
}

// The purgeable flag is kept for the callers that save and restore it; the
// layer never purges a block by itself.
void TbHandlePurgeOn(Handle h) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return void(Fail(kErrNilHandle));
  block->state |= kHandlePurgeable;
  Fail(noErr);
}

void TbHandlePurgeOff(Handle h) {
  if (!LayerReady()) return;
  std::lock_guard<std::mutex> guard(gTableLock);
  Block* block = FindBlock(h);
  if (block == nullptr) return void(Fail(kErrNilHandle));
  block->state &= uint8_t(~kHandlePurgeable);
  Fail(noErr);
}

bool TbHandleIsValid(Handle h) {
  if (!LayerReady()) return false;
  std::lock_guard<std::mutex> guard(gTableLock);
  return FindBlock(h) != nullptr;
}

namespace {
void* NewPointer(int32_t size, bool zeroed) {
  if (!LayerReady()) return nullptr;
  if (size < 0) return Fail(kErrParam), nullptr;
  std::lock_guard<std::mutex> guard(gTableLock);
  if (!GrowthAllowed(size)) return Fail(kErrMemFull), nullptr;
  size_t bytes = size == 0 ? 1 : size_t(size);
  void* p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (p == nullptr) return Fail(kErrMemFull), nullptr;
  gPointerBlocks.emplace(p, size);
  gHeldBytes += size;
  Fail(noErr);
  return p;
}
}  // namespace

void* TbPointerNew(int32_t size) { return NewPointer(size, false); }

void* TbPointerNewZeroed(int32_t size) { return NewPointer(size, true); }

// An address that this layer did not hand out is refused, never freed.
void TbPointerDispose(void* p) {
  if (!LayerReady()) return;
  if (p == nullptr) return void(Fail(noErr));
  std::lock_guard<std::mutex> guard(gTableLock);
  auto found = gPointerBlocks.find(p);
  if (found == gPointerBlocks.end()) return void(Fail(kErrMemWrongZone));
  gHeldBytes -= found->second;
  gPointerBlocks.erase(found);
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

int64_t TbMemoryFreeBytes() {
  if (!LayerReady()) return 0;
  int64_t available = MemAvailableBytes();
  int64_t limit = 0;
  if (MemoryLimit(&limit)) {
    std::lock_guard<std::mutex> guard(gTableLock);
    int64_t left = limit - gHeldBytes;
    if (left < available) available = left;
  }
  Fail(noErr);
  return available < 0 ? 0 : available;
}
