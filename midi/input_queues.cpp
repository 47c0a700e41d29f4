// The destination rings. A writer claims a slot by the interlocked increment
// of the write index before it fills it.
#include "midi/input_queues.h"

#include <cstring>

MidiInputQueue* gMidiInputList = nullptr;

namespace {
constexpr uint8_t kQuarterFrame = 0xF1;
}  // namespace

void QueueInputEvent(MidiInputQueue* queue, const InputEvent* event) {
  if (queue == nullptr || queue->ring == nullptr || queue->ringSize <= 0) return;
  if (event->status == kQuarterFrame) return;
  const int32_t mask = queue->ringSize - 1;
  const int32_t w = (queue->writeIndex.fetch_add(1) + 1) & mask;
  if (w == queue->readIndex) {
    queue->writeIndex.fetch_sub(1);
    queue->flags |= kQueueOverflowed;
    return;
  }
  // Slots are numbered 1..size; index 0 stands for slot size.
  std::memcpy(&queue->ring[(w == 0 ? queue->ringSize : w) - 1], event, sizeof(InputEvent));
}

const InputEvent* ReadInputQueue(MidiInputQueue* queue) {
  static InputEvent gReadEvent;
  if (queue == nullptr || queue->ring == nullptr || queue->ringSize <= 0) return nullptr;
  if ((queue->writeIndex.load() & (queue->ringSize - 1)) == queue->readIndex) return nullptr;
  std::memcpy(&gReadEvent, &queue->ring[queue->readIndex], sizeof(InputEvent));
  if (++queue->readIndex == queue->ringSize) queue->readIndex = 0;
  return &gReadEvent;
}

// No thru routes exist yet: the event is only queued.
void ProcessLiveInput(uint8_t /*status*/, MidiInputQueue* destination, const InputEvent* event) {
  QueueInputEvent(destination, event);
}
