// Transport state shared with the input side; the transport sets it.
#include "midi/transport_state.h"

std::atomic<int32_t> gTransportRequest{0};
PositionRecord gPunchInLocator = {1, 0, 0.0f};
PositionRecord gPunchOutLocator = {1, 0, 0.0f};
std::atomic<int16_t> gCountInBars{0};
std::atomic<uint8_t> gCountInWait{0};
