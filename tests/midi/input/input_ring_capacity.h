// How many events a destination's ring takes before it refuses one; the
// ring is left empty.
#pragma once
#include <cstdint>

#include "midi/input/input_queues.h"

inline int32_t RingCapacity(MidiInputQueue* queue) {
  InputEvent event{};
  event.status = 0xB0;
  int32_t taken = 0;
  while (InputRingPush(&queue->ring, event)) ++taken;
  while (ReadInputQueue(queue) != nullptr) {
  }
  return taken;
}
