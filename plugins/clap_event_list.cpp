// The CLAP event queue: events copied into one byte heap at 8-byte
// boundaries, found through an index of offsets. The bounded push never
// allocates, so a plug-in pushing from the engine thread cannot make it
// wait on the allocator; the growing push is for the host's own queues.
#include "plugins/clap_event_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kEventAlignment = 8;

// Rounds up to the next multiple of 8: 40 stays 40, 41 becomes 48. The mask works because the
// alignment is a power of two.
uint32_t Aligned(uint32_t bytes) { return (bytes + kEventAlignment - 1) & ~(kEventAlignment - 1); }

ClapEventList* ListOf(const void* ctx) { return static_cast<ClapEventList*>(const_cast<void*>(ctx)); }

}  // namespace

OSErr ClapEventList::Init(uint32_t heapSize, uint32_t eventCapacity, uint32_t largest) {
  // Frees what an earlier Init left, so the list can be built again without a leak.
  Destroy();
  heap = static_cast<uint8_t*>(std::malloc(heapSize));
  offsets = static_cast<uint32_t*>(std::malloc(size_t(eventCapacity) * sizeof(uint32_t)));
  if (heap == nullptr || offsets == nullptr) {
    Destroy();
    return kErrMemFull;
  }
  heapBytes = heapSize;
  capacity = eventCapacity;
  largestEvent = largest;
  // Each record carries this list's address as ctx, so the list must not be moved or copied after
  // Init.
  input = {this, [](const clap_input_events* list) { return ListOf(list->ctx)->size(); },
           [](const clap_input_events* list, uint32_t index) { return ListOf(list->ctx)->get(index); }};
  output = {this, [](const clap_output_events* list, const clap_event_header* event) {
              return ListOf(list->ctx)->push(event);
            }};
  boundedOutput = {this, [](const clap_output_events* list, const clap_event_header* event) {
                     return ListOf(list->ctx)->try_push(event);
                   }};
  return noErr;
}

void ClapEventList::Destroy() {
  std::free(heap);
  std::free(offsets);
  heap = nullptr;
  offsets = nullptr;
  heapBytes = heapUsed = capacity = count = largestEvent = 0;
}

const clap_event_header* ClapEventList::get(uint32_t index) const {
  if (index >= count) return nullptr;
  // Points into the heap, so the pointer holds only until a push that grows the heap, a Destroy or
  // a clear followed by new pushes.
  return reinterpret_cast<const clap_event_header*>(heap + offsets[index]);
}

bool ClapEventList::try_push(const clap_event_header* event) {
  if (event == nullptr || event->size < sizeof(clap_event_header) || event->size > largestEvent) return false;
  const uint32_t bytes = Aligned(event->size);
  // heapUsed never exceeds heapBytes, so the subtraction cannot wrap. The aligned size is checked,
  // which keeps the next offset a multiple of 8 too.
  if (count >= capacity || heapBytes - heapUsed < bytes) return false;
  std::memcpy(heap + heapUsed, event, event->size);
  offsets[count++] = heapUsed;
  heapUsed += bytes;
  return true;
}

bool ClapEventList::push(const clap_event_header* event) {
  if (event == nullptr || event->size < sizeof(clap_event_header) || event->size > largestEvent) return false;
  const uint32_t bytes = Aligned(event->size);
  if (heapBytes - heapUsed < bytes) {
    // Doubles, or takes what the event needs if that is more: a full 64-byte heap offered 200
    // bytes grows to 264, not 128.
    const uint64_t wanted = std::max<uint64_t>(uint64_t(heapBytes) * 2, uint64_t(heapUsed) + bytes);
    if (wanted > UINT32_MAX) return false;
    auto* grown = static_cast<uint8_t*>(std::realloc(heap, size_t(wanted)));
    if (grown == nullptr) return false;
    heap = grown;
    heapBytes = uint32_t(wanted);
  }
  if (count >= capacity) {
    // The floor of 16 lets an index of capacity 0 grow, which doubling alone would not.
    const uint64_t wanted = std::max<uint64_t>(uint64_t(capacity) * 2, 16);
    if (wanted > UINT32_MAX / sizeof(uint32_t)) return false;
    auto* grown = static_cast<uint32_t*>(std::realloc(offsets, size_t(wanted) * sizeof(uint32_t)));
    if (grown == nullptr) return false;
    offsets = grown;
    capacity = uint32_t(wanted);
  }
  // Both resources now have room, so the bounded push does the copy. If the index could not grow,
  // a grown heap is simply kept.
  return try_push(event);
}
