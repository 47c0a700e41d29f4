// The ring that carries received events from the threads that produce them
// (the device layer's dispatcher, the MIDI clock thread, the user-interface
// thread itself) to the one reader on the user-interface thread. Bounded and
// lock-free, with a sequence number per slot: a producer claims a position
// by compare-and-swap, fills the slot, and only then publishes it by storing
// the slot's sequence with release; the reader takes a slot only once its
// sequence (read with acquire) says it is filled. So the reader never sees a
// half-written event and no producer can undo another's claim. A full ring
// refuses the newest event and counts it; nobody ever waits.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/status.h"

// One received event, 16 bytes.
struct InputEvent {
  int32_t tick;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;  // 0xFF for a two-byte message
  uint8_t spare;
  uint32_t source;  // the input's hash (source id)
  uint8_t reserved[4];
};
static_assert(sizeof(InputEvent) == 16);

// The messages a remote-control conversion sends ahead of the one it leaves
// in the event's place (an RPN's or NRPN's number and data entry, and what
// an earlier conversion of the same message made of it), in the order they
// go out.
constexpr int32_t kMostSentBefore = 8;
struct SentBefore {
  InputEvent events[kMostSentBefore];
  int32_t count;
};

// A slot holds the event of position p once its sequence is p + 1, and is
// free for position p once its sequence is p.
struct InputRingSlot {
  std::atomic<uint32_t> sequence;
  InputEvent event;
};

struct InputRing {
  InputRingSlot* slots;  // the caller's storage, `mask + 1` slots
  uint32_t mask;
  std::atomic<uint32_t> enqueuePosition;
  std::atomic<uint32_t> dequeuePosition;  // advanced by the reader only
  std::atomic<uint32_t> dropped;          // events refused because the ring was full
};

// Lays the ring, empty, over `size` slots: a power of two, at least 2.
// kErrParam for any other size or without slots (the ring then takes
// nothing). Done before any producer can reach the ring.
OSErr InputRingInit(InputRing* ring, InputRingSlot* slots, int32_t size);
// Any thread, never blocks. A ring of n slots holds n - 1 events; false when
// it is full (the event is dropped and counted) or was never laid out.
bool InputRingPush(InputRing* ring, const InputEvent& event);
// The one reader: the oldest published event; false when there is none.
bool InputRingPop(InputRing* ring, InputEvent* out);
