// Input destinations: one MidiInputQueue per listener of MIDI input, in a
// list headed by gMidiInputList (recording reads the first). Every producer
// builds its event on its own stack and queues it into the destination's
// ring (midi/input/input_ring.h), so several threads may queue at once while the
// user-interface thread reads.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/input/input_ring.h"
#include "midi/input/record_part.h"
#include "midi/input/thru_settings.h"

using InputFilter = bool (*)(uint8_t status);

constexpr uint8_t kInputThruOn = 0x01;       // input flags: pass thru
constexpr uint8_t kInputFlagsOfEdits = 0x03;  // input flags an edit of the setup takes away
constexpr uint8_t kQueueOverflowed = 0x01;   // queue flags: the ring overflowed

struct MidiInputQueue {
  MidiInputQueue* next;
  uint32_t sourceId;       // the input listened to; 0 = every input
  InputFilter syncFilter;  // set on the destination that follows MIDI clock
  uint16_t channelFilter;  // bit n set: channel n + 1 is excluded
  std::atomic<uint8_t> inputFlags;  // the user-interface thread sets, the input thread reads
  std::atomic<uint8_t> flags;  // set by any producer, read by the user-interface thread
  // Received SysEx of recording: the buffer, its capacity, the bytes taken
  // so far, the tick the message began and the overflow flag. The input
  // thread writes them; the count of a whole message is stored last.
  uint8_t* sysexBuffer;
  int32_t sysexCapacity;
  std::atomic<int32_t> sysexCount;
  int32_t sysexStartTick;
  std::atomic<uint8_t> sysexOverflow;
  ThruSettings thru;
  RecordPart record;
  InputRing ring;
};

extern MidiInputQueue* gMidiInputList;

// Takes the pass-thru bits (0 and 1) from every destination, so that no
// input is echoed while the devices or the outputs are being changed.
void ClearMidiInputFlags();
// The flags of the first destination (0 without one), then the pass-thru
// bits taken from every destination: what a caller gives back afterwards
// with SetMidiInputFlags.
uint8_t TakeFirstMidiInputFlags();
// Every destination's flags become (flags AND keep) OR add.
void SetMidiInputFlags(uint8_t keep, uint8_t add);

// Stores the event in the destination's ring; any thread. A quarter frame is
// never queued; a full ring drops the event, counts it and sets the overflow
// flag. A note while the count-in waits for the first note ends the count-in
// and is stamped with the punch-in tick.
void QueueInputEvent(MidiInputQueue* queue, const InputEvent* event);
// The next event of the ring (copied into one static record), or null. User
// interface thread only.
const InputEvent* ReadInputQueue(MidiInputQueue* queue);
