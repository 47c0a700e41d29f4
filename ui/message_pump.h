// The message pump that long work and the Error dialog run so that windows
// keep drawing. Flags: 0x40 paint messages, 0x100 activation, 0x1E input.
#pragma once
#include <cstdint>

// PumpMessages with the current event record kept.
void PumpMessagesKeepPort(uint16_t flags);
