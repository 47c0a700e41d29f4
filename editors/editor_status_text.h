// The graphic editor's status box: "All Systems Go", or the warnings that
// are set, one a line.
#pragma once
#include <cstdint>
#include <string>

// The warning bits (model/engine_warning_bits.h) with the frozen-track bit
// recomputed: set while the current lane shows notes of a frozen track.
uint32_t CurrentWarningFlags();
// The status text of the flags: "All Systems Go" with none; else
// "Warnings:" and a line feed, then each set warning's text and a line feed
// in bit order.
std::string FormatStatusText(uint32_t flags);
