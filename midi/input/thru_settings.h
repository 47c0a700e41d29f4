// How an input destination passes what it receives on at once: the thru
// route, the forced channel and transpose, and the notes it holds so that
// they can be released when the pedal lifts, play starts or the route
// changes. Written by the input threads, read by the user-interface thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/send_routines.h"

constexpr uint8_t kThruNoPrograms = 0x04;  // program changes are not passed thru
constexpr uint8_t kThruChannelKept = 16;   // a forced channel of 16 or more keeps the channel
constexpr uint8_t kThruNoStream = 0xFF;    // no arpeggiator stream receives the notes
constexpr int32_t kHeldAtPedalCapacity = 129;

struct ThruSettings {
  MidiSendRoutine send;  // null: no thru
  uint8_t options;
  uint8_t forcedChannel;
  uint8_t port;
  bool throughOutput;     // route through the outputs table
  int32_t outputIndex;
  uint8_t stream;         // 0..7 the arpeggiator stream, else none
  int8_t transpose;       // semitones
  std::atomic<bool> sustain;
  std::atomic<uint8_t> heldCount[128];
  uint8_t heldAtPedal[kHeldAtPedalCapacity];  // ascending, 0-terminated
  std::atomic<uint16_t> heldChannels;
  std::atomic<int32_t> lastNoteOffTick;
  std::atomic<int32_t> highestVelocity;  // since the meter last read it
};
