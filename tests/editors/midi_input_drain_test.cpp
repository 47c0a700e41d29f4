// Draining the MIDI inputs empties every queue of the input list, and a
// queue takes events again afterwards.
#include "editors/midi_input_drain.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "midi/input/input_queues.h"

namespace {

constexpr int32_t kRingSize = 8;

struct LaidQueue {
  MidiInputQueue queue = {};
  std::array<InputRingSlot, kRingSize> slots{};
};

InputEvent NoteOn(int32_t tick) {
  InputEvent event = {};
  event.tick = tick;
  event.status = 0x90;
  event.data1 = 60;
  event.data2 = 100;
  return event;
}

TEST(MidiInputDrain, EveryQueueOfTheListIsEmptied) {
  std::deque<LaidQueue> queues(3);
  MidiInputQueue* previous = nullptr;
  for (LaidQueue& q : queues) {
    ASSERT_EQ(InputRingInit(&q.queue.ring, q.slots.data(), kRingSize), noErr);
    (previous == nullptr ? gMidiInputList : previous->next) = &q.queue;
    previous = &q.queue;
  }
  // The first queue holds three events, the second none, the third one.
  const int32_t counts[] = {3, 0, 1};
  for (size_t q = 0; q < queues.size(); ++q) {
    for (int32_t i = 0; i < counts[q]; ++i) {
      const InputEvent event = NoteOn(i + 1);
      QueueInputEvent(&queues[q].queue, &event);
    }
  }
  ASSERT_NE(ReadInputQueue(&queues[0].queue), nullptr) << "the events were queued";
  DrainAllMidiInputs();
  for (LaidQueue& q : queues) EXPECT_EQ(ReadInputQueue(&q.queue), nullptr);
  const InputEvent later = NoteOn(9);
  QueueInputEvent(&queues[0].queue, &later);
  const InputEvent* read = ReadInputQueue(&queues[0].queue);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->tick, 9);
  gMidiInputList = nullptr;
}

}  // namespace
