// The transport song with an input destination that plays arpeggiator 0:
// its thru goes to the loopback port 2 on a channel no track of the song
// plays, and keys pressed on the keyboard device go through the MIDI input
// routing as a MIDI input's would. The arpeggiators start from an empty
// block.
#pragma once
#include <gtest/gtest.h>

#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "tests/midi/playback_transport_fixture.h"

class ArpeggiatorInputSong : public TransportSong {
 protected:
  // The destination's forced channel.
  static constexpr uint8_t kArpChannel = 15;
  static constexpr int32_t kRingSlots = 64;

  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ReadArpeggiatorBlock(0), noErr);
    ASSERT_NO_FATAL_FAILURE(MakeInput(&queue_, slots_, kArpChannel, 0));
    gMidiInputList = &queue_;
    keyboard_.hash = 7;
    keyboard_.mode = kMidiModeRecord;
  }
  void TearDown() override {
    StopInputStreams();
    gMidiInputList = nullptr;
    TransportSong::TearDown();
  }

  void Key(uint8_t status, uint8_t pitch, uint8_t velocity) {
    MidiPacket packet = {};
    packet.length = uint8_t(kMidiPacketHeaderSize + 3);
    packet.data[0] = status;
    packet.data[1] = pitch;
    packet.data[2] = velocity;
    RouteMidiInput(&packet, &keyboard_, gTickCount.load());
  }

  // A second destination after the first, thru the same loopback port on
  // its own channel, playing the arpeggiator `stream`.
  void AddInput(MidiInputQueue* input, InputRingSlot* slots, uint8_t channel, uint8_t stream) {
    ASSERT_NO_FATAL_FAILURE(MakeInput(input, slots, channel, stream));
    queue_.next = input;
  }

  InputRingSlot slots_[kRingSlots] = {};
  MidiInputQueue queue_ = {};
  MidiDeviceRecord keyboard_ = {};

 private:
  static void MakeInput(MidiInputQueue* input, InputRingSlot* slots, uint8_t channel, uint8_t stream) {
    ASSERT_EQ(InputRingInit(&input->ring, slots, kRingSlots), noErr);
    input->inputFlags = kInputThruOn;
    input->thru.send = SendToLoopback2;
    input->thru.forcedChannel = channel;
    input->thru.stream = stream;
  }
};
