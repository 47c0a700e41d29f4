// The program's input destinations follow the preferences: the MIDI input
// buffer size sets every ring, "Send pgm changes in MIDI thru" off keeps
// program changes off every thru route, and a new size builds them anew.
#include <gtest/gtest.h>

#include "app/midi_input_buffer.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_devices.h"
#include "tests/midi/input/input_ring_capacity.h"
#include "ui/preference_settings.h"

namespace {

TEST(MidiInputBuffer, TheDestinationsTakeTheBufferSizeAndThruOptionsOfThePreferences) {
  const MidiSetup savedSetup = gMidiSetup;
  const int32_t savedSize = gMidiInputBufferSize;
  const uint8_t savedOptions = gThruOptions;
  gMidiSetup = MidiSetup{};
  gMidiSetup.inputs[0] = MidiDeviceRecord{};
  gMidiSetup.inputs[0].hash = 5;
  gMidiSetup.inputs[0].handle = 1;
  gMidiSetup.inputs[0].mode = kMidiModeRecord;
  gMidiInputList = nullptr;

  gMidiInputBufferSize = 256;
  gThruOptions = kThruOptionNoPrograms;
  ReallocateMidiInputBuffer();
  ASSERT_NE(gMidiInputList, nullptr);
  ASSERT_NE(gMidiInputList->next, nullptr);
  EXPECT_EQ(gMidiInputList->next->sourceId, 5u);
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    EXPECT_EQ(RingCapacity(queue), 256 - 1);
    EXPECT_EQ(queue->thru.options & kThruNoPrograms, kThruNoPrograms);
  }

  gMidiInputBufferSize = 8192;
  gThruOptions = 0;
  ReallocateMidiInputBuffer();
  for (MidiInputQueue* queue = gMidiInputList; queue != nullptr; queue = queue->next) {
    EXPECT_EQ(RingCapacity(queue), 8192 - 1);
    EXPECT_EQ(queue->thru.options & kThruNoPrograms, 0);
  }

  FreeMidiInputDestinations();
  gMidiSetup = savedSetup;
  gMidiInputBufferSize = savedSize;
  gThruOptions = savedOptions;
}

}  // namespace
