// The bounded multi-producer, single-reader ring of received events.
// Positions count up for ever and wrap at 2^32; they are only ever compared
// by their signed difference, so the wrap is harmless.
#include "midi/input/input_ring.h"

OSErr InputRingInit(InputRing* ring, InputRingSlot* slots, int32_t size) {
  if (ring == nullptr) return kErrParam;
  ring->slots = nullptr;
  ring->mask = 0;
  ring->enqueuePosition.store(0, std::memory_order_relaxed);
  ring->dequeuePosition.store(0, std::memory_order_relaxed);
  ring->dropped.store(0, std::memory_order_relaxed);
  if (slots == nullptr || size < 2 || (size & (size - 1)) != 0) return kErrParam;
  for (int32_t i = 0; i < size; ++i) slots[i].sequence.store(uint32_t(i), std::memory_order_relaxed);
  ring->mask = uint32_t(size - 1);
  ring->slots = slots;
  return noErr;
}

bool InputRingPush(InputRing* ring, const InputEvent& event) {
  if (ring == nullptr || ring->slots == nullptr) return false;
  uint32_t position = ring->enqueuePosition.load(std::memory_order_relaxed);
  for (;;) {
    // One slot always stays free, as the recorded overflow has always been
    // counted: n slots hold n - 1 events. The read position only grows, so
    // an old reading can only make the ring look fuller, never emptier.
    const uint32_t read = ring->dequeuePosition.load(std::memory_order_acquire);
    if (int32_t(position - read) >= int32_t(ring->mask)) break;
    InputRingSlot& slot = ring->slots[position & ring->mask];
    const int32_t lag = int32_t(slot.sequence.load(std::memory_order_acquire) - position);
    if (lag == 0) {
      if (ring->enqueuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        slot.event = event;
        slot.sequence.store(position + 1, std::memory_order_release);
        return true;
      }
      // The failed exchange loaded the position another producer left.
    } else if (lag < 0) {
      break;  // the slot still holds an event the reader has not taken
    } else {
      // Another producer took this position since it was read.
      position = ring->enqueuePosition.load(std::memory_order_relaxed);
    }
  }
  ring->dropped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool InputRingPop(InputRing* ring, InputEvent* out) {
  if (ring == nullptr || ring->slots == nullptr) return false;
  const uint32_t position = ring->dequeuePosition.load(std::memory_order_relaxed);
  InputRingSlot& slot = ring->slots[position & ring->mask];
  if (slot.sequence.load(std::memory_order_acquire) != position + 1) return false;
  *out = slot.event;
  slot.sequence.store(position + ring->mask + 1, std::memory_order_release);
  ring->dequeuePosition.store(position + 1, std::memory_order_release);
  return true;
}
