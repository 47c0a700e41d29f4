// The destination rings. The ring itself publishes a slot only once it is
// filled; here is what the program adds: quarter frames stay out, and an
// overflow is flagged where recording reports it.
#include "midi/input/input_queues.h"

#include "midi/clock/transport_state.h"
#include "midi/playback/playback_external.h"
#include "model/midi_bytes.h"

MidiInputQueue* gMidiInputList = nullptr;

namespace {
}  // namespace

void ClearMidiInputFlags() { SetMidiInputFlags(uint8_t(~kInputFlagsOfEdits), 0); }

uint8_t TakeFirstMidiInputFlags() {
  const uint8_t first = gMidiInputList != nullptr ? gMidiInputList->inputFlags.load() : uint8_t(0);
  ClearMidiInputFlags();
  return first;
}

void SetMidiInputFlags(uint8_t keep, uint8_t add) {
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    queue->inputFlags.fetch_and(keep);
    queue->inputFlags.fetch_or(add);
  }
}

void QueueInputEvent(MidiInputQueue* queue, const InputEvent* event) {
  if (queue == nullptr || queue->ring.slots == nullptr) return;
  if (event->status == kQuarterFrame) return;
  InputEvent queued = *event;
  if ((queued.status & 0xF0) == 0x90 && gCountInWait.load() != 0) {
    // The first note ends a count-in that waits for it, unless an external
    // start is awaited; it is recorded at the punch-in either way.
    if (gExternalStartTimeout == 0) {
      gCountInBars.store(0);
      gCountInWait.store(0);
    }
    queued.tick = gPunchInLocator.tick;
  }
  if (!InputRingPush(&queue->ring, queued)) queue->flags.fetch_or(kQueueOverflowed, std::memory_order_relaxed);
}

const InputEvent* ReadInputQueue(MidiInputQueue* queue) {
  static InputEvent gReadEvent;
  if (queue == nullptr) return nullptr;
  return InputRingPop(&queue->ring, &gReadEvent) ? &gReadEvent : nullptr;
}
