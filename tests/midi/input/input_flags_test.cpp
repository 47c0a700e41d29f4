// The input destinations' flags around an edit of the setup: the first
// destination's flags are taken and the pass-thru bits leave every
// destination; giving them back keeps what each destination had besides.
#include <gtest/gtest.h>

#include <deque>

#include "midi/input/input_queues.h"

namespace {

class InputFlags : public ::testing::Test {
 protected:
  // Links destinations with the given flags, the first at the head.
  void Link(std::initializer_list<uint8_t> flags) {
    MidiInputQueue* previous = nullptr;
    for (uint8_t f : flags) {
      MidiInputQueue& queue = queues_.emplace_back();
      queue.inputFlags = f;
      if (previous == nullptr)
        gMidiInputList = &queue;
      else
        previous->next = &queue;
      previous = &queue;
    }
  }
  void TearDown() override { gMidiInputList = nullptr; }

  std::deque<MidiInputQueue> queues_;
};

TEST_F(InputFlags, TakingTheFirstFlagsClearsThePassThruBitsOfEveryInput) {
  Link({0x07, 0x02, 0x81, 0x00});
  EXPECT_EQ(TakeFirstMidiInputFlags(), 0x07);
  const uint8_t expected[] = {0x04, 0x00, 0x80, 0x00};
  for (size_t i = 0; i < queues_.size(); ++i) EXPECT_EQ(queues_[i].inputFlags, expected[i]) << "input " << i;

  // Given back: the first input's pass-thru bits to every input, the other
  // bits each input's own.
  SetMidiInputFlags(0xFF, 0x07 & kInputFlagsOfEdits);
  const uint8_t restored[] = {0x07, 0x03, 0x83, 0x03};
  for (size_t i = 0; i < queues_.size(); ++i) EXPECT_EQ(queues_[i].inputFlags, restored[i]) << "input " << i;
}

TEST_F(InputFlags, NoInputsGiveNoFlags) {
  EXPECT_EQ(TakeFirstMidiInputFlags(), 0);
  SetMidiInputFlags(0, 0xFF);  // nothing to set
  EXPECT_EQ(gMidiInputList, nullptr);
}

}  // namespace
