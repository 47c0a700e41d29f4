// "Info" (dialog 802) of a rack's plug-in: its list name as the title,
// its latency in samples, how many instances of it live, and its unique
// id as four characters. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

struct PluginInstance;

constexpr int16_t kPluginInfoDialog = 802;
constexpr int32_t kPluginInfoLatencyItem = 3, kPluginInfoInstancesItem = 4, kPluginInfoIdItem = 5;

// The four characters of a unique id, a character below a blank shown as
// a blank.
std::string UniqueIdText(uint32_t id);
void RunPluginInfoDialog(PluginInstance* instance);
