// The destination rings. The ring itself publishes a slot only once it is
// filled; here is what the program adds: quarter frames stay out, and an
// overflow is flagged where recording reports it.
#include "midi/input_queues.h"

MidiInputQueue* gMidiInputList = nullptr;

namespace {
constexpr uint8_t kQuarterFrame = 0xF1;
}  // namespace

void QueueInputEvent(MidiInputQueue* queue, const InputEvent* event) {
  if (queue == nullptr || queue->ring.slots == nullptr) return;
  if (event->status == kQuarterFrame) return;
  if (!InputRingPush(&queue->ring, *event)) queue->flags.fetch_or(kQueueOverflowed, std::memory_order_relaxed);
}

const InputEvent* ReadInputQueue(MidiInputQueue* queue) {
  static InputEvent gReadEvent;
  if (queue == nullptr) return nullptr;
  return InputRingPop(&queue->ring, &gReadEvent) ? &gReadEvent : nullptr;
}
