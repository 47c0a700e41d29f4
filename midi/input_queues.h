// Input destinations: one MidiInputQueue per listener of MIDI input, in a
// list headed by gMidiInputList (recording reads the first). The input
// callbacks fill a destination's pending event and queue it into its ring;
// the ring's write index only changes by interlocked steps, so several
// threads may queue at once while the user-interface thread reads.
#pragma once
#include <atomic>
#include <cstdint>

// One received event, 16 bytes: a ring slot.
struct InputEvent {
  int32_t tick;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;  // 0xFF for a two-byte message
  uint8_t spare;
  uint32_t source;  // the input's hash (source id)
  uint8_t reserved[4];
};
static_assert(sizeof(InputEvent) == 16);

using InputFilter = bool (*)(uint8_t status);

constexpr uint8_t kInputThruOn = 0x01;       // input flags: pass thru
constexpr uint8_t kQueueOverflowed = 0x01;   // queue flags: the ring overflowed

struct MidiInputQueue {
  MidiInputQueue* next;
  uint32_t sourceId;       // the input listened to; 0 = every input
  InputFilter syncFilter;  // set on the destination that follows MIDI clock
  uint16_t channelFilter;  // bit n set: channel n + 1 is excluded
  uint8_t inputFlags;
  uint8_t flags;
  InputEvent pending;
  // Received SysEx of recording: the buffer, its capacity, the bytes taken
  // so far, the tick the message began and the overflow flag.
  uint8_t* sysexBuffer;
  int32_t sysexCapacity;
  int32_t sysexCount;
  int32_t sysexStartTick;
  uint8_t sysexOverflow;
  // The ring: ringSize slots (a power of two), numbered 1..ringSize.
  InputEvent* ring;
  int32_t ringSize;
  std::atomic<int32_t> writeIndex;
  int32_t readIndex;
};

extern MidiInputQueue* gMidiInputList;

// Stores the event in the destination's ring; any thread. A quarter frame is
// never queued; a full ring drops the event and sets the overflow flag.
void QueueInputEvent(MidiInputQueue* queue, const InputEvent* event);
// The next event of the ring (copied into one static record), or null. User
// interface thread only.
const InputEvent* ReadInputQueue(MidiInputQueue* queue);
// The destination's thru path for one live event; the event is queued in
// every case.
void ProcessLiveInput(uint8_t status, MidiInputQueue* destination, const InputEvent* event);
