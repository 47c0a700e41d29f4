// What an input destination keeps while it records: the record buffer the
// user-interface thread fills with the destination's events, the chain of
// notes still waiting for their note-off, the tempos heard, and the SysEx
// messages that the input thread hands over whole. Only the hand-over is
// shared between threads; everything else belongs to the user-interface
// thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/input/input_ring.h"
#include "platform/types.h"

// Record flags.
constexpr uint8_t kRecordRingOverflowed = 0x01;
constexpr uint8_t kRecordSysexOverflowed = 0x02;
constexpr uint8_t kRecordBufferFull = 0x04;

// One tempo heard while recording: 6 bytes in the tempo list.
#pragma pack(push, 1)
struct RecordedTempo {
  int32_t tick;
  uint16_t tempo;
};
#pragma pack(pop)
static_assert(sizeof(RecordedTempo) == 6);

struct RecordPart {
  Handle buffer;       // 0: none
  uint8_t* start;      // the buffer, locked for the pass
  uint8_t* write;      // the next event goes here
  uint8_t* limit;      // nothing is written past it (the block's end less 28)
  uint8_t* passStart;  // where the last pass began
  int32_t openNotes;   // offset + 1 of the newest open note, 0 none
  bool rebuildChain;   // the chain must be found again by walking the buffer
  Handle tempoList;
  int32_t tempoCapacity;
  int32_t tempoCount;
  std::atomic<uint8_t> flags;
  // The event the count-in kept, until the drain records it.
  InputEvent heldEvent;
  bool holdingEvent;
  // Notes a loop recording's pass left open, kept in their take (takeTrack,
  // a track index) until the next pass hears their note-off.
  int32_t heldOverNotes;
  int32_t takeTrack;
  // SysEx messages handed over by the input thread: a byte ring over the
  // destination's SysEx buffer. The input thread is the only writer of
  // sysexHead, the user-interface thread the only one of sysexTail.
  std::atomic<uint32_t> sysexHead;
  std::atomic<uint32_t> sysexTail;
};
