// A bounded ring of starts with a sequence number per slot: a producer
// claims a position by compare-and-swap, fills the slot and publishes it by
// storing the slot's sequence; the one thread that holds the sending turn
// takes published slots in order. The turn is an atomic flag. Taking the
// turn, publishing a slot, giving the turn back and looking for slots left
// are sequentially consistent, so a producer that finds the turn taken
// always has its start seen by the holder, which looks once more after it
// gives the turn back.
#include "midi/ports/sysex_starts.h"

#include <atomic>

namespace {

struct StartSlot {
  std::atomic<uint32_t> sequence;  // position p is filled at p + 1, free at p
  SysexStart start;
};

StartSlot gSlots[kSysexStartSlots] = {{{0}, {}}, {{1}, {}}, {{2}, {}}, {{3}, {}},
                                      {{4}, {}}, {{5}, {}}, {{6}, {}}, {{7}, {}}};
static_assert(kSysexStartSlots == 8 && (kSysexStartSlots & (kSysexStartSlots - 1)) == 0);
std::atomic<uint32_t> gEnqueuePosition{0};
std::atomic<uint32_t> gDequeuePosition{0};  // moved by the turn's holder only
std::atomic<bool> gSendingTurn{false};

bool Push(SysexStart start) {
  uint32_t position = gEnqueuePosition.load(std::memory_order_relaxed);
  for (;;) {
    StartSlot& slot = gSlots[position % kSysexStartSlots];
    const uint32_t sequence = slot.sequence.load(std::memory_order_acquire);
    const int32_t difference = int32_t(sequence - position);
    if (difference < 0) return false;  // full
    if (difference > 0) {
      position = gEnqueuePosition.load(std::memory_order_relaxed);
      continue;
    }
    if (gEnqueuePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
      slot.start = start;
      slot.sequence.store(position + 1);
      return true;
    }
  }
}

// The turn's holder only.
bool Pop(SysexStart* out) {
  const uint32_t position = gDequeuePosition.load(std::memory_order_relaxed);
  StartSlot& slot = gSlots[position % kSysexStartSlots];
  if (slot.sequence.load() != position + 1) return false;
  *out = slot.start;
  gDequeuePosition.store(position + 1, std::memory_order_relaxed);
  slot.sequence.store(position + kSysexStartSlots, std::memory_order_release);
  return true;
}

bool StartWaiting() {
  const uint32_t position = gDequeuePosition.load(std::memory_order_relaxed);
  return gSlots[position % kSysexStartSlots].sequence.load() == position + 1;
}

}  // namespace

bool QueueSysexStart(SysexStart start, SysexStartSender send) {
  if (!Push(start)) return false;
  do {
    if (gSendingTurn.exchange(true)) return true;
    SysexStart next;
    while (Pop(&next)) send(next);
    gSendingTurn.store(false);
  } while (StartWaiting());
  return true;
}
