// Plug-in CPU time per node: timing of a node's rack and its report.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioChannelNode;

// Bit 0: the user's switch; bit 7: a report heading is due.
extern std::atomic<uint8_t> gProfileOn;
// Mode 0 starts timing, 1 ends it, 2 writes the node's figures to the
// debug sink, 3 appends them to the report.
void ProfileNode(AudioChannelNode* node, int64_t* times, int32_t mode);
