// The ring of received events: its sizes, the one slot it keeps free, order
// and exactly-once delivery with several producers and one reader running at
// once, and a full ring that refuses the newest events and counts them. Run
// under ThreadSanitizer as well, which checks the publication of every slot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "midi/input/input_queues.h"
#include "midi/input/input_ring.h"

namespace {

// An event that names its producer (source) and its number there (tick).
InputEvent Numbered(uint32_t producer, int32_t number) {
  InputEvent event = {};
  event.tick = number;
  event.status = 0x90;
  event.source = producer;
  return event;
}

struct Ring {
  explicit Ring(int32_t size) : slots(size > 0 ? size_t(size) : 1) {}
  std::vector<InputRingSlot> slots;
  InputRing ring = {};
};

TEST(InputRing, TakesOnlyPowersOfTwoFromTwoOn) {
  struct Case {
    int32_t size;
    OSErr expected;
  };
  for (const Case& c : {Case{2, noErr}, Case{16, noErr}, Case{256, noErr}, Case{0, kErrParam}, Case{1, kErrParam},
                        Case{3, kErrParam}, Case{96, kErrParam}, Case{-4, kErrParam}}) {
    Ring r(c.size);
    EXPECT_EQ(InputRingInit(&r.ring, r.slots.data(), c.size), c.expected) << c.size;
    // A refused ring takes nothing and gives nothing.
    EXPECT_EQ(InputRingPush(&r.ring, Numbered(1, 1)), c.expected == noErr) << c.size;
    InputEvent out;
    EXPECT_EQ(InputRingPop(&r.ring, &out), c.expected == noErr) << c.size;
  }
  InputRing ring = {};
  EXPECT_EQ(InputRingInit(&ring, nullptr, 16), kErrParam);
  EXPECT_EQ(InputRingInit(nullptr, nullptr, 16), kErrParam);
  EXPECT_FALSE(InputRingPush(nullptr, Numbered(1, 1)));
}

TEST(InputRing, HoldsOneEventLessThanItsSlotsAndRefusesTheNewest) {
  for (const int32_t size : {2, 4, 256}) {
    Ring r(size);
    ASSERT_EQ(InputRingInit(&r.ring, r.slots.data(), size), noErr);
    for (int32_t i = 0; i < size - 1; ++i) EXPECT_TRUE(InputRingPush(&r.ring, Numbered(1, i))) << size;
    EXPECT_FALSE(InputRingPush(&r.ring, Numbered(1, size - 1))) << size;
    EXPECT_FALSE(InputRingPush(&r.ring, Numbered(1, size))) << size;
    EXPECT_EQ(r.ring.dropped.load(), 2u) << size;
    InputEvent out;
    for (int32_t i = 0; i < size - 1; ++i) {
      ASSERT_TRUE(InputRingPop(&r.ring, &out)) << size;
      EXPECT_EQ(out.tick, i) << size;
    }
    EXPECT_FALSE(InputRingPop(&r.ring, &out)) << size;
  }
}

TEST(InputRing, KeepsOrderAcrossManyTurns) {
  Ring r(4);
  ASSERT_EQ(InputRingInit(&r.ring, r.slots.data(), 4), noErr);
  InputEvent out;
  int32_t next = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_TRUE(InputRingPush(&r.ring, Numbered(1, i)));
    if (i % 3 == 2) {  // the reader lags behind and catches up
      while (InputRingPop(&r.ring, &out)) EXPECT_EQ(out.tick, next++);
    }
  }
  while (InputRingPop(&r.ring, &out)) EXPECT_EQ(out.tick, next++);
  EXPECT_EQ(next, 1000);
  EXPECT_EQ(r.ring.dropped.load(), 0u);
}

constexpr uint32_t kProducers = 4;
constexpr int32_t kPerProducer = 20000;

