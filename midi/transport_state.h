// The transport's request word, the punch locators and the count-in state:
// what the input side reads to stamp received events while recording waits
// at its start.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/position_record.h"

constexpr int32_t kTransportStop = 0x02;
constexpr int32_t kTransportRecordStart = 0x04;
constexpr int32_t kTransportPunch = 0x40;

extern std::atomic<int32_t> gTransportRequest;
extern PositionRecord gPunchInLocator;
extern PositionRecord gPunchOutLocator;
// Bars of count-in left, and the flag that the count-in waits for the first
// note; set by the count-in and read by the input callbacks.
extern std::atomic<int16_t> gCountInBars;
extern std::atomic<uint8_t> gCountInWait;
