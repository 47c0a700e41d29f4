// "EFX MIDI Filter and Options" (dialog 581): which MIDI a plug-in of a
// rack takes (message kinds, channels, controllers) and whether program
// changes choose its presets through the host. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

constexpr int16_t kMidiFilterDialog = 581;
// Items: the six channel message kinds (notes, poly pressure, controllers,
// program changes, channel aftertouch, pitch bend) for status nibbles 9 to
// 14; All and None of the controllers; System Exclusive; Map to presets;
// All and None of the channels; the sixteen channels.
constexpr int32_t kMidiFilterFirstKindItem = 3, kMidiFilterLastKindItem = 8;
constexpr int32_t kMidiFilterAllControllersItem = 11, kMidiFilterNoControllersItem = 12;
constexpr int32_t kMidiFilterSysexItem = 13, kMidiFilterMapItem = 14;
constexpr int32_t kMidiFilterAllChannelsItem = 15, kMidiFilterNoChannelsItem = 16;
constexpr int32_t kMidiFilterFirstChannelItem = 18, kMidiFilterChannels = 16;

// What the dialog's boxes say.
struct MidiFilterChoice {
  bool kinds[kMidiFilterLastKindItem - kMidiFilterFirstKindItem + 1];
  bool sysex;
  uint16_t channels;  // bit c: channel c + 1
  bool allControllers;
  bool mapToPresets;
};
// The kind mask the boxes make: bit s for status nibble s of each checked
// kind (note-off, 8, with notes), bit 4 for System Exclusive; -1 when
// everything passes and presets are not mapped.
int16_t MidiFilterKindMask(const MidiFilterChoice& choice);
// The dialog for the instance; OK stores its choice (the document becomes
// changed). True when the "Map to presets" option changed.
bool RunMidiFilterDialog(PluginInstance* instance);