// Producers that retry a refused event until it goes in, and one reader
// draining at the same time: every event arrives exactly once, each
// producer's in the order it queued them, and every refusal was counted.
TEST(InputRing, SeveralProducersAndOneReaderLoseNothing) {
  Ring r(64);
  ASSERT_EQ(InputRingInit(&r.ring, r.slots.data(), 64), noErr);
  std::atomic<uint32_t> refusals{0};
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int32_t n = 0; n < kPerProducer; ++n) {
        while (!InputRingPush(&r.ring, Numbered(p, n))) {
          refusals.fetch_add(1);
          std::this_thread::yield();
        }
      }
    });
  }
  std::vector<int32_t> nextOf(kProducers, 0);
  int32_t received = 0;
  bool inOrder = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (received < int32_t(kProducers) * kPerProducer && std::chrono::steady_clock::now() < deadline) {
    InputEvent out;
    if (!InputRingPop(&r.ring, &out)) {
      std::this_thread::yield();
      continue;
    }
    ++received;
    if (out.source >= kProducers || out.tick != nextOf[out.source]) {
      inOrder = false;
      continue;
    }
    ++nextOf[out.source];
  }
  for (std::thread& producer : producers) producer.join();
  InputEvent extra;
  EXPECT_FALSE(InputRingPop(&r.ring, &extra));
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, int32_t(kProducers) * kPerProducer);
  for (uint32_t p = 0; p < kProducers; ++p) EXPECT_EQ(nextOf[p], kPerProducer) << p;
  EXPECT_EQ(r.ring.dropped.load(), refusals.load());
}

// With nobody reading, producers racing into a small ring: exactly size - 1
// events go in, each producer's are the first it queued (the newest are the
// ones refused), and every refused event is counted.
TEST(InputRing, AFullRingRefusesTheNewestOfEveryProducer) {
  constexpr int32_t kSize = 256;
  constexpr int32_t kEach = 1000;
  Ring r(kSize);
  ASSERT_EQ(InputRingInit(&r.ring, r.slots.data(), kSize), noErr);
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int32_t n = 0; n < kEach; ++n) InputRingPush(&r.ring, Numbered(p, n));
    });
  }
  for (std::thread& producer : producers) producer.join();
  std::vector<int32_t> nextOf(kProducers, 0);
  int32_t received = 0;
  InputEvent out;
  while (InputRingPop(&r.ring, &out)) {
    ++received;
    ASSERT_LT(out.source, kProducers);
    EXPECT_EQ(out.tick, nextOf[out.source]++) << "producer " << out.source;
  }
  EXPECT_EQ(received, kSize - 1);
  EXPECT_EQ(r.ring.dropped.load(), uint32_t(int32_t(kProducers) * kEach - (kSize - 1)));
}

// What the program adds over the ring: quarter frames stay out, and an
// overflow sets the flag that recording reports.
TEST(InputQueue, FlagsAnOverflowAndKeepsQuarterFramesOut) {
  Ring r(4);
  MidiInputQueue queue = {};
  ASSERT_EQ(InputRingInit(&queue.ring, r.slots.data(), 4), noErr);
  InputEvent quarterFrame = Numbered(1, 0);
  quarterFrame.status = 0xF1;
  QueueInputEvent(&queue, &quarterFrame);
  EXPECT_EQ(ReadInputQueue(&queue), nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    const InputEvent event = Numbered(1, i);
    QueueInputEvent(&queue, &event);
  }
  EXPECT_EQ(queue.flags.load() & kQueueOverflowed, 0);
  const InputEvent fourth = Numbered(1, 3);
  QueueInputEvent(&queue, &fourth);
  EXPECT_EQ(queue.flags.load() & kQueueOverflowed, kQueueOverflowed);
  EXPECT_EQ(queue.ring.dropped.load(), 1u);
  for (int32_t i = 0; i < 3; ++i) {
    const InputEvent* read = ReadInputQueue(&queue);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->tick, i);
  }
  EXPECT_EQ(ReadInputQueue(&queue), nullptr);
  MidiInputQueue unlaid = {};
  QueueInputEvent(&unlaid, &fourth);
  EXPECT_EQ(unlaid.flags.load(), 0);
  EXPECT_EQ(ReadInputQueue(&unlaid), nullptr);
}

}  // namespace
