// Per MIDI channel of a soft synth's node: the controller vibrato and the
// pitch-bend state its bends start from. Made and set up with the output
// vibrato states; the engine thread that renders the node reads and
// changes it while it builds the node's block.
#pragma once
#include <cstdint>

#include "midi/clock/midi_clock_lfo.h"

constexpr int32_t kPendingBendLimit = 64;
constexpr int32_t kSynthChannelStates = 16;
constexpr uint16_t kBendCentre = 8192;

struct PendingBend {
  float time;  // ticks from the block's start; the largest float once consumed
  uint16_t value;
};

struct SynthChannelState {
  SynthChannelState* next;
  void* send;
  PendingBend pendingBends[kPendingBendLimit];
  uint8_t pendingCount;
  float phase;
  float basePeriod;
  float period;
  float quarterPeriod;
  int16_t periodDrift;
  uint16_t depth;
  uint16_t depthTarget;
  uint16_t range;
  uint16_t centre;
  uint16_t lastBendSent;
  uint16_t currentBend;  // 14-bit
  uint8_t enabled;
  uint8_t port;
  uint8_t channel;
  uint8_t controller;  // kVibratoChannelPressure or a controller number
  uint8_t blockFlag;
  uint8_t shape;  // 0 a triangle, else a sine
};
