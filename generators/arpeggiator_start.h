// The current arpeggiator's start flag: cleared when a count-in begins and
// set when play begins, so the arpeggiator starts on the first beat of play.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> gArpeggiatorStartFlag;
