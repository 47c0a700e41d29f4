// The audio click: the program's own `Metronome` plug-in, found beside the
// program (or in the plug-in list), played on soft-synth port 254 from a
// channel of its own that no track of the song holds.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

struct PluginInstance;

// The unique id the program's own Metronome reports.
constexpr int32_t kMetronomeUniqueId = int32_t(uint32_t('T') << 24 | uint32_t('v') << 16 | uint32_t('M') << 8 | 'e');

// Loads the Metronome when it is not loaded yet; 0, or the status of the
// last attempt (engine warning 0x20 set and the graphic editor refreshed).
OSErr LoadMetronomePlugin(bool retry);
// Lists "Metronome.so" of the folder in the plug-in list: its entry, or -1
// when the folder holds no such file.
int32_t ListMetronomeInFolder(const std::string& folder);
// Instantiates the list entry on port 254 of the metronome's channel; 0 or
// a status (an entry that is not the program's own Metronome gives 77).
OSErr InstantiateMetronome(int32_t listIndex);
// The Metronome's instance, the head of gMetronomeChannelData's rack; null
// until it loaded.
PluginInstance* GetMetronomeInstance();
// Releases the Metronome and its channel.
void ReleaseMetronomePlugin();
